// The servers' event loop and socket helpers with real sockets: every address of a host is
// tried, both loopbacks are listened on, and peers that have not logged on are held short.
#include "mdc/serverloop.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <thread>

#include "base/bytecodec.h"
#include "base/tests/tempdir.h"
#include "mdc/net.h"
#include "mdc/serverlog.h"
#include "mdc/tests/mdctestsupport.h"
#include "mdc/wire.h"

using namespace mdc;  // NOLINT: the stand-in under test

namespace {

bool HasIpv6Loopback() {
  return LoopbackAddresses(0).size() == 2;
}

// A blocking connect to one numeric address; the socket, or -1.
int ConnectNow(const std::string& host, int port) {
  std::string error;
  const std::vector<CSockAddress> addresses = ResolveTcp(host, port, false, &error);
  if (addresses.empty()) return -1;
  const int fd = socket(addresses[0].Family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addresses[0].storage), addresses[0].length) !=
      0) {
    close(fd);
    return -1;
  }
  return fd;
}

// True when the peer closes the connection within `ms`.
bool ClosedByPeer(int fd, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  uint8_t buffer[4096];
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
  }
  return false;
}

// A loop on its own thread whose handler takes frame type 1 as the log-on.
class CLoopThread : public IServerHandler {
 public:
  CLoopThread() : m_loop(this) {}
  ~CLoopThread() override { Stop(); }
  bool Listen(const std::string& host) {
    std::string error;
    return m_loop.Listen(host, 0, &error);
  }
  void Start() {
    m_thread = std::thread([this] { m_loop.Run(20); });
  }
  void Stop() {
    m_loop.Stop();
    if (m_thread.joinable()) m_thread.join();
  }
  CServerLoop& Loop() { return m_loop; }
  int Port() const { return m_loop.Port(); }
  // CPU time the loop's thread has used, in milliseconds.
  double CpuMs() {
    clockid_t clock;
    timespec t{};
    if (pthread_getcpuclockid(m_thread.native_handle(), &clock) != 0) return -1;
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
  }

  void OnAccepted(ConnId) override { ++accepted; }
  void OnConnected(ConnId, bool ok) override { (ok ? connected : failed)++; }
  void OnFrame(ConnId id, uint16_t type, const uint8_t*, size_t) override {
    if (type == 1) m_loop.SetLoggedOn(id);
    ++frames;
  }
  std::atomic<int> accepted{0};
  std::atomic<int> connected{0};
  std::atomic<int> failed{0};
  std::atomic<int> frames{0};

 private:
  CServerLoop m_loop;
  std::thread m_thread;
};

class ServerLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetServerLogSink([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_log.push_back(line);
    });
  }
  void TearDown() override { SetServerLogSink(nullptr); }
  int Logged(const std::string& part) {
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const auto& l : m_log) n += l.find(part) != std::string::npos ? 1 : 0;
    return n;
  }
  std::mutex m_mutex;
  std::vector<std::string> m_log;
};

}  // namespace

// "localhost" may resolve to ::1 first while the peer listens on 127.0.0.1 only (or the machine
// has no IPv6 loopback at all): the next address is tried after the first one refuses.
TEST_F(ServerLoopTest, ConnectTriesEveryAddressInTurn) {
  std::string error;
  const int listener = ListenTcp("127.0.0.1", 0, &error);
  ASSERT_GE(listener, 0) << error;
  const int port = LocalPort(listener);
  std::vector<CSockAddress> addresses = ResolveTcp("::1", port, false, &error);
  const std::vector<CSockAddress> v4 = ResolveTcp("127.0.0.1", port, false, &error);
  ASSERT_EQ(addresses.size(), 1u);
  ASSERT_EQ(v4.size(), 1u);
  addresses.push_back(v4[0]);

  CLoopThread loop;
  loop.Loop().Connect(addresses, "localhost:" + std::to_string(port));
  loop.Start();
  EXPECT_TRUE(WaitUntil([&] { return loop.connected + loop.failed > 0; }));
  EXPECT_EQ(loop.connected, 1);
  EXPECT_EQ(loop.failed, 0);
  pollfd p{listener, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 2000), 1);  // the connection arrived at 127.0.0.1
  loop.Stop();
  CloseSocket(listener);

  // With no address left the outcome is a failure, reported once.
  CLoopThread none;
  none.Loop().Connect({addresses[0]}, "nothing");
  none.Start();
  EXPECT_TRUE(WaitUntil([&] { return none.failed > 0; }));
  EXPECT_EQ(none.connected, 0);
}

// The servers listen on the loopback of each family by default, so a client reaches them
// whichever of 127.0.0.1 and ::1 it tries first.
TEST_F(ServerLoopTest, ServersListenOnEachLoopbackByDefault) {
  CTempDir dir;
  CMdcdOptions serverOptions;
  serverOptions.port = 0;
  serverOptions.accountsFile = MakeAccountsFile(dir.Path());
  CServerThread server(serverOptions);
  CMdcdmOptions managerOptions;
  managerOptions.port = 0;
  managerOptions.serverPort = server.Port();
  CManagerThread manager(managerOptions);
  for (int port : {server.Port(), manager.Port()}) {
    SCOPED_TRACE(port);
    ASSERT_GT(port, 0);
    const int v4 = ConnectNow("127.0.0.1", port);
    EXPECT_GE(v4, 0);
    CloseSocket(v4);
    if (HasIpv6Loopback()) {
      const int v6 = ConnectNow("::1", port);
      EXPECT_GE(v6, 0);
      CloseSocket(v6);
    }
  }
}

TEST_F(ServerLoopTest, PeersThatHaveNotLoggedOnAreHeldShort) {
  CLoopThread loop;
  loop.Loop().SetLogonTimeout(std::chrono::milliseconds(300));
  ASSERT_TRUE(loop.Listen("127.0.0.1"));
  loop.Start();

  // A frame larger than a log-on before the log-on closes the connection; after it, it is taken.
  std::vector<uint8_t> big(kFrameHeaderSize + 4096, 0);
  le::PutU32(big.data(), 4096);
  le::PutU16(big.data() + 4, 2);
  const std::vector<uint8_t> logon = {0, 0, 0, 0, 1, 0, 0, 0};
  const int early = ConnectNow("127.0.0.1", loop.Port());
  send(early, big.data(), big.size(), MSG_NOSIGNAL);
  EXPECT_TRUE(ClosedByPeer(early, 2000));
  EXPECT_EQ(Logged("larger than allowed"), 1);
  CloseSocket(early);

  const int trusted = ConnectNow("127.0.0.1", loop.Port());
  send(trusted, logon.data(), logon.size(), MSG_NOSIGNAL);
  send(trusted, big.data(), big.size(), MSG_NOSIGNAL);
  EXPECT_TRUE(WaitUntil([&] { return loop.frames == 2; }));

  // A peer that never logs on is dropped after the log-on timeout; the logged-on one stays.
  const int silent = ConnectNow("127.0.0.1", loop.Port());
  EXPECT_TRUE(ClosedByPeer(silent, 3000));
  EXPECT_EQ(Logged("no log-on in time"), 1);
  EXPECT_FALSE(ClosedByPeer(trusted, 100));
  CloseSocket(silent);
  CloseSocket(trusted);
}

TEST_F(ServerLoopTest, ConnectionsBeyondTheLimitAreRefused) {
  CLoopThread loop;
  ASSERT_TRUE(loop.Listen("127.0.0.1"));
  loop.Start();
  std::vector<int> fds;
  for (size_t i = 0; i < CServerLoop::kMaxAccepted; ++i) {
    fds.push_back(ConnectNow("127.0.0.1", loop.Port()));
  }
  ASSERT_TRUE(WaitUntil([&] { return size_t(loop.accepted) == CServerLoop::kMaxAccepted; }));
  const int extra = ConnectNow("127.0.0.1", loop.Port());
  EXPECT_TRUE(ClosedByPeer(extra, 2000));
  EXPECT_EQ(Logged("the most allowed"), 1);
  EXPECT_FALSE(ClosedByPeer(fds[0], 50));
  CloseSocket(extra);

  // Once one goes, there is room for another.
  CloseSocket(fds.back());
  fds.pop_back();
  ASSERT_TRUE(WaitUntil([&] { return Logged("closed by the peer") == 1; }));
  fds.push_back(ConnectNow("127.0.0.1", loop.Port()));
  EXPECT_TRUE(WaitUntil([&] { return size_t(loop.accepted) == CServerLoop::kMaxAccepted + 1; }));
  EXPECT_FALSE(ClosedByPeer(fds.back(), 50));
  for (int fd : fds) CloseSocket(fd);
}

// With no descriptor left, accept fails while the listening socket stays ready: the loop must
// pause instead of spinning, and accept the waiting connection once descriptors are back.
TEST_F(ServerLoopTest, AcceptWithoutDescriptorsBacksOffInsteadOfSpinning) {
  CLoopThread loop;
  ASSERT_TRUE(loop.Listen("127.0.0.1"));
  loop.Start();
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // What the test calls while no descriptor is left is called once before: a sanitizer's
  // first check of a call needs a descriptor of its own.
  EXPECT_EQ(Logged("cannot accept"), 0);
  EXPECT_GE(loop.CpuMs(), 0);
  EXPECT_EQ(loop.accepted, 0);
  // The client socket takes the last descriptor below the lowered limit.
  const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(client, 0);
  rlimit low = saved;
  low.rlim_cur = rlim_t(client) + 1;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(uint16_t(loop.Port()));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);

  ASSERT_TRUE(WaitUntil([&] { return Logged("cannot accept") > 0; }));
  const double before = loop.CpuMs();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const double used = loop.CpuMs() - before;
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_LT(used, 100.0);  // a spinning loop uses nearly all of the 500 ms
  EXPECT_EQ(Logged("cannot accept"), 1);
  EXPECT_TRUE(WaitUntil([&] { return loop.accepted == 1; }));
  CloseSocket(client);
}
