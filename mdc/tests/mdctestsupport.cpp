/*
 * Runs the market-data servers in-process and drives one library connection per test client.
 * CServerThread and CManagerThread each call Start, read the port only if Start succeeded, then
 * run the object's loop on their own thread; the destructor calls Stop and then joins. CTestClient
 * passes Notify to MdcOpenConnection with itself as context: each notice bumps a counter under the
 * mutex and wakes waiters. WaitFor notes the counter, drains every queued message into m_received
 * with a parallel m_used flag, returns the first unused match, and otherwise sleeps until the
 * counter changes. CMdcLogCapture collects log lines through a sink registered for its lifetime.
 */
#include "mdc/tests/mdctestsupport.h"

#include <algorithm>

#include "mdc/accounts.h"
#include "mdc/net.h"
#include "mdc/payloads.h"

namespace mdc {

std::string MakeAccountsFile(const std::string& folder) {
  // Adds the one test account to the file at folder/accounts and returns that path.
  const std::string path = folder + "/accounts";
  std::string error;
  CAccounts::AddAccount(path, kTestUser, kTestPassword, &error);
  return path;
}

int FreePort() {
  std::string error;
  // Port 0 lets the system choose a free port; LocalPort reads which one, and the socket is closed
  // so the caller can listen there.
  const int fd = ListenTcp("127.0.0.1", 0, &error);
  const int port = LocalPort(fd);
  CloseSocket(fd);
  return port;
}

CServerThread::CServerThread(CMdcdOptions options) {
  m_server = std::make_unique<CMdcServer>(std::move(options));
  std::string error;
  // If Start fails, no thread starts and m_port stays 0, so Port() reports 0 and the destructor
  // has nothing to join.
  if (!m_server->Start(&error)) return;
  m_port = m_server->Port();
  // The lambda captures this, so the object must outlive the thread; the destructor ensures that
  // by joining.
  m_thread = std::thread([this] { m_server->Run(); });
}

CServerThread::~CServerThread() {
  // Stop comes before join so that Run can return and the join can finish.
  m_server->Stop();
  if (m_thread.joinable()) m_thread.join();
}

CManagerThread::CManagerThread(CMdcdmOptions options) {
  m_manager = std::make_unique<CDataManager>(std::move(options));
  std::string error;
  if (!m_manager->Start(&error)) return;
  m_port = m_manager->Port();
  m_thread = std::thread([this] { m_manager->Run(); });
}

CManagerThread::~CManagerThread() {
  m_manager->Stop();
  if (m_thread.joinable()) m_thread.join();
}

CTestClient::~CTestClient() {
  Close();
}

int CTestClient::Open(const std::string& host, int32_t kind, const std::string& user,
                      const std::string& password, int32_t options) {
  // Notify gets this as its context, so the client cannot be copied and closes the connection in
  // its destructor.
  return MdcOpenConnection(host.c_str(), user.c_str(), password.c_str(), kind, &m_handle, 0,
                           &CTestClient::Notify, this, options);
}

void CTestClient::Close() {
  // A zero handle means nothing is open; resetting it lets the destructor call Close again
  // harmlessly.
  if (m_handle) MdcCloseConnection(m_handle);
  m_handle = 0;
}

void CTestClient::Notify(void* context) {
  auto* self = static_cast<CTestClient*>(context);
  // The counter changes under the same mutex WaitFor waits on, so a notice cannot slip between its
  // check and its wait.
  std::lock_guard<std::mutex> lock(self->m_mutex);
  ++self->m_notices;
  self->m_cv.notify_all();
}

void CTestClient::Drain() {
  std::vector<uint8_t> buffer(2048);
  while (true) {
    CTestMessage m;
    char symbol[256];
    // The limit of 255 leaves room in the 256-byte array; after the call this holds the symbol's
    // actual length.
    int32_t symbolLength = 255;
    int32_t length = int32_t(buffer.size());
    const int rc =
        MdcGetMessageEx(m_handle, &m.type, &m.tag, symbol, &symbolLength, buffer.data(), &length);
    // A too-small buffer reports the needed size in length; the buffer grows to it and the same
    // message is requested again.
    if (rc == MDCAPI_ERR_BUFFER_TOO_SMALL) {
      buffer.resize(size_t(length));
      continue;
    }
    if (rc != MDCAPI_SUCCESS) return;
    m.symbol.assign(symbol, size_t(symbolLength));
    m.data.assign(buffer.begin(), buffer.begin() + length);
    m_received.push_back(std::move(m));
    m_used.push_back(false);
  }
}

std::optional<CTestMessage> CTestClient::WaitFor(int32_t type, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    int seen;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // The counter is taken before draining, so a notice arriving during Drain makes the wait
      // below return at once.
      seen = m_notices;
    }
    Drain();
    for (size_t i = 0; i < m_received.size(); ++i) {
      if (!m_used[i] && m_received[i].type == type) {
        m_used[i] = true;
        return m_received[i];
      }
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_cv.wait_until(lock, end, [&] { return m_notices != seen; })) return std::nullopt;
  }
}

std::vector<CTestMessage> CTestClient::WaitForAnswer(int32_t type, int32_t tag, int timeoutMs) {
  std::vector<CTestMessage> packets;
  while (true) {
    std::optional<CTestMessage> m = WaitFor(type, timeoutMs);
    if (!m) return packets;
    // Messages of this type with another tag are consumed and dropped. Each WaitFor call gets the
    // full timeoutMs, so the total wait can be longer.
    if (m->tag != tag) continue;
    std::string why;
    const bool fits = CheckAnswerPayload(type, m->data.data(), m->data.size(), &why);
    packets.push_back(*m);
    // A packet failing CheckAnswerPayload is still returned but ends the loop before its header is
    // read; otherwise the header's last flag ends it.
    if (!fits || ReadAnswerHeader(type, m->data.data()).last) return packets;
  }
}

int32_t CTestClient::Status(int index) {
  int32_t status[MDCAPI_STATUS_INTS];
  // Returns -1 when the connection status cannot be read.
  if (MdcGetConnectionStatus(m_handle, status) != MDCAPI_SUCCESS) return -1;
  return status[index];
}

CMdcLogCapture::CMdcLogCapture() {
  MdcSetLogSink(&CMdcLogCapture::Sink, this);
}

CMdcLogCapture::~CMdcLogCapture() {
  // Clearing the sink with nulls stops the library from calling Sink on a destroyed object.
  MdcSetLogSink(nullptr, nullptr);
}

void CMdcLogCapture::Sink(void* context, const char* line) {
  auto* self = static_cast<CMdcLogCapture*>(context);
  // The mutex is mutable so that the const Contains and Lines can lock it while Sink appends.
  std::lock_guard<std::mutex> lock(self->m_mutex);
  self->m_lines.push_back(line);
}

bool CMdcLogCapture::Contains(const std::string& part) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return std::any_of(m_lines.begin(), m_lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

std::vector<std::string> CMdcLogCapture::Lines() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lines;
}

}  // namespace mdc
