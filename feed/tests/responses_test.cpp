// The user-interface side of the feed: answers, error and status records applied to bar sets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/strprintf.h"
#include "data/barset.h"
#include "data/tests/testsupport.h"
#include "feed/feedtexts.h"
#include "feed/inetif.h"
#include "feed/tests/feedtestsupport.h"

namespace {

// Counts the matches of `what` in `text`, restarting one character past each hit so overlapping
// matches count too: "aa" in "aaa" gives 2. An empty `what` matches at every position including
// the end, giving the text's size plus one.
size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Builds one feed interface per test over loopback ports that nothing listens on, so answers are
// fed in by hand through ProcessMDCMessage or PostFeedRecord while the worker runs idle. The
// recording prompts, view, owner and call log then show what reached the user.
class FeedResponseTest : public ::testing::Test {
 protected:
  CZoneScope m_zone{"America/New_York"};
  CLogCapture m_log;
  CTempDir m_dir;
  CRecordingPrompts m_prompts;
  CRecordingView m_view;
  CCallLog m_calls;
  // The owner and every indicator made by Set write into this same call log, so one list shows the
  // order of indicator work and owner notices.
  CRecordingOwner m_owner{&m_calls};
  std::unique_ptr<CInetIf> m_feed;

  void SetUp() override {
    // No server listens: the worker runs but nothing answers.
    CFeedConfig config;
    // FreePort is called once per host, so the feed server and the data manager each get a port of
    // their own.
    config.serverHost = StrPrintf("127.0.0.1:%d", FreePort());
    config.dmHost = StrPrintf("localhost:%d", FreePort());
    config.logFolder = m_dir.Path();
    config.startDataManager = false;
    m_feed = std::make_unique<CInetIf>(config, &m_view);
  }

  // Each set belongs to m_owner and carries one recording indicator with id 1, whose calls show up
  // in m_calls as "ind#1 ...".
  std::unique_ptr<CBarSet> Set(BarInterval interval, int minutes = 5) {
    auto set = MakeSet(interval, minutes, "IBM");
    set->SetOwnerFrame(&m_owner);
    set->AttachIndicator(std::make_unique<CRecordingIndicator>(1, "ind", &m_calls));
    return set;
  }

  // Each bar opens at `price`, with the high one above, the low one below, the close half above
  // and a volume of 100 plus its index. Bars(t, 86400, 3) gives three daily bars at t, t+86400 and
  // t+172800 with volumes 100, 101 and 102.
  static std::vector<CTestBar> Bars(int32_t first, int step, int count, double price = 10) {
    std::vector<CTestBar> bars;
    for (int i = 0; i < count; ++i) {
      bars.push_back({first + i * step, price, price + 1, price - 1, price + 0.5, 100 + i});
    }
    return bars;
  }

  // Keeps only the owner notices: rfind at position 0 tests for a "notify" prefix, which leaves
  // the indicator entries out.
  std::vector<std::string> Notices() const {
    std::vector<std::string> out;
    for (const std::string& c : m_calls) {
      if (c.rfind("notify", 0) == 0) out.push_back(c);
    }
    return out;
  }
};

TEST_F(FeedResponseTest, MultiPacketHistoryRedrawsEachPacketAndCompletesOnTheLast) {
  auto set = Set(BarInterval::Daily);
  const int32_t day = Local(2024, 3, 4);
  // A packet that is not the last loads three bars but leaves the set incomplete and posts no
  // status text.
  m_feed->ProcessMDCMessage(HistoryRecord("IBM", set->GetId(), false, Bars(day, 86400, 3)));
  EXPECT_FALSE(set->m_load_complete);
  EXPECT_THAT(m_view.statusTexts, IsEmpty());
  EXPECT_THAT(Notices(), ElementsAre("notify 3 0", "notify 1 3"));
  m_calls.clear();
  m_feed->ProcessMDCMessage(
      HistoryRecord("IBM", set->GetId(), true, Bars(day + 3 * 86400, 86400, 2)));
  EXPECT_TRUE(set->m_load_complete);
  EXPECT_EQ(set->GetCount(), 5);
  EXPECT_THAT(m_view.statusTexts, ElementsAre("IBM Daily complete"));
  EXPECT_THAT(m_calls, ElementsAre("ind#1 inserted 3", "ind#1 inserted 4", "ind#1 update 2",
                                   "notify 3 0", "notify 1 3"));
  // Prices are kept to four decimals.
  EXPECT_FLOAT_EQ(set->GetBar(0).close, 10.5f);
  EXPECT_FLOAT_EQ(set->GetBar(0).high, 11.0f);
  // Bar 4 is the second bar of the second packet, whose volumes start again at 100, so its volume
  // is 101.
  EXPECT_EQ(set->GetBar(4).volume, 101);
  // A later packet that changes a bar redraws from it.
  m_calls.clear();
  // One bar dated a day after the first replaces bar 1 at price 20, so the recompute and the
  // notice start at that bar rather than at the end.
  std::vector<CTestBar> changed = Bars(day + 86400, 86400, 1, 20);
  m_feed->ProcessMDCMessage(HistoryRecord("IBM", set->GetId(), true, changed));
  EXPECT_THAT(m_calls, ElementsAre("ind#1 recompute", "notify 2 1"));
  EXPECT_THAT(m_prompts.messages, IsEmpty());
}

TEST_F(FeedResponseTest, HeldRecordsWaitUntilTheLastReleaseAndArriveInOrder) {
  auto set = Set(BarInterval::Daily);
  const int32_t day = Local(2024, 3, 4);
  // Two holds need two releases; records posted in the meantime queue in the feed instead of
  // reaching the set.
  m_feed->HoldRecords(true);
  m_feed->HoldRecords(true);  // holds nest
  m_feed->PostFeedRecord(HistoryRecord("IBM", set->GetId(), false, Bars(day, 86400, 3)));
  m_feed->PostFeedRecord(HistoryRecord("IBM", set->GetId(), true, Bars(day + 3 * 86400, 86400, 2)));
  PumpFor(50);
  EXPECT_EQ(set->GetCount(), 0) << "nothing reaches a bar set while held";
  // The worker's own status records wait with them.
  EXPECT_GE(m_feed->WaitingRecords(), 2u);
  m_feed->HoldRecords(false);
  PumpFor(50);
  EXPECT_EQ(set->GetCount(), 0) << "one hold is still on";
  m_feed->HoldRecords(false);
  // Only after the second release do the queued records arrive, the incomplete packet before the
  // complete one, giving five bars.
  EXPECT_TRUE(WaitFor([&] { return set->m_load_complete; }, 2000));
  EXPECT_EQ(set->GetCount(), 5);
  EXPECT_TRUE(WaitFor([&] { return m_feed->WaitingRecords() == 0; }, 2000));
}

TEST_F(FeedResponseTest, EmptyAnswersShowTheirMessageOnlyWhenTheyShould) {
  auto daily = Set(BarInterval::Daily);
  // An empty final history answer for a set that has not completed raises exactly one prompt.
  m_feed->ProcessMDCMessage(HistoryRecord("IBM", daily->GetId(), true, {}));
  ASSERT_EQ(m_prompts.messages.size(), 1u);
  EXPECT_EQ(m_prompts.messages[0],
            "Requested Symbol: IBM\nNo history data was returned\n\nFeed Server might be down at "
            "this time or\nyou should check the symbol and resubmit the request");
  // The same for a complete chart says nothing.
  m_feed->ProcessMDCMessage(HistoryRecord("IBM", daily->GetId(), true, {}));
  EXPECT_EQ(m_prompts.messages.size(), 1u);
  // An empty bar answer is reported even for a complete set.
  auto minutes = Set(BarInterval::Minutes);
  // The set is marked complete before its empty answer, so the prompt that follows shows that bar
  // answers are reported whatever the completion state.
  minutes->SetLoadComplete(true);
  m_feed->ProcessMDCMessage(BarRecord("IBM", minutes->GetId(), true, {}));
  ASSERT_EQ(m_prompts.messages.size(), 2u);
  EXPECT_THAT(m_prompts.messages[1], HasSubstr("\nNo bar data was returned\n\n"));
}

TEST_F(FeedResponseTest, BarAnswersKeepToTheSessionAndReportProgress) {
  auto set = Set(BarInterval::Minutes);
  // Session bounds are minutes after midnight: 570 is 9*60+30 and 960 is 16*60.
  set->m_session_open = 570;   // 09:30
  set->m_session_close = 960;  // 16:00
  // 09:20 to 10:00 in 5-minute steps: 09:20 and 09:25 lie outside the session.
  m_feed->ProcessMDCMessage(
      BarRecord("IBM", set->GetId(), false, Bars(Local(2024, 3, 4, 9, 20), 300, 5)));
  // Five bars from 09:20 at 300-second steps run to 09:40; dropping 09:20 and 09:25 leaves 3, the
  // first at 09:30.
  EXPECT_EQ(set->GetCount(), 3);
  EXPECT_EQ(set->GetBar(0).time, Local(2024, 3, 4, 9, 30));
  m_feed->ProcessMDCMessage(
      BarRecord("IBM", set->GetId(), true, Bars(Local(2024, 3, 4, 9, 45), 300, 4)));
  // The second packet adds 09:45 to 10:00, four bars inside the session, for 3 + 4 = 7.
  EXPECT_EQ(set->GetCount(), 7);
  EXPECT_TRUE(set->m_load_complete);
  EXPECT_THAT(m_view.statusTexts, ElementsAre("IBM 5 minute partial", "IBM 5 minute complete"));
  // The 5-minute set keeps its bars as the base for other minute intervals.
  EXPECT_EQ(set->GetBaseBars().size(), 7u);
}

TEST_F(FeedResponseTest, TickAnswersRedrawWhenMoreThanTenBarsCame) {
  auto set = Set(BarInterval::Ticks);
  // One bar is made of 100 traded ticks.
  set->m_ticks_per_bar = 100;
  const int32_t t0 = Local(2024, 3, 4, 10);
  int redraws = 0;
  for (int packet = 0; packet < 5; ++packet) {
    std::vector<CTestTick> ticks;
    for (int i = 0; i < 500; ++i) {
      const int n = packet * 500 + i;
      // Tick n lies n seconds after t0 and its price rises by 0.01 per tick.
      ticks.push_back({t0 + n, n % 7 == 6 ? 0 : 1, 50.0 + n * 0.01, 10});  // every 7th no trade
    }
    m_calls.clear();
    m_feed->ProcessMDCMessage(TickRecord("IBM", set->GetId(), packet == 4, ticks));
    // Counts the "notify 3 0" notices of each packet; m_calls is cleared before each packet, so no
    // notice is counted twice.
    for (const std::string& c : Notices()) redraws += c == "notify 3 0";
  }
  // 2500 ticks of which 2143 trades: 22 bars of 100.
  EXPECT_EQ(set->GetCount(), 22);
  EXPECT_TRUE(set->m_load_complete);
  // After packets 0, 1 and 2 the trades number 429, 858 and 1286, that is 5, 9 and 13 bars, so
  // packet 2 is the first to pass ten; packet 0 also gives the first status text.
  EXPECT_EQ(redraws, 2);  // after the packet that brought the count past 10 and at the end
  EXPECT_EQ(m_view.statusTexts.back(), "IBM 100-Tick complete (22 bars)");
  EXPECT_EQ(m_view.statusTexts.front(), "IBM 100-Tick incomplete (5 bars)");
}

TEST_F(FeedResponseTest, WeeklySetRebuildsWhenAnOldDayChanges) {
  auto set = Set(BarInterval::Weekly);
  const int32_t monday = Local(2024, 3, 4);
  // Ten consecutive days starting on a Monday span two weeks, hence two weekly bars.
  m_feed->ProcessMDCMessage(HistoryRecord("IBM", set->GetId(), true, Bars(monday, 86400, 10)));
  ASSERT_EQ(set->GetCount(), 2);
  const float high = set->GetBar(0).high;
  // The second day of the first week comes back at price 30, so its high is 31; the first weekly
  // bar must be rebuilt from its days to take that high.
  std::vector<CTestBar> changed = Bars(monday + 86400, 86400, 1, 30);
  m_feed->ProcessMDCMessage(HistoryRecord("IBM", set->GetId(), true, changed));
  EXPECT_FLOAT_EQ(set->GetBar(0).high, 31.0f);
  EXPECT_GT(set->GetBar(0).high, high);
}

TEST_F(FeedResponseTest, AnswersForGoneSetsAndBrokenPayloadsAreDropped) {
  uint16_t goneId;
  {
    auto set = Set(BarInterval::Daily);
    goneId = set->GetId();
  }
  m_feed->ProcessMDCMessage(HistoryRecord("IBM", goneId, true, Bars(Local(2024, 3, 4), 86400, 3)));
  EXPECT_THAT(m_prompts.messages, IsEmpty());

  auto set = Set(BarInterval::Minutes);
  CFeedRecord lying = BarRecord("IBM", set->GetId(), false, Bars(Local(2024, 3, 4, 10), 300, 3));
  lying.payload[316] = 200;  // promises 200 records, holds 3
  m_feed->ProcessMDCMessage(lying);
  // Only the three bars really in the payload are applied, and the count of 200 is logged as not
  // fitting.
  EXPECT_EQ(set->GetCount(), 3);
  CFeedRecord cut = TickRecord("IBM", set->GetId(), true, {});
  // Cutting the tick answer to 100 bytes makes it too short to read, which is logged.
  cut.payload.resize(100);
  m_feed->ProcessMDCMessage(cut);
  EXPECT_THAT(m_log.Text(), HasSubstr("record count 200 does not fit the payload"));
  EXPECT_THAT(m_log.Text(), HasSubstr("payload of 100 bytes is too short"));
}

// Records with a price that is not a finite number (or too large for the bars) or with a
// negative volume never reach a bar set; each request logs one line for all of its dropped
// records, on its last packet.
TEST_F(FeedResponseTest, UnusableRecordsAreDroppedWithOneLinePerRequest) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Each case names the response type that appears in the log line, the interval of its set and
  // the helper that builds that kind of record.
  struct Case {
    const char* what;
    BarInterval interval;
    CFeedRecord (*record)(const std::string&, uint16_t, bool, const std::vector<CTestBar>&);
  };
  const Case cases[] = {
      {"MDCAPI_NOTIFY_HIST_RESPONSE", BarInterval::Daily, HistoryRecord},
      {"MDCAPI_NOTIFY_BAR_RESPONSE", BarInterval::Minutes, BarRecord},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLogCapture log;
    auto set = Set(c.interval);
    // Daily sets step one day, minute sets five minutes.
    const int step = c.interval == BarInterval::Daily ? 86400 : 300;
    std::vector<CTestBar> first = Bars(Local(2024, 3, 4, 10), step, 4);
    first[1].close = nan;
    first[2].volume = -5;
    std::vector<CTestBar> second = Bars(Local(2024, 3, 4, 10) + 4 * step, step, 3);
    second[0].high = inf;
    // Bar records carry doubles: one that no float holds is as bad as an infinite one.
    second[2].low = c.interval == BarInterval::Daily ? -inf : 1e300;
    // In the first packet bar 1 has a NaN close and bar 2 a negative volume, so two of four are
    // dropped, yet nothing is logged before the last packet.
    m_feed->ProcessMDCMessage(c.record("IBM", set->GetId(), false, first));
    EXPECT_EQ(log.Text().find("dropped"), std::string::npos);
    m_feed->ProcessMDCMessage(c.record("IBM", set->GetId(), true, second));
    // The second packet loses bars 0 and 2 and keeps one; with the two kept from the first packet
    // that makes 3 bars, and 4 dropped records reported in a single line.
    EXPECT_EQ(set->GetCount(), 3);
    for (const CBar& bar : set->GetBars()) {
      EXPECT_TRUE(std::isfinite(bar.high) && std::isfinite(bar.low) && std::isfinite(bar.close));
      EXPECT_GE(bar.volume, 0);
    }
    const std::string line = std::string(c.what) +
                             ": 4 records for IBM with a price that is not a number or a "
                             "negative volume dropped";
    EXPECT_EQ(Occurrences(log.Text(), line), 1u) << log.Text();
  }

  CLogCapture log;
  auto ticks = Set(BarInterval::Ticks);
  ticks->m_ticks_per_bar = 1;
  const int32_t t0 = Local(2024, 3, 4, 10);
  // With one tick per bar each usable tick becomes a bar; the NaN price, the negative volume and
  // the 1e300 price drop three of five ticks, leaving 2.
  m_feed->ProcessMDCMessage(TickRecord("IBM", ticks->GetId(), true,
                                       {{t0, 1, 50.0, 10},
                                        {t0 + 1, 1, nan, 10},
                                        {t0 + 2, 1, 50.5, -10},
                                        {t0 + 3, 1, 1e300, 10},
                                        {t0 + 4, 1, 51.0, 10}}));
  EXPECT_EQ(ticks->GetCount(), 2);
  EXPECT_EQ(Occurrences(log.Text(), "MDCAPI_NOTIFY_TIC_RESPONSE_EX: 3 records for IBM"), 1u)
      << log.Text();
}

// A symbol from the server reaches the log with its control characters escaped: it cannot
// break a line or forge one.
TEST_F(FeedResponseTest, PeerSymbolsAreLoggedWithControlCharactersEscaped) {
  auto set = Set(BarInterval::Daily);
  CLogCapture log;
  // The symbol carries a newline and an escape character.
  m_feed->ProcessMDCMessage(
      HistoryRecord("IBM\nFORGED\x1b", set->GetId(), true, Bars(Local(2024, 3, 4), 86400, 1)));
  // A quote record with no payload is too short, and that log line carries its symbol too.
  CFeedRecord shortQuote;
  shortQuote.type = MDCAPI_DM_GENERALLONG;
  shortQuote.symbol = "ES\r\nFORGED";
  m_feed->ProcessMDCMessage(shortQuote);
  const std::string text = log.Text();
  EXPECT_THAT(text, HasSubstr("symbol: IBM\\nFORGED\\x1b, count: 1"));
  EXPECT_THAT(text, HasSubstr("for ES\\r\\nFORGED is too short"));
  // No raw newline before FORGED and no carriage return anywhere show that both control characters
  // went out escaped.
  EXPECT_EQ(text.find("\nFORGED"), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST_F(FeedResponseTest, RequestErrorsAndStatusRecordsReachTheUser) {
  CFeedRecord error;
  // With several refusal flags set, the single prompt lists each refused server on its own
  // indented line.
  error.kindFlags = REQF_REFUSED | REQF_HIST_REFUSED | REQF_DM_REFUSED;
  error.symbol = "XYZ";
  m_feed->ProcessMDCMessage(error);
  ASSERT_EQ(m_prompts.messages.size(), 1u);
  EXPECT_EQ(m_prompts.messages[0],
            "Requested Symbol: XYZ\nMDC Error occurred with the following server(s)\n\n"
            "  History Server\n  Data Manager\n\nYou should resubmit the request when the "
            "problem is resolved");
  CFeedRecord status;
  // A server status record changes the view's state for that server rather than prompting.
  status.kindFlags = AI_BUF_SERVER_STATUS;
  status.server = SERVER_HIST;
  status.state = CONN_CONNECTED;
  m_feed->ProcessMDCMessage(status);
  EXPECT_EQ(m_view.State(SERVER_HIST), CONN_CONNECTED);
  CFeedRecord odd;
  // A record type the handler does not know is only logged.
  odd.type = 99;
  m_feed->ProcessMDCMessage(odd);
  EXPECT_THAT(m_log.Text(), HasSubstr("ProcessMDCMessage: unhandled iType: 99"));
}

TEST_F(FeedResponseTest, WorkerReportsClosedServersAndShutsDown) {
  // Nothing listens: the first check reports all three servers closed.
  EXPECT_TRUE(WaitFor([&] { return m_view.State(SERVER_DM) == CONN_CLOSED; }, 5000));
  EXPECT_EQ(m_view.State(SERVER_TIC), CONN_CLOSED);
  EXPECT_EQ(m_view.State(SERVER_HIST), CONN_CLOSED);
  EXPECT_FALSE(m_feed->LibraryVersion().empty());
  // Shutdown posts the quit message to the worker; WaitForWorker then waits up to five seconds for
  // it to end.
  m_feed->Shutdown();
  EXPECT_TRUE(m_feed->WaitForWorker(5000));
  EXPECT_THAT(m_log.Text(), HasSubstr("Posting WM_APP_INETIF_QUIT"));
}

}  // namespace

namespace {

// A request of type 9, which the worker does not handle, is queued before the thread starts; the
// feed thread must then quit with exit code 5 and log its default case.
TEST(FeedWorkerTest, AnUnknownRequestTypeEndsTheFeedThread) {
  CTempDir dir;
  auto config = std::make_shared<CFeedConfig>();
  config->serverHost = StrPrintf("127.0.0.1:%d", FreePort());
  config->dmHost = StrPrintf("localhost:%d", FreePort());
  config->logFolder = dir.Path();
  config->startDataManager = false;
  CRequestQueue requests;
  CMessageBuffer buffer;
  auto odd = std::make_unique<CSymbolRequest>();
  odd->type = 9;
  requests.Push(std::move(odd));
  CInetIfThread thread;
  // The window is moved to the feed thread and started by that thread's started signal, so Start
  // runs there; the callback ignores both of its arguments.
  auto* window = new CInetIfWindow(config, &requests, &buffer, [](int, int) {});
  window->moveToThread(&thread);
  QObject::connect(&thread, &QThread::started, window, &CInetIfWindow::Start);
  thread.start();
  ASSERT_TRUE(thread.wait(QDeadlineTimer(5000)));
  EXPECT_EQ(thread.ExitCode(), 5);
  // Deleted only after the thread has finished, so nothing on that thread can still use it.
  delete window;
  EXPECT_THAT(FileText(dir.File("IF1.log")),
              HasSubstr("CInetIfWindow::OnAppInetIfNotify: hit default case, quitting"));
}

}  // namespace

namespace {

TEST_F(FeedResponseTest, GetDataReadsFilesAndHandsFilterChartsOutComplete) {
  CBarSetRequest request;
  // For a file interval the symbol is the file's path; its two lines give two bars, at 09:30 and
  // 09:35.
  request.symbol =
      m_dir.Write("bars.txt", "20240304 0930 10 11 9 10.5 100\n20240304 0935 10.5 12 10 11 200\n");
  request.interval = BarInterval::File;
  request.start = Local(2024, 1, 1);
  request.end = Local(2024, 12, 31);
  auto file = m_feed->GetData(request, CChartDataOptions());
  EXPECT_EQ(file->GetCount(), 2);
  // Bars read from this file come back as a minute set.
  EXPECT_EQ(file->GetInterval(), BarInterval::Minutes);

  CChartDataOptions filter;
  filter.filterChart = true;
  filter.hasFilterSource = true;
  request.symbol = "EQUITY";
  // A filter chart with a filter source yields a tick set that is complete at once and notifies
  // its owner twice, while no server request is made, as the missing GetData log line shows.
  auto equity = m_feed->GetData(request, filter);
  equity->SetOwnerFrame(&m_owner);
  EXPECT_EQ(equity->GetInterval(), BarInterval::Ticks);
  EXPECT_TRUE(equity->m_load_complete);
  ASSERT_TRUE(WaitFor([&] { return Notices().size() >= 2; }, 2000));
  EXPECT_THAT(Notices(), ElementsAre("notify 3 0", "notify 1 0"));
  EXPECT_THAT(m_log.Text(), Not(HasSubstr("GetData: for EQUITY")));  // nothing requested

  // A plain daily request logs the id of the set it made.
  request.interval = BarInterval::Daily;
  request.symbol = "IBM";
  auto daily = m_feed->GetData(request, CChartDataOptions());
  EXPECT_THAT(m_log.Text(),
              HasSubstr(StrPrintf("GetData: for IBM, BarSet Id: %d", daily->GetId())));
}

}  // namespace
