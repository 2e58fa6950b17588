// The program log: a text file in the working folder holding one line per event, each the
// local time as "%d %b %y %H:%M:%S - ", the text and a line feed, flushed at once. The program
// keeps at most three numbered log files and re-creates the oldest.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

// One log file in that form. The feed worker keeps one of its own; the program log is the
// process-wide instance behind LogPrintf. A file is written by one thread at a time; the mutex
// only guards against a stray call from another thread tearing a line.
class CLogFile {
 public:
  CLogFile() = default;
  CLogFile(const CLogFile&) = delete;
  CLogFile& operator=(const CLogFile&) = delete;
  ~CLogFile();

  // Creates (truncates) the file and holds it against other writers. False when it cannot be
  // created or another process is writing it.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const;
  // Appends one line; does nothing while the file is not open.
  void Write(const std::string& text);

 private:
  mutable std::mutex m_mutex;
  std::FILE* m_file = nullptr;
};

// The program log (the user-interface thread's). User-interface thread only: a worker thread
// keeps a log of its own (the feed worker) or leaves what it would log to the thread that
// started it (the search workers log nothing).
CLogFile& ProgramLog();

// Formats printf-style and appends one line to the program log; nothing if it is not open.
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The log file to (re)create in `folder`: with fewer than `maxFiles` files named
// prefix + "*.log" there, prefix + (count + 1) + ".log"; otherwise the oldest of them by last
// write (on equal times the first by name). Returns the bare file name.
std::string ChooseLogFileName(const std::string& prefix, int maxFiles,
                              const std::string& folder = ".");

// The time stamp that starts every log line.
std::string LogTimeStamp(long t);
