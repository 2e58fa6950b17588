// libmdcapi against mdcd and mdcdm running in-process on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <optional>

#include "base/localtime.h"
#include "base/tests/tempdir.h"
#include "data/tests/testsupport.h"
#include "mdc/market.h"
#include "mdc/net.h"
#include "mdc/payloads.h"
#include "mdc/serverlog.h"
#include "mdc/tests/mdctestsupport.h"
#include "mdc/wire.h"

using namespace mdc;  // NOLINT: the stand-in under test

namespace {

// Shared fixture for the client tests. It silences the server log, initialises the library with
// build 75 and writes the test account into a fresh temporary directory for each test.
class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A sink that drops every line keeps server output out of the test run; TearDown puts the
    // default back by passing null.
    SetServerLogSink([](const std::string&) {});
    MdcClientInfo client{"Veltrix", 1, 10, 31, 1999};
    MdcLibraryInfo library{};
    ASSERT_EQ(MdcInitialize(75, &client, &library), MDCAPI_SUCCESS);
    // The library reports its own build, which must be at least the 75 asked for.
    EXPECT_GE(library.build, 75);
    m_accounts = MakeAccountsFile(m_dir.Path());
  }
  void TearDown() override { SetServerLogSink(nullptr); }

  // Options for an in-process mdcd. Port 0 lets the system choose a free port, read back later
  // with Port(). A 20 ms refusal delay keeps refused log-ons quick, and 100 records a packet make
  // a multi-packet answer easy to produce.
  CMdcdOptions ServerOptions() {
    CMdcdOptions o;
    o.port = 0;
    o.accountsFile = m_accounts;
    o.refusalDelayMs = 20;
    o.packetRecords = 100;
    return o;
  }

  // The zone is pinned so that Local() dates and the model's sessions come out the same on any
  // machine running the test.
  CZoneScope m_zone{"America/New_York"};
  CTempDir m_dir;
  std::string m_accounts;
};

}  // namespace

// A build above the library's own is refused, yet the library still fills in its build number and
// a non-empty version string.
TEST_F(ClientTest, InitialiseRefusesNewerBuilds) {
  MdcLibraryInfo library{};
  EXPECT_EQ(MdcInitialize(MDCAPI_BUILD + 1, nullptr, &library), MDCAPI_ERR_BUILD_TOO_OLD);
  EXPECT_EQ(library.build, MDCAPI_BUILD);
  EXPECT_NE(std::string(library.version), "");
}

// Both connection kinds reach CONNECTED and report their kind, the server's port and normal mode;
// after Close the handle is gone, so both status and close answer BAD_HANDLE.
TEST_F(ClientTest, OpenConfirmsStatusAndClose) {
  CServerThread server(ServerOptions());
  for (int32_t kind : {MDCAPI_CONN_TIC, MDCAPI_CONN_HIST}) {
    SCOPED_TRACE(kind);
    CTestClient client;
    ASSERT_EQ(client.Open(server.Address(), kind), MDCAPI_SUCCESS);
    ASSERT_TRUE(client.WaitFor(MDCAPI_NOTIFY_CONNECTED));
    EXPECT_EQ(client.Status(MDCAPI_STATUS_RECEPTION_STATE), MDCAPI_RECEPTION_CONNECTED);
    EXPECT_EQ(client.Status(MDCAPI_STATUS_KIND), kind);
    EXPECT_EQ(client.Status(MDCAPI_STATUS_PORT), server.Port());
    EXPECT_EQ(client.Status(MDCAPI_STATUS_MODE), MDCAPI_MODE_NORMAL);
    const MdcHandle handle = client.Handle();
    client.Close();
    int32_t status[MDCAPI_STATUS_INTS];
    EXPECT_EQ(MdcGetConnectionStatus(handle, status), MDCAPI_ERR_BAD_HANDLE);
    EXPECT_EQ(MdcCloseConnection(handle), MDCAPI_ERR_BAD_HANDLE);
  }
}

// A wrong password and an unknown user end the same way: DISCONNECTED carrying "Login refused",
// the state REFUSED, and no CONNECTED within a further 50 ms.
TEST_F(ClientTest, WrongLogonIsRefusedAndReportedAsDisconnected) {
  CServerThread server(ServerOptions());
  CTestClient wrongPassword, unknownUser;
  ASSERT_EQ(wrongPassword.Open(server.Address(), MDCAPI_CONN_TIC, kTestUser, "guess"), 0);
  ASSERT_EQ(unknownUser.Open(server.Address(), MDCAPI_CONN_HIST, "mallory", kTestPassword), 0);
  for (CTestClient* c : {&wrongPassword, &unknownUser}) {
    const auto m = c->WaitFor(MDCAPI_NOTIFY_DISCONNECTED);
    ASSERT_TRUE(m);
    EXPECT_EQ(std::string(m->data.begin(), m->data.end()), "Login refused");
    EXPECT_EQ(c->Status(MDCAPI_STATUS_RECEPTION_STATE), MDCAPI_RECEPTION_REFUSED);
    EXPECT_FALSE(c->WaitFor(MDCAPI_NOTIFY_CONNECTED, 50));
  }
  // A data-manager log-on to the server is refused too.
  CTestClient wrongKind;
  // A DM connection sent to mdcd is ended with DISCONNECTED as well.
  ASSERT_EQ(wrongKind.Open(server.Address(), MDCAPI_CONN_DM), 0);
  EXPECT_TRUE(wrongKind.WaitFor(MDCAPI_NOTIFY_DISCONNECTED));
}

TEST_F(ClientTest, NoServerIsReportedAfterADelayNotAtOnce) {
  // FreePort gives a port with no listener. The library waits at least 900 ms before reporting
  // DISCONNECTED, and the state is LOST rather than REFUSED.
  const std::string address = "127.0.0.1:" + std::to_string(FreePort());
  CTestClient client;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(client.Open(address, MDCAPI_CONN_TIC), MDCAPI_SUCCESS);
  ASSERT_TRUE(client.WaitFor(MDCAPI_NOTIFY_DISCONNECTED));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  EXPECT_EQ(client.Status(MDCAPI_STATUS_RECEPTION_STATE), MDCAPI_RECEPTION_LOST);
}

TEST_F(ClientTest, RequestsCheckHandleKindAndState) {
  CServerThread server(ServerOptions());
  // Before the confirmation nothing can be asked: a server that never answers the log-on.
  std::string error;
  // This socket listens but is never read or answered, so the client stays in LOGGING_ON, where
  // any request is refused with NOT_CONNECTED.
  const int silent = ListenTcp("127.0.0.1", 0, &error);
  CTestClient waiting;
  ASSERT_EQ(waiting.Open("127.0.0.1:" + std::to_string(LocalPort(silent)), MDCAPI_CONN_TIC), 0);
  ASSERT_TRUE(WaitUntil([&] {
    return waiting.Status(MDCAPI_STATUS_RECEPTION_STATE) == MDCAPI_RECEPTION_LOGGING_ON;
  }));
  EXPECT_EQ(MdcRequestBarData(waiting.Handle(), "IBM", 0, 1, 5, 0, 1), MDCAPI_ERR_NOT_CONNECTED);
  waiting.Close();
  CloseSocket(silent);

  CTestClient tick, hist;
  ASSERT_EQ(tick.Open(server.Address(), MDCAPI_CONN_TIC), 0);
  ASSERT_EQ(hist.Open(server.Address(), MDCAPI_CONN_HIST), 0);
  ASSERT_TRUE(tick.WaitFor(MDCAPI_NOTIFY_CONNECTED));
  ASSERT_TRUE(hist.WaitFor(MDCAPI_NOTIFY_CONNECTED));
  // Every request runs while the list is built, and each result is compared with the expected
  // code. Refused are a request on the wrong kind of connection, a handle that does not exist, an
  // empty, null or 300-character symbol, and a 0 in place of the 5. The last entry, a history
  // request on a history connection, succeeds.
  struct Case {
    int result;
    int expected;
  };
  const std::string longSymbol(300, 'A');
  for (const Case& c : {
           Case{MdcRequestHistData(tick.Handle(), "IBM", 0, 1, 0, 0, 1, 1), MDCAPI_ERR_WRONG_KIND},
           Case{MdcRequestBarData(hist.Handle(), "IBM", 0, 1, 5, 0, 1), MDCAPI_ERR_WRONG_KIND},
           Case{MdcRequestTicDataEx(hist.Handle(), "IBM", 0, 1, 0, 1), MDCAPI_ERR_WRONG_KIND},
           Case{MdcAddDMSymbol(tick.Handle(), "IBM", 1), MDCAPI_ERR_WRONG_KIND},
           Case{MdcRequestBarData(9999, "IBM", 0, 1, 5, 0, 1), MDCAPI_ERR_BAD_HANDLE},
           Case{MdcRequestBarData(tick.Handle(), "", 0, 1, 5, 0, 1), MDCAPI_ERR_BAD_ARGUMENT},
           Case{MdcRequestBarData(tick.Handle(), nullptr, 0, 1, 5, 0, 1), MDCAPI_ERR_BAD_ARGUMENT},
           Case{MdcRequestBarData(tick.Handle(), longSymbol.c_str(), 0, 1, 5, 0, 1),
                MDCAPI_ERR_BAD_ARGUMENT},
           Case{MdcRequestBarData(tick.Handle(), "IBM", 0, 1, 0, 0, 1), MDCAPI_ERR_BAD_ARGUMENT},
           Case{MdcRequestHistData(hist.Handle(), "IBM", 0, 1, 0, 0, 1, 1), MDCAPI_SUCCESS},
       }) {
    EXPECT_EQ(c.result, c.expected);
  }
}

// Five weekdays of bars: the expected 5 × 78 = 390 records arrive in 4 packets of 100, 100, 100
// and 90, all tagged 517.
TEST_F(ClientTest, BarAnswerComesInTaggedPacketsWithOneLastFlag) {
  CServerThread server(ServerOptions());
  CTestClient tick;
  ASSERT_EQ(tick.Open(server.Address(), MDCAPI_CONN_TIC), 0);
  ASSERT_TRUE(tick.WaitFor(MDCAPI_NOTIFY_CONNECTED));
  const int32_t start = Local(2024, 3, 4), end = Local(2024, 3, 8, 23, 59);
  ASSERT_EQ(MdcRequestBarData(tick.Handle(), "IBM", start, end, 5, 0, 517), MDCAPI_SUCCESS);
  const auto packets = tick.WaitForAnswer(MDCAPI_NOTIFY_BAR_RESPONSE, 517);
  CMarketData market("");
  // The expected bars are computed locally from CMarketData and compared with the received ones
  // record by record.
  const auto expected = market.MinuteBars("IBM", start, end, 5, int32_t(std::time(nullptr)));
  ASSERT_EQ(expected.size(), 5u * 78);
  ASSERT_EQ(packets.size(), 4u);  // 100 records a packet
  size_t index = 0;
  for (size_t p = 0; p < packets.size(); ++p) {
    const CTestMessage& m = packets[p];
    EXPECT_EQ(m.symbol, "IBM");
    std::string why;
    ASSERT_TRUE(CheckAnswerPayload(m.type, m.data.data(), m.data.size(), &why)) << why;
    const CAnswerHeader h = ReadAnswerHeader(m.type, m.data.data());
    EXPECT_EQ(h.symbol, "IBM");
    EXPECT_EQ(h.tag, 517);
    // Only the final packet carries the last flag.
    EXPECT_EQ(h.last != 0, p + 1 == packets.size());
    // Each payload is exactly the bar header plus count records, with no padding and no extra
    // bytes.
    EXPECT_EQ(m.data.size(), kBarHeaderSize + size_t(h.count) * kBarRecordSize);
    for (int i = 0; i < h.count; ++i, ++index) {
      const CBarRecord r = ReadBarRecord(m.data.data(), size_t(i));
      ASSERT_LT(index, expected.size());
      EXPECT_EQ(r.time, expected[index].time);
      EXPECT_EQ(r.open, expected[index].open);
      EXPECT_EQ(r.close, expected[index].close);
      EXPECT_EQ(r.volume, expected[index].volume);
    }
  }
  // index runs across all the packets, so landing exactly on the expected count shows that no
  // record was lost or repeated.
  EXPECT_EQ(index, expected.size());
  // A server of the present tells no clock: the client keeps the machine's.
  for (const CTestMessage& m : tick.Received()) EXPECT_NE(m.type, MDCAPI_NOTIFY_SERVER_CLOCK);
}

TEST_F(ClientTest, HistoryAndTickAnswersAndEmptyAnswers) {
  CServerThread server(ServerOptions());
  CTestClient tick, hist;
  ASSERT_EQ(tick.Open(server.Address(), MDCAPI_CONN_TIC), 0);
  ASSERT_EQ(hist.Open(server.Address(), MDCAPI_CONN_HIST), 0);
  ASSERT_TRUE(tick.WaitFor(MDCAPI_NOTIFY_CONNECTED));
  ASSERT_TRUE(hist.WaitFor(MDCAPI_NOTIFY_CONNECTED));
  CMarketData market("");
  const int32_t now = int32_t(std::time(nullptr));

  const int32_t from = Local(2023, 1, 1), to = Local(2023, 12, 31);
  // The symbol is sent in lower case and must come back in the answer headers as given.
  ASSERT_EQ(MdcRequestHistData(hist.Handle(), "msft", from, to, 0, 0, 1, 9), 0);
  const auto hp = hist.WaitForAnswer(MDCAPI_NOTIFY_HIST_RESPONSE, 9);
  const auto days = market.DailyBars("msft", from, to, now);
  // (n + 99) / 100 rounds up to whole 100-record packets; for example, 250 records give 3 packets.
  ASSERT_EQ(hp.size(), (days.size() + 99) / 100);
  std::vector<CHistRecord> got;
  for (const auto& m : hp) {
    const CAnswerHeader h = ReadAnswerHeader(m.type, m.data.data());
    EXPECT_EQ(h.symbol, "msft");
    for (int i = 0; i < h.count; ++i) got.push_back(ReadHistRecord(m.data.data(), size_t(i)));
  }
  ASSERT_EQ(got.size(), days.size());
  EXPECT_EQ(got.back().time, days.back().time);
  EXPECT_EQ(got.back().close, days.back().close);

  const int32_t day = Local(2024, 3, 6);
  // day + 86399 is the last second of that day, and tag 65535 checks that a tag at the top of 16
  // bits comes back unchanged.
  ASSERT_EQ(MdcRequestTicDataEx(tick.Handle(), "MSFT", day, day + 86399, 0, 65535), 0);
  const auto tp = tick.WaitForAnswer(MDCAPI_NOTIFY_TIC_RESPONSE_EX, 65535);
  const auto ticks = market.Ticks("MSFT", day, day + 86399, now);
  size_t count = 0;
  for (const auto& m : tp) {
    const CAnswerHeader h = ReadAnswerHeader(m.type, m.data.data());
    EXPECT_EQ(h.tag, 65535);
    for (int i = 0; i < h.count; ++i, ++count) {
      const CTickRecord r = ReadTickRecord(m.data.data(), size_t(i));
      EXPECT_EQ(r.time, ticks[count].time);
      EXPECT_EQ(r.flags, ticks[count].flags);
      EXPECT_EQ(r.price, ticks[count].price);
    }
  }
  EXPECT_EQ(count, ticks.size());

  // A weekend, and bars of an impossible size: one empty packet with the last flag.
  const int32_t saturday = Local(2024, 3, 9);
  ASSERT_EQ(MdcRequestHistData(hist.Handle(), "MSFT", saturday, saturday + 86399, 0, 0, 1, 3), 0);
  ASSERT_EQ(MdcRequestBarData(tick.Handle(), "MSFT", day, day + 86399, 5000, 0, 4), 0);
  // Each empty answer is a single packet with count 0 and the last flag set, so a reader that
  // waits for the last flag still finishes.
  for (auto [client, type, tag] : {std::tuple{&hist, MDCAPI_NOTIFY_HIST_RESPONSE, 3},
                                   std::tuple{&tick, MDCAPI_NOTIFY_BAR_RESPONSE, 4}}) {
    const auto empty = client->WaitForAnswer(type, tag);
    ASSERT_EQ(empty.size(), 1u);
    const CAnswerHeader h = ReadAnswerHeader(type, empty[0].data.data());
    EXPECT_EQ(h.count, 0);
    EXPECT_NE(h.last, 0);
  }
}

// Given a 10-byte buffer, MdcGetMessageEx fails with BUFFER_TOO_SMALL, writes the needed length
// and leaves the message queued. A second call with that much room takes the message, and a third
// finds the queue empty.
TEST_F(ClientTest, GetMessageAsksForRoomAndKeepsTheMessage) {
  CServerThread server(ServerOptions());
  CTestClient hist;
  ASSERT_EQ(hist.Open(server.Address(), MDCAPI_CONN_HIST), 0);
  ASSERT_TRUE(hist.WaitFor(MDCAPI_NOTIFY_CONNECTED));
  ASSERT_EQ(
      MdcRequestHistData(hist.Handle(), "IBM", Local(2024, 3, 4), Local(2024, 3, 8), 0, 0, 1, 77),
      0);
  // The answer must already be queued before the first MdcGetMessageEx call, or that call would
  // find no message at all.
  ASSERT_TRUE(WaitUntil([&] { return hist.Status(MDCAPI_STATUS_QUEUED) == 1; }));
  int32_t type = -1, tag = -1, symbolLength = 255, length = 10;
  char symbol[256];
  std::vector<uint8_t> buffer(10);
  EXPECT_EQ(
      MdcGetMessageEx(hist.Handle(), &type, &tag, symbol, &symbolLength, buffer.data(), &length),
      MDCAPI_ERR_BUFFER_TOO_SMALL);
  // The needed length is the history header plus five records, one for each weekday asked for.
  EXPECT_EQ(length, int32_t(kHistHeaderSize + 5 * kHistRecordSize));
  EXPECT_EQ(hist.Status(MDCAPI_STATUS_QUEUED), 1);
  buffer.resize(size_t(length));
  ASSERT_EQ(
      MdcGetMessageEx(hist.Handle(), &type, &tag, symbol, &symbolLength, buffer.data(), &length),
      MDCAPI_SUCCESS);
  EXPECT_EQ(type, MDCAPI_NOTIFY_HIST_RESPONSE);
  EXPECT_EQ(tag, 77);
  EXPECT_STREQ(symbol, "IBM");
  EXPECT_EQ(symbolLength, 3);
  EXPECT_EQ(
      MdcGetMessageEx(hist.Handle(), &type, &tag, symbol, &symbolLength, buffer.data(), &length),
      MDCAPI_ERR_NO_MESSAGE);
}

namespace {

// Adds options for an in-process mdcdm that connects to the given server port and listens on a
// system-chosen port. The short quoteMs and retryMs values keep the waits in these tests brief.
class DataManagerTest : public ClientTest {
 protected:
  CMdcdmOptions ManagerOptions(int serverPort) {
    CMdcdmOptions o;
    o.serverPort = serverPort;
    o.port = 0;
    o.quoteMs = 30;
    o.retryMs = 50;
    return o;
  }
};

// Rebuilds the quote's time as UTC seconds from its date fields; timegm ignores the process's
// zone, which the fixture sets to New York.
int32_t QuoteTime(const MdcQuoteRecord& q) {
  tm utc{};
  utc.tm_year = q.year - 1900;
  utc.tm_mon = q.month - 1;
  utc.tm_mday = q.day;
  utc.tm_hour = q.hour;
  utc.tm_min = q.minute;
  utc.tm_sec = q.second;
  return int32_t(timegm(&utc));
}

// The model's trade at `time` of the symbol, or a price of -1.
CTrade TradeAt(const std::string& symbol, int32_t time) {
  // Scans the day's trades from local midnight of `time` onward and needs an exact match on the
  // second.
  CMarketData market("");
  for (const CTrade& t : market.DayTrades(symbol, int32_t(LocalMidnight(time)), INT32_MAX)) {
    if (t.time == time) return t;
  }
  return CTrade{time, -1, 0};
}

}  // namespace

// The order checked is the confirmation, then a message starting with "Good", then a format
// command and two symbols. IBM arrives as a GENERALLONG snapshot whose last price matches a model
// trade at its time to within 0.0005, with the real-time trade bit clear. BMW.DE arrives as
// INTERNATIONALLONG.
TEST_F(DataManagerTest, GoodMessageThenQuotesThatWalkTheModelsTrades) {
  CServerThread server(ServerOptions());
  CManagerThread manager(ManagerOptions(server.Port()));
  CTestClient dm;
  ASSERT_EQ(dm.Open(manager.Address(), MDCAPI_CONN_DM), 0);
  ASSERT_TRUE(dm.WaitFor(MDCAPI_NOTIFY_CONNECTED));
  EXPECT_EQ(dm.Status(MDCAPI_STATUS_RECEPTION_STATE), MDCAPI_RECEPTION_CONNECTED);
  const auto good = dm.WaitFor(MDCAPI_DM_MESSAGE);
  ASSERT_TRUE(good);
  EXPECT_EQ(good->symbol.rfind("Good", 0), 0u);
  EXPECT_EQ(MdcAddDMSymbol(dm.Handle(), "101,59,QSCOMMAND_DEFAULT,60,6", 0), MDCAPI_SUCCESS);
  EXPECT_EQ(MdcAddDMSymbol(dm.Handle(), "IBM", 1), MDCAPI_SUCCESS);
  EXPECT_EQ(MdcAddDMSymbol(dm.Handle(), "BMW.DE", 1), MDCAPI_SUCCESS);

  const auto general = dm.WaitFor(MDCAPI_DM_GENERALLONG);
  ASSERT_TRUE(general);
  EXPECT_EQ(general->symbol, "IBM");
  MdcQuoteRecord q;
  ASSERT_TRUE(DecodeQuoteRecord(general->data.data(), general->data.size(), &q));
  EXPECT_EQ(q.presence & kQUpdateTime, kQUpdateTime);
  EXPECT_EQ(q.presence & (kQLast | kQBid | kQAsk), kQLast | kQBid | kQAsk);
  const CTrade trade = TradeAt("IBM", QuoteTime(q));
  ASSERT_GT(trade.price, 0) << "the quote's time is one of the model's trades";
  EXPECT_NEAR(DecodeDecimalPrice(q.last, q.base), trade.price, 0.0005);
  EXPECT_EQ(q.statusBits & QSREALTIMETRADEORBIDASK, 0) << "a snapshot, not a trade";

  const auto international = dm.WaitFor(MDCAPI_DM_INTERNATIONALLONG);
  ASSERT_TRUE(international);
  EXPECT_EQ(international->symbol, "BMW.DE");

  const auto lrt = dm.WaitFor(MDCAPI_DM_LRT);
  ASSERT_TRUE(lrt);
  // The LRT reader is walked field by field until a call returns non-zero; the last-price field
  // must hold a positive long. The reader is destroyed after the walk.
  MdcLrtReader* reader = MdcLrtCreate();
  ASSERT_EQ(MdcLrtLoad(reader, lrt->data.data(), int32_t(lrt->data.size())), MDCAPI_SUCCESS);
  bool sawLast = false;
  for (int rc = MdcLrtFirstField(reader); rc == 0; rc = MdcLrtNextField(reader)) {
    int32_t v;
    if (MdcLrtFieldId(reader) == kLrtLast && MdcLrtLongValue(reader, &v) == 0) sawLast = v > 0;
  }
  MdcLrtDestroy(reader);
  EXPECT_TRUE(sawLast);

  // Removed symbols fall silent. The data manager takes a client's frames in order, so once the
  // quotes of a symbol added after the removals come, nothing of the removed ones is under way.
  EXPECT_EQ(MdcRemoveDMSymbol(dm.Handle(), "IBM"), MDCAPI_SUCCESS);
  EXPECT_EQ(MdcRemoveDMSymbol(dm.Handle(), "BMW.DE"), MDCAPI_SUCCESS);
  EXPECT_EQ(MdcAddDMSymbol(dm.Handle(), "MSFT", 1), MDCAPI_SUCCESS);
  for (std::optional<CTestMessage> m; !m || m->symbol != "MSFT";) {
    m = dm.WaitFor(MDCAPI_DM_GENERALLONG);
    ASSERT_TRUE(m) << "no quote of the symbol added after the removals";
  }
  const std::vector<CTestMessage>& received = dm.Received();
  // marker is the index of the first MSFT message; every message from there to the end must be
  // MSFT, including those that come during the extra wait below.
  const size_t marker =
      size_t(std::find_if(received.begin(), received.end(),
                          [](const CTestMessage& m) { return m.symbol == "MSFT"; }) -
             received.begin());
  dm.WaitFor(-1, 200);  // a few more of its snapshots
  for (size_t i = marker; i < received.size(); ++i) EXPECT_EQ(received[i].symbol, "MSFT") << i;
}

// The server's clock is moved to 10:00 local on a Wednesday at least a week back and runs 300
// times faster, so the session is open and trades come within the test's waits.
TEST_F(DataManagerTest, LiveTradesDuringTheSessionCarryTheTradeBits) {
  CMdcdOptions options = ServerOptions();
  // Last Wednesday 10:00 local, with the clock running 300 times faster.
  const int64_t today = LocalMidnight(std::time(nullptr));
  // Adding 43200 to local midnight gives noon, well inside today, so the fields read belong to
  // today.
  const LocalFields f = LocalTimeFields(today + 43200);
  // back counts the days to the last Wednesday (weekday 3) plus one extra week. On a Friday (5),
  // for example, back = (5 - 3 + 7) % 7 + 7 = 9.
  const int back = (f.weekday - 3 + 7) % 7 + 7;
  const auto target = MakeLocalTime(f.year, f.month, f.day - back, 10, 0, 0);
  ASSERT_TRUE(target);
  // The offset is the difference in seconds between the chosen moment and the real clock.
  options.clockOffset = int32_t(*target - std::time(nullptr));
  options.clockSpeed = 300;
  CServerThread server(options);
  CManagerThread manager(ManagerOptions(server.Port()));
  CTestClient dm;
  ASSERT_EQ(dm.Open(manager.Address(), MDCAPI_CONN_DM), 0);
  ASSERT_TRUE(dm.WaitFor(MDCAPI_NOTIFY_CONNECTED));
  ASSERT_EQ(MdcAddDMSymbol(dm.Handle(), "IBM", 1), 0);
  int trades = 0;
  // At most 200 quotes are read. Snapshots without the trade bit are skipped, but each of them
  // must still show the session as open.
  for (int i = 0; i < 200 && trades < 3; ++i) {
    const auto m = dm.WaitFor(MDCAPI_DM_GENERALLONG);
    ASSERT_TRUE(m);
    MdcQuoteRecord q;
    ASSERT_TRUE(DecodeQuoteRecord(m->data.data(), m->data.size(), &q));
    EXPECT_NE(q.statusBits & QSOPEN, 0);
    if (!(q.statusBits & QSREALTIMETRADEORBIDASK)) continue;
    ++trades;
    EXPECT_NE(q.presence & kQTradeVol, 0u);
    const CTrade trade = TradeAt("IBM", QuoteTime(q));
    ASSERT_GT(trade.price, 0);
    EXPECT_NEAR(DecodeDecimalPrice(q.last, q.base), trade.price, 0.0005);
    // A trade quote also carries the trade's volume, which must equal the model trade's volume.
    EXPECT_EQ(q.tradeVol, trade.volume);
  }
  EXPECT_EQ(trades, 3);
}

// Restarting mdcd: the data manager's clients see reconnect mode, then "Good" again.
TEST_F(DataManagerTest, ServerRestartShowsReconnectModeThenGood) {
  // Held by unique_ptr so that reset() stops the server partway through the test and a new one can
  // start in its place.
  auto server = std::make_unique<CServerThread>(ServerOptions());
  const int port = server->Port();
  CManagerThread manager(ManagerOptions(port));
  CTestClient dm;
  ASSERT_EQ(dm.Open(manager.Address(), MDCAPI_CONN_DM), 0);
  ASSERT_TRUE(dm.WaitFor(MDCAPI_NOTIFY_CONNECTED));
  ASSERT_TRUE(dm.WaitFor(MDCAPI_DM_MESSAGE));
  ASSERT_EQ(MdcAddDMSymbol(dm.Handle(), "IBM", 1), 0);
  ASSERT_TRUE(dm.WaitFor(MDCAPI_DM_GENERALLONG));

  server.reset();
  // With the server gone, the DM client stays CONNECTED to mdcdm while its mode turns to
  // RECONNECT.
  ASSERT_TRUE(WaitUntil([&] { return dm.Status(MDCAPI_STATUS_MODE) == MDCAPI_MODE_RECONNECT; }));
  EXPECT_EQ(dm.Status(MDCAPI_STATUS_RECEPTION_STATE), MDCAPI_RECEPTION_CONNECTED);

  CMdcdOptions again = ServerOptions();
  again.port = port;
  server = std::make_unique<CServerThread>(again);
  // Port 0 is not used this time, so the new server must take the very port the manager keeps
  // retrying.
  ASSERT_EQ(server->Port(), port);
  const auto good = dm.WaitFor(MDCAPI_DM_MESSAGE);
  ASSERT_TRUE(good);
  EXPECT_EQ(good->symbol.rfind("Good", 0), 0u);
  EXPECT_EQ(dm.Status(MDCAPI_STATUS_MODE), MDCAPI_MODE_NORMAL);
  // The symbols added before flow again.
  ASSERT_TRUE(dm.WaitFor(MDCAPI_DM_GENERALLONG));
}

TEST_F(DataManagerTest, LogonIsCheckedByTheServer) {
  CServerThread server(ServerOptions());
  CManagerThread manager(ManagerOptions(server.Port()));
  CTestClient dm;
  // A wrong password given to mdcdm ends at the DM client as DISCONNECTED with the state REFUSED.
  ASSERT_EQ(dm.Open(manager.Address(), MDCAPI_CONN_DM, kTestUser, "wrong"), 0);
  const auto m = dm.WaitFor(MDCAPI_NOTIFY_DISCONNECTED);
  ASSERT_TRUE(m);
  EXPECT_EQ(dm.Status(MDCAPI_STATUS_RECEPTION_STATE), MDCAPI_RECEPTION_REFUSED);
}

// No data manager running: the connection is confirmed with a reception state that is not
// "connected", the cue to start the data manager program.
TEST_F(DataManagerTest, NoDataManagerIsConfirmedAsNotConnected) {
  // Nothing listens at this port, yet a DM open still gets CONNECTED, with the state LOST and
  // requests refused as NOT_CONNECTED.
  const int freePort = FreePort();
  CTestClient dm;
  ASSERT_EQ(dm.Open("127.0.0.1:" + std::to_string(freePort), MDCAPI_CONN_DM), 0);
  ASSERT_TRUE(dm.WaitFor(MDCAPI_NOTIFY_CONNECTED));
  EXPECT_EQ(dm.Status(MDCAPI_STATUS_RECEPTION_STATE), MDCAPI_RECEPTION_LOST);
  EXPECT_EQ(MdcAddDMSymbol(dm.Handle(), "IBM", 1), MDCAPI_ERR_NOT_CONNECTED);
}
