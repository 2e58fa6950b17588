// Peers that send what they should not: the library and the servers log, drop and go on.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "base/tests/tempdir.h"
#include "mdc/net.h"
#include "mdc/payloads.h"
#include "mdc/serverlog.h"
#include "mdc/tests/mdctestsupport.h"
#include "mdc/wire.h"

using namespace mdc;  // NOLINT: the stand-in under test

namespace {

// Wraps raw bytes in a frame of any type, including types the receiver does not know.
std::vector<uint8_t> Frame(uint16_t type, const std::vector<uint8_t>& body) {
  CWireWriter w(type);
  w.Bytes(body.data(), body.size());
  return w.Finish();
}

// An accepted log-on carrying the text "evil"; each scripted answer that must get past the log-on
// starts with it.
std::vector<uint8_t> LogonOk() {
  CWireWriter w(kFrameLogonOk);
  w.Str("evil");
  return w.Finish();
}

// Builds a message frame from the type, a fixed 1, the symbol and then the payload with its true
// length, so only the payload's contents can be wrong.
std::vector<uint8_t> MessageFrame(int32_t type, const std::vector<uint8_t>& payload,
                                  const std::string& symbol = "IBM") {
  CWireWriter w(kFrameMessage);
  w.I32(type);
  w.I32(1);
  w.Str(symbol);
  w.U32(uint32_t(payload.size()));
  w.Bytes(payload.data(), payload.size());
  return w.Finish();
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Returns true only when poll reports the socket ready within ms; a timeout or an error both give
// false.
bool WaitReadable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) > 0;
}

// Accepts one connection, reads the client's log-on and answers with scripted bytes.
class CHostileServer {
 public:
  // The listening socket exists before the thread starts, so Address() is valid as soon as the
  // constructor returns. The thread waits up to 5 s for one connection, reads once to take in the
  // log-on, and sends the whole script. It then either closes at once or keeps the connection open
  // until the peer sends something or m_stop is set.
  CHostileServer(std::vector<uint8_t> script, bool closeAfter) {
    std::string error;
    m_listen = ListenTcp("127.0.0.1", 0, &error);
    m_port = LocalPort(m_listen);
    m_thread = std::thread([this, script, closeAfter] {
      if (!WaitReadable(m_listen, 5000)) return;
      const int fd = accept(m_listen, nullptr, nullptr);
      if (fd < 0) return;
      uint8_t buffer[4096];
      if (WaitReadable(fd, 5000)) {
        [[maybe_unused]] ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      }
      [[maybe_unused]] ssize_t sent = send(fd, script.data(), script.size(), MSG_NOSIGNAL);
      if (!closeAfter) {
        // The loop polls in 20 ms steps, so after m_stop is set the destructor's join waits at
        // most about one step.
        while (!m_stop && WaitReadable(fd, 20) == false) {
        }
      }
      close(fd);
    });
  }
  // m_stop is set before join so that a thread holding the connection open can end; the listening
  // socket is closed only once the thread no longer uses it.
  ~CHostileServer() {
    m_stop = true;
    m_thread.join();
    CloseSocket(m_listen);
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

 private:
  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// Fixture that collects every server log line under m_mutex, because the servers log from their
// own threads. It initialises the library without client or library info.
class HostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetServerLogSink([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_serverLog.push_back(line);
    });
    ASSERT_EQ(MdcInitialize(75, nullptr, nullptr), MDCAPI_SUCCESS);
  }
  void TearDown() override { SetServerLogSink(nullptr); }
  bool ServerLogged(const std::string& part) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& l : m_serverLog) {
      if (l.find(part) != std::string::npos) return true;
    }
    return false;
  }
  std::mutex m_mutex;
  std::vector<std::string> m_serverLog;
};

}  // namespace

// Each case runs against a fresh scripted server. The library must log the named reason, end the
// connection with the state LOST and pass on nothing but CONNECTED and DISCONNECTED.
TEST_F(HostileTest, LibraryDropsBadFramesAndClosesTheConnection) {
  std::vector<uint8_t> oversized(8, 0);
  le::PutU32(oversized.data(), 0x80000000u);
  le::PutU16(oversized.data() + 4, kFrameMessage);
  std::vector<uint8_t> tooMany(kBarHeaderSize + kBarRecordSize, 0);
  le::PutI32(tooMany.data() + 316, 2);  // two records, room for one
  std::vector<uint8_t> negative(kHistHeaderSize, 0);
  le::PutI32(negative.data() + 12, -5);
  std::vector<uint8_t> shortQuote(50, 0);
  std::vector<uint8_t> badLrt = {3, 0, 19, MDCAPI_LRT_LONG, 4, 0, 1, 2, 3, 4};
  // A message whose symbol length runs past the frame.
  std::vector<uint8_t> badString = {7, 0, 0, 0, 1, 0, 0, 0, 200, 0, 'I', 'B', 'M'};
  // A frame announced longer than what follows before the peer hangs up.
  std::vector<uint8_t> truncated = Frame(kFrameMessage, std::vector<uint8_t>(100, 0));
  truncated.resize(20);

  struct Case {
    const char* name;
    std::vector<uint8_t> script;
    const char* logged;
  };
  // The last case sends a message with no accepted log-on first, and it is expected to be logged
  // as a malformed frame.
  const Case cases[] = {
      {"oversized", Join({LogonOk(), oversized}), "larger than allowed"},
      {"count beyond payload", Join({LogonOk(), MessageFrame(7, tooMany)}), "record count 2"},
      {"negative count", Join({LogonOk(), MessageFrame(3, negative)}), "record count -5"},
      {"short quote", Join({LogonOk(), MessageFrame(19, shortQuote)}), "too short"},
      {"bad LRT", Join({LogonOk(), MessageFrame(28, badLrt)}), "LRT record is malformed"},
      {"bad string", Join({LogonOk(), Frame(kFrameMessage, badString)}), "malformed frame"},
      {"truncated", Join({LogonOk(), truncated}), "closed the connection"},
      {"message before log-on", MessageFrame(29, {'x'}), "malformed frame"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMdcLogCapture log;
    // Only the truncated case has the server close after sending, so the library sees the stream
    // end partway through a frame. In the others the connection stays open, and the disconnect
    // comes from the library itself.
    CHostileServer server(c.script, std::string(c.name) == "truncated");
    CTestClient client;
    ASSERT_EQ(client.Open(server.Address(), MDCAPI_CONN_TIC), MDCAPI_SUCCESS);
    ASSERT_TRUE(client.WaitFor(MDCAPI_NOTIFY_DISCONNECTED));
    // On failure, the last logged line is printed to show what was logged instead.
    EXPECT_TRUE(log.Contains(c.logged)) << (log.Lines().empty() ? "" : log.Lines().back());
    EXPECT_EQ(client.Status(MDCAPI_STATUS_RECEPTION_STATE), MDCAPI_RECEPTION_LOST);
    for (const CTestMessage& m : client.Received()) {
      EXPECT_TRUE(m.type == MDCAPI_NOTIFY_CONNECTED || m.type == MDCAPI_NOTIFY_DISCONNECTED)
          << "no bad payload is passed on, got type " << m.type;
    }
  }
}

// A frame of type 999 is logged and skipped and counted once in DROPPED. The message after it
// still arrives, and the connection stays CONNECTED.
TEST_F(HostileTest, LibraryLogsAndSkipsUnknownFrameTypes) {
  CMdcLogCapture log;
  CHostileServer server(Join({LogonOk(), Frame(999, {1, 2, 3}), MessageFrame(29, {'h', 'i'})}),
                        false);
  CTestClient client;
  ASSERT_EQ(client.Open(server.Address(), MDCAPI_CONN_TIC), MDCAPI_SUCCESS);
  const auto m = client.WaitFor(MDCAPI_DM_MESSAGE);
  ASSERT_TRUE(m);
  EXPECT_EQ(std::string(m->data.begin(), m->data.end()), "hi");
  EXPECT_TRUE(log.Contains("unknown frame type 999"));
  EXPECT_EQ(client.Status(MDCAPI_STATUS_RECEPTION_STATE), MDCAPI_RECEPTION_CONNECTED);
  EXPECT_EQ(client.Status(MDCAPI_STATUS_DROPPED), 1);
}

// Raw clients that misbehave towards mdcd; a proper client is served all along.
TEST_F(HostileTest, ServerSurvivesBadClients) {
  CTempDir dir;
  CMdcdOptions options;
  options.port = 0;
  options.accountsFile = MakeAccountsFile(dir.Path());
  CServerThread server(options);

  // Opens a raw connection, waits up to 2 s for it to become writable and sends the bytes exactly
  // as given, then returns the socket. MSG_NOSIGNAL stops a peer that has already closed from
  // raising SIGPIPE.
  auto rawSend = [&](const std::vector<uint8_t>& bytes) {
    std::string error;
    const int fd = ConnectTcp("127.0.0.1", server.Port(), &error);
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, 2000);
    [[maybe_unused]] ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    return fd;
  };
  // Reads until the server closes the connection; true when it did within the time.
  auto closedByServer = [](int fd) {
    uint8_t buffer[4096];
    // Up to 100 waits of 50 ms, about 5 s in all; end of stream, or a read error other than
    // EAGAIN, counts as closed.
    for (int i = 0; i < 100; ++i) {
      if (!WaitReadable(fd, 50)) continue;
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n == 0) return true;
      if (n < 0 && errno != EAGAIN) return true;
    }
    return false;
  };
  // A valid history log-on with the test account, sent ahead of the bad request and ahead of the
  // unknown frame.
  auto logon = [] {
    CWireWriter w(kFrameLogon);
    w.U16(kWireVersion);
    w.U16(MDCAPI_CONN_HIST);
    w.Str(kTestUser);
    w.Str(kTestPassword);
    w.Str("raw");
    return w.Finish();
  };

  std::vector<uint8_t> oversized(8, 0);
  // All bits are set in the leading four bytes; this case is expected to be logged as larger than
  // allowed.
  le::PutU32(oversized.data(), 0xffffffffu);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* logged;
  };
  std::vector<uint8_t> badLogon = Frame(kFrameLogon, {1, 0, 4, 0, 250});
  std::vector<uint8_t> badRequest = Frame(kFrameReqHist, {1, 2, 3});
  const Case cases[] = {
      {"oversized", oversized, "larger than allowed"},
      {"request before log-on", Frame(kFrameReqHist, {}), "before the log-on"},
      {"truncated log-on", badLogon, "malformed log-on"},
      {"truncated request", Join({logon(), badRequest}), "malformed request"},
  };
  // Each bad client must be closed by the server and must leave its reason in the server log.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = rawSend(c.bytes);
    EXPECT_TRUE(closedByServer(fd));
    close(fd);
    EXPECT_TRUE(ServerLogged(c.logged));
  }

  // An unknown frame type is logged and skipped; the connection goes on answering.
  CWireWriter request(kFrameReqHist);
  request.I32(5);
  request.I32(0);
  request.I32(1);
  request.Str("IBM");
  // The log-on, a type 777 frame and the request go out in one send, so the server has to skip the
  // unknown frame within the same input and still answer the request.
  const int fd = rawSend(Join({logon(), Frame(777, {9, 9}), request.Finish()}));
  // CFrameSplitter rebuilds whole frames from the partial reads; any kFrameMessage that comes back
  // counts as an answer.
  CFrameSplitter in;
  bool answered = false;
  uint8_t buffer[65536];
  for (int i = 0; i < 100 && !answered; ++i) {
    WaitReadable(fd, 50);
    // MSG_DONTWAIT keeps the read from blocking when the poll above timed out.
    const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) in.Append(buffer, size_t(n));
    uint16_t type;
    const uint8_t* body;
    size_t size;
    while (in.Next(&type, &body, &size) == CFrameSplitter::Result::kFrame) {
      answered = answered || type == kFrameMessage;
    }
  }
  close(fd);
  EXPECT_TRUE(answered);
  EXPECT_TRUE(ServerLogged("unknown frame type 777"));

  // After all the bad clients, a normal library client is still served.
  CTestClient client;
  ASSERT_EQ(client.Open(server.Address(), MDCAPI_CONN_HIST), 0);
  EXPECT_TRUE(client.WaitFor(MDCAPI_NOTIFY_CONNECTED));
}

// The data manager shuts out clients that send what does not fit, and serves the others.
TEST_F(HostileTest, DataManagerSurvivesBadClients) {
  CTempDir dir;
  CMdcdOptions options;
  options.port = 0;
  options.accountsFile = MakeAccountsFile(dir.Path());
  CServerThread server(options);
  CMdcdmOptions dmOptions;
  dmOptions.serverPort = server.Port();
  dmOptions.port = 0;
  CManagerThread manager(dmOptions);

  // Sends the bytes on a raw connection to the manager and waits up to about 5 s; the result is
  // true once the manager closes the connection, seen as end of stream or a read error.
  auto exchange = [&](const std::vector<uint8_t>& bytes) {
    std::string error;
    const int fd = ConnectTcp("127.0.0.1", manager.Port(), &error);
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, 2000);
    [[maybe_unused]] ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // True when the data manager closes the connection.
    uint8_t buffer[4096];
    for (int i = 0; i < 100; ++i) {
      if (!WaitReadable(fd, 50)) continue;
      const ssize_t r = recv(fd, buffer, sizeof buffer, 0);
      if (r <= 0) {
        close(fd);
        return true;
      }
    }
    close(fd);
    return false;
  };
  CWireWriter logon(kFrameLogon);
  logon.U16(kWireVersion);
  logon.U16(MDCAPI_CONN_DM);
  logon.Str(kTestUser);
  logon.Str(kTestPassword);
  logon.Str("raw");
  const std::vector<uint8_t> logonFrame = logon.Finish();
  std::vector<uint8_t> oversized(8, 0);
  le::PutU32(oversized.data(), 0x7fffffffu);
  // The three bad clients are an oversized frame, an add sent before any log-on, and a valid
  // log-on followed by an add frame that does not fit.
  EXPECT_TRUE(exchange(oversized));
  EXPECT_TRUE(ServerLogged("larger than allowed"));
  EXPECT_TRUE(exchange(Frame(kFrameDMAdd, {1, 0, 0, 0})));
  EXPECT_TRUE(ServerLogged("no valid log-on frame"));
  EXPECT_TRUE(exchange(Join({logonFrame, Frame(kFrameDMAdd, {1, 0, 0, 0, 9})})));

  CTestClient dm;
  ASSERT_EQ(dm.Open(manager.Address(), MDCAPI_CONN_DM), 0);
  // A proper DM client is still served afterwards and gets the manager's message.
  ASSERT_TRUE(dm.WaitFor(MDCAPI_DM_MESSAGE));
}

// Names and texts a peer sends reach the log with their control characters escaped, so a
// line break in a user name cannot forge a line.
TEST_F(HostileTest, PeerTextsAreLoggedWithControlCharactersEscaped) {
  // For each case the log is cleared and a raw log-on carrying the forged text is sent. The
  // escaped form must then show up in the log, and no logged line may hold a line break, a
  // carriage return or an escape character.
  CTempDir dir;
  CMdcdOptions options;
  options.port = 0;
  // Setting refusalDelayMs to 0 makes the refused case reach the log without a wait.
  options.refusalDelayMs = 0;
  options.accountsFile = MakeAccountsFile(dir.Path());
  CServerThread server(options);
  CMdcdmOptions dmOptions;
  dmOptions.serverPort = server.Port();
  dmOptions.port = 0;
  CManagerThread manager(dmOptions);

  const std::string forged = "evil\n2026-01-01 00:00:00 log-on of \"admin\" accepted\x1b[2J\\";
  // Each control character becomes a backslash escape and the backslash itself is doubled, so the
  // escaped text cannot be read back as the raw text.
  const std::string escaped = "evil\\n2026-01-01 00:00:00 log-on of \"admin\" accepted\\x1b[2J\\\\";
  struct Case {
    const char* name;
    int port;
    int32_t kind;
    std::string user;
    std::string password;
    std::string formatCommand;  // sent after the log-on when not empty
  };
  const Case cases[] = {
      {"refused by mdcd", server.Port(), MDCAPI_CONN_HIST, forged, "wrong", ""},
      {"accepted by mdcd", server.Port(), MDCAPI_CONN_TIC, kTestUser, kTestPassword, ""},
      {"wrong kind at mdcdm", manager.Port(), MDCAPI_CONN_TIC, forged, "x", ""},
      {"format command at mdcdm", manager.Port(), MDCAPI_CONN_DM, kTestUser, kTestPassword, forged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_serverLog.clear();
    }
    CWireWriter logon(kFrameLogon);
    logon.U16(kWireVersion);
    logon.U16(uint16_t(c.kind));
    logon.Str(c.user);
    logon.Str(c.password);
    logon.Str(forged);
    std::string error;
    const int fd = ConnectTcp("127.0.0.1", c.port, &error);
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, 2000);
    std::vector<uint8_t> bytes = logon.Finish();
    [[maybe_unused]] ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // The DM case waits until the log-on is confirmed, then sends an add frame whose text is the
    // forged string.
    if (!c.formatCommand.empty()) {
      ASSERT_TRUE(WaitUntil([&] { return ServerLogged("confirmed"); }));
      CWireWriter add(kFrameDMAdd);
      add.I32(0);
      add.Str(c.formatCommand);
      bytes = add.Finish();
      n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    EXPECT_TRUE(WaitUntil([&] { return ServerLogged(escaped); }));
    close(fd);
    // The lock is held while reading the lines, because server threads may still be appending to
    // the log.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const std::string& line : m_serverLog) {
      EXPECT_EQ(line.find_first_of("\n\r\x1b"), std::string::npos) << line;
    }
  }
}
