/*
 * Formats each log line and, under one mutex, hands it to the installed sink or writes it
 * time-stamped to standard error; SetServerLogSink swaps the sink under the same mutex.
 */
#include "mdc/serverlog.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "base/log.h"
#include "base/strprintf.h"

namespace mdc {

namespace {

std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}

std::function<void(const std::string&)>& Sink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}

}  // namespace

void ServerLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = StrVPrintf(format, args);
  va_end(args);
  // The sink runs with the mutex held, so it must not call ServerLog again.
  std::lock_guard<std::mutex> lock(SinkMutex());
  if (Sink()) {
    Sink()(text);
  } else {
    std::fprintf(stderr, "%s%s\n", LogTimeStamp(long(std::time(nullptr))).c_str(), text.c_str());
  }
}

void SetServerLogSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  Sink() = std::move(sink);
}

}  // namespace mdc
