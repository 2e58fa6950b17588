// The log of mdcd and mdcdm: one time-stamped line per event on standard error, or into a sink
// a test installs. Never given a password. Any thread.
#pragma once

#include <functional>
#include <string>

namespace mdc {

void ServerLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Replaces where the lines go; an empty function restores standard error.
void SetServerLogSink(std::function<void(const std::string&)> sink);

}  // namespace mdc
