// The replay of a day on file: the day and its clock, the command line, and a whole replayed day
// over real sockets, whose history and live trades build exactly the file's bars.
#include "mdc/replay.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <optional>

#include "base/localtime.h"
#include "base/tests/tempdir.h"
#include "data/barfilebars.h"
#include "data/barset.h"
#include "data/tests/testsupport.h"
#include "mdc/payloads.h"
#include "mdc/serverlog.h"
#include "mdc/tests/mdctestsupport.h"

using namespace mdc;  // NOLINT: the stand-in under test

namespace {

using Ms = std::chrono::milliseconds;

const std::string kSamples = MDC_SAMPLES;

// The 5-minute bars of the sample file on the local day of `day`.
std::vector<CBar> FileBarsOf(int32_t day) {
  std::vector<CBar> bars;
  for (const CBar& b : ReadBarFileBars(kSamples + "/ACME.5min.txt").bars) {
    if (LocalMidnight(b.time) == day) bars.push_back(b);
  }
  return bars;
}

int64_t VolumeOf(const std::vector<CBar>& bars) {
  int64_t volume = 0;
  for (const CBar& b : bars) volume += b.volume;
  return volume;
}

void ExpectSameBars(const std::vector<CBar>& got, const std::vector<CBar>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].time, want[i].time);
    EXPECT_EQ(got[i].open, want[i].open);
    EXPECT_EQ(got[i].high, want[i].high);
    EXPECT_EQ(got[i].low, want[i].low);
    EXPECT_EQ(got[i].close, want[i].close);
    EXPECT_EQ(got[i].volume, want[i].volume);
  }
}

// A live quote as the data manager's GENERALLONG record carries it.
struct CQuote {
  int32_t time = 0;
  float last = 0;
  int32_t tradeVolume = 0;
  int32_t totalVolume = 0;
  bool trade = false;
  bool sessionOpen = false;
};

CQuote ReadQuote(const CTestMessage& m) {
  MdcQuoteRecord r;
  EXPECT_TRUE(DecodeQuoteRecord(m.data.data(), m.data.size(), &r));
  std::tm utc{};
  utc.tm_year = r.year - 1900;
  utc.tm_mon = r.month - 1;
  utc.tm_mday = r.day;
  utc.tm_hour = r.hour;
  utc.tm_min = r.minute;
  utc.tm_sec = r.second;
  CQuote q;
  q.time = int32_t(timegm(&utc));
  q.last = float(DecodeDecimalPrice(r.last, r.base));
  q.tradeVolume = r.tradeVol;
  q.totalVolume = r.totalVol;
  q.trade = (r.statusBits & QSREALTIMETRADEORBIDASK) != 0;
  q.sessionOpen = (r.statusBits & QSOPEN) != 0;
  return q;
}

// Every record of a bar answer.
std::vector<CBarRecord> BarRecords(const std::vector<CTestMessage>& packets) {
  std::vector<CBarRecord> bars;
  for (const CTestMessage& m : packets) {
    const CAnswerHeader h = ReadAnswerHeader(m.type, m.data.data());
    for (int i = 0; i < h.count; ++i) bars.push_back(ReadBarRecord(m.data.data(), size_t(i)));
  }
  return bars;
}
std::vector<CTickRecord> TickRecords(const std::vector<CTestMessage>& packets) {
  std::vector<CTickRecord> ticks;
  for (const CTestMessage& m : packets) {
    const CAnswerHeader h = ReadAnswerHeader(m.type, m.data.data());
    for (int i = 0; i < h.count; ++i) {
      const CTickRecord t = ReadTickRecord(m.data.data(), size_t(i));
      if (t.flags & kTickFlagTrade) ticks.push_back(t);
    }
  }
  return ticks;
}
std::vector<CHistRecord> HistRecords(const std::vector<CTestMessage>& packets) {
  std::vector<CHistRecord> days;
  for (const CTestMessage& m : packets) {
    const CAnswerHeader h = ReadAnswerHeader(m.type, m.data.data());
    for (int i = 0; i < h.count; ++i) days.push_back(ReadHistRecord(m.data.data(), size_t(i)));
  }
  return days;
}

// A history bar merged into a set as the feed merges one.
void AddHistoryBars(CBarSet& set, const std::vector<CBarRecord>& bars) {
  for (const CBarRecord& r : bars) {
    set.AddBar(
        MakeBar(float(r.open), float(r.low), float(r.high), float(r.close), r.volume, r.time));
  }
}

// The sample day under replay, 26 March 2024 (a Tuesday), and the days around it.
struct CReplaySamples {
  CZoneScope zone{"America/New_York"};
  int32_t before = Local(2024, 3, 25);
  int32_t day = Local(2024, 3, 26);
  int32_t after = Local(2024, 3, 27);
};

}  // namespace

TEST(ReplayDay, DatesParsedOnlyWhenRealDays) {
  CZoneScope zone("America/New_York");
  struct Case {
    const char* text;
    std::optional<int32_t> expected;
  };
  for (const Case& c : {
           Case{"20240326", Local(2024, 3, 26)},
           Case{"20240229", Local(2024, 2, 29)},
           Case{"20230229", std::nullopt},  // not a leap year
           Case{"20240431", std::nullopt},
           Case{"20241301", std::nullopt},
           Case{"20240300", std::nullopt},
           Case{"2024326", std::nullopt},
           Case{"202403260", std::nullopt},
           Case{"2024-3-26", std::nullopt},
           Case{"", std::nullopt},
           Case{"+2024032", std::nullopt},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseReplayDate(c.text), c.expected);
  }
}

TEST(ReplayDay, SpansTheSessionAndEveryMinuteBarOnFile) {
  CZoneScope zone("America/New_York");
  CTempDir dir;
  // One symbol trades from 08:00 in 1-minute bars on the 5th; another ends at 16:20 on the 6th
  // in 10-minute bars. A file named in lower case is never served, so it does not count.
  dir.Write("EARLY.1min.txt", "20240305 0800 10 10 10 10 100\n20240305 0801 10 10 10 10 100\n");
  dir.Write("LATE.10min.txt", "20240306 0930 20 21 19 20 100\n20240306 1610 20 21 19 20 100\n");
  dir.Write("lower.5min.txt", "20240307 0930 20 21 19 20 100\n");
  dir.Write("DAILY.txt", "20240308 0000 20 21 19 20 100\n");
  CMarketData market(dir.Path());
  struct Case {
    int32_t day;
    ReplayDayStatus status;
    int32_t start, end;
  };
  for (const Case& c : {
           Case{Local(2024, 3, 5), ReplayDayStatus::Ok, Local(2024, 3, 5, 7, 59, 59),
                Local(2024, 3, 5, 16)},
           Case{Local(2024, 3, 6), ReplayDayStatus::Ok, Local(2024, 3, 6, 9, 29, 59),
                Local(2024, 3, 6, 16, 20)},
           Case{Local(2024, 3, 7), ReplayDayStatus::NotOnFile, 0, 0},
           Case{Local(2024, 3, 8), ReplayDayStatus::NotOnFile, 0, 0},  // daily bars only
       }) {
    SCOPED_TRACE(DateText(c.day));
    const CReplayDayResult r = ResolveReplayDay(market, dir.Path(), c.day);
    EXPECT_EQ(r.status, c.status);
    if (c.status == ReplayDayStatus::Ok) {
      EXPECT_EQ(r.day.midnight, c.day);
      EXPECT_EQ(r.day.start, c.start);
      EXPECT_EQ(r.day.end, c.end);
    } else {
      EXPECT_EQ(r.message, "no minute bars on file for " + DateText(c.day) + " in " + dir.Path() +
                               "; minute bars on file: 2024-03-05, 2024-03-06");
    }
  }
  CMarketData model("");
  EXPECT_EQ(ResolveReplayDay(model, "", Local(2024, 3, 5)).status, ReplayDayStatus::NoDataFolder);
  CTempDir empty;
  CMarketData none(empty.Path());
  EXPECT_NE(ResolveReplayDay(none, empty.Path(), Local(2024, 3, 5))
                .message.find("there are no minute bars on file"),
            std::string::npos);
}

TEST(ReplayDay, ClockWaitsForTheFirstSubscriptionThenRunsAndStops) {
  const CReplayDay day{1000000, 1034999, 1058400};  // 09:29:59 to 16:00 of some day
  CServerClock clock(day, 60, Ms(500));
  const auto t0 = CServerClock::Clock::now();
  EXPECT_TRUE(clock.IsReplay());
  EXPECT_EQ(clock.Now(t0 + Ms(3600000)), day.start);  // no subscription yet: the day waits
  EXPECT_TRUE(clock.Begin(t0));
  EXPECT_FALSE(clock.Begin(t0 + Ms(10000)));  // only the first subscription starts it
  struct Case {
    int ms;
    int32_t now;
  };
  for (const Case& c : {
           Case{0, day.start},
           Case{500, day.start},  // the lead: history asked with the subscription comes first
           Case{1500, day.start + 60}, Case{1516, day.start + 60}, Case{1517, day.start + 61},
           Case{500 + 390000, day.start + 23400}, Case{500 + 390017, day.start + 23401},
           Case{500 + 390034, day.end}, Case{86400000, day.end},  // and stays there
       }) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(clock.Now(t0 + Ms(c.ms)), c.now);
  }
  EXPECT_FALSE(clock.Finished(t0 + Ms(500 + 390000)));
  EXPECT_TRUE(clock.Finished(t0 + Ms(500 + 390034)));

  // The real clock, shifted, neither waits nor stops.
  CServerClock real(-3600, 1, 0, t0);
  EXPECT_FALSE(real.IsReplay());
  EXPECT_FALSE(real.Begin(t0));
  EXPECT_NEAR(real.Now(t0), int64_t(std::time(nullptr)) - 3600, 2);
  CServerClock fast(100, 10, 5000, t0);
  EXPECT_EQ(fast.Now(t0 + Ms(2500)), 5000 + 100 + 25);
}

// The sample day replayed at a high speed over real sockets: mdcd, mdcdm, and the library's
// tick, history and two data manager connections, all logged on; the day waits for the first
// live subscription.
class ReplayOverSockets : public ::testing::Test {
 protected:
  void SetUp() override {
    SetServerLogSink([](const std::string&) {});
    ASSERT_EQ(MdcInitialize(75, nullptr, nullptr), MDCAPI_SUCCESS);
    CMarketData files(kSamples);
    const CReplayDayResult day = ResolveReplayDay(files, kSamples, s.day);
    ASSERT_EQ(day.status, ReplayDayStatus::Ok) << day.message;
    CMdcdOptions o;
    o.port = 0;
    o.accountsFile = MakeAccountsFile(m_dir.Path());
    o.dataFolder = kSamples;
    o.replay = day.day;
    m_day = day.day;
    o.clockSpeed = 6000;  // the session in about four seconds
    o.replayLead = Ms(300);
    m_server = std::make_unique<CServerThread>(o);
    CMdcdmOptions mo;
    mo.serverPort = m_server->Port();
    mo.port = 0;
    mo.quoteMs = 20;
    m_manager = std::make_unique<CManagerThread>(mo);

    ASSERT_EQ(tick.Open(m_server->Address(), MDCAPI_CONN_TIC), 0);
    ASSERT_EQ(hist.Open(m_server->Address(), MDCAPI_CONN_HIST), 0);
    ASSERT_EQ(dmA.Open(m_manager->Address(), MDCAPI_CONN_DM), 0);
    ASSERT_EQ(dmB.Open(m_manager->Address(), MDCAPI_CONN_DM), 0);
    for (CTestClient* c : {&tick, &hist, &dmA, &dmB})
      ASSERT_TRUE(c->WaitFor(MDCAPI_NOTIFY_CONNECTED));
    ASSERT_EQ(today.size(), 78u);
  }
  void TearDown() override {
    // The servers' last log lines (the connections closing) go to the quiet sink as well.
    for (CTestClient* c : {&tick, &hist, &dmA, &dmB}) c->Close();
    m_manager.reset();
    m_server.reset();
    SetServerLogSink(nullptr);
  }

  // A 5-minute chart of ACME from the day before to the replayed day's end.
  CBarSetRequest ChartRequest() const {
    CBarSetRequest request;
    request.symbol = "ACME";
    request.interval = BarInterval::Minutes;
    request.minutes = 5;
    request.start = s.before;
    request.end = dayEnd;
    return request;
  }
  // The chart asks its history (answered with `tag`) and the live quotes over dmA together, as
  // the program does, and takes the history, which holds nothing of the replayed day yet.
  void OpenChartBeforeTheDay(CBarSet& chart, int32_t tag) {
    ASSERT_EQ(MdcRequestBarData(tick.Handle(), "ACME", s.before, dayEnd, 5, 0, tag), 0);
    ASSERT_EQ(MdcAddDMSymbol(dmA.Handle(), "ACME", 1), 0);
    const std::vector<CBarRecord> history =
        BarRecords(tick.WaitForAnswer(MDCAPI_NOTIFY_BAR_RESPONSE, tag));
    ASSERT_EQ(history.size(), before.size());
    AddHistoryBars(chart, history);
    chart.SetLoadComplete(true);
  }
  // The quote that tells the replayed day is over: the session closed with the day's volume.
  bool ClosesTheDay(const CQuote& q) const {
    return !q.trade && q.time >= s.day && !q.sessionOpen && q.totalVolume == dayVolume;
  }

  CReplaySamples s;
  const std::vector<CBar> before = FileBarsOf(s.before);
  const std::vector<CBar> today = FileBarsOf(s.day);
  const int64_t dayVolume = VolumeOf(today);
  const int32_t dayEnd = s.day + 86399;
  CReplayDay m_day;
  CTempDir m_dir;
  std::unique_ptr<CServerThread> m_server;
  std::unique_ptr<CManagerThread> m_manager;
  CTestClient tick, hist, dmA, dmB;
};

// The whole sample day at a high speed: a chart open before the day begins (history, then every
// trade live, with the refetch the program makes at its first live bar) and a chart opened
// in the late morning (the day's trades so far as history, then live) both end the day with the
// file's bars; history asked during the replay reaches up to the replayed moment and no further.
TEST_F(ReplayOverSockets, HistoryAndLiveTradesBuildTheFileBars) {
  // Before any subscription the day waits at its start: history ends with the day before.
  ASSERT_EQ(
      MdcRequestHistData(hist.Handle(), "ACME", Local(2024, 3, 20), dayEnd + 86400 * 3, 0, 0, 1, 1),
      0);
  const std::vector<CHistRecord> waiting =
      HistRecords(hist.WaitForAnswer(MDCAPI_NOTIFY_HIST_RESPONSE, 1));
  ASSERT_FALSE(waiting.empty());
  EXPECT_EQ(waiting.back().time, s.before);

  const CBarSetRequest request = ChartRequest();
  CBarSet chartA(request);
  OpenChartBeforeTheDay(chartA, 2);
  if (HasFatalFailure()) return;

  bool refetchAsked = false, refetchApplied = false, lateMorning = false;
  int32_t lastTradeA = 0;
  std::vector<CTickRecord> historyB;
  std::vector<CQuote> liveB;
  bool closedA = false;
  while (!closedA) {
    const std::optional<CTestMessage> m = dmA.WaitFor(MDCAPI_DM_GENERALLONG, 10000);
    ASSERT_TRUE(m) << "the replay stalled after " << lastTradeA;
    const CQuote q = ReadQuote(*m);
    if (q.trade) {
      ASSERT_GE(q.time, s.day);
      ASSERT_GE(q.time, lastTradeA);  // in order
      lastTradeA = q.time;
      const CLiveChange change = chartA.AddRealTimeTick(q.time, q.tradeVolume, q.last, 0, 0);
      if (change.refetchHistory) {
        ASSERT_FALSE(refetchAsked);
        refetchAsked = true;
        ASSERT_EQ(MdcRequestBarData(tick.Handle(), "ACME", s.before, dayEnd, 5, 0, 3), 0);
      }
    } else {
      closedA = ClosesTheDay(q);
    }
    // The refetch's answer is merged when it comes, between live trades.
    auto takeRefetchPacket = [&](int timeoutMs) {
      const std::optional<CTestMessage> answer =
          tick.WaitFor(MDCAPI_NOTIFY_BAR_RESPONSE, timeoutMs);
      if (!answer) return false;
      EXPECT_EQ(answer->tag, 3);
      AddHistoryBars(chartA, BarRecords({*answer}));
      refetchApplied = ReadAnswerHeader(answer->type, answer->data.data()).last != 0;
      return true;
    };
    if (refetchAsked && !refetchApplied) takeRefetchPacket(0);
    if (!lateMorning && q.trade && q.time >= Local(2024, 3, 26, 11)) {
      // Chart B's requests share the tick connection, so the refetch is answered first. A chart
      // that has fallen behind its live trades may get here before that answer: it waits for it.
      ASSERT_TRUE(refetchAsked);
      while (!refetchApplied)
        ASSERT_TRUE(takeRefetchPacket(10000)) << "the refetch went unanswered";
      // Chart B opens in the late morning: it subscribes, and once its quotes flow asks for the day
      // so far, as ticks, bars and the daily bar.
      lateMorning = true;
      ASSERT_EQ(MdcAddDMSymbol(dmB.Handle(), "ACME", 1), 0);
      ASSERT_TRUE(dmB.WaitFor(MDCAPI_DM_GENERALLONG));
      ASSERT_EQ(MdcRequestTicDataEx(tick.Handle(), "ACME", s.day, dayEnd, 0, 4), 0);
      historyB = TickRecords(tick.WaitForAnswer(MDCAPI_NOTIFY_TIC_RESPONSE_EX, 4));
      ASSERT_FALSE(historyB.empty());
      const int32_t moment = historyB.back().time;
      EXPECT_GE(moment, Local(2024, 3, 26, 11));
      EXPECT_LT(moment, Local(2024, 3, 26, 16));

      ASSERT_EQ(MdcRequestBarData(tick.Handle(), "ACME", s.day, dayEnd + 86400, 5, 0, 5), 0);
      const std::vector<CBarRecord> bars =
          BarRecords(tick.WaitForAnswer(MDCAPI_NOTIFY_BAR_RESPONSE, 5));
      ASSERT_FALSE(bars.empty());
      // The bars passed are complete; the one under way has come as far as the replayed moment
      // (or further: the clock ran on between the two answers).
      ASSERT_GE(bars.back().time, moment - moment % 300 - 300);
      for (size_t i = 0; i + 1 < bars.size(); ++i) {
        EXPECT_EQ(bars[i].time, today[i].time);
        EXPECT_EQ(float(bars[i].close), today[i].close);
        EXPECT_EQ(bars[i].volume, today[i].volume);
      }
      EXPECT_LE(bars.back().volume, today[bars.size() - 1].volume);

      ASSERT_EQ(MdcRequestHistData(hist.Handle(), "ACME", s.day, dayEnd + 86400 * 3, 0, 0, 1, 6),
                0);
      const std::vector<CHistRecord> daily =
          HistRecords(hist.WaitForAnswer(MDCAPI_NOTIFY_HIST_RESPONSE, 6));
      ASSERT_EQ(daily.size(), 1u);  // the replayed day so far; no day after it exists yet
      EXPECT_EQ(daily[0].time, s.day);
      EXPECT_LT(daily[0].volume, dayVolume);
    }
  }
  EXPECT_TRUE(refetchAsked);
  EXPECT_EQ(lastTradeA, today.back().time + 300 * 13 / 14);  // the day's last trade came live

  // Chart A: yesterday's history, and today built from live trades alone.
  std::vector<CBar> wantA = before;
  wantA.insert(wantA.end(), today.begin(), today.end());
  ExpectSameBars(chartA.GetBars(), wantA);

  // Chart B: the day's trades up to the moment it opened, then its live trades after it.
  ASSERT_TRUE(lateMorning);
  CBarSetRequest requestB = request;
  requestB.start = s.day;
  CBarSet chartB(requestB);
  for (const CTickRecord& t : historyB) {
    chartB.AddRealTimeTick(t.time, t.volume, float(t.price), 0, 0);
  }
  int trades = 0;
  for (bool closedB = false; !closedB;) {
    const std::optional<CTestMessage> m = dmB.WaitFor(MDCAPI_DM_GENERALLONG, 10000);
    ASSERT_TRUE(m);
    const CQuote q = ReadQuote(*m);
    closedB = ClosesTheDay(q);
    if (!q.trade || q.time <= historyB.back().time) continue;
    chartB.AddRealTimeTick(q.time, q.tradeVolume, q.last, 0, 0);
    ++trades;
  }
  EXPECT_GT(trades, 0);
  ExpectSameBars(chartB.GetBars(), today);

  // At the day's end history holds the whole day, and still nothing after it.
  ASSERT_EQ(MdcRequestBarData(tick.Handle(), "ACME", s.before, s.after + 86400 * 2, 5, 0, 7), 0);
  const std::vector<CBarRecord> all = BarRecords(tick.WaitForAnswer(MDCAPI_NOTIFY_BAR_RESPONSE, 7));
  ASSERT_EQ(all.size(), wantA.size());
  EXPECT_EQ(all.back().time, today.back().time);
  ASSERT_EQ(MdcRequestHistData(hist.Handle(), "ACME", s.day, s.after + 86400 * 2, 0, 0, 1, 8), 0);
  const std::vector<CHistRecord> daily =
      HistRecords(hist.WaitForAnswer(MDCAPI_NOTIFY_HIST_RESPONSE, 8));
  ASSERT_EQ(daily.size(), 1u);
  EXPECT_EQ(daily[0].volume, dayVolume);
  EXPECT_EQ(daily[0].open, today.front().open);
  EXPECT_EQ(daily[0].close, today.back().close);
}

// A chart that falls behind its live trades: it asks the history again at its first live bar,
// but by the time the answer comes the replay has run past that bar (another chart's quotes
// tell), and the answer is merged before the chart takes its next trade. The answer's newer bar
// is left to the live trades, which are all still on their way: the chart ends the day with
// the file's bars, every trade counted once.
TEST_F(ReplayOverSockets, ARefetchAnsweredPastTheLiveBarLosesNoTrade) {
  CBarSet chart(ChartRequest());
  OpenChartBeforeTheDay(chart, 2);
  if (HasFatalFailure()) return;

  std::optional<CQuote> first;
  while (!first) {
    const std::optional<CTestMessage> m = dmA.WaitFor(MDCAPI_DM_GENERALLONG, 10000);
    ASSERT_TRUE(m) << "no live trade came";
    if (const CQuote q = ReadQuote(*m); q.trade) first = q;
  }
  ASSERT_EQ(first->time, today.front().time);
  ASSERT_TRUE(
      chart.AddRealTimeTick(first->time, first->tradeVolume, first->last, 0, 0).refetchHistory);

  const int32_t nextBar = today[1].time;
  ASSERT_EQ(MdcAddDMSymbol(dmB.Handle(), "ACME", 1), 0);
  for (bool passed = false; !passed;) {
    const std::optional<CTestMessage> m = dmB.WaitFor(MDCAPI_DM_GENERALLONG, 10000);
    ASSERT_TRUE(m) << "the replay stalled";
    const CQuote q = ReadQuote(*m);
    passed = q.trade && q.time >= nextBar;
  }
  ASSERT_EQ(MdcRequestBarData(tick.Handle(), "ACME", s.before, dayEnd, 5, 0, 3), 0);
  const std::vector<CBarRecord> refetch =
      BarRecords(tick.WaitForAnswer(MDCAPI_NOTIFY_BAR_RESPONSE, 3));
  ASSERT_FALSE(refetch.empty());
  ASSERT_GE(refetch.back().time, nextBar);  // past the chart's live bar
  AddHistoryBars(chart, refetch);

  for (bool closed = false; !closed;) {
    const std::optional<CTestMessage> m = dmA.WaitFor(MDCAPI_DM_GENERALLONG, 10000);
    ASSERT_TRUE(m) << "the replay stalled";
    const CQuote q = ReadQuote(*m);
    if (q.trade) chart.AddRealTimeTick(q.time, q.tradeVolume, q.last, 0, 0);
    closed = ClosesTheDay(q);
  }
  std::vector<CBar> want = before;
  want.insert(want.end(), today.begin(), today.end());
  ExpectSameBars(chart.GetBars(), want);
}

namespace {

// A clock message's three fields.
CClockFrame ReadClock(const CTestMessage& m) {
  CClockFrame clock;
  EXPECT_EQ(m.data.size(), size_t(MDCAPI_SERVER_CLOCK_SIZE));
  EXPECT_TRUE(ReadClockFrame(m.data.data(), m.data.size(), &clock));
  return clock;
}

}  // namespace

// A replay tells its tick-server clients its clock: standing at the day's start until the day
// runs, then running at the replay's speed, then standing at the day's end. History clients and
// the data manager's clients hear nothing of it; it is the program's tick connection that asks
// the market's time.
TEST_F(ReplayOverSockets, TickClientsHearTheReplaysClock) {
  const CReplayDay& day = m_day;
  const std::optional<CTestMessage> waiting = tick.WaitFor(MDCAPI_NOTIFY_SERVER_CLOCK);
  ASSERT_TRUE(waiting);
  const CClockFrame atLogon = ReadClock(*waiting);
  EXPECT_EQ(atLogon.time, day.start);
  EXPECT_EQ(atLogon.speed, 0);
  EXPECT_EQ(atLogon.end, day.end);

  ASSERT_EQ(MdcAddDMSymbol(dmA.Handle(), "ACME", 1), 0);
  const std::optional<CTestMessage> running = tick.WaitFor(MDCAPI_NOTIFY_SERVER_CLOCK, 5000);
  ASSERT_TRUE(running);
  const CClockFrame started = ReadClock(*running);
  EXPECT_EQ(started.speed, 6000);
  EXPECT_GE(started.time, day.start);
  EXPECT_LT(started.time, day.start + 6000);  // told within a second of the start
  EXPECT_EQ(started.end, day.end);

  const std::optional<CTestMessage> stopped = tick.WaitFor(MDCAPI_NOTIFY_SERVER_CLOCK, 15000);
  ASSERT_TRUE(stopped);
  const CClockFrame atEnd = ReadClock(*stopped);
  EXPECT_EQ(atEnd.time, day.end);
  EXPECT_EQ(atEnd.speed, 0);

  for (CTestClient* other : {&hist, &dmA, &dmB}) {
    for (const CTestMessage& m : other->Received()) EXPECT_NE(m.type, MDCAPI_NOTIFY_SERVER_CLOCK);
  }
  EXPECT_FALSE(tick.WaitFor(MDCAPI_NOTIFY_SERVER_CLOCK, 200));  // nothing more once it stands
}

namespace {

struct CRun {
  int status = -1;
  std::string output;
};

// Runs a shell command and keeps what it writes on standard output and standard error.
CRun RunCommand(const std::string& command) {
  CRun run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace

TEST(ReplayCommandLine, BadRequestsAreUsageErrorsThatSayWhy) {
  const std::string mdcd = std::string("TZ=America/New_York ") + MDCD_PROGRAM;
  const std::string data = " --data " + kSamples;
  struct Case {
    std::string args;
    std::string says;
  };
  for (const Case& c : {
           Case{"--replay 20240399" + data, "--replay: not a date of the form YYYYMMDD: 20240399"},
           Case{"--replay 2024-03-26" + data, "not a date of the form YYYYMMDD"},
           Case{"--replay 20240329" + data,
                "--replay 20240329: no minute bars on file for 2024-03-29 in " + kSamples +
                    "; minute bars on file: 2024-03-25, 2024-03-26, 2024-03-27, 2024-03-28"},
           Case{"--replay 20240326", "give it with --data"},
           Case{"--replay 20240326 --speed 0" + data, "--speed: Value 0 not in range 1 to 10000"},
           Case{"--replay 20240326 --speed 10001" + data, "not in range 1 to 10000"},
           Case{"--replay 20240326 --speed fast" + data, "--speed"},
           Case{"--speed 60" + data, "--speed requires --replay"},
           Case{"--replay 20240326 --clock-offset 5" + data, "excludes"},
           Case{"--replay" + data, "--replay"},
           Case{"--packet-records 0", "--packet-records"},
           Case{"--listen 127.0.0.1:99999", "--listen: bad value 127.0.0.1:99999"},
           Case{"--no-such-option", "--no-such-option"},
       }) {
    SCOPED_TRACE(c.args);
    const CRun run = RunCommand(mdcd + " " + c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output.rfind("mdcd: ", 0), 0u) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Run \"mdcd --help\" for the options."), std::string::npos);
  }
  for (const std::string program : {MDCD_PROGRAM, MDCDM_PROGRAM}) {
    const CRun help = RunCommand(program + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--listen HOST:PORT"), std::string::npos);
  }
  const CRun dm = RunCommand(std::string(MDCDM_PROGRAM) + " --quote-ms 5");
  EXPECT_EQ(dm.status, 2);
  EXPECT_NE(dm.output.find("mdcdm: --quote-ms"), std::string::npos) << dm.output;
}
