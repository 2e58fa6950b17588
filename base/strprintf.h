// printf-style formatting into std::string. Any thread.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

std::string StrPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StrVPrintf(const char* format, va_list args);

// A text from outside (a peer, a file) made safe for one log line: control characters, DEL and
// the backslash are written as escapes (\n, \x1b, \\), so the text cannot break a line or
// forge one.
std::string EscapeControls(std::string_view text);
