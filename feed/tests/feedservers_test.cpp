// The feed worker against real mdcd and mdcdm processes on 127.0.0.1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <ctime>

#include "base/localtime.h"
#include "base/strprintf.h"
#include "data/barset.h"
#include "data/tests/testsupport.h"
#include "feed/inetif.h"
#include "feed/tests/feedtestsupport.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Counts matches that may overlap, because each search restarts one character after the previous
// match: "aa" in "aaa" gives 2. The tests use it to check that a log line appears exactly once.
size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

constexpr const char* kUser = "trader";
constexpr const char* kPassword = "open sesame";

// Each test gets a fresh temporary folder, two ports that were free when asked, and server objects
// that stay idle until StartServers or their own Start is called. Members initialise in
// declaration order, so the ports and the accounts path must stay above m_mdcd and m_mdcdm, whose
// argument lists are built from them.
class FeedServersTest : public ::testing::Test {
 protected:
  // Chart and every Local() time the tests compare against are computed in this zone.
  CZoneScope m_zone{"America/New_York"};
  CTempDir m_dir;
  CLogCapture m_log;
  CRecordingPrompts m_prompts;
  CRecordingView m_view;
  CCallLog m_calls;
  // Bar sets made by Chart report to this owner, which appends each call to m_calls; the
  // data-manager restart test counts the entries there.
  CRecordingOwner m_owner{&m_calls};
  int m_serverPort = FreePort();
  int m_dmPort = FreePort();
  std::string m_accounts = m_dir.File("mdcd.accounts");
  std::string m_data = m_dir.Path();
  // The --data folder is the temporary folder, so bar files a test writes there, such as HOLI.txt,
  // are served by mdcd.
  CServerProcess m_mdcd{ProgramFolder() + "/mdcd",
                        {"--data", m_data, "--listen", StrPrintf("127.0.0.1:%d", m_serverPort),
                         "--accounts", m_accounts, "--refusal-delay-ms", "50"}};
  // mdcdm is pointed at mdcd's port, so it can only reach mdcd once mdcd is listening.
  CServerProcess m_mdcdm{
      ProgramFolder() + "/mdcdm",
      {"--server", StrPrintf("127.0.0.1:%d", m_serverPort), "--listen",
       StrPrintf("127.0.0.1:%d", m_dmPort), "--quote-ms", "100", "--retry-ms", "100"}};
  std::unique_ptr<CInetIf> m_feed;

  // The accounts file must exist before mdcd starts, because mdcd is given its path on the command
  // line.
  void SetUp() override { ASSERT_TRUE(WriteAccounts(m_accounts, kUser, kPassword)); }
  // The data host is cleared before the feed is destroyed, so the global registration never points
  // at a deleted feed.
  void TearDown() override {
    SetDataHost(nullptr);
    m_feed.reset();
  }

  // startDataManager is false, so the feed uses the test's mdcdm instead of launching its own.
  // Only the password varies, which the refused log-on test relies on.
  CFeedConfig Config(const std::string& password = kPassword) {
    CFeedConfig config;
    config.account.mdcUser = kUser;
    config.account.mdcPassword = password;
    config.serverHost = StrPrintf("127.0.0.1:%d", m_serverPort);
    config.dmHost = StrPrintf("localhost:%d", m_dmPort);
    config.logFolder = m_dir.Path();
    config.startDataManager = false;
    return config;
  }

  // The feed is registered as data host right after it is built. Chart calls m_feed, so StartFeed
  // must come before any Chart call.
  void StartFeed(const CFeedConfig& config) {
    m_feed = std::make_unique<CInetIf>(config, &m_view);
    SetDataHost(m_feed.get());
  }

  // mdcd starts first because mdcdm connects to it; the && skips mdcdm when mdcd fails to start.
  bool StartServers() { return m_mdcd.Start(m_serverPort) && m_mdcdm.Start(m_dmPort); }

  bool AllConnected() const {
    return m_view.State(SERVER_TIC) == CONN_CONNECTED &&
           m_view.State(SERVER_HIST) == CONN_CONNECTED && m_view.State(SERVER_DM) == CONN_CONNECTED;
  }

  // The window runs from `days` times 86400 seconds before now to 23:59:59 local time today; with
  // days 60 it starts 5,184,000 s back. Setting the owner frame makes the set's calls reach
  // m_calls.
  std::unique_ptr<CBarSet> Chart(BarInterval interval, int days, const std::string& symbol,
                                 int minutes = 5) {
    CBarSetRequest request;
    request.symbol = symbol;
    request.interval = interval;
    request.minutes = minutes;
    const int64_t now = std::time(nullptr);
    request.start = static_cast<int32_t>(now - int64_t{days} * 86400);
    const LocalFields today = LocalTimeFields(now);
    request.end =
        static_cast<int32_t>(*MakeLocalTime(today.year, today.month, today.day, 23, 59, 59));
    auto set = m_feed->GetData(request, CChartDataOptions());
    set->SetOwnerFrame(&m_owner);
    return set;
  }

  // The feed writes IF1.log to IF3.log in the log folder. Their concatenation is searched for log
  // text and attached to failure reports.
  std::string FeedLog() const {
    std::string text;
    for (int i = 1; i <= 3; ++i) text += FileText(m_dir.File(StrPrintf("IF%d.log", i)));
    return text;
  }

  static std::vector<int32_t> Times(const CBarSet& set) {
    std::vector<int32_t> times;
    for (const CBar& bar : set.GetBars()) times.push_back(bar.time);
    return times;
  }

  // Equal neighbours fail the check, so a doubled bar is caught; empty and one-element lists pass.
  static bool StrictlyAscending(const std::vector<int32_t>& times) {
    for (size_t i = 1; i < times.size(); ++i) {
      if (times[i] <= times[i - 1]) return false;
    }
    return true;
  }
};

TEST_F(FeedServersTest, RequestMadeBeforeTheServerRunsIsParkedAndFilledLater) {
  StartFeed(Config());
  auto daily = Chart(BarInterval::Daily, 60, "IBM");
  auto minutes = Chart(BarInterval::Minutes, 4, "IBM");  // back past any weekend
  // For 300 ms no server runs, so both requests must stay empty.
  PumpFor(300);
  EXPECT_EQ(daily->GetCount(), 0);
  EXPECT_EQ(minutes->GetCount(), 0);
  ASSERT_TRUE(StartServers());
  ASSERT_TRUE(WaitFor([&] { return daily->m_load_complete && minutes->m_load_complete; }, 10000));
  EXPECT_GT(daily->GetCount(), 30);
  EXPECT_GT(minutes->GetCount(), 50);
  EXPECT_TRUE(StrictlyAscending(Times(*daily)));
  EXPECT_TRUE(StrictlyAscending(Times(*minutes)));
  EXPECT_THAT(m_view.statusTexts, Contains("IBM Daily complete"));
  EXPECT_THAT(m_prompts.messages, IsEmpty());
  // Each answer came once: the replays sent only what was still missing.
  const std::string log = m_log.Text();
  EXPECT_EQ(Occurrences(log, StrPrintf("TurnAround: %d  LAST", daily->GetId())), 1u);
  EXPECT_EQ(Occurrences(log, StrPrintf("TurnAround: %d  LAST", minutes->GetId())), 1u) << FeedLog();
}

TEST_F(FeedServersTest, ServerRestartReconnectsWithinTheNextCheckAndLosesNoBar) {
  ASSERT_TRUE(StartServers());
  StartFeed(Config());
  auto minutes = Chart(BarInterval::Minutes, 3, "MSFT");
  ASSERT_TRUE(WaitFor([&] { return minutes->m_load_complete && AllConnected(); }, 10000));
  const std::vector<int32_t> before = Times(*minutes);

  // mdcd is restarted on the same port, so the feed's settings still reach it.
  m_mdcd.Kill();
  ASSERT_TRUE(WaitFor([&] { return m_view.State(SERVER_TIC) == CONN_CLOSED; }, 5000));
  ASSERT_TRUE(m_mdcd.Start(m_serverPort));
  QElapsedTimer sinceRestart;
  sinceRestart.start();
  ASSERT_TRUE(WaitFor([&] { return m_view.State(SERVER_TIC) == CONN_CONNECTED; }, 6000));
  EXPECT_LT(sinceRestart.elapsed(), 4500);  // the next check (2 s) reopens, then confirmation

  // Closed, opened again (state 2) and confirmed, in that order.
  const std::string log = FeedLog();
  const size_t lost = log.find("Tic Server Disconnected");
  ASSERT_NE(lost, std::string::npos);
  const size_t reopened = log.find("OpenTicSvrConn returns MDCAPI_SUCCESS", lost);
  ASSERT_NE(reopened, std::string::npos);
  EXPECT_NE(log.find("Tick server connection confirmed", reopened), std::string::npos);
  // Consecutive repeats of a state are collapsed, so the list holds only transitions. For example,
  // connected, connected, closed, opened, closed, opened, connected becomes connected, closed,
  // opened, closed, opened, connected.
  std::vector<int> ticStates;
  for (const auto& [server, state] : m_view.serverStates) {
    if (server == SERVER_TIC && (ticStates.empty() || ticStates.back() != state)) {
      ticStates.push_back(state);
    }
  }
  // Connected, closed, then attempts (opened, closed again while the server is down) until
  // the last attempt is confirmed.
  ASSERT_GE(ticStates.size(), 4u);
  EXPECT_EQ(ticStates[0], CONN_CONNECTED);
  EXPECT_EQ(ticStates[1], CONN_CLOSED);
  EXPECT_EQ(ticStates[ticStates.size() - 2], CONN_OPENED);
  EXPECT_EQ(ticStates.back(), CONN_CONNECTED);
  // Only the first and last entries may be connected; every attempt in between must have ended
  // closed or opened.
  for (size_t i = 2; i + 1 < ticStates.size(); ++i) EXPECT_NE(ticStates[i], CONN_CONNECTED);

  // The chart holds exactly the bars a fresh chart gets from the restarted server: none lost,
  // none doubled.
  ASSERT_TRUE(WaitFor([&] { return minutes->m_load_complete; }, 10000));
  // A chart requested after the restart is the reference for what the server now holds.
  auto fresh = Chart(BarInterval::Minutes, 3, "MSFT");
  ASSERT_TRUE(WaitFor([&] { return fresh->m_load_complete && minutes->m_load_complete; }, 10000))
      << FeedLog();
  const std::vector<int32_t> after = Times(*minutes);
  EXPECT_TRUE(StrictlyAscending(after));
  EXPECT_EQ(after, Times(*fresh));
  ASSERT_GE(after.size(), before.size());
  // The bars held before the kill must be an unchanged prefix of the bars held after it.
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
  // The newest bar is left out; every earlier bar must also match the reference in close and
  // volume.
  for (int i = 0; i + 1 < minutes->GetCount(); ++i) {
    EXPECT_EQ(minutes->GetBar(i).close, fresh->GetBar(i).close) << i;
    EXPECT_EQ(minutes->GetBar(i).volume, fresh->GetBar(i).volume) << i;
  }
}

TEST_F(FeedServersTest, DataManagerRestartReloadsEveryBarSetAfterItsGoodMessage) {
  ASSERT_TRUE(StartServers());
  StartFeed(Config());
  auto daily = Chart(BarInterval::Daily, 30, "AAPL");
  auto minutes = Chart(BarInterval::Minutes, 2, "AAPL");
  ASSERT_TRUE(WaitFor(
      [&] { return daily->m_load_complete && minutes->m_load_complete && AllConnected(); }, 10000));
  // Clearing the call log keeps only the notifications that come after the data manager restarts.
  m_calls.clear();
  m_mdcdm.Kill();
  ASSERT_TRUE(WaitFor([&] { return m_view.State(SERVER_DM) == CONN_CLOSED; }, 5000));
  ASSERT_TRUE(m_mdcdm.Start(m_dmPort));
  // Waits until the string has been recorded at least twice, the number of bar sets open in this
  // test.
  ASSERT_TRUE(
      WaitFor([&] { return std::count(m_calls.begin(), m_calls.end(), "notify 3 0") >= 2; }, 8000))
      << FeedLog();
  EXPECT_THAT(FeedLog(), HasSubstr("OnMDCDMNotify: setting m_DMResetRequired"));
  EXPECT_THAT(FeedLog(), HasSubstr("ProcessMDCMessage: calling NotifyDMRestart"));
  ASSERT_TRUE(WaitFor([&] { return daily->m_load_complete && minutes->m_load_complete; }, 10000));
  EXPECT_GT(daily->GetCount(), 10);
  EXPECT_TRUE(StrictlyAscending(Times(*minutes)));
}

TEST_F(FeedServersTest, WrongPasswordIsLoggedAndTheRequestErrorShown) {
  ASSERT_TRUE(StartServers());
  StartFeed(Config("Wr0ngPa55"));
  auto daily = Chart(BarInterval::Daily, 30, "IBM");
  ASSERT_TRUE(WaitFor([&] { return !m_prompts.messages.empty(); }, 8000));
  // The extra 300 ms gives a second prompt time to arrive, so the size check would catch a
  // duplicate.
  PumpFor(300);
  EXPECT_EQ(m_prompts.messages.size(), 1u);  // one request, one message
  EXPECT_THAT(m_prompts.messages[0],
              HasSubstr("Requested Symbol: IBM\nMDC Error occurred with the following server(s)"));
  // Whichever refusal came first names its server.
  EXPECT_THAT(m_prompts.messages[0],
              ::testing::AnyOf(HasSubstr("  History Server\n"), HasSubstr("  Data Manager\n")));
  EXPECT_THAT(FeedLog(), HasSubstr("log-on refused"));
  EXPECT_THAT(FeedLog(), Not(HasSubstr("Wr0ngPa55")));  // the password is never logged
  EXPECT_EQ(daily->GetCount(), 0);
  // No further attempt hammers the server until the settings change.
  PumpFor(2500);
  EXPECT_EQ(m_view.State(SERVER_HIST), CONN_CLOSED);
  // A new log-on comes only from the corrected settings. The refused bar set is dropped before the
  // new request is made.
  m_feed->Reinitialise(Config());
  daily.reset();
  auto again = Chart(BarInterval::Daily, 30, "IBM");
  EXPECT_TRUE(WaitFor([&] { return again->m_load_complete; }, 10000));
}

TEST_F(FeedServersTest, LiveQuotesAndTradesReachTheBarSets) {
  // The servers' clock runs in the last weekday's session, whatever day the test runs on.
  const int64_t now = std::time(nullptr);
  // Looks back up to seven days for the latest weekday (1 to 5, Sunday being 0) whose local 11:00
  // has already passed. On a Sunday at 09:00, Sunday and Saturday are skipped and Friday 11:00 is
  // chosen, 46 hours back, so the offset is -165600 s.
  int64_t session = 0;
  for (int back = 0; back < 8 && session == 0; ++back) {
    const LocalFields day = LocalTimeFields(now - int64_t{back} * 86400);
    const int64_t eleven = *MakeLocalTime(day.year, day.month, day.day, 11, 0, 0);
    if (day.weekday >= 1 && day.weekday <= 5 && eleven < now) session = eleven;
  }
  // The offset must be added before StartServers, because arguments are only read when mdcd is
  // started.
  m_mdcd.AddArguments({"--clock-offset", std::to_string(session - now)});
  ASSERT_TRUE(StartServers());
  StartFeed(Config());
  auto minutes = Chart(BarInterval::Minutes, 5, "ES", 1);
  auto daily = Chart(BarInterval::Daily, 10, "ES");
  ASSERT_TRUE(WaitFor([&] { return minutes->m_load_complete && daily->m_load_complete; }, 10000));
  const int historyBars = minutes->GetCount();
  ASSERT_GT(historyBars, 0);
  // A bar counts as traded live when it is flagged real-time or holds more than one tick.
  const auto traded = [&] {
    for (const CBar& bar : minutes->GetBars()) {
      if (bar.realTime || bar.tickCount > 1) return true;
    }
    return false;
  };
  EXPECT_TRUE(WaitFor(traded, 8000)) << FeedLog();
  EXPECT_TRUE(WaitFor([&] { return daily->GetLatestUpdateBar().has_value(); }, 8000));
  EXPECT_TRUE(StrictlyAscending(Times(*minutes)));
}

// The test starts only mdcd, so the feed must launch mdcdm itself with dmArguments.
TEST_F(FeedServersTest, DataManagerIsStartedFromTheProgramFolderWhenAbsent) {
  ASSERT_TRUE(m_mdcd.Start(m_serverPort));
  CFeedConfig config = Config();
  config.startDataManager = true;
  config.dmArguments = {"--server",   StrPrintf("127.0.0.1:%d", m_serverPort),
                        "--listen",   StrPrintf("127.0.0.1:%d", m_dmPort),
                        "--retry-ms", "100"};
  StartFeed(config);
  ASSERT_TRUE(WaitFor([&] { return m_view.State(SERVER_DM) == CONN_CONNECTED; }, 10000));
  const qint64 pid = m_feed->StartedDataManagerPid();
  ASSERT_GT(pid, 0);
  EXPECT_THAT(FeedLog(), HasSubstr("CInetIfWindow::StartDM"));
  // The feed is destroyed first, then its data manager is stopped by pid, because no
  // CServerProcess owns that process.
  m_feed.reset();
  ::kill(static_cast<pid_t>(pid), SIGTERM);
}

}  // namespace

namespace {

// veltrix-cli feed runs the same worker in a console loop.
TEST_F(FeedServersTest, CommandLinePrintsTheBarsThenLiveNotices) {
  ASSERT_TRUE(StartServers());
  const std::string passwordFile = m_dir.Write("password", std::string(kPassword) + "\n");
  QProcess cli;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The command-line arguments carry no data manager port, so it is given through MDCAPI_DM_PORT.
  env.insert("MDCAPI_DM_PORT", QString::number(m_dmPort));
  // TZ matches the fixture's zone, so the printed times are New York times.
  env.insert("TZ", "America/New_York");
  cli.setProcessEnvironment(env);
  cli.setWorkingDirectory(QString::fromStdString(m_dir.Path()));
  cli.start(QString::fromStdString(ProgramFolder() + "/veltrix-cli"),
            {"feed", "IBM", "--interval", "daily", "--days", "20", "--server",
             QString::fromStdString(StrPrintf("127.0.0.1:%d", m_serverPort)), "--user", kUser,
             "--password-file", QString::fromStdString(passwordFile), "--live", "1"});
  ASSERT_TRUE(cli.waitForFinished(20000));
  EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
  const QStringList lines =
      QString::fromUtf8(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  ASSERT_GT(lines.size(), 10);
  // YYYYMMDD HHMM, then open, high, low, close and volume.
  EXPECT_EQ(lines[0].split(' ', Qt::SkipEmptyParts).size(), 7) << lines[0].toStdString();
  EXPECT_THAT(cli.readAllStandardError().toStdString(), Not(HasSubstr(kPassword)));

  // Run without server options and with interval hourly, the program must exit with code 2.
  QProcess bad;
  bad.start(QString::fromStdString(ProgramFolder() + "/veltrix-cli"),
            {"feed", "IBM", "--interval", "hourly"});
  ASSERT_TRUE(bad.waitForFinished(10000));
  EXPECT_EQ(bad.exitCode(), 2);
}

}  // namespace

// A symbol with a bar file loads through the feed exactly as the file has it: the same days
// (none on a holiday), the same prices and volumes.
TEST_F(FeedServersTest, OnFileSymbolLoadsBarForBarAsTheFileHasIt) {
  struct FileBar {
    int day;
    double open, high, low, close;
    int32_t volume;
  };
  std::vector<FileBar> file;
  std::string text = "Date     Time     Open      High      Low       Close      Volume\n";
  double price = 52.0;
  // Covers July 2024: a bar is written for each weekday except the 4th.
  for (int day = 1; day <= 31; ++day) {
    // The weekday is taken at noon local time; 0 and 6 are the weekend days.
    const int weekday = LocalTimeFields(Local(2024, 7, day, 12)).weekday;
    if (weekday == 0 || weekday == 6 || day == 4) continue;  // weekends and a holiday
    // The close moves from the previous close in steps of 0.125. Day 1 gives 7 % 5 - 2 = 0, so the
    // close stays 52.0. Day 2 gives 14 % 5 - 2 = 2, so the close is 52.25, the high 52.5 and the
    // low 51.625.
    const double close = price + ((day * 7) % 5 - 2) * 0.125;
    file.push_back({day, price, std::max(price, close) + 0.25, std::min(price, close) - 0.375,
                    close, 30000 + day * 1000});
    // Each row holds the date, the time 0000, four prices with three decimals and the volume; day
    // 1 has open 52.000 and volume 31000.
    text += StrPrintf("202407%02d 0000 %9.3f %9.3f %9.3f %9.3f %9d\n", day, file.back().open,
                      file.back().high, file.back().low, file.back().close, file.back().volume);
    price = close;
  }
  // The file goes into mdcd's --data folder, so the symbol HOLI is served from it.
  m_dir.Write("HOLI.txt", text);
  ASSERT_TRUE(StartServers());
  StartFeed(Config());
  // Counts the days back to 2024-06-01, so the window covers all of July whatever today is.
  const int days = int((std::time(nullptr) - Local(2024, 6, 1)) / 86400);
  auto daily = Chart(BarInterval::Daily, days, "HOLI");
  ASSERT_TRUE(WaitFor([&] { return daily->m_load_complete; }, 20000));
  std::vector<CBar> july;
  for (const CBar& bar : daily->GetBars()) {
    if (bar.time >= Local(2024, 7, 1) && bar.time <= Local(2024, 7, 31)) july.push_back(bar);
  }
  // Equal counts show that no bar was added for the 4th or for a weekend.
  ASSERT_EQ(july.size(), file.size());
  for (size_t i = 0; i < file.size(); ++i) {
    SCOPED_TRACE(file[i].day);
    EXPECT_EQ(july[i].time, Local(2024, 7, file[i].day));
    // Bars hold floats, so the expected doubles are narrowed before the comparison.
    EXPECT_FLOAT_EQ(july[i].open, float(file[i].open));
    EXPECT_FLOAT_EQ(july[i].high, float(file[i].high));
    EXPECT_FLOAT_EQ(july[i].low, float(file[i].low));
    EXPECT_FLOAT_EQ(july[i].close, float(file[i].close));
    EXPECT_EQ(july[i].volume, file[i].volume);
  }
}
