/*
 * Exercises the indicator layer: parameter values and their text forms, the per-bar record array
 * an indicator keeps in step with its bar set, the resume bookmark used for incremental passes,
 * creation by kind name or from a settings record, and alert routing. CCountingIndicator counts
 * its calls to ReadParameters, UpdateFrom and OnRecordsMoved, so tests can see which hooks the
 * framework ran and from which index. CAlertRecorder installs itself as the process-wide alert
 * sink for its lifetime. The alert sink and the pending alert sound are shared process state, and
 * the tests that set them put them back before they return.
 */
#include "indicators/indicator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/barset.h"
#include "data/tests/testsupport.h"
#include "indicators/classic.h"
#include "indicators/kinds.h"
#include "indicators/settings.h"

namespace {

// Each case pairs a parameter with the text ToText gives. Floats keep at least one decimal, so
// 3.0f gives "3.0" and 0.25f gives "0.25". A default-constructed parameter has no kind and gives
// an empty string.
TEST(IndicatorParam, ToTextByKind) {
  struct Case {
    CIndicatorParam param;
    const char* text;
  };
  const Case cases[] = {
      {CIndicatorParam("F", 3.0f), "3.0"},
      {CIndicatorParam("F", 0.5f), "0.5"},
      {CIndicatorParam("F", 100.0f), "100.0"},
      {CIndicatorParam("F", 0.25f), "0.25"},
      {CIndicatorParam("F", -2.0f), "-2.0"},
      {CIndicatorParam("I", int32_t{-2}), "-2"},
      {CIndicatorParam("B", true), "true"},
      {CIndicatorParam("B", false), "false"},
      {CIndicatorParam("S", std::string("abc")), "abc"},
      {CIndicatorParam(), ""},
  };
  for (const Case& c : cases) {
    // The parameter name goes into the failure message so a failing case can be told apart.
    EXPECT_EQ(c.param.ToText(), c.text) << c.param.m_name;
  }
}

TEST(IndicatorParam, KindNames) {
  CIndicatorParam param;
  EXPECT_EQ(param.KindName(), "");
  // Kind codes 1 to 4 map in order to string, bool, float and int, and names[kind - 1] turns the
  // 1-based code into an array index.
  const char* names[] = {"INDPARAM_STRING", "INDPARAM_BOOL", "INDPARAM_FLOAT", "INDPARAM_INT"};
  for (int kind = 1; kind <= 4; ++kind) {
    param.m_kind = kind;
    EXPECT_EQ(param.KindName(), names[kind - 1]);
  }
  // A code outside 1..4 has no name. ToText then ignores the stored string, because the kind is
  // not the string kind.
  param.m_kind = 5;
  EXPECT_EQ(param.KindName(), "");
  param.m_text = "kept";
  EXPECT_EQ(param.ToText(), "");
}

// SetFromText parses by kind. Booleans match "true" or "false" in any case and keep their value on
// any other text. Numbers take a leading numeric prefix and fall back to 0 when there is none.
// Integers skip surrounding blanks and clamp to INT32_MAX when the value does not fit. Strings are
// copied whole, spaces included.
TEST(IndicatorParam, SetFromText) {
  CIndicatorParam flag("B", false);
  flag.SetFromText("TRUE");
  EXPECT_TRUE(flag.m_bool);
  flag.SetFromText("yes");
  EXPECT_TRUE(flag.m_bool) << "an unknown flag text keeps the flag";
  flag.SetFromText("False");
  EXPECT_FALSE(flag.m_bool);

  CIndicatorParam number("F", 1.0f);
  number.SetFromText("2.75abc");
  EXPECT_FLOAT_EQ(number.m_float, 2.75f);
  number.SetFromText("abc");
  EXPECT_EQ(number.m_float, 0.0f);

  CIndicatorParam count("I", int32_t{7});
  count.SetFromText(" 12 ");
  EXPECT_EQ(count.m_int, 12);
  count.SetFromText("x");
  EXPECT_EQ(count.m_int, 0);
  count.SetFromText("99999999999");
  EXPECT_EQ(count.m_int, INT32_MAX) << "a number beyond 32 bits saturates";

  CIndicatorParam text("S", std::string("a"));
  text.SetFromText("b c");
  EXPECT_EQ(text.m_text, "b c");
}

// A kind that counts what the framework asks of it.
struct CCountingBar : CIndicatorBar {
  // UpdateFrom sets this to the record's index plus one, so a zero tag marks a record that no pass
  // has filled.
  int tag = 0;
};
class CCountingIndicator final : public CIndicatorOf<CCountingBar> {
 public:
  using CIndicatorOf::CIndicatorOf;
  // All parameters are rescanned on each call, so the last entry named Length decides. An integer
  // entry sets length, and an entry of any other kind sets 0.
  void ReadParameters() override {
    ++reads;
    length = 0;
    for (const CIndicatorParam& p : m_params) {
      if (p.m_name == "Length") length = p.m_kind == INDPARAM_INT ? p.m_int : 0;
    }
  }
  // Logs where each recompute started, then fills every record from there up to PassEnd with its
  // 1-based position.
  void UpdateFrom(int index) override {
    updates.push_back(index);
    for (int i = index; i < PassEnd(); ++i) m_bars[i].tag = i + 1;
  }
  void OnRecordsMoved(int index) override { moved.push_back(index); }
  int reads = 0;
  // Stays -1 until the first ReadParameters call, so "never read" differs from a read that found
  // nothing.
  int length = -1;
  std::vector<int> updates;
  std::vector<int> moved;
};

// Three daily bars are priced 10, 20 and 30. Attaching the indicator makes one record per bar and
// runs one full pass from index 0, so record 2 carries tag 3.
TEST(Indicator, RecordsFollowTheBars) {
  auto set = MakeSet(BarInterval::Daily);
  for (int d = 1; d <= 3; ++d) set->AddBar(FlatBar(Local(2024, 3, d + 3), 10.0f * d));
  auto made = std::make_unique<CCountingIndicator>("Counting", set.get());
  CCountingIndicator* ind = made.get();
  set->AttachIndicator(std::move(made));
  ASSERT_EQ(ind->GetResultCount(), 3);
  EXPECT_EQ(ind->updates, std::vector<int>{0});
  EXPECT_EQ(ind->Record(2).tag, 3);

  // A bar inserted in the middle gets a fresh record; later records move up with their bars.
  ind->OnBarInserted(1);
  // The old records 1 and 2 shift to 2 and 3 and keep tags 2 and 3. The new record 1 has tag 0
  // because no UpdateFrom ran, and OnRecordsMoved reports the insertion index.
  EXPECT_EQ(ind->GetResultCount(), 4);
  EXPECT_EQ(ind->Record(0).tag, 1);
  EXPECT_EQ(ind->Record(1).tag, 0);
  EXPECT_EQ(ind->Record(2).tag, 2);
  EXPECT_EQ(ind->Record(3).tag, 3);
  EXPECT_EQ(ind->moved.back(), 1);

  // Index 3 has a record but no bar, since OnBarInserted did not add a bar to the set, and GetBar
  // gives null.
  EXPECT_EQ(ind->GetBar(-1), nullptr);
  EXPECT_EQ(ind->GetBar(3), nullptr) << "the set still has three bars";
  EXPECT_NE(ind->GetBar(2), nullptr);

  ind->ClearResults();
  EXPECT_EQ(ind->GetResultCount(), 0);
  // Index 0 still has a bar but no longer has a record, and GetBar again gives null.
  EXPECT_EQ(ind->GetBar(0), nullptr);
}

// With no bar set, AddParameter appends and then calls ReadParameters. Two additions give two
// reads, and the list keeps both same-named entries.
TEST(Indicator, ParametersAreReadAfterEveryAddition) {
  CCountingIndicator ind("Counting", nullptr);
  ind.AddParameter(CIndicatorParam("Length", int32_t{5}));
  EXPECT_EQ(ind.length, 5);
  ind.AddParameter(CIndicatorParam("Length", 6.0f));
  EXPECT_EQ(ind.length, 0) << "the later entry wins, and a float is not an integer";
  EXPECT_EQ(ind.reads, 2);
  EXPECT_EQ(ind.GetParameters().size(), 2u);
}

// A later construction gets a larger id.
TEST(Indicator, IdsAreUniqueAndIncreasing) {
  CCountingIndicator a("A", nullptr);
  CCountingIndicator b("B", nullptr);
  EXPECT_GT(b.GetId(), a.GetId());
}

// Begin(start, initial, &running) resumes only when start is exactly the bar after the saved one.
// It then returns start and restores the saved running value. Otherwise it returns 0 and resets
// running to initial.
TEST(ResumePoint, ContinuesOnlyFromTheNextBar) {
  CResumePoint<int> resume;
  int running = -1;
  EXPECT_EQ(resume.Begin(5, 100, &running), 0) << "nothing saved yet";
  EXPECT_EQ(running, 100);
  // After a pass over ten bars with count 10, the bookmark rests on bar 8 with value 80. The last
  // bar is not the saved one.
  for (int j = 0; j < 10; ++j) resume.AfterBar(j, 10, j * 10);
  EXPECT_EQ(resume.index, 8);
  // Bar 9 follows the saved bar 8, so the pass resumes there with running 80. Starts at 8 or 0
  // begin again from 0 with running reset to 100.
  EXPECT_EQ(resume.Begin(9, 100, &running), 9);
  EXPECT_EQ(running, 80);
  EXPECT_EQ(resume.Begin(8, 100, &running), 0);
  EXPECT_EQ(resume.Begin(0, 100, &running), 0);
  EXPECT_EQ(running, 100);
  // Forget(i) clears the bookmark only when i is at or before the saved bar: 9 keeps it, and 8
  // resets it to -1.
  resume.Forget(9);
  EXPECT_EQ(resume.index, 8) << "a change after the saved bar keeps it";
  resume.Forget(8);
  EXPECT_EQ(resume.index, -1);
}

TEST(CreateIndicator, MatchesKindNamesExactly) {
  CRecordingPrompts prompts;
  auto set = MakeSet(BarInterval::Daily);
  // The alert flag alternates row by row to show that CreateIndicator passes it through.
  for (int i = 0; i < kIndicatorKindCount; ++i) {
    const CIndicatorKind& kind = IndicatorKind(i);
    auto ind = CreateIndicator(kind.name, set.get(), i % 2 == 0);
    ASSERT_NE(ind, nullptr) << kind.name;
    EXPECT_EQ(ind->GetName(), kind.objectName);
    EXPECT_EQ(ind->IsAlertEnabled(), i % 2 == 0);
    EXPECT_EQ(ind->GetBarSet(), set.get());
  }
  // The object name differs in spelling from the kind name, so GetName comes from objectName and
  // not from the lookup text.
  EXPECT_EQ(CreateIndicator("Bollinger Bands", set.get(), false)->GetName(), "Bolinger Bands");
  EXPECT_EQ(CreateIndicator("Support/Resistance", set.get(), false)->GetName(),
            "Support/Resistance");
  EXPECT_TRUE(prompts.messages.empty());

  // Matching is exact and case-sensitive. A miss returns null and posts one internal-error prompt
  // naming the requested text, even when it is empty.
  EXPECT_EQ(CreateIndicator("moving average", set.get(), false), nullptr);
  EXPECT_EQ(CreateIndicator("", set.get(), false), nullptr);
  ASSERT_EQ(prompts.messages.size(), 2u);
  EXPECT_EQ(prompts.messages[0], "Internal error:\nUnhandled indicator moving average");
  EXPECT_EQ(prompts.messages[1], "Internal error:\nUnhandled indicator ");
}

// A key a row lists but binds to nothing would show in the dialogs and be saved, yet never
// reach the computation.
TEST(KindsTable, EveryKeyOfAComputedKindReachesItsKind) {
  for (int i = 0; i < kIndicatorKindCount; ++i) {
    // The two trade-signal rows are skipped. Every other row must be found again from its make
    // function, and each of its parameter keys must have a read binding.
    if (i == kTradeSignalKindIndex || i == kTradeSignal13KindIndex) continue;
    const CIndicatorKind& kind = IndicatorKind(i);
    EXPECT_EQ(&KindRowOf(kind.make), &kind) << kind.name;
    for (int k = 0; k < kind.paramCount; ++k) {
      EXPECT_NE(kind.params[k].read, nullptr) << kind.name << " " << kind.params[k].key;
    }
  }
  // This row is reached through its make function, and it must list seven parameters, all of them
  // bound.
  const CIndicatorKind& levels = KindRowOf(&MakeKind<CSupportResistance>);
  EXPECT_STREQ(levels.name, "Support/Resistance");
  EXPECT_EQ(levels.paramCount, 7);
  for (int k = 0; k < levels.paramCount; ++k) EXPECT_NE(levels.params[k].read, nullptr);
}

TEST(CreateIndicator, FromSettingsRecord) {
  CIndicatorSettingsTable table;
  CFormatBlocks blocks;
  blocks.mm.m_startBalance = 25000;
  InitIndicatorDefaults(table, blocks);
  CIndicatorSettings& record = table[FindIndicatorKind("Exponential Average")];
  record.m_params[0].m_int = 3;
  record.m_orderExec.m_positionSize = 7;

  auto set = MakeSet(BarInterval::Daily);
  for (int d = 1; d <= 5; ++d) set->AddBar(FlatBar(Local(2024, 3, d + 3), 10.0f * d));
  // The record's parameters, format blocks, order settings and kind index 8 carry over to the
  // indicator. It is attached to the set, which makes five records for five bars, and the record
  // points back to it.
  CIndicator* ind = MakeIndicatorFromSettings(record, 8, set.get());
  ASSERT_NE(ind, nullptr);
  EXPECT_EQ(record.m_indicator, ind);
  EXPECT_EQ(set->GetIndicatorCount(), 1);
  EXPECT_EQ(set->GetIndicator(0), ind);
  ASSERT_EQ(ind->GetParameters().size(), 1u);
  EXPECT_EQ(ind->GetParameters()[0].m_int, 3);
  EXPECT_EQ(ind->m_format.mm.m_startBalance, 25000);
  EXPECT_EQ(ind->m_orderExec.m_positionSize, 7);
  EXPECT_EQ(ind->GetKindIndex(), 8);
  EXPECT_EQ(ind->GetResultCount(), 5) << "attaching made one record per bar";

  CRecordingPrompts prompts;
  CIndicatorSettings unknown;
  unknown.m_name = "Nothing";
  // An unknown name gives null, leaves m_indicator null and attaches nothing. The local prompt
  // recorder takes the error message.
  EXPECT_EQ(MakeIndicatorFromSettings(unknown, 3, set.get()), nullptr);
  EXPECT_EQ(unknown.m_indicator, nullptr);
  EXPECT_EQ(set->GetIndicatorCount(), 1);
}

// Records what reaches the alert log and the scan results.
class CAlertRecorder final : public IAlertSink {
 public:
  // Replaces whatever alert sink was set, and the destructor leaves none set.
  CAlertRecorder() { SetAlertSink(this); }
  ~CAlertRecorder() override { SetAlertSink(nullptr); }
  void AddScanResult(const CAlertRecord& alert) override { scans.push_back(alert); }
  void AddAlert(const CAlertRecord& alert) override { alerts.push_back(alert); }
  std::vector<CAlertRecord> scans;
  std::vector<CAlertRecord> alerts;
};

TEST(RaiseAlert, GoesToTheAlertLogOrTheScanResults) {
  CAlertRecorder recorder;
  CCallLog log;
  CRecordingHost host(&log);
  auto set = MakeSet(BarInterval::Daily, 5, "IBM");
  CCountingIndicator ind("Veltrix3", set.get());
  // Alerts start disabled, so this call records nothing.
  ind.RaiseAlert(1000, 12.5f, "Buy Setup");
  EXPECT_TRUE(recorder.alerts.empty()) << "alerts are off";

  ind.SetAlertEnabled(true);
  ind.RaiseAlert(1000, 12.5f, "Buy Setup");
  ASSERT_EQ(recorder.alerts.size(), 1u);
  const CAlertRecord& alert = recorder.alerts[0];
  // The alert name is the indicator name, a space and the alert text. The record also carries the
  // symbol, price, time and the set's id, interval and workspace.
  EXPECT_EQ(alert.alertName, "Veltrix3 Buy Setup");
  EXPECT_EQ(alert.symbol, "IBM");
  EXPECT_EQ(alert.price, 12.5f);
  EXPECT_EQ(alert.time, 1000);
  EXPECT_EQ(alert.barSetId, set->GetId());
  EXPECT_EQ(alert.intervalName, set->GetIntervalName());
  EXPECT_EQ(alert.workspaceName, set->GetWorkspaceName());
  EXPECT_TRUE(recorder.scans.empty());

  IBarSetScanOwner scanOwner;
  CBarSetRequest request;
  request.symbol = "MSFT";
  request.interval = BarInterval::Daily;
  request.scanOwner = &scanOwner;
  // A set built with a scan owner sends alerts to the scan results rather than the alert log,
  // which keeps its one earlier entry.
  CBarSet scanSet(request);
  CCountingIndicator scanned("Veltrixsig", &scanSet);
  scanned.SetAlertEnabled(true);
  scanned.RaiseAlert(2000, 3.0f, "Sell Setup");
  ASSERT_EQ(recorder.scans.size(), 1u);
  EXPECT_EQ(recorder.scans[0].alertName, "Veltrixsig Sell Setup");
  EXPECT_EQ(recorder.alerts.size(), 1u);
}

TEST(PendingAlertSound, IsProcessWide) {
  // The constants for none and down read back as 1 and 3. The value is reset to none at the end so
  // that later tests start from it.
  SetPendingAlertSound(kAlertSoundNone);
  EXPECT_EQ(PendingAlertSound(), 1);
  SetPendingAlertSound(kAlertSoundDown);
  EXPECT_EQ(PendingAlertSound(), 3);
  SetPendingAlertSound(kAlertSoundNone);
}

}  // namespace
