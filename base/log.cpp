/*
 * Writes log lines for the program log and for any other CLogFile. Open takes an exclusive,
 * non-blocking lock on the file before truncating it. Write puts LogTimeStamp in front of each
 * line and flushes it. Every member takes the same mutex, so lines from two threads never
 * interleave. LogPrintf formats through StrVPrintf into the single instance that ProgramLog
 * creates on first use, and ChooseLogFileName picks which numbered file to re-create by counting
 * files and comparing their modification times.
 */
#include "base/log.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <ctime>
#include <vector>

#include "base/localtime.h"
#include "base/strprintf.h"

CLogFile::~CLogFile() {
  Close();
}

bool CLogFile::Open(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A reopen closes the current file first, so a failed Open leaves the object closed rather than
  // still writing the old file.
  if (m_file != nullptr) {
    std::fclose(m_file);
    m_file = nullptr;
  }
  // There is no O_TRUNC here: truncation waits until the lock below is held.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // Another process writing the same log holds this lock; truncating only after taking it
  // leaves that process's file intact.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return false;
  }
  // On success the FILE owns the descriptor, and fclose in Close closes it, which also drops the
  // flock.
  m_file = ::fdopen(fd, "w");
  // If fdopen fails, the descriptor is still unowned and has to be closed here.
  if (m_file == nullptr) {
    ::close(fd);
    return false;
  }
  return true;
}

void CLogFile::Close() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_file != nullptr) std::fclose(m_file);
  m_file = nullptr;
}

bool CLogFile::IsOpen() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_file != nullptr;
}

void CLogFile::Write(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_file == nullptr) return;
  std::string line = LogTimeStamp(static_cast<long>(std::time(nullptr)));
  line += text;
  line += '\n';
  // The whole line goes out in one fwrite and is flushed at once, so every finished line is on
  // disk even if the process ends right after.
  std::fwrite(line.data(), 1, line.size(), m_file);
  std::fflush(m_file);
}

std::string LogTimeStamp(long t) {
  // Gives the two-digit day, the English month abbreviation, the two-digit year and a 24-hour
  // clock, then " - ", so the text follows directly.
  return FormatLocalTime(t, "%d %b %y %H:%M:%S - ");
}

CLogFile& ProgramLog() {
  // Built on the first call; at exit its destructor closes the file.
  static CLogFile log;
  return log;
}

void LogPrintf(const char* format, ...) {
  CLogFile& log = ProgramLog();
  // Checked before formatting, so a closed log costs no formatting work; Write checks again under
  // the lock.
  if (!log.IsOpen()) return;
  va_list args;
  va_start(args, format);
  const std::string text = StrVPrintf(format, args);
  va_end(args);
  log.Write(text);
}

std::string ChooseLogFileName(const std::string& prefix, int maxFiles, const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      // Only a prefix with ".log" right after it also matches: with prefix "log", "log.log" is
      // counted.
      if (name.size() >= prefix.size() + 4 && name.compare(0, prefix.size(), prefix) == 0 &&
          name.compare(name.size() - 4, 4, ".log") == 0) {
        names.push_back(name);
      }
    }
    ::closedir(dir);
  }
  // Directory order is arbitrary here; by name, "the first found" on a tie is repeatable.
  std::sort(names.begin(), names.end());
  const int count = static_cast<int>(names.size());
  // Files are counted, not numbered: prefix "trade", maxFiles 3 and only trade1.log and trade3.log
  // present gives "trade3.log" again.
  if (count < maxFiles) return StrPrintf("%s%d.log", prefix.c_str(), count + 1);

  std::string oldest;
  timespec oldestTime{};
  for (const std::string& name : names) {
    struct stat st {};
    // Files that vanished or cannot be stat'ed are left out of the comparison.
    if (::stat((folder + "/" + name).c_str(), &st) != 0) continue;
    const timespec& m = st.st_mtim;
    // The comparison is strictly earlier, and the names are sorted, so on equal times the first
    // name wins.
    if (oldest.empty() || m.tv_sec < oldestTime.tv_sec ||
        (m.tv_sec == oldestTime.tv_sec && m.tv_nsec < oldestTime.tv_nsec)) {
      oldest = name;
      oldestTime = m;
    }
  }
  // If no file could be stat'ed, this falls back to the first name in sorted order.
  return oldest.empty() ? names.front() : oldest;
}
