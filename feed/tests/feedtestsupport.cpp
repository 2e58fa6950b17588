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

namespace {

void Put32(std::vector<uint8_t>& p, size_t offset, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(std::vector<uint8_t>& p, size_t offset, uint16_t v) {
  p[offset] = static_cast<uint8_t>(v);
  p[offset + 1] = static_cast<uint8_t>(v >> 8);
}
void PutF32(std::vector<uint8_t>& p, size_t offset, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  Put32(p, offset, bits);
}
void PutF64(std::vector<uint8_t>& p, size_t offset, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  Put32(p, offset, static_cast<uint32_t>(bits));
  Put32(p, offset + 4, static_cast<uint32_t>(bits >> 32));
}
void PutText(std::vector<uint8_t>& p, size_t offset, const std::string& text) {
  std::memcpy(p.data() + offset, text.data(), text.size());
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

CFeedRecord HistoryRecord(const std::string& symbol, uint16_t tag, bool last,
                          const std::vector<CTestBar>& bars) {
  std::vector<uint8_t> p(100 + 24 * bars.size());
  Put32(p, 12, static_cast<uint32_t>(bars.size()));
  PutText(p, 20, symbol);
  Put32(p, 72, last ? 1 : 0);
  Put16(p, 76, tag);
  for (size_t i = 0; i < bars.size(); ++i) {
    const size_t r = 100 + 24 * i;
    Put32(p, r, static_cast<uint32_t>(bars[i].time));
    PutF32(p, r + 4, static_cast<float>(bars[i].high));
    PutF32(p, r + 8, static_cast<float>(bars[i].low));
    PutF32(p, r + 12, static_cast<float>(bars[i].open));
    PutF32(p, r + 16, static_cast<float>(bars[i].close));
    Put32(p, r + 20, static_cast<uint32_t>(bars[i].volume));
  }
  return Record(3, tag, symbol, std::move(p));
}

CFeedRecord BarRecord(const std::string& symbol, uint16_t tag, bool last,
                      const std::vector<CTestBar>& bars) {
  std::vector<uint8_t> p(328 + 56 * bars.size());
  PutText(p, 4, symbol);
  Put16(p, 304, tag);
  Put32(p, 312, last ? 1 : 0);
  Put32(p, 316, static_cast<uint32_t>(bars.size()));
  for (size_t i = 0; i < bars.size(); ++i) {
    const size_t r = 328 + 56 * i;
    Put32(p, r, static_cast<uint32_t>(bars[i].time));
    PutF64(p, r + 16, bars[i].open);
    PutF64(p, r + 24, bars[i].high);
    PutF64(p, r + 32, bars[i].low);
    PutF64(p, r + 40, bars[i].close);
    Put32(p, r + 48, static_cast<uint32_t>(bars[i].volume));
  }
  return Record(7, tag, symbol, std::move(p));
}

CFeedRecord TickRecord(const std::string& symbol, uint16_t tag, bool last,
                       const std::vector<CTestTick>& ticks) {
  std::vector<uint8_t> p(324 + 40 * ticks.size());
  PutText(p, 4, symbol);
  Put16(p, 300, tag);
  Put32(p, 308, last ? 1 : 0);
  Put32(p, 312, static_cast<uint32_t>(ticks.size()));
  for (size_t i = 0; i < ticks.size(); ++i) {
    const size_t r = 324 + 40 * i;
    Put32(p, r, static_cast<uint32_t>(ticks[i].time));
    Put32(p, r + 4, static_cast<uint32_t>(ticks[i].flags));
    PutF64(p, r + 8, ticks[i].price);
    Put32(p, r + 16, static_cast<uint32_t>(ticks[i].volume));
  }
  return Record(6, tag, symbol, std::move(p));
}

void CRecordingView::SetServerStatus(int server, int state) {
  serverStates.emplace_back(server, state);
}

int CRecordingView::State(int server) const {
  for (auto it = serverStates.rbegin(); it != serverStates.rend(); ++it) {
    if (it->first == server) return it->second;
  }
  return -1;
}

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

bool WriteAccounts(const std::string& path, const std::string& user, const std::string& password) {
  QProcess add;
  add.start(QString::fromStdString(ProgramFolder() + "/mdcd"),
            {"--add-account", QString::fromStdString(path), QString::fromStdString(user)});
  if (!add.waitForStarted(5000)) return false;
  add.write((password + "\n").c_str());
  add.closeWriteChannel();
  return add.waitForFinished(10000) && add.exitCode() == 0;
}
