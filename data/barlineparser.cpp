/*
 * Parses bar text lines without reading past their end. DetectSeparator finds where the digits
 * start and which character separates the fields. ParseBarLine walks a line with CCursor, reading
 * integers and floats in field order. BarLineTime turns the date and time fields into a 32-bit
 * local time.
 */
#include "data/barlineparser.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <limits>

#include "base/localtime.h"

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

class CCursor {
 public:
  explicit CCursor(std::string_view text) : m_p(text.data()), m_end(text.data() + text.size()) {}

  void SkipSpace() {
    while (m_p < m_end && IsSpace(*m_p)) ++m_p;
  }

  // A white-space separator always matches, even when there is no space at all, because the
  // numbers that follow skip white space themselves.
  bool Separator(char sep) {
    if (IsSpace(sep)) {
      SkipSpace();
      return true;
    }
    if (m_p < m_end && *m_p == sep) {
      ++m_p;
      return true;
    }
    return false;
  }

  // A decimal integer with an optional sign; out-of-range values stick at the limits.
  bool Long(long* out) {
    SkipSpace();
    const char* p = m_p;
    bool negative = false;
    if (p < m_end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p >= m_end || !IsDigit(*p)) return false;
    unsigned long value = 0;
    // The negative limit is one above LONG_MAX so that LONG_MIN can still be read.
    const unsigned long limit =
        negative ? static_cast<unsigned long>(LONG_MAX) + 1 : static_cast<unsigned long>(LONG_MAX);
    bool overflow = false;
    for (; p < m_end && IsDigit(*p); ++p) {
      const unsigned digit = static_cast<unsigned>(*p - '0');
      // This checks that value * 10 + digit stays within the limit without overflowing. After an
      // overflow the remaining digits are still consumed, so the cursor ends up past the whole
      // number.
      if (overflow || value > (limit - digit) / 10) {
        overflow = true;
        continue;
      }
      value = value * 10 + digit;
    }
    if (overflow) value = limit;
    *out = negative ? static_cast<long>(0UL - value) : static_cast<long>(value);
    m_p = p;
    return true;
  }

  bool Float(float* out) {
    SkipSpace();
    const char* p = m_p;
    // std::from_chars does not accept a leading '+', so it is skipped here. A "+-" is rejected.
    if (p < m_end && *p == '+') {
      ++p;
      if (p < m_end && *p == '-') return false;
    }
    float value = 0;
    const auto [next, ec] = std::from_chars(p, m_end, value, std::chars_format::general);
    // On failure the cursor does not move, and the caller counts the field as unmatched.
    if (ec == std::errc::invalid_argument) return false;
    if (ec == std::errc::result_out_of_range) {
      // Too large for a float becomes infinite, too small becomes zero, as the C library's
      // conversion gives.
      bool negative = *p == '-';
      bool tiny = false;
      for (const char* q = p; q < next; ++q) {
        if (*q == 'e' || *q == 'E') {
          // A '-' right after the exponent marker marks underflow. So "1e-50" gives 0, "1e50"
          // gives infinity and "-1e50" gives minus infinity.
          tiny = q + 1 < next && q[1] == '-';
          break;
        }
      }
      value = tiny ? 0.0f : std::numeric_limits<float>::infinity();
      if (negative) value = -value;
    }
    *out = value;
    m_p = next;
    return true;
  }

 private:
  const char* m_p;
  const char* m_end;
};

}  // namespace

CSeparator DetectSeparator(std::string_view data) {
  CSeparator result;
  size_t i = 0;
  while (i < data.size() && !IsDigit(data[i])) ++i;
  // When there is no digit, start equals the data size and found stays false.
  result.start = i;
  while (i < data.size() && IsDigit(data[i])) ++i;
  if (i < data.size()) {
    result.found = true;
    result.separator = data[i];
  }
  return result;
}

int ParseBarLine(std::string_view line, char separator, CBarLineFields* fields) {
  CCursor in(line);
  int count = 0;
  // The count tells the caller how far reading got. For example, "20240105,0930,1.5" returns 3:
  // the date, the time and the open.
  if (!in.Long(&fields->date)) return count;
  ++count;
  if (!in.Separator(separator) || !in.Long(&fields->time)) return count;
  ++count;
  float* const prices[4] = {&fields->open, &fields->high, &fields->low, &fields->close};
  for (float* price : prices) {
    if (!in.Separator(separator) || !in.Float(price)) return count;
    ++count;
  }
  if (!in.Separator(separator) || !in.Long(&fields->volume)) return count;
  return count + 1;
}

std::optional<int32_t> BarLineTime(long date, long time) {
  long t = time;
  if (t > 180000 && t % 10000 > 60) {
    t = 0;
  } else if (t < 10000) {
    // Far-negative times are invalid anyway; keep the scaling from overflowing.
    t = t < -1000000000L ? -1000000000L : t * 100;
  }
  const long hour = t / 10000;
  const long minute = (t % 10000) / 100;
  const long second = t % 100;
  long year = date / 10000;
  // This covers short year forms: 990105 gives year 99, which becomes 1999, and 1240105 gives 124,
  // which becomes 2024.
  if (year <= 1000) year += 1900;
  const long month = (date % 10000) / 100;
  const long day = date % 100;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 59) {
    return std::nullopt;
  }
  // Beyond these years no time fits the program's 32-bit times.
  if (year < 1800 || year > 2100) return std::nullopt;
  const std::optional<int64_t> local =
      MakeLocalTime(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day),
                    static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(second));
  // No time is returned when MakeLocalTime gives none or its result does not fit 32 bits.
  if (!local || !FitsTime32(*local)) return std::nullopt;
  return static_cast<int32_t>(*local);
}
