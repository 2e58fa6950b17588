// Command-line pieces shared by the veltrix-cli commands: the options of loading a bar text file
// the way a new file chart does, the values of --param and the like, and reporting messages on
// standard error. Single-threaded.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/prompts.h"
#include "data/bartextfile.h"
#include "indicators/indicator.h"

namespace CLI {
class App;
}

// Exit statuses of veltrix-cli.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the file could not be read, or output not written
inline constexpr int kExitUsage = 2;   // unknown option or value

// The options every command that reads a bar file takes.
struct CCliLoadOptions {
  std::string path;
  int32_t from = INT32_MIN + 2 * 86400;  // the whole file unless --from/--to
  int32_t to = INT32_MAX;
  int sessionOpen = 0;
  int sessionClose = 1439;
  int minutes = 5;
};

// Declares the FILE argument and the --from, --to, --session and --minutes options of every
// command that reads a bar file, filling `options`.
void AddLoadOptions(CLI::App& command, CCliLoadOptions* options);

// Loads the file with the request a new file chart makes. A file that cannot be opened is not
// handed to the loader: its path and the reason go to standard error as one line naming
// `command`, and the result holds an empty bar set with the status CannotOpen, so that the
// command prints nothing on standard output.
CBarFileLoad LoadCliBars(const CCliLoadOptions& options, const char* command);

// The complaint about a kind name that names no kind, listing the kinds there are (the table's,
// and Support/Resistance when `withSupportResistance`).
std::string UnknownKindText(const std::string& name, bool withSupportResistance);

// Messages go to standard error, one per line; questions take their first button; a beep rings
// the terminal bell when standard error is a terminal (and writes nothing otherwise).
class CStderrPrompts final : public IUserPrompts {
 public:
  void ShowMessage(const std::string& text) override;
  int Ask(const std::string& text, const std::vector<std::string>& buttons) override;
  void Beep(int frequencyHz, int milliseconds) override;
};

// A whole decimal number filling all of `text`; empty when it is not one.
std::optional<long long> ParseCliInteger(const std::string& text);
// A finite decimal number filling all of `text` (as a float); empty when it is not one.
std::optional<float> ParseCliFloat(const std::string& text);

// YYYYMMDD as local midnight, or empty when it is not a valid date.
std::optional<int32_t> ParseCliDate(const std::string& text);
// HHMM-HHMM as open and close minutes after midnight.
bool ParseCliSession(const std::string& text, int* open, int* close);

// One KEY=VALUE argument (of --param, --mm and the like).
struct CCliKeyValue {
  std::string key;
  std::string value;
};
// Splits KEY=VALUE; empty when there is no '=' or no key.
std::optional<CCliKeyValue> SplitKeyValue(const std::string& text);

// Declares the repeatable --param KEY=VALUE of the commands that set an indicator's parameters;
// the settings land in `settings` in the order given (ApplyParamSettings then reads them).
void AddParamOption(CLI::App& command, std::vector<CCliKeyValue>* settings,
                    const std::string& description);

// Sets `param` from a command-line value read by the parameter's type: a flag takes 1, 0, true or
// false (in any case), an integer a whole decimal number within 32 bits, a float a finite decimal
// number, a text anything. Unlike the lenient reading of stored settings, nothing is guessed:
// false when the value is none of these, and the parameter keeps its value.
bool SetParamFromCliText(const std::string& text, CIndicatorParam* param);

// Sets each parameter of `params` named by a setting from the setting's text, in order. The
// complaint (naming `kindName` and the setting) about the first setting that names no parameter,
// whose value does not fit the parameter's type, or that is below the least value its key takes
// (a window length of 0 or less, LeastParamValue); empty when all were applied.
std::optional<std::string> ApplyParamSettings(const std::string& kindName,
                                              const std::vector<CCliKeyValue>& settings,
                                              std::vector<CIndicatorParam>* params);
