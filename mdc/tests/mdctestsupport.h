// Helpers of the market-data stand-in tests: servers run in-process on their own thread on an
// ephemeral port of 127.0.0.1, and a client connection through libmdcapi that waits for its
// messages.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "mdc/mdcapi.h"
#include "mdc/mdcd.h"
#include "mdc/mdcdm.h"

namespace mdc {

inline constexpr const char* kTestUser = "trader";
inline constexpr const char* kTestPassword = "s3cret pass";

// Writes an accounts file holding kTestUser with kTestPassword into `folder`.
std::string MakeAccountsFile(const std::string& folder);

// A port of 127.0.0.1 that nothing listens on (free a moment ago).
int FreePort();

// mdcd on its own thread.
class CServerThread {
 public:
  // Port 0 picks a free one.
  explicit CServerThread(CMdcdOptions options);
  ~CServerThread();
  int Port() const { return m_port; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

 private:
  std::unique_ptr<CMdcServer> m_server;
  std::thread m_thread;
  int m_port = 0;
};

// mdcdm on its own thread.
class CManagerThread {
 public:
  explicit CManagerThread(CMdcdmOptions options);
  ~CManagerThread();
  int Port() const { return m_port; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

 private:
  std::unique_ptr<CDataManager> m_manager;
  std::thread m_thread;
  int m_port = 0;
};

struct CTestMessage {
  int32_t type = 0;
  int32_t tag = 0;
  std::string symbol;
  std::vector<uint8_t> data;
};

// One library connection that collects its messages.
class CTestClient {
 public:
  CTestClient() = default;
  ~CTestClient();
  CTestClient(const CTestClient&) = delete;
  CTestClient& operator=(const CTestClient&) = delete;

  int Open(const std::string& host, int32_t kind, const std::string& user = kTestUser,
           const std::string& password = kTestPassword, int32_t options = MDCAPI_OPEN_DIRECT);
  void Close();
  MdcHandle Handle() const { return m_handle; }
  // Waits until a message of `type` has arrived and returns the first one not taken yet
  // (earlier messages of other types stay in Received()).
  std::optional<CTestMessage> WaitFor(int32_t type, int timeoutMs = 5000);
  // Waits for messages of `type` with `tag` until one has a last-packet flag; all packets.
  std::vector<CTestMessage> WaitForAnswer(int32_t type, int32_t tag, int timeoutMs = 10000);
  int32_t Status(int index);
  const std::vector<CTestMessage>& Received() const { return m_received; }

 private:
  static void Notify(void* context);
  void Drain();

  MdcHandle m_handle = 0;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  int m_notices = 0;
  std::vector<CTestMessage> m_received;
  size_t m_taken = 0;
  std::vector<bool> m_used;
};

// Collects the library's log lines.
class CMdcLogCapture {
 public:
  CMdcLogCapture();
  ~CMdcLogCapture();
  bool Contains(const std::string& part) const;
  std::vector<std::string> Lines() const;

 private:
  static void Sink(void* context, const char* line);
  mutable std::mutex m_mutex;
  std::vector<std::string> m_lines;
};

// Polls `condition` until it holds or `timeoutMs` passes.
template <typename F>
bool WaitUntil(F condition, int timeoutMs = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace mdc
