/*
 * Formats printf-style into std::string: it tries a 256-byte stack buffer first and sizes a heap
 * string exactly when the text is longer. It also escapes control bytes for log lines.
 */
#include "base/strprintf.h"

#include <cstdio>

std::string StrVPrintf(const char* format, va_list args) {
  char small[256];
  va_list copy;
  // vsnprintf consumes a va_list, so the trial pass uses a copy and args stays usable for the
  // second pass.
  va_copy(copy, args);
  const int needed = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (needed < 0) return std::string();
  // needed does not count the NUL: 255 characters fit in small, while 256 take the second pass.
  if (static_cast<size_t>(needed) < sizeof small) return std::string(small, needed);
  std::string out(static_cast<size_t>(needed), '\0');
  // The size plus one is passed because vsnprintf also writes the terminating NUL, which lands in
  // the string's own terminator slot.
  std::vsnprintf(out.data(), out.size() + 1, format, args);
  return out;
}

std::string StrPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = StrVPrintf(format, args);
  va_end(args);
  return out;
}

std::string EscapeControls(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      // High nibble, then low nibble: ESC, 0x1b, becomes \x1b.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}
