/*
 * Tests how an alert raised by an indicator is routed: to the router's log and pop-up pool for a
 * chart set, or to the scan that owns the set. Also covers the log's line deletion and text file,
 * and the alert sound helpers. The fixture installs a CAlertRouter as the global alert sink, whose
 * clock lambda reads m_now, and wires a recording window object into it. It builds one-bar sets
 * with an alerting indicator attached. The sink must be installed before any Alert call and is
 * cleared on teardown, and the sets stay alive in m_sets while pop-ups refer to them.
 */
#include "scan/alerts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/tests/tempdir.h"
#include "data/barset.h"
#include "data/tests/testsupport.h"
#include "indicators/indicator.h"
#include "indicators/kinds.h"

namespace {

// An indicator that alerts when told to, on its set's newest bar.
class CAlertingIndicator final : public CIndicatorOf<CIndicatorBar> {
 public:
  // The name given here is what each alert's name starts with, so tests expect "Veltrix1 Buy
  // Setup" from Alert("Buy Setup"). Alerting is switched on at construction so tests can call
  // Alert directly.
  CAlertingIndicator(CBarSet* set) : CIndicatorOf<CIndicatorBar>("Veltrix1", set) {
    SetAlertEnabled(true);
  }
  // Computes nothing: this indicator exists only to raise alerts when a test asks.
  void UpdateFrom(int) override {}
  // Precondition: the set holds at least one bar, which MakeSet guarantees by adding one before
  // attaching the indicator.
  void Alert(const char* text) {
    // Index GetCount() - 1 is the newest bar, so the alert carries that bar's time and close, e.g.
    // the 12.5 close that the log shows as "12.500".
    const CBar& bar = m_barSet->GetBar(m_barSet->GetCount() - 1);
    RaiseAlert(bar.time, bar.close, text);
  }
};

// Keeps every scan result handed to it, in arrival order, so a test can check exactly what the
// scan owner received.
class CScanOwnerRecorder final : public IScanAlertOwner {
 public:
  void AddScanResult(const CAlertRecord& alert) override { alerts.push_back(alert); }
  std::vector<CAlertRecord> alerts;
};

// Counts log-change notifications and records each shown pop-up slot in order, so tests can check
// which slot each alert used.
class CWindowRecorder final : public IAlertWindows {
 public:
  void OnLogChanged() override { ++logChanges; }
  void ShowPopup(int slot) override { shown.push_back(slot); }
  int logChanges = 0;
  std::vector<int> shown;
};

class AlertRouting : public ::testing::Test {
 protected:
  // The lambda captures this and reads m_now each time the router asks for the time, so a test
  // moves the clock just by changing m_now.
  AlertRouting() : m_zone("America/New_York"), m_router([this] { return m_now; }) {
    // Every RaiseAlert in the test now reaches this router; the destructor resets the sink to
    // nullptr so a later test cannot send alerts to a destroyed router.
    SetAlertSink(&m_router);
    m_router.SetWindows(&m_windows);
  }
  ~AlertRouting() override { SetAlertSink(nullptr); }

  // A daily or 5-minute set of one bar at `time`, owned by `scan` when given, with an indicator.
  CAlertingIndicator* MakeSet(const std::string& symbol, BarInterval interval,
                              IBarSetScanOwner* scan = nullptr) {
    CBarSetRequest request;
    request.symbol = symbol;
    request.interval = interval;
    // Set for both intervals; the minute set's interval is named "5 Minutes" and the daily one
    // "Daily".
    request.minutes = 5;
    // The requested range spans the year, so the single bar added below on 5 March lies inside it.
    request.start = Local(2024, 1, 1);
    request.end = Local(2024, 12, 31);
    request.scanOwner = scan;
    auto set = std::make_unique<CBarSet>(request);
    // The daily bar sits at local midnight, so its log line shows only the date, while the minute
    // bar carries 10:30.
    const int32_t time =
        interval == BarInterval::Daily ? Local(2024, 3, 5) : Local(2024, 3, 5, 10, 30);
    set->AddBar(FlatBar(time, 12.5f));
    // The indicator is attached after the bar exists, so Alert always finds a newest bar.
    auto indicator = std::make_unique<CAlertingIndicator>(set.get());
    CAlertingIndicator* raw = indicator.get();
    // The set takes ownership of the indicator; the raw pointer returned stays valid only while
    // the set lives in m_sets.
    set->AttachIndicator(std::move(indicator));
    // Keeping the sets for the fixture's lifetime keeps the bar set ids held by pop-ups
    // resolvable.
    m_sets.push_back(std::move(set));
    return raw;
  }

  // Declared first so the zone is in effect before m_now's Local() call and for all time text the
  // router formats.
  CZoneScope m_zone;
  // 14:07 on the same day as the bars; the first test's second alert reads 14:08 after adding 60
  // seconds.
  int32_t m_now = Local(2024, 3, 5, 14, 7);
  CCallLog m_calls;
  CRecordingHost m_host{&m_calls};
  CWindowRecorder m_windows;
  CAlertRouter m_router;
  std::vector<std::unique_ptr<CBarSet>> m_sets;
};

TEST_F(AlertRouting, ChartAlertsAreLoggedNewestFirstAndPopUp) {
  CAlertingIndicator* daily = MakeSet("IBM", BarInterval::Daily);
  CAlertingIndicator* minutes = MakeSet("MSFT", BarInterval::Minutes);
  daily->Alert("Buy Setup");
  // Sixty seconds later: the MSFT alert's moment becomes 14:08.
  m_now += 60;
  minutes->Alert("Sell Setup");

  const CAlertLog& log = m_router.Log();
  ASSERT_EQ(log.Count(), 2);
  EXPECT_EQ(log.Line(0).timeText, "05Mar24 14:08");  // the moment of the alert, not the bar
  EXPECT_EQ(log.Line(0).symbol, "MSFT");
  EXPECT_EQ(log.Line(0).intervalName, "5 Minutes");
  // A daily line shows the date alone, even though the alert happened at 14:07.
  EXPECT_EQ(log.Line(1).timeText, "05Mar24");
  EXPECT_EQ(log.Line(1).alertName, "Veltrix1 Buy Setup");
  // The daily bar's close, 12.5, printed with three decimals.
  EXPECT_EQ(log.Line(1).priceText, "12.500");
  EXPECT_EQ(log.Line(1).workspaceName, "Main");
  // One notification for each line added.
  EXPECT_EQ(m_windows.logChanges, 2);

  // Pop-ups take free slots in order: the IBM alert slot 0, the MSFT alert slot 1.
  EXPECT_EQ(m_windows.shown, (std::vector<int>{0, 1}));
  // The daily heading gives the long date; the minute heading below shows 14:08, the alert's
  // moment, not the bar's 10:30.
  EXPECT_EQ(m_router.Popups().Slot(0).text,
            "IBM Daily - March 05, 2024\r\nVeltrix1 Buy Setup Alert\r\nWorkspace: Main");
  EXPECT_EQ(m_router.Popups().Slot(1).text,
            "MSFT 5 Minutes - 14:08\r\nVeltrix1 Sell Setup Alert\r\nWorkspace: Main");
}

TEST_F(AlertRouting, ScanAlertsReachOnlyTheirScan) {
  CScanOwnerRecorder scan;
  // The set is owned by a scan that also implements IScanAlertOwner, so the record goes to it and
  // nowhere else.
  MakeSet("IBM", BarInterval::Daily, &scan)->Alert("Buy Setup");
  ASSERT_EQ(scan.alerts.size(), 1u);
  EXPECT_EQ(scan.alerts[0].alertName, "Veltrix1 Buy Setup");
  // A scan record keeps the bar's time, midnight of 5 March, not the router's clock.
  EXPECT_EQ(scan.alerts[0].time, Local(2024, 3, 5));
  EXPECT_EQ(m_router.Log().Count(), 0);
  EXPECT_TRUE(m_windows.shown.empty());
  EXPECT_EQ(m_router.Popups().InUseCount(), 0);
}

TEST_F(AlertRouting, ScanAlertsOfAnOwnerThatIsNoScanAreDropped) {
  // Implements only IBarSetScanOwner, not IScanAlertOwner, so the router cannot hand the result on
  // and counts it as dropped instead of logging it.
  class COtherOwner final : public IBarSetScanOwner {
  } other;
  MakeSet("IBM", BarInterval::Daily, &other)->Alert("Buy Setup");
  EXPECT_EQ(m_router.DroppedScanAlerts(), 1);
  EXPECT_EQ(m_router.Log().Count(), 0);
}

TEST_F(AlertRouting, TheTwentyFirstAlertIsLoggedWithoutAPopUp) {
  CAlertingIndicator* indicator = MakeSet("IBM", BarInterval::Daily);
  // One alert more than there are pop-up slots: every alert is logged, but the last finds no free
  // slot and shows no pop-up.
  for (int i = 0; i < kAlertPopupCount + 1; ++i) indicator->Alert("Buy Setup");
  EXPECT_EQ(m_router.Log().Count(), kAlertPopupCount + 1);
  EXPECT_EQ(static_cast<int>(m_windows.shown.size()), kAlertPopupCount);
  EXPECT_EQ(m_router.Popups().InUseCount(), kAlertPopupCount);

  // Closing one frees it for the next alert.
  m_router.Popups().Release(7);
  // After Release(7) the freed slot 7 is the one reused, and the pool is full again.
  indicator->Alert("Sell Setup");
  EXPECT_EQ(m_windows.shown.back(), 7);
  EXPECT_EQ(m_router.Popups().InUseCount(), kAlertPopupCount);
}

TEST_F(AlertRouting, APopUpForAClosedSetStaysFreeAndGotoChartDoesNothing) {
  CRecordingOwner frame(&m_calls);
  CAlertingIndicator* indicator = MakeSet("IBM", BarInterval::Daily);
  m_sets.back()->SetOwnerFrame(&frame);
  indicator->Alert("Buy Setup");
  // A copy of the slot, so the later checks use the frame and set id saved when the pop-up was
  // filled.
  const CAlertPopupSlot slot = m_router.Popups().Slot(0);
  // Goto Chart goes only while the set exists and its owner frame is still the one saved in the
  // slot.
  EXPECT_TRUE(GotoChartTarget(slot).go);
  EXPECT_EQ(GotoChartTarget(slot).frame, &frame);

  // The chart moved to another frame: the pop-up's frame is no longer the set's.
  CRecordingOwner other(&m_calls);
  m_sets.back()->SetOwnerFrame(&other);
  EXPECT_FALSE(GotoChartTarget(slot).go);

  // The id is read before the sets are destroyed, so it names a set that no longer exists.
  const uint16_t id = m_sets.back()->GetId();
  m_sets.clear();
  EXPECT_FALSE(GotoChartTarget(slot).go);
  CAlertRecord gone;
  gone.barSetId = id;
  CAlertPopupPool pool;
  // Filling a fresh pool with a record whose set is gone fails and leaves slot 0 free.
  EXPECT_FALSE(pool.Fill(0, gone, m_now));
  EXPECT_EQ(pool.FirstFree(), 0);
}

// DeleteLine returns the row to select next: the same position if a line still sits there, else
// the new last, and -1 when the log is empty. For three lines with row 2 removed, two remain and
// row 1 is selected.
TEST(AlertLog, DeleteLineSelectsTheSamePositionOrTheNewLast) {
  const struct {
    int count;
    int row;
    int selected;
    int remaining;
  } cases[] = {
      {3, 2, 1, 2},                  // the last of three: the new last
      {3, 0, 0, 2},                  // the first: the line now first
      {5, 4, 3, 4},  {1, 0, -1, 0},  // the only line: nothing selected
      {2, 5, -1, 2},                 // no such line: nothing removed
  };
  for (const auto& c : cases) {
    CAlertLog log;
    // The records' contents and time 0 do not matter here; only the line count does.
    for (int i = 0; i < c.count; ++i) log.Add(CAlertRecord{}, 0);
    EXPECT_EQ(log.DeleteLine(c.row), c.selected) << c.count << " " << c.row;
    EXPECT_EQ(log.Count(), c.remaining);
  }
}

// The file text is a header, 94 dashes, then the lines newest first, each with a trailing tab
// before CRLF. The price is rounded to three decimals and padded, as 123.4567 gives "123.457" and
// 3.5 gives " 3.500". The Daily line shows only the date despite its 09:30 time.
TEST(AlertLog, SavesTheTabbedTextFile) {
  CZoneScope zone("America/New_York");
  CAlertLog log;
  CAlertRecord first;
  first.symbol = "IBM";
  first.intervalName = "Daily";
  first.alertName = "Veltrix1 Buy Setup";
  first.price = 123.4567f;
  first.workspaceName = "Main";
  log.Add(first, Local(2024, 3, 5, 9, 30));
  CAlertRecord second = first;
  second.symbol = "MSFT";
  second.intervalName = "5 Minutes";
  second.price = 3.5f;
  log.Add(second, Local(2024, 3, 5, 9, 31));

  const std::string expected =
      "Time/Date\tSymbol\tInterval\tName\tPrice\tWorkspace\r\n" + std::string(94, '-') + "\r\n" +
      "05Mar24 09:31\tMSFT\t5 Minutes\tVeltrix1 Buy Setup\t 3.500\tMain\t\r\n"
      "05Mar24\tIBM\tDaily\tVeltrix1 Buy Setup\t123.457\tMain\t\r\n";
  EXPECT_EQ(log.FileText(), expected);

  CTempDir dir;
  // Saving writes exactly FileText(); a path in a folder that does not exist makes it return
  // false.
  ASSERT_TRUE(SaveAlertLog(log, dir.File("alerts.txt")));
  EXPECT_EQ(FileText(dir.File("alerts.txt")), expected);
  EXPECT_FALSE(SaveAlertLog(log, dir.File("missing/alerts.txt")));
}

// Each code maps to its wave file; after a dialog only the up and down sounds play, and codes 4
// and 0 map to no file. With sounds off nothing plays for any code.
TEST(AlertSounds, EachCodePlaysItsFileWhileSoundsAreOn) {
  const struct {
    int32_t code;
    const char* file;
    const char* afterDialog;
  } cases[] = {
      {kAlertSoundNone, "", ""},
      {kAlertSoundUp, "up.wav", "up.wav"},
      {kAlertSoundDown, "dn.wav", "dn.wav"},
      {kAlertSoundSecondUp, "dup.wav", ""},
      {kAlertSoundSecondDown, "ddn.wav", ""},
      {4, "", ""},
      {0, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(AlertSoundFileName(c.code), c.file) << c.code;
    EXPECT_EQ(SoundToPlay(c.code, AlertSoundMode::kOn, AlertSoundMoment::kAfterResponse), c.file);
    EXPECT_EQ(SoundToPlay(c.code, AlertSoundMode::kOn, AlertSoundMoment::kAfterDialog),
              c.afterDialog);
    EXPECT_EQ(SoundToPlay(c.code, AlertSoundMode::kOff, AlertSoundMoment::kAfterResponse), "");
  }
}

TEST(AlertSounds, MusicAlertTogglesFromOnAtStartUp) {
  // Toggling from on gives off with its message and no up sound; toggling back to on plays the up
  // sound first.
  const CSoundToggle off = ToggleAlertSound(AlertSoundMode::kOn);
  EXPECT_EQ(off.mode, AlertSoundMode::kOff);
  EXPECT_STREQ(off.message, kSoundNowOffText);
  EXPECT_FALSE(off.playUpFirst);
  // With sounds off, alerts are still logged and shown, silently.
  EXPECT_EQ(SoundToPlay(kAlertSoundUp, off.mode, AlertSoundMoment::kAfterResponse), "");
  const CSoundToggle on = ToggleAlertSound(off.mode);
  EXPECT_EQ(on.mode, AlertSoundMode::kOn);
  EXPECT_STREQ(on.message, kSoundNowOnText);
  EXPECT_TRUE(on.playUpFirst);
}

TEST(AlertSounds, TwoAlertsOnOneResponsePlayTheLastCode) {
  // The pending code is shared state where the last set wins, so the final SetPendingAlertSound
  // resets it for other tests.
  SetPendingAlertSound(kAlertSoundNone);  // before the response is applied
  SetPendingAlertSound(kAlertSoundUp);
  SetPendingAlertSound(kAlertSoundSecondDown);
  EXPECT_EQ(SoundToPlay(PendingAlertSound(), AlertSoundMode::kOn, AlertSoundMoment::kAfterResponse),
            "ddn.wav");
  SetPendingAlertSound(kAlertSoundNone);
}

}  // namespace
