// Custom symbol lists: the ".lst" files under the home folder's "lists" folder that the autoscan
// setup edits and scans. A list file is the symbol box's text as edited (CR LF between lines, no
// header); symbols are trimmed and upper-cased only when a scan reads them. Files are read
// defensively (any bytes, any length: only the first kListFileMaxBytes count) and written
// atomically, so a failed save leaves the old list whole. The dialog turns the statuses into its
// messages with SymbolListMessage. Any thread (no shared state).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A list file holds at most this many bytes; a longer text is cut when saved (and the save is
// reported as failed), and reading stops there.
inline constexpr size_t kListFileMaxBytes = 9999;
// Alphabetize takes at most this many symbols.
inline constexpr size_t kAlphabetizeMaxSymbols = 5000;

inline constexpr const char* kListFolderName = "lists";
inline constexpr const char* kListExtension = ".lst";

// Placeholders written instead of an empty list.
inline constexpr const char* kEmptyFileText = "Empty File";  // "Save List"
inline constexpr const char* kEmptyListText = "Empty List";  // "Run Autoscan"
inline constexpr const char* kBlankListText = " ";           // "OK, Save"

// The texts of the list editor.
inline constexpr const char* kListEnterFilenameText = "Please enter a filename.";
inline constexpr const char* kListStartWithLetterText = "Filename must start with a letter";
inline constexpr const char* kListOpenForSaveFailedText =
    "System Error. Cannot open file for custom list save.";
inline constexpr const char* kListShortWriteText =
    "System Error. Cannot save custom list file.  Check disk space.";
inline constexpr const char* kListSavedText = "List successfully saved.";
inline constexpr const char* kListDeleteQuestion =
    "Please confirm that you wish to delete the Custom List";
inline constexpr const char* kListDeletedText = "File successfully deleted.";
inline constexpr const char* kListNotDeletedText =
    "File could not be deleted, check for correct name";
inline constexpr const char* kListNoFileChosenText = "No file chosen. List file not opened";
inline constexpr const char* kListBrowseTitle = "Open A Custom Data List File";
inline constexpr const char* kListBrowseFilterName = "Veltrix Custom List Files";
inline constexpr const char* kListBrowsePattern = "*.lst";

enum class ListNameCheck {
  kOk,
  kBlank,           // no non-blank character
  kNotLetterFirst,  // begins with "." or a digit
};
ListNameCheck CheckListFileName(const std::string& name);

// The name the file name field holds after it lost the focus: ".lst" appended unless the name
// already ends with exactly ".lst" (lower case), and, when it has no folder part, the "lists"
// folder under `home` put in front. A blank name is returned as it is.
std::string NormalizeListFileName(const std::string& name, const std::string& home);

enum class ListReadStatus {
  kOk,
  kCannotOpen,  // missing, unreadable or not a regular file
  kEmpty,       // opened, but not one byte
};
struct CListRead {
  ListReadStatus status = ListReadStatus::kCannotOpen;
  std::string text;  // at most kListFileMaxBytes bytes, exactly as on file
};
// Load: the first kListFileMaxBytes bytes of the file.
CListRead ReadSymbolListFile(const std::string& path);

// Whether list bytes are text a list box would hold: no control character other than tab,
// carriage return and line feed, and valid UTF-8 (a character cut by the end of the bytes, as
// the size limit of a read may cut one, is no fault).
enum class ListTextCheck { kText, kNotText };
ListTextCheck CheckListText(const std::string& bytes);

enum class ListSaveStatus {
  kSaved,
  kBadName,     // see CheckListFileName
  kCannotOpen,  // the file (or its folder) cannot be created
  kShortWrite,  // the text was longer than a list holds (the cut text was written) or the
                // write failed (the old file is then left as it was)
};
struct CListSave {
  ListSaveStatus status = ListSaveStatus::kCannotOpen;
  ListNameCheck nameCheck = ListNameCheck::kOk;
  std::string written;  // the bytes written (the placeholder for an empty text)
};
// "Save List" (placeholder kEmptyFileText), "OK, Save" (kBlankListText) and "Run Autoscan"
// (kEmptyListText): `text`, or `placeholder` when it is empty, cut to kListFileMaxBytes.
// The folder of the file is not created.
CListSave SaveSymbolListFile(const std::string& path, const std::string& text,
                             const char* placeholder);

enum class ListDeleteStatus { kDeleted, kBlankName, kFailed };
ListDeleteStatus DeleteSymbolListFile(const std::string& path);

// The message the editor shows for a status ("" when it shows nothing).
const char* SymbolListMessage(ListSaveStatus status, ListNameCheck nameCheck);
const char* SymbolListMessage(ListDeleteStatus status);

// "Alphabetize": the non-empty lines of `text` (split at CR and at LF), at most
// kAlphabetizeMaxSymbols of them, sorted byte-wise (upper case before lower, "10" before "9"),
// each followed by CR LF. A text without symbols is returned unchanged.
std::string AlphabetizeSymbolText(std::string_view text);

// The symbols a scan takes from a list text: split at CR and LF, blanks, tabs and stray control
// bytes trimmed from both ends, upper-cased, empty pieces dropped; order and repeats kept.
std::vector<std::string> ScanSymbols(std::string_view text);

// Import from a plain text or CSV file of symbols, one per line or in the first column: a
// header line (a first field such as "Symbol" or "Ticker") is skipped, as are blank lines and
// lines whose first field is empty; quotes around a field are removed (a doubled quote inside
// stands for one); the first field ends at a comma, semicolon or tab; symbols are trimmed and
// upper-cased; repeats after the first are dropped; a byte-order mark is ignored. Fields that
// cannot be symbols (blanks, quotes, separators or control bytes inside, more than
// kMaxImportSymbolChars bytes) are counted as rejected.
inline constexpr size_t kMaxImportSymbolChars = 40;
struct CSymbolImport {
  std::vector<std::string> symbols;
  int duplicates = 0;
  int rejected = 0;
  bool headerSkipped = false;
};
CSymbolImport ImportSymbols(std::string_view bytes);
// The list text of imported symbols: each followed by CR LF.
std::string SymbolListText(const std::vector<std::string>& symbols);
