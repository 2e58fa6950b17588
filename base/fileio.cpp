#include "base/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "base/strprintf.h"

namespace {

constexpr size_t kBufferSize = 1 << 20;
std::atomic<unsigned> g_tempCounter{0};

}  // namespace

CAtomicFile::~CAtomicFile() {
  Abort();
}

bool CAtomicFile::Open(const std::string& path) {
  Abort();
  m_path = path;
  m_failed = false;
  m_error.clear();
  // The temporary sits in the target's folder so the rename never crosses file systems.
  for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
    m_tempPath = StrPrintf("%s.tmp%d.%u", path.c_str(), static_cast<int>(::getpid()),
                           g_tempCounter.fetch_add(1));
    m_fd = ::open(m_tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_fd < 0 && errno != EEXIST) break;
  }
  if (m_fd < 0) {
    m_tempPath.clear();
    return Fail("create");
  }
  m_buffer.reserve(kBufferSize);
  return true;
}

bool CAtomicFile::Fail(const char* what) {
  if (!m_failed) m_error = StrPrintf("%s %s: %s", what, m_path.c_str(), std::strerror(errno));
  m_failed = true;
  return false;
}

bool CAtomicFile::Flush() {
  size_t done = 0;
  while (done < m_buffer.size()) {
    const ssize_t n = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail("write");
    }
    done += static_cast<size_t>(n);
  }
  m_buffer.clear();
  return true;
}

bool CAtomicFile::Write(std::string_view bytes) {
  if (m_fd < 0 || m_failed) return false;
  if (m_buffer.size() + bytes.size() > kBufferSize && !Flush()) return false;
  if (bytes.size() >= kBufferSize) {
    m_buffer.assign(bytes);
    return Flush();
  }
  m_buffer.append(bytes);
  return true;
}

bool CAtomicFile::Commit() {
  if (m_fd < 0 || m_failed) {
    Abort();
    return false;
  }
  bool ok = Flush();
  if (ok && ::fsync(m_fd) != 0) ok = Fail("sync");
  if (::close(m_fd) != 0 && ok) ok = Fail("close");
  m_fd = -1;
  if (ok && ::rename(m_tempPath.c_str(), m_path.c_str()) != 0) ok = Fail("rename");
  if (!ok) {
    ::unlink(m_tempPath.c_str());
  }
  m_tempPath.clear();
  m_buffer.clear();
  return ok;
}

void CAtomicFile::Abort() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (!m_tempPath.empty()) ::unlink(m_tempPath.c_str());
  m_tempPath.clear();
  m_buffer.clear();
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes) {
  CAtomicFile file;
  return file.Open(path) && file.Write(bytes) && file.Commit();
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string out;
  if (S_ISREG(st.st_mode)) out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}
