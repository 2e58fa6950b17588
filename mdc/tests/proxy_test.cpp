// Connections through a SOCKS5 proxy with a proxy log-on.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "base/tests/tempdir.h"
#include "data/tests/testsupport.h"
#include "mdc/net.h"
#include "mdc/payloads.h"
#include "mdc/serverlog.h"
#include "mdc/tests/mdctestsupport.h"

using namespace mdc;  // NOLINT: the stand-in under test

namespace {

// Polls up to 5 s before each recv, so a silent peer fails the read instead of hanging the thread;
// returns false on a timeout, an error or the peer closing, and true at once when n is 0.
bool ReadExact(int fd, uint8_t* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return false;
    const ssize_t r = recv(fd, out + got, n - got, 0);
    if (r <= 0) return false;
    got += size_t(r);
  }
  return true;
}

// One send whose result is dropped; MSG_NOSIGNAL makes a closed peer give an error instead of
// raising SIGPIPE.
void WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  [[maybe_unused]] ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// A SOCKS5 proxy for one connection that wants a user name and password, then relays.
class CSocksProxy {
 public:
  // Port 0 lets the system pick a free port, which Port() reports; the thread takes copies of the
  // user and password and serves a single connection.
  CSocksProxy(std::string user, std::string password) {
    std::string error;
    m_listen = ListenTcp("127.0.0.1", 0, &error);
    m_port = LocalPort(m_listen);
    m_thread = std::thread([this, user, password] { Serve(user, password); });
  }
  // m_stop ends Relay's loop so join returns; the listening socket is closed only after the thread
  // that polls it is gone.
  ~CSocksProxy() {
    m_stop = true;
    m_thread.join();
    CloseSocket(m_listen);
  }
  int Port() const { return m_port; }
  // Written by the proxy thread during the request step, so it is read only after the client
  // reports it has connected.
  std::string Target() const { return m_target; }

 private:
  // Walks the SOCKS5 steps in order: greeting, then the user name and password log-on, then a
  // CONNECT by host name, then relaying; any short read or mismatch closes the client.
  void Serve(const std::string& user, const std::string& password) {
    pollfd p{m_listen, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return;
    const int client = accept(m_listen, nullptr, nullptr);
    if (client < 0) return;
    uint8_t b[512];
    if (!ReadExact(client, b, 2) || b[0] != 5 || !ReadExact(client, b + 2, b[1])) {
      close(client);
      return;
    }
    // Method 2 is the user name and password log-on, whatever methods the client offered.
    WriteAll(client, {5, 2});
    // After the version and the user name's length comes the name plus one more byte, the
    // password's length; 2 + 255 + 1 fits in b.
    if (!ReadExact(client, b, 2) || !ReadExact(client, b + 2, b[1] + 1u)) {
      close(client);
      return;
    }
    const std::string gotUser(reinterpret_cast<char*>(b + 2), b[1]);
    // The password's length sits right after the user name, at index 2 + name length.
    const size_t plen = b[2 + b[1]];
    uint8_t pw[256];
    if (!ReadExact(client, pw, plen)) {
      close(client);
      return;
    }
    if (gotUser != user || std::string(reinterpret_cast<char*>(pw), plen) != password) {
      // Status 1 refuses the log-on, which the client must log and then drop.
      WriteAll(client, {1, 1});
      close(client);
      return;
    }
    WriteAll(client, {1, 0});
    // Version, command, reserved, address type and name length; only type 3 (a host name) is
    // accepted.
    if (!ReadExact(client, b, 5) || b[3] != 3 || !ReadExact(client, b + 5, b[4] + 2u)) {
      close(client);
      return;
    }
    const std::string host(reinterpret_cast<char*>(b + 5), b[4]);
    // Big-endian port: bytes 0x1F 0x90 give 8080.
    const int port = (b[5 + b[4]] << 8) | b[6 + b[4]];
    m_target = host + ":" + std::to_string(port);
    std::string error;
    const int server = ConnectTcp(host, port, &error);
    // Waits up to 5 s for the connection to the target to complete; the outcome is not checked.
    pollfd c{server, POLLOUT, 0};
    poll(&c, 1, 5000);
    WriteAll(client, {5, 0, 0, 1, 127, 0, 0, 1, 0, 0});
    Relay(client, server);
    close(client);
    CloseSocket(server);
  }
  void Relay(int client, int server) {
    uint8_t buffer[65536];
    while (!m_stop) {
      pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      // The 20 ms timeout lets the loop see m_stop promptly.
      if (poll(fds, 2, 20) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (!fds[i].revents) continue;
        const ssize_t n = recv(fds[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
        // Either side closing ends the relay.
        if (n == 0) return;
        if (n < 0) continue;
        const int to = i == 0 ? server : client;
        size_t sent = 0;
        while (sent < size_t(n)) {
          const ssize_t s = send(to, buffer + sent, size_t(n) - sent, MSG_NOSIGNAL);
          if (s > 0) {
            sent += size_t(s);
          } else {
            // A refused or short send waits up to 100 ms for room, then retries until every
            // received byte is passed on.
            pollfd w{to, POLLOUT, 0};
            poll(&w, 1, 100);
          }
        }
      }
    }
  }

  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  std::string m_target;
};

}  // namespace

TEST(Proxy, ConnectionsGoThroughASocks5ProxyWithItsLogon) {
  CZoneScope zone("America/New_York");
  SetServerLogSink([](const std::string&) {});
  ASSERT_EQ(MdcInitialize(75, nullptr, nullptr), MDCAPI_SUCCESS);
  CTempDir dir;
  CMdcdOptions options;
  options.port = 0;
  options.accountsFile = MakeAccountsFile(dir.Path());
  CServerThread server(options);

  {
    CSocksProxy proxy("puser", "ppass");
    ASSERT_EQ(MdcSetProxy("127.0.0.1", proxy.Port(), 5, "puser", "ppass"), MDCAPI_SUCCESS);
    CTestClient hist;
    ASSERT_EQ(
        hist.Open(server.Address(), MDCAPI_CONN_HIST, kTestUser, kTestPassword, MDCAPI_OPEN_PROXY),
        MDCAPI_SUCCESS);
    ASSERT_TRUE(hist.WaitFor(MDCAPI_NOTIFY_CONNECTED));
    // The client handed the proxy exactly the server's address, so the connection went through it.
    EXPECT_EQ(proxy.Target(), server.Address());
    ASSERT_EQ(
        MdcRequestHistData(hist.Handle(), "IBM", Local(2024, 3, 4), Local(2024, 3, 8), 0, 0, 1, 8),
        0);
    const auto answer = hist.WaitForAnswer(MDCAPI_NOTIFY_HIST_RESPONSE, 8);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(ReadAnswerHeader(MDCAPI_NOTIFY_HIST_RESPONSE, answer[0].data.data()).count, 5);
  }
  {
    // This proxy expects a different password, so the log-on is refused.
    CSocksProxy proxy("puser", "other");
    ASSERT_EQ(MdcSetProxy("127.0.0.1", proxy.Port(), 5, "puser", "ppass"), MDCAPI_SUCCESS);
    CMdcLogCapture log;
    CTestClient hist;
    ASSERT_EQ(
        hist.Open(server.Address(), MDCAPI_CONN_HIST, kTestUser, kTestPassword, MDCAPI_OPEN_PROXY),
        MDCAPI_SUCCESS);
    ASSERT_TRUE(hist.WaitFor(MDCAPI_NOTIFY_DISCONNECTED));
    EXPECT_TRUE(log.Contains("refused the proxy log-on"));
    for (const std::string& line : log.Lines()) {
      EXPECT_EQ(line.find("ppass"), std::string::npos) << "no password in the log";
    }
  }
  // The proxy is forgotten with the library.
  MdcRelease();
  // MdcRelease dropped the proxy settings together with the library's state.
  EXPECT_EQ(MdcSetProxy("127.0.0.1", 1080, 5, "", ""), MDCAPI_ERR_NOT_INITIALISED);
  // Initialised again, with the quiet log sink removed, for the tests that follow.
  ASSERT_EQ(MdcInitialize(75, nullptr, nullptr), MDCAPI_SUCCESS);
  SetServerLogSink(nullptr);
}
