/*
 * Writes the feed log under one mutex: Printf formats its arguments and passes the text to Write,
 * which on the first line picks the file by the rotating naming rule and opens it, then appends.
 * After Close every later line is dropped.
 */
#include "feed/feedlog.h"

#include <cstdarg>

#include "base/strprintf.h"

void CFeedLog::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = StrVPrintf(format, args);
  va_end(args);
  Write(text);
}

void CFeedLog::Write(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_closed) return;
  if (!m_opened) {
    // Set before Open is called, so the name is chosen and Open tried once per log, whatever Open
    // does.
    m_opened = true;
    m_path = m_folder + "/" + ChooseLogFileName(kFeedLogPrefix, kFeedLogFiles, m_folder);
    m_file.Open(m_path);
  }
  m_file.Write(text);
}

void CFeedLog::Close() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_closed = true;
  m_file.Close();
}

std::string CFeedLog::Path() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_path;
}
