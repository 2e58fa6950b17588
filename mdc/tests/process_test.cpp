// mdcd and mdcdm as real processes, driven through their command lines.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "base/tests/tempdir.h"
#include "data/tests/testsupport.h"
#include "mdc/net.h"
#include "mdc/payloads.h"
#include "mdc/tests/mdctestsupport.h"

using namespace mdc;  // NOLINT: the stand-in under test

namespace {

// A child process that is stopped with SIGTERM when the object goes.
class CChild {
 public:
  // The child builds argv from its own copy of args and runs argv[0] as the program path; if execv
  // fails, _exit(127) ends it without running the parent's exit handlers. A failed fork leaves a
  // negative pid, so Stop does nothing.
  explicit CChild(std::vector<std::string> args) {
    m_pid = fork();
    if (m_pid == 0) {
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~CChild() { Stop(); }
  int Stop() {
    // A second Stop returns -1, because the first one resets m_pid.
    if (m_pid <= 0) return -1;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    // Only a normal exit yields a code; death by an unhandled SIGTERM gives -1, so expecting 0
    // proves the program caught the signal and exited itself.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t m_pid = -1;
};

// Retries until a connection to the port completes: poll waits up to 100 ms for the socket to
// become writable, and SocketError reports whether the connect succeeded.
bool Accepts(int port) {
  return WaitUntil([port] {
    std::string error;
    const int fd = ConnectTcp("127.0.0.1", port, &error);
    if (fd < 0) return false;
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, 100);
    const bool ok = SocketError(fd) == 0;
    CloseSocket(fd);
    return ok;
  });
}

int RunWithInput(const std::string& command, const std::string& input) {
  // The "w" mode feeds input to the command's stdin, where the password prompt reads it; pclose
  // waits for the command and returns its status.
  FILE* pipe = popen(command.c_str(), "w");
  if (!pipe) return -1;
  fwrite(input.data(), 1, input.size(), pipe);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(Processes, AccountsServerAndDataManagerFromTheCommandLine) {
  CZoneScope zone("America/New_York");
  ASSERT_EQ(MdcInitialize(75, nullptr, nullptr), MDCAPI_SUCCESS);
  CTempDir dir;
  const std::string accounts = dir.File("accounts");
  ASSERT_EQ(
      RunWithInput(std::string(MDCD_PROGRAM) + " --add-account " + accounts + " trader 2>/dev/null",
                   "pass word\n"),
      0);
  // The typed password must not appear as plain text in the accounts file.
  EXPECT_EQ(FileText(accounts).find("pass word"), std::string::npos);
  EXPECT_EQ(RunWithInput(std::string(MDCD_PROGRAM) + " --help >/dev/null", ""), 0);
  EXPECT_NE(RunWithInput(std::string(MDCD_PROGRAM) + " --no-such-option 2>/dev/null", ""), 0);
  dir.Write("ACME.txt", "20240304 0000 10 11 9.5 10.5 10000\n");

  const int port = FreePort();
  const int dmPort = FreePort();
  const std::string address = "127.0.0.1:" + std::to_string(port);
  // The arguments are kept so that the same server can be started again after it is stopped.
  std::vector<std::string> serverArgs = {MDCD_PROGRAM, "--listen", address,    "--accounts",
                                         accounts,     "--data",   dir.Path(), "--refusal-delay-ms",
                                         "10"};
  // The server lives in a unique_ptr so that a new process can replace it later in the test.
  auto server = std::make_unique<CChild>(serverArgs);
  CChild manager({MDCDM_PROGRAM, "--server", address, "--listen",
                  "127.0.0.1:" + std::to_string(dmPort), "--quote-ms", "50", "--retry-ms", "50"});
  // Both programs must accept connections before any client connects.
  ASSERT_TRUE(Accepts(port));
  ASSERT_TRUE(Accepts(dmPort));

  CTestClient hist;
  ASSERT_EQ(hist.Open(address, MDCAPI_CONN_HIST, "trader", "pass word"), 0);
  ASSERT_TRUE(hist.WaitFor(MDCAPI_NOTIFY_CONNECTED));
  ASSERT_EQ(MdcRequestHistData(hist.Handle(), "acme", Local(2024, 3, 4), Local(2024, 3, 4, 23), 0,
                               0, 1, 12),
            0);
  const auto answer = hist.WaitForAnswer(MDCAPI_NOTIFY_HIST_RESPONSE, 12);
  ASSERT_EQ(answer.size(), 1u);
  ASSERT_EQ(ReadAnswerHeader(3, answer[0].data.data()).count, 1);
  const CHistRecord day = ReadHistRecord(answer[0].data.data(), 0);
  EXPECT_FLOAT_EQ(day.high, 11.0f);
  EXPECT_EQ(day.volume, 10000);

  CTestClient dm;
  ASSERT_EQ(dm.Open("127.0.0.1:" + std::to_string(dmPort), MDCAPI_CONN_DM, "trader", "pass word"),
            0);
  ASSERT_TRUE(dm.WaitFor(MDCAPI_NOTIFY_CONNECTED));
  ASSERT_TRUE(dm.WaitFor(MDCAPI_DM_MESSAGE));
  ASSERT_EQ(MdcAddDMSymbol(dm.Handle(), "ACME", 1), 0);
  ASSERT_TRUE(dm.WaitFor(MDCAPI_DM_GENERALLONG));

  // Stopping the server disconnects the history client and puts the manager's client into
  // reconnect mode.
  EXPECT_EQ(server->Stop(), 0);
  ASSERT_TRUE(hist.WaitFor(MDCAPI_NOTIFY_DISCONNECTED));
  ASSERT_TRUE(WaitUntil([&] { return dm.Status(MDCAPI_STATUS_MODE) == MDCAPI_MODE_RECONNECT; }));
  server = std::make_unique<CChild>(serverArgs);
  const auto good = dm.WaitFor(MDCAPI_DM_MESSAGE, 10000);
  ASSERT_TRUE(good);
  // rfind with position 0 checks that the message text starts with "Good" once the restarted
  // server is reached.
  EXPECT_EQ(good->symbol.rfind("Good", 0), 0u);
  // Both programs end cleanly on SIGTERM.
  EXPECT_EQ(manager.Stop(), 0);
  EXPECT_EQ(server->Stop(), 0);
}
