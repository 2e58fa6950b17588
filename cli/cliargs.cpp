/*
 * Holds the strict command-line readers shared by the commands: numbers, dates and sessions must
 * fill the whole text or are refused. AddLoadOptions wires these readers into option callbacks
 * that fill a CCliLoadOptions during the parse, and LoadCliBars then turns those options into a
 * bar set request. The --param values are collected in command-line order by AddParamOption and
 * applied later to a kind's parameters by ApplyParamSettings. CStderrPrompts answers the engine's
 * prompts without a window.
 */
#include "cli/cliargs.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/localtime.h"
#include "cli/cliprogram.h"
#include "indicators/kinds.h"

namespace {

// veltrix-cli COMMAND: cannot open PATH: REASON
constexpr const char* kCannotOpenFileFormat = "veltrix-cli %s: cannot open %s: %s\n";

// Exact length and ASCII digits only, so no sign, space or trailing text reaches atoi or atol
// below.
bool AllDigits(const std::string& text, size_t length) {
  if (text.size() != length) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool ParseHhmm(const std::string& text, int* minutes) {
  if (!AllDigits(text, 4)) return false;
  const int value = std::atoi(text.c_str());
  // For "0930" the value is 930, giving hour 9 and minute 30, so 570 minutes; "2400" and "1260"
  // are refused.
  const int hour = value / 100;
  const int minute = value % 100;
  if (hour > 23 || minute > 59) return false;
  *minutes = hour * 60 + minute;
  return true;
}

std::optional<int32_t> LocalDateTime(const std::string& text, int hour, int minute, int second) {
  if (!AllDigits(text, 8)) return std::nullopt;
  const long value = std::atol(text.c_str());
  const int year = static_cast<int>(value / 10000);
  const int month = static_cast<int>(value / 100 % 100);
  const int day = static_cast<int>(value % 100);
  // Only ranges are checked here, not each month's length. The year bounds and FitsTime32 keep the
  // result within signed 32-bit seconds.
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1902 || year > 2037) {
    return std::nullopt;
  }
  const std::optional<int64_t> t = MakeLocalTime(year, month, day, hour, minute, second);
  if (!t || !FitsTime32(*t)) return std::nullopt;
  return static_cast<int32_t>(*t);
}

}  // namespace

std::optional<int32_t> ParseCliDate(const std::string& text) {
  return LocalDateTime(text, 0, 0, 0);
}

bool ParseCliSession(const std::string& text, int* open, int* close) {
  const size_t dash = text.find('-');
  if (dash == std::string::npos) return false;
  return ParseHhmm(text.substr(0, dash), open) && ParseHhmm(text.substr(dash + 1), close);
}

void AddLoadOptions(CLI::App& command, CCliLoadOptions* options) {
  command.add_option("FILE", options->path, "The bar text file")->required()->type_name("");
  AddValueOption(command, "--from", "YYYYMMDD", "First date read (default: the whole file)",
                 [options](const std::string& value) -> std::optional<std::string> {
                   const std::optional<int32_t> t = LocalDateTime(value, 0, 0, 0);
                   if (!t) return "--from takes a date YYYYMMDD: " + value;
                   options->from = *t;
                   return std::nullopt;
                 });
  AddValueOption(command, "--to", "YYYYMMDD", "Last date read (default: the whole file)",
                 [options](const std::string& value) -> std::optional<std::string> {
                   // The last date counts up to 23:59:59, so its whole day is read, while --from
                   // starts at midnight.
                   const std::optional<int32_t> t = LocalDateTime(value, 23, 59, 59);
                   if (!t) return "--to takes a date YYYYMMDD: " + value;
                   options->to = *t;
                   return std::nullopt;
                 });
  AddValueOption(command, "--session", "HHMM-HHMM",
                 "The trading session whose bars are kept (default 0000-2359)",
                 [options](const std::string& value) -> std::optional<std::string> {
                   // For "0930-99", sessionOpen is already set to 570 before the close part fails;
                   // the refusal then makes the whole command line a usage error. An open later
                   // than the close is not refused here.
                   if (!ParseCliSession(value, &options->sessionOpen, &options->sessionClose)) {
                     return "--session takes HHMM-HHMM: " + value;
                   }
                   return std::nullopt;
                 });
  AddValueOption(command, "--minutes", "N", "Minutes per bar of the first read (default 5)",
                 [options](const std::string& value) -> std::optional<std::string> {
                   const std::optional<long long> minutes = ParseCliInteger(value);
                   // From 1 minute up to a full day of 1440 minutes per bar.
                   if (!minutes || *minutes < 1 || *minutes > 1440) {
                     return "--minutes takes a number of minutes from 1 to 1440: " + value;
                   }
                   options->minutes = static_cast<int>(*minutes);
                   return std::nullopt;
                 });
}

CBarFileLoad LoadCliBars(const CCliLoadOptions& options, const char* command) {
  CBarSetRequest request;
  request.symbol = options.path;
  request.interval = BarInterval::File;
  request.minutes = options.minutes;
  request.start = options.from;
  request.end = options.to;
  // Opened here first, for the reason the loader's own message does not give.
  if (FILE* file = std::fopen(options.path.c_str(), "rb")) {
    // A folder opens, but reads nothing.
    char byte = 0;
    // One byte read, or end of file on an empty file, counts as readable; reading a folder fails
    // without end of file.
    const bool reads = std::fread(&byte, 1, 1, file) == 1 || std::feof(file) != 0;
    // Kept because fclose may change errno before strerror reports the read failure.
    const int error = errno;
    std::fclose(file);
    if (reads) return LoadBarTextFile(request, options.sessionOpen, options.sessionClose);
    errno = error;
  }
  std::fprintf(stderr, kCannotOpenFileFormat, command, options.path.c_str(), std::strerror(errno));
  CBarFileLoad load;
  // The result still holds a bar set, empty, so that callers dereferencing load.set have an
  // object; barscommand checks the status first.
  request.interval = BarInterval::Ticks;
  load.set = std::make_unique<CBarSet>(request);
  load.status = BarFileStatus::CannotOpen;
  return load;
}

std::string UnknownKindText(const std::string& name, bool withSupportResistance) {
  return "unknown indicator kind \"" + name + "\"; the kinds are " +
         KnownKindNames(withSupportResistance);
}

void CStderrPrompts::ShowMessage(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
}

// The first button, index 0, is always the answer.
int CStderrPrompts::Ask(const std::string& text, const std::vector<std::string>&) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return 0;
}

void CStderrPrompts::Beep(int, int) {
  // A bell character in a file or pipe would only be noise in the captured messages.
  if (isatty(STDERR_FILENO) == 1) {
    std::fputs("\a", stderr);
    std::fflush(stderr);
  }
}

std::optional<long long> ParseCliInteger(const std::string& text) {
  if (text.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // Trailing text such as "12x" leaves end short of the terminator, and ERANGE refuses values
  // beyond long long. Leading whitespace is skipped by strtoll, so " 12" is accepted.
  if (errno != 0 || *end != '\0') return std::nullopt;
  return value;
}

std::optional<float> ParseCliFloat(const std::string& text) {
  if (text.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const float value = std::strtof(text.c_str(), &end);
  // strtof accepts "inf" and "nan"; isfinite refuses them.
  if (errno != 0 || *end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<CCliKeyValue> SplitKeyValue(const std::string& text) {
  const size_t equals = text.find('=');
  // "=5" is refused for lack of a key. The split is at the first '=', so "a=b=c" gives key "a" and
  // value "b=c", and "a=" gives an empty value.
  if (equals == std::string::npos || equals == 0) return std::nullopt;
  return CCliKeyValue{text.substr(0, equals), text.substr(equals + 1)};
}

bool SetParamFromCliText(const std::string& text, CIndicatorParam* param) {
  switch (param->m_kind) {
    case INDPARAM_BOOL: {
      std::string lower = text;
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      // The case is folded first, so "TRUE" and "False" are taken.
      if (lower != "1" && lower != "0" && lower != "true" && lower != "false") return false;
      param->m_bool = lower == "1" || lower == "true";
      return true;
    }
    case INDPARAM_INT: {
      const std::optional<long long> value = ParseCliInteger(text);
      // The range is checked on the long long before narrowing, so "3000000000" is refused rather
      // than wrapped.
      if (!value || *value < INT32_MIN || *value > INT32_MAX) return false;
      param->m_int = static_cast<int32_t>(*value);
      return true;
    }
    case INDPARAM_FLOAT: {
      const std::optional<float> value = ParseCliFloat(text);
      if (!value) return false;
      param->m_float = *value;
      return true;
    }
    default:
      // The remaining kinds accept any text, so this branch never refuses.
      param->SetFromText(text);
      return true;
  }
}

namespace {

// What a parameter of `kind` takes, for the complaint about a value that does not fit.
const char* ExpectedParamText(int32_t kind) {
  switch (kind) {
    case INDPARAM_BOOL:
      return "1, 0, true or false";
    case INDPARAM_INT:
      return "a whole number";
    default:
      return "a number";
  }
}

}  // namespace

void AddParamOption(CLI::App& command, std::vector<CCliKeyValue>* settings,
                    const std::string& description) {
  AddRepeatedOption(command, "--param", "KEY=VALUE", description,
                    [settings](const std::string& value) -> std::optional<std::string> {
                      const std::optional<CCliKeyValue> setting = SplitKeyValue(value);
                      if (!setting) return "--param needs KEY=VALUE, not " + value;
                      settings->push_back(*setting);
                      return std::nullopt;
                    });
}

std::optional<std::string> ApplyParamSettings(const std::string& kindName,
                                              const std::vector<CCliKeyValue>& settings,
                                              std::vector<CIndicatorParam>* params) {
  // Settings apply in order, so a key given twice ends with its later value. The first complaint
  // returns at once, and parameters set before it keep their new values.
  for (const CCliKeyValue& setting : settings) {
    bool found = false;
    // The loop does not stop at a match, so every parameter with that name takes the value.
    for (CIndicatorParam& param : *params) {
      if (param.m_name != setting.key) continue;
      found = true;
      if (!SetParamFromCliText(setting.value, &param)) {
        return kindName + " parameter " + setting.key + " takes " +
               ExpectedParamText(param.m_kind) + ", not \"" + setting.value + "\"";
      }
      // The least value is only enforced on integer parameters; with a least of 1, "0" is refused.
      const std::optional<int32_t> least = LeastParamValue(param.m_name);
      if (param.m_kind == INDPARAM_INT && least && param.m_int < *least) {
        return kindName + " parameter " + setting.key + " takes a whole number from " +
               std::to_string(*least) + " up, not \"" + setting.value + "\"";
      }
    }
    if (!found) return kindName + " has no parameter " + setting.key;
  }
  return std::nullopt;
}
