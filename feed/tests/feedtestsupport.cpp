/*
 * Runs the servers and helpers behind the feed tests: waiting on the event loop, answer payloads
 * written at fixed byte offsets, a view that records every status change, port probing, and mdcd
 * and mdcdm as child processes. CServerProcess wraps one QProcess, which Start replaces and which
 * Kill or destruction stops. CLoopbackServers first stores the account through mdcd, then starts
 * mdcd and mdcdm on ports taken from FreePort. WaitFor and PumpFor process the calling thread's
 * events, so the tests call them from the thread that owns the QCoreApplication.
 */
#include "feed/tests/feedtestsupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <cstring>

#include "base/bytecodec.h"
#include "base/strprintf.h"

namespace {

// Writes `text` at the writer's position, without a terminator (the payload is zero-filled).
void PutText(CByteWriter& w, size_t offset, const std::string& text) {
  // Seeking first lets each field go to its fixed offset; the writer's buffer is zero-filled, so
  // the bytes after the text stay zero.
  w.Seek(offset);
  w.Bytes(text.data(), text.size());
}

CFeedRecord Record(int32_t type, uint16_t tag, const std::string& symbol,
                   std::vector<uint8_t> payload) {
  CFeedRecord record;
  record.type = type;
  record.tag = tag;
  record.symbol = symbol;
  record.payload = std::move(payload);
  return record;
}

}  // namespace

// After the deadline, done() is checked once more, so a condition that became true during the last
// pump still counts. Each round processes events for up to 20 ms, then sleeps 1 ms.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return done();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

void PumpFor(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
}

// Layout: bar count at 12, symbol at 20, last flag at 72, tag at 76, then one 24-byte bar per
// entry from 100. Each bar is time, high, low, open, close and volume, with the prices as 32-bit
// floats. Two bars give a 148-byte payload. The record type is 3.
CFeedRecord HistoryRecord(const std::string& symbol, uint16_t tag, bool last,
                          const std::vector<CTestBar>& bars) {
  CByteWriter w(100 + 24 * bars.size());
  w.Seek(12);
  w.U32(static_cast<uint32_t>(bars.size()));
  PutText(w, 20, symbol);
  w.Seek(72);
  w.U32(last ? 1 : 0);
  w.Seek(76);
  w.U16(tag);
  w.Seek(100);
  for (const CTestBar& bar : bars) {
    w.I32(bar.time);
    w.F32(static_cast<float>(bar.high));
    w.F32(static_cast<float>(bar.low));
    w.F32(static_cast<float>(bar.open));
    w.F32(static_cast<float>(bar.close));
    w.I32(bar.volume);
  }
  return Record(3, tag, symbol, w.Take());
}

// The symbol is at 4, the tag at 304, and the last flag at 312, directly followed by the bar count
// at 316. Bars are 56 bytes each from 328: time, then at +16 open, high, low and close as doubles,
// then volume. The record type is 7.
CFeedRecord BarRecord(const std::string& symbol, uint16_t tag, bool last,
                      const std::vector<CTestBar>& bars) {
  CByteWriter w(328 + 56 * bars.size());
  PutText(w, 4, symbol);
  w.Seek(304);
  w.U16(tag);
  w.Seek(312);
  w.U32(last ? 1 : 0);
  w.U32(static_cast<uint32_t>(bars.size()));
  for (size_t i = 0; i < bars.size(); ++i) {
    w.Seek(328 + 56 * i);
    w.I32(bars[i].time);
    w.Seek(328 + 56 * i + 16);
    w.F64(bars[i].open);
    w.F64(bars[i].high);
    w.F64(bars[i].low);
    w.F64(bars[i].close);
    w.I32(bars[i].volume);
  }
  return Record(7, tag, symbol, w.Take());
}

// The symbol is at 4, the tag at 300, and the last flag at 308, followed by the tick count at 312.
// Ticks take 40 bytes each from 324: time, flags, price as a double, and volume. The record type
// is 6.
CFeedRecord TickRecord(const std::string& symbol, uint16_t tag, bool last,
                       const std::vector<CTestTick>& ticks) {
  CByteWriter w(324 + 40 * ticks.size());
  PutText(w, 4, symbol);
  w.Seek(300);
  w.U16(tag);
  w.Seek(308);
  w.U32(last ? 1 : 0);
  w.U32(static_cast<uint32_t>(ticks.size()));
  for (size_t i = 0; i < ticks.size(); ++i) {
    w.Seek(324 + 40 * i);
    w.I32(ticks[i].time);
    w.I32(ticks[i].flags);
    w.F64(ticks[i].price);
    w.I32(ticks[i].volume);
  }
  return Record(6, tag, symbol, w.Take());
}

void CRecordingView::SetServerStatus(int server, int state) {
  serverStates.emplace_back(server, state);
}

// Scans from the newest entry, so the result is the server's latest reported state; it is -1 when
// that server never reported one.
int CRecordingView::State(int server) const {
  for (auto it = serverStates.rbegin(); it != serverStates.rend(); ++it) {
    if (it->first == server) return it->second;
  }
  return -1;
}

// Binding to port 0 lets the kernel choose a port, and getsockname reads the choice back. The
// socket is then closed so that a server can take the port. The result is 0 when bind or
// getsockname fails.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  ::close(fd);
  return port;
}

// Each attempt uses a fresh socket and is retried every 10 ms until a connect succeeds or the time
// runs out.
bool PortOpen(int port, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < timeoutMs) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    if (ok) return true;
    QThread::msleep(10);
  }
  return false;
}

std::string ProgramFolder() {
  return QCoreApplication::applicationDirPath().toStdString();
}

CServerProcess::CServerProcess(std::string program, std::vector<std::string> arguments)
    : m_program(std::move(program)), m_arguments(std::move(arguments)) {}

CServerProcess::~CServerProcess() {
  Kill();
}

// Calling Kill first lets a second Start replace a running process. Success needs both the process
// to start and its port to accept connections, each within 5 s.
bool CServerProcess::Start(int port) {
  Kill();
  m_process = std::make_unique<QProcess>();
  QStringList arguments;
  for (const std::string& a : m_arguments) arguments << QString::fromStdString(a);
  // The servers' own logs would drown the test's report.
  m_process->setStandardOutputFile(QProcess::nullDevice());
  m_process->setStandardErrorFile(QProcess::nullDevice());
  m_process->start(QString::fromStdString(m_program), arguments);
  if (!m_process->waitForStarted(5000)) return false;
  return PortOpen(port, 5000);
}

// Waits up to 5 s for the killed process to end before releasing the QProcess.
void CServerProcess::Kill() {
  if (!m_process) return;
  if (m_process->state() != QProcess::NotRunning) {
    m_process->kill();
    m_process->waitForFinished(5000);
  }
  m_process.reset();
}

bool CServerProcess::Running() const {
  return m_process && m_process->state() == QProcess::Running;
}

// The password goes to mdcd on standard input, ended by a newline. The write channel is then
// closed so mdcd sees the end of its input. Success needs exit code 0 within 10 s.
bool WriteAccounts(const std::string& path, const std::string& user, const std::string& password) {
  QProcess add;
  add.start(QString::fromStdString(ProgramFolder() + "/mdcd"),
            {"--add-account", QString::fromStdString(path), QString::fromStdString(user)});
  if (!add.waitForStarted(5000)) return false;
  add.write((password + "\n").c_str());
  add.closeWriteChannel();
  return add.waitForFinished(10000) && add.exitCode() == 0;
}

CLoopbackServers::CLoopbackServers(std::string folder, std::string user, std::string password)
    : m_folder(std::move(folder)), m_user(std::move(user)), m_password(std::move(password)) {}

// mdcd starts before mdcdm because mdcdm is given mdcd's address. The extra arguments follow the
// listen address and the accounts path.
bool CLoopbackServers::Start(const std::vector<std::string>& mdcdArguments) {
  const std::string accounts = m_folder + "/mdcd.accounts";
  if (!WriteAccounts(accounts, m_user, m_password)) return false;
  std::vector<std::string> arguments = {"--listen", StrPrintf("127.0.0.1:%d", m_serverPort),
                                        "--accounts", accounts};
  arguments.insert(arguments.end(), mdcdArguments.begin(), mdcdArguments.end());
  m_mdcd = std::make_unique<CServerProcess>(ProgramFolder() + "/mdcd", arguments);
  m_mdcdm = std::make_unique<CServerProcess>(
      ProgramFolder() + "/mdcdm",
      std::vector<std::string>{"--server", StrPrintf("127.0.0.1:%d", m_serverPort), "--listen",
                               StrPrintf("127.0.0.1:%d", m_dmPort)});
  return m_mdcd->Start(m_serverPort) && m_mdcdm->Start(m_dmPort);
}

CFeedConfig LoopbackFeedConfig(const std::string& user, const std::string& password, int serverPort,
                               int dmPort, const std::string& logFolder) {
  CFeedConfig config;
  config.account.mdcUser = user;
  config.account.mdcPassword = password;
  config.serverHost = StrPrintf("127.0.0.1:%d", serverPort);
  config.dmHost = StrPrintf("localhost:%d", dmPort);
  config.logFolder = logFolder;
  config.startDataManager = false;
  return config;
}

CFeedConfig CLoopbackServers::FeedConfig() const {
  return LoopbackFeedConfig(m_user, m_password, m_serverPort, m_dmPort, m_folder);
}
