#include "base/fileio.h"

#include <dirent.h>
#include <fcntl.h>
#include <libgen.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "base/strprintf.h"

namespace {

constexpr size_t kBufferSize = 1 << 20;
std::atomic<unsigned> g_tempCounter{0};

}  // namespace

CAtomicFile::~CAtomicFile() {
  Abort();
}

bool CAtomicFile::Open(const std::string& path, mode_t newFileMode) {
  Abort();
  m_path = path;
  m_failed = false;
  m_error.clear();
  // A replaced file keeps its permissions: a file readable by its owner only stays so, and its
  // temporary is never more open than that.
  struct stat existing {};
  const bool replacing = ::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  const mode_t createMode = replacing ? (existing.st_mode & 07777) : newFileMode;
  // The temporary sits in the target's folder so the rename never crosses file systems.
  for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
    m_tempPath = StrPrintf("%s.tmp%d.%u", path.c_str(), static_cast<int>(::getpid()),
                           g_tempCounter.fetch_add(1));
    m_fd = ::open(m_tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
    if (m_fd < 0 && errno != EEXIST) break;
  }
  if (m_fd < 0) {
    m_tempPath.clear();
    return Fail("create");
  }
  // The umask may have narrowed the replaced file's bits; give them back exactly.
  if (replacing) ::fchmod(m_fd, existing.st_mode & 07777);
  m_buffer.reserve(kBufferSize);
  return true;
}

bool CAtomicFile::Fail(const char* what) {
  if (!m_failed) m_error = StrPrintf("%s %s: %s", what, m_path.c_str(), std::strerror(errno));
  m_failed = true;
  return false;
}

bool CAtomicFile::WriteAll(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail("write");
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool CAtomicFile::Flush() {
  const bool ok = WriteAll(m_buffer);
  m_buffer.clear();
  return ok;
}

bool CAtomicFile::Write(std::string_view bytes) {
  if (m_fd < 0 || m_failed) return false;
  if (m_buffer.size() + bytes.size() > kBufferSize && !Flush()) return false;
  if (bytes.size() >= kBufferSize) return WriteAll(bytes);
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
  } else {
    // The rename itself lasts only once the folder is on disk.
    std::vector<char> folder(m_path.begin(), m_path.end());
    folder.push_back('\0');
    const int dir = ::open(::dirname(folder.data()), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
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

bool WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t newFileMode) {
  CAtomicFile file;
  return file.Open(path, newFileMode) && file.Write(bytes) && file.Commit();
}

namespace {

// The target and the process of a temporary's name "<target>.tmp<PID>.<N>"; false for any
// other name.
bool ParseTemporaryName(std::string_view name, std::string_view* target, pid_t* pid) {
  const size_t mark = name.rfind(".tmp");
  if (mark == std::string_view::npos || mark == 0) return false;
  const std::string_view rest = name.substr(mark + 4);
  const size_t dot = rest.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == rest.size()) return false;
  const auto allDigits = [](std::string_view text) {
    for (char c : text) {
      if (c < '0' || c > '9') return false;
    }
    return true;
  };
  const std::string_view pidText = rest.substr(0, dot);
  if (!allDigits(pidText) || !allDigits(rest.substr(dot + 1)) || pidText.size() > 9) return false;
  long value = 0;
  for (char c : pidText) value = value * 10 + (c - '0');
  if (value <= 0) return false;
  *target = name.substr(0, mark);
  *pid = static_cast<pid_t>(value);
  return true;
}

bool ProcessIsGone(pid_t pid) {
  // A process that exists but belongs to someone else answers EPERM: it still runs.
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

std::vector<std::string> RemoveStaleTemporaries(
    const std::string& folder, const std::function<bool(std::string_view target)>& isOwnTarget) {
  std::vector<std::string> removed;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return removed;
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    std::string_view target;
    pid_t pid = 0;
    if (!ParseTemporaryName(name, &target, &pid) || !isOwnTarget(target)) continue;
    if (ProcessIsGone(pid)) stale.emplace_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : stale) {
    const std::string path = folder + "/" + name;
    struct stat st {};
    // Only regular files: a folder or a link of that name is not ours.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlink(path.c_str()) == 0) removed.push_back(name);
  }
  return removed;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  // Non-blocking, so that opening a pipe does not wait for a writer before it is refused.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  // Only regular files: a pipe could block forever and a device never end.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string out;
  out.reserve(static_cast<size_t>(st.st_size));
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

CMappedFile::~CMappedFile() {
  Close();
}

void CMappedFile::Close() {
  if (m_map != nullptr) ::munmap(m_map, m_size);
  m_map = nullptr;
  m_size = 0;
  m_content = std::string_view();
}

bool CMappedFile::Open(const std::string& path) {
  Close();
  // Non-blocking, so that opening a pipe does not wait for a writer before it is refused.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  if (size > 0) {
    // Populated at once: one pass over the page cache instead of a fault per page.
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (map == MAP_FAILED) {
      ::close(fd);
      return false;
    }
    m_map = map;
    m_size = size;
    m_content = std::string_view(static_cast<const char*>(map), size);
  }
  ::close(fd);
  return true;
}

std::string RunningProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  const std::string exe(path, static_cast<size_t>(length));
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string() : exe.substr(0, slash);
}
