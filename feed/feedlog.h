// The feed worker's own log: a file in the home folder chosen by the rotating naming rule
// (prefix "IF", at most three files), opened on first use, one time-stamped line per event,
// flushed at once. Feed thread, and the vendor library's own thread through its log sink; one
// mutex is held for the writing of one line.
#pragma once

#include <mutex>
#include <string>

#include "base/log.h"

inline constexpr const char* kFeedLogPrefix = "IF";
inline constexpr int kFeedLogFiles = 3;

class CFeedLog {
 public:
  explicit CFeedLog(std::string folder) : m_folder(std::move(folder)) {}
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Write(const std::string& text);
  // No more lines from now on; the file is closed.
  void Close();
  // The file written, empty before the first line.
  std::string Path() const;

 private:
  mutable std::mutex m_mutex;
  std::string m_folder;
  std::string m_path;
  CLogFile m_file;
  bool m_opened = false;
  bool m_closed = false;
};
