// The preference files of the home folder: the three settings files written at every exit and
// read at every start ("indformats.pref", "mmgmt.pref", "hft.pref"), and the two workspace
// lists ("mru.pref", the recent workspace files; "files.pref", the workspaces of the last
// session).
//
// Every function takes the home folder and builds the file's path itself. Readers never report
// anything to the user: a missing, short, old or damaged file is ignored whole and the data in
// memory stay as they were; the returned status says why, for the log. Writers replace the file
// atomically (a reader sees the old file or the complete new one) and return the fixed text
// that the caller shows in its message dialog when the file could not be written; the exit
// then goes on. Fixed layouts are built field by field through the one little-endian codec
// (base/bytecodec.h).
//
// User-interface thread (start-up and the close sequence); the functions keep no state, so
// tests and tools may call them from any thread, one call per file at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "indicators/blocks.h"
#include "indicators/settings.h"

inline constexpr const char* kIndicatorFormatsFileName = "indformats.pref";
inline constexpr const char* kMoneyManagementFormatsFileName = "mmgmt.pref";
inline constexpr const char* kHistSimFormatsFileName = "hft.pref";
inline constexpr const char* kRecentFilesFileName = "mru.pref";
inline constexpr const char* kLastSessionFileName = "files.pref";

inline constexpr const char* kWriteIndicatorFormatsFailedText =
    "System error. Cannot write indicator formats preference file.";
inline constexpr const char* kWriteMoneyManagementFormatsFailedText =
    "System error. Cannot write money management formats preference file.";
inline constexpr const char* kWriteHistSimFormatsFailedText =
    "System error. Cannot write HFT formats preference file.";
inline constexpr const char* kWriteLastSessionFailedText =
    "System error. Cannot write files preferences.";
inline constexpr const char* kWriteRecentFilesFailedText =
    "System error. Cannot write recent workspace file.";

// The common 10-byte header: "V.67" and six zero bytes. A file whose writing was cut short
// still carries "Temporary" and its zero byte in its place.
inline constexpr size_t kPrefsHeaderSize = 10;
inline constexpr const char* kPrefsVersionTag = "V.67";
inline constexpr const char* kPrefsTemporaryTag = "Temporary";
inline constexpr const char* kPrefsEndTag = "ENDOFFILE";

inline constexpr size_t kIndicatorRecordSize = 9224;
inline constexpr size_t kIndicatorFormatsSize = 138381;
inline constexpr size_t kMoneyManagementFormatsSize = 82;
inline constexpr size_t kHistSimFormatsSize = 94;

inline constexpr int kRecentFileSlots = 4;
inline constexpr int kLastSessionSlots = 8;

// The application's money-management and historical-simulation blocks, three of each: the
// factory block, the custom default set by "Save as custom default", and the default block
// every new chart copies into its settings records. All start at the factory values.
struct CAppFormatBlocks {
  CFormatBlocks m_factory;
  CFormatBlocks m_custom;
  CFormatBlocks m_default;
};

// Why a reader took a file or left it alone.
enum class PrefsReadStatus {
  kLoaded,        // the file was taken
  kMissing,       // no such file (or it could not be opened): nothing changed
  kBadHeader,     // shorter than the header, or the header is not "V.67": ignored
  kShort,         // the header is good but the file ends before its last field: ignored
  kBadCheckByte,  // indformats.pref: the bytes do not add up to a zero exclusive-or: ignored
  kNoEndMarker,   // indformats.pref: "ENDOFFILE" missing after the records: ignored
  kBadValue,      // indformats.pref: a parameter count or pane number out of range: ignored
};
// A short lower-case description for the log ("loaded", "missing", "bad header", ...).
const char* PrefsReadStatusName(PrefsReadStatus status);

// The outcome of a writer: Ok, or the fixed text to show (one of the k...FailedText above).
struct CPrefsWriteResult {
  const char* m_message = nullptr;
  bool Ok() const { return m_message == nullptr; }
};

// ---- indformats.pref: the fifteen indicator settings records ----

// The file image of `table` (kIndicatorFormatsSize bytes): header, fifteen records in kind
// order, "ENDOFFILE", check byte. Texts are cut to their field size minus one.
std::string EncodeIndicatorFormats(const CIndicatorSettingsTable& table);
// Overlays the records of `bytes` on `*table` when the whole image is sound; otherwise the
// table is left untouched. Not taken from the file: the kind names, `m_alertDefault`, the keys
// of the factory and custom parameter layers, and the money-management and historical-
// simulation blocks of the records. `m_indicator` is cleared.
PrefsReadStatus DecodeIndicatorFormats(std::string_view bytes, CIndicatorSettingsTable* table);

// Called at the end of filling the application's table, so the stored records overlay the
// factory ones.
PrefsReadStatus ReadIndicatorFormats(const std::string& homeDir, CIndicatorSettingsTable* table);
// Close sequence, first of the three.
CPrefsWriteResult WriteIndicatorFormats(const std::string& homeDir,
                                        const CIndicatorSettingsTable& table);

// ---- mmgmt.pref and hft.pref: the custom-default and default blocks ----

std::string EncodeMoneyManagementFormats(const CAppFormatBlocks& blocks);
PrefsReadStatus DecodeMoneyManagementFormats(std::string_view bytes, CAppFormatBlocks* blocks);
// Historical simulation: the switch (word 1) is stored as 0 in both blocks, so every run
// starts with it off; word 11 of the custom block is not stored and keeps its value.
std::string EncodeHistSimFormats(const CAppFormatBlocks& blocks);
PrefsReadStatus DecodeHistSimFormats(std::string_view bytes, CAppFormatBlocks* blocks);

// Post-start step, after the default tables were applied. Only the custom-default and default
// blocks are read; the factory blocks never change.
PrefsReadStatus ReadMoneyManagementFormats(const std::string& homeDir, CAppFormatBlocks* blocks);
PrefsReadStatus ReadHistSimFormats(const std::string& homeDir, CAppFormatBlocks* blocks);
// Close sequence, after WriteIndicatorFormats, in this order.
CPrefsWriteResult WriteMoneyManagementFormats(const std::string& homeDir,
                                              const CAppFormatBlocks& blocks);
CPrefsWriteResult WriteHistSimFormats(const std::string& homeDir, const CAppFormatBlocks& blocks);

// ---- mru.pref and files.pref: the workspace lists ----

// The longest path a list keeps; the rest of a longer line is skipped.
inline constexpr size_t kMaxListPathLength = 4095;

// Recent workspace files, oldest first: a 32-bit count, then one line per path. At most four
// entries are read, however large the count; a file that ends early gives the lines it has.
// Missing or shorter than the count word: empty.
std::vector<std::string> ReadRecentFiles(const std::string& homeDir);
// Writes the count and the paths (at most four; a path holding a line break cannot be stored
// and is left out).
CPrefsWriteResult WriteRecentFiles(const std::string& homeDir,
                                   const std::vector<std::string>& paths);

// Workspace files of the last session: eight lines; missing lines are empty slots. A missing
// file gives eight empty slots.
std::array<std::string, kLastSessionSlots> ReadLastSession(const std::string& homeDir);
// One line per path, in the order given (the caller passes the paths of the workspaces, in
// index order, that have chart windows and a file). Paths holding a line break are left out.
CPrefsWriteResult WriteLastSession(const std::string& homeDir,
                                   const std::vector<std::string>& paths);

// The list decoders behind the readers, for tests and tools.
std::vector<std::string> DecodeRecentFiles(std::string_view bytes);
std::array<std::string, kLastSessionSlots> DecodeLastSession(std::string_view bytes);
