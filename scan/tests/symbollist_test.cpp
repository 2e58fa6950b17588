/*
 * Tests the symbol-list helpers. Names of list files are normalised and checked. Lists are saved
 * and read under a byte cap, deleted, sorted, split into scan symbols, imported from loose text or
 * CSV, and checked for being text a list box can hold. Reading keeps the file's bytes exactly;
 * trimming and upper-casing happen only in ScanSymbols and the import.
 */
#include "scan/symbollist.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/tests/tempdir.h"

namespace {

using Symbols = std::vector<std::string>;

// A bare name goes into the "lists" folder under the home folder. ".lst" is appended unless the
// name already ends in lower-case ".lst". Absolute paths keep their folder, and blank or empty
// input comes back unchanged.
TEST(ListFileName, IsNormalisedWhenTheFieldLosesTheFocus) {
  const struct {
    const char* typed;
    const char* normalised;
  } cases[] = {
      {"spx", "/home/u/lists/spx.lst"},
      {"SPX.LST", "/home/u/lists/SPX.LST.lst"},  // the extension test is case-sensitive
      {"spx.lst", "/home/u/lists/spx.lst"},
      {"/data/mine.lst", "/data/mine.lst"},
      {"/data/mine", "/data/mine.lst"},
      {"sub/tech", "sub/tech.lst"},  // a name with a folder part gets no "lists" folder
      {"   ", "   "},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NormalizeListFileName(c.typed, "/home/u"), c.normalised) << c.typed;
  }
}

// Whitespace-only counts as blank, and a leading dot fails the first-letter rule like a digit
// does.
TEST(ListFileName, MustHaveALetterFirst) {
  const struct {
    const char* name;
    ListNameCheck check;
    const char* message;
  } cases[] = {
      {"spx", ListNameCheck::kOk, kListSavedText},
      {"9spx", ListNameCheck::kNotLetterFirst, kListStartWithLetterText},
      {".lst", ListNameCheck::kNotLetterFirst, kListStartWithLetterText},
      {"   ", ListNameCheck::kBlank, kListEnterFilenameText},
      {"", ListNameCheck::kBlank, kListEnterFilenameText},
  };
  for (const auto& c : cases) {
    const ListNameCheck check = CheckListFileName(c.name);
    EXPECT_EQ(check, c.check) << c.name;
    // The status is derived from the check, so each message is looked up with the pair a save
    // would report.
    const ListSaveStatus status =
        check == ListNameCheck::kOk ? ListSaveStatus::kSaved : ListSaveStatus::kBadName;
    EXPECT_STREQ(SymbolListMessage(status, check), c.message) << c.name;
  }
}

TEST(ListFile, SavesTheBoxOrItsPlaceholderAndReadsItBack) {
  CTempDir dir;
  const std::string path = dir.File("spx.lst");
  const struct {
    std::string text;
    const char* placeholder;
    std::string onFile;
  } cases[] = {
      {"IBM\r\nmsft\r\n", kEmptyFileText, "IBM\r\nmsft\r\n"},
      {"", kEmptyFileText, "Empty File"},
      {"", kBlankListText, " "},
      {"", kEmptyListText, "Empty List"},
  };
  // An empty box writes the placeholder instead: a text placeholder as written, and kBlankListText
  // as a single space. Each read returns exactly the bytes on file.
  for (const auto& c : cases) {
    const CListSave save = SaveSymbolListFile(path, c.text, c.placeholder);
    EXPECT_EQ(save.status, ListSaveStatus::kSaved) << c.onFile;
    EXPECT_EQ(FileText(path), c.onFile);
    const CListRead read = ReadSymbolListFile(path);
    EXPECT_EQ(read.status, ListReadStatus::kOk);
    EXPECT_EQ(read.text, c.onFile);
  }
}

TEST(ListFile, ALongerTextIsCutAndTheSaveReportedAsFailed) {
  CTempDir dir;
  const std::string path = dir.File("big.lst");
  std::string text;
  while (text.size() < 12000) text += "SYM" + std::to_string(text.size()) + "\r\n";
  const CListSave save = SaveSymbolListFile(path, text, kEmptyFileText);
  // Only the first kListFileMaxBytes are written, and the save reports a short write rather than
  // success.
  EXPECT_EQ(save.status, ListSaveStatus::kShortWrite);
  EXPECT_STREQ(SymbolListMessage(save.status, save.nameCheck), kListShortWriteText);
  EXPECT_EQ(FileText(path), text.substr(0, kListFileMaxBytes));
}

TEST(ListFile, ASaveIntoAMissingFolderFailsAndLeavesNothing) {
  CTempDir dir;
  const std::string path = dir.File("lists/spx.lst");  // no operation creates "lists"
  const CListSave save = SaveSymbolListFile(path, "IBM", kEmptyFileText);
  EXPECT_EQ(save.status, ListSaveStatus::kCannotOpen);
  EXPECT_STREQ(SymbolListMessage(save.status, save.nameCheck), kListOpenForSaveFailedText);
  struct stat info;
  // The failed save creates no file.
  EXPECT_NE(stat(path.c_str(), &info), 0);
}

TEST(ListFile, ReadsDamagedFilesDefensively) {
  CTempDir dir;
  std::string binary;
  // All 256 byte values, NUL included, in one file.
  for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
  // A 30000-byte line, longer than the read cap, so the read keeps only the first
  // kListFileMaxBytes.
  const std::string huge(30000, 'A');
  const struct {
    const char* name;
    std::string bytes;
    ListReadStatus status;
    std::string text;  // what Load puts into the box
    Symbols symbols;   // what a scan takes from it
  } cases[] = {
      {"empty", "", ListReadStatus::kEmpty, "", {}},
      {"no line end", "ibm", ListReadStatus::kOk, "ibm", {"IBM"}},
      {"lf only", "ibm\nmsft\n", ListReadStatus::kOk, "ibm\nmsft\n", {"IBM", "MSFT"}},
      {"cr only", "ibm\rmsft", ListReadStatus::kOk, "ibm\rmsft", {"IBM", "MSFT"}},
      {"nul inside",
       std::string("ib\0m\r\nx", 7),
       ListReadStatus::kOk,
       std::string("ib\0m\r\nx", 7),
       {std::string("IB\0M", 4), "X"}},
      {"only line ends", "\r\n\r\n\n\r", ListReadStatus::kOk, "\r\n\r\n\n\r", {}},
      {"blanks and tabs",
       " \t ibm \t\r\n\t\r\n",
       ListReadStatus::kOk,
       " \t ibm \t\r\n\t\r\n",
       {"IBM"}},
      {"huge line",
       huge,
       ListReadStatus::kOk,
       huge.substr(0, kListFileMaxBytes),
       {huge.substr(0, kListFileMaxBytes)}},
  };
  // ScanSymbols splits on CR, LF or CRLF, trims blanks and tabs, upper-cases, and drops empty
  // lines. A NUL inside a line stays part of its symbol, so "ib\0m" becomes the 4-byte "IB\0M".
  for (const auto& c : cases) {
    const std::string path = dir.Write(std::string(c.name) + ".lst", c.bytes);
    const CListRead read = ReadSymbolListFile(path);
    EXPECT_EQ(read.status, c.status) << c.name;
    EXPECT_EQ(read.text, c.text) << c.name;
    EXPECT_EQ(ScanSymbols(read.text), c.symbols) << c.name;
  }
  // Every byte value: read whole, and no scan symbol holds a line break or edge blank.
  const CListRead read = ReadSymbolListFile(dir.Write("binary.lst", binary));
  EXPECT_EQ(read.text, binary);
  for (const std::string& symbol : ScanSymbols(read.text)) {
    // However the bytes fall, a symbol holds no CR or LF and starts and ends above the space byte
    // 0x20.
    EXPECT_EQ(symbol.find_first_of("\r\n"), std::string::npos);
    EXPECT_GT(static_cast<unsigned char>(symbol.front()), 0x20);
    EXPECT_GT(static_cast<unsigned char>(symbol.back()), 0x20);
  }
  EXPECT_EQ(ReadSymbolListFile(dir.File("missing.lst")).status, ListReadStatus::kCannotOpen);
  // A missing file and a folder both read as kCannotOpen.
  EXPECT_EQ(ReadSymbolListFile(dir.Path()).status, ListReadStatus::kCannotOpen);  // a folder
}

TEST(ListFile, DeleteReportsWhatHappened) {
  CTempDir dir;
  const std::string path = dir.Write("old.lst", "IBM");
  EXPECT_EQ(DeleteSymbolListFile("  "), ListDeleteStatus::kBlankName);
  EXPECT_EQ(DeleteSymbolListFile(path), ListDeleteStatus::kDeleted);
  // The second delete fails because the first one already removed the file.
  EXPECT_EQ(DeleteSymbolListFile(path), ListDeleteStatus::kFailed);
  EXPECT_STREQ(SymbolListMessage(ListDeleteStatus::kFailed), kListNotDeletedText);
}

// The order is byte-wise, so "IBM" sorts before "aapl" and "10" before "9". Empty lines are
// dropped, repeats are kept, every line gains CRLF, and text with no symbols comes back unchanged.
TEST(Alphabetize, SortsByteWiseAndEndsEveryLineWithCrLf) {
  const struct {
    std::string text;
    std::string sorted;
  } cases[] = {
      {"msft\r\nIBM\r\n\r\naapl", "IBM\r\naapl\r\nmsft\r\n"},
      {"9\n10\n", "10\r\n9\r\n"},
      {"b\ra\r", "a\r\nb\r\n"},
      {"same\r\nsame\r\n", "same\r\nsame\r\n"},
      {"\r\n\r\n", "\r\n\r\n"},  // no symbols: unchanged
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AlphabetizeSymbolText(c.text), c.sorted) << c.text;
}

TEST(Alphabetize, TakesAtMostFiveThousandSymbols) {
  std::string text;
  // Every name has six digits, so byte-wise order matches numeric order, and S105000 is the first
  // symbol past a five-thousand cap.
  for (int i = 0; i < 5100; ++i) text += "S" + std::to_string(100000 + i) + "\r\n";
  const std::string sorted = AlphabetizeSymbolText(text);
  EXPECT_EQ(ScanSymbols(sorted).size(), kAlphabetizeMaxSymbols);
  EXPECT_EQ(sorted.find("S105000"), std::string::npos);
}

TEST(ScanSymbols, TrimsUpperCasesAndDropsEmptyLines) {
  // The "Empty List" placeholder is itself a symbol to a scan, and repeats are not removed.
  EXPECT_EQ(ScanSymbols("ibm\r\n \r\nmsft  \r\n\r\n"), (Symbols{"IBM", "MSFT"}));
  EXPECT_EQ(ScanSymbols("Empty List"), (Symbols{"EMPTY LIST"}));
  EXPECT_EQ(ScanSymbols("ibm\r\nibm"), (Symbols{"IBM", "IBM"}));  // the scan keeps repeats
}

// The import takes the first field of each line, split on comma, semicolon or tab, with quotes
// removed, so "I, B, M" inside quotes does not split. It skips a byte-order mark and a header only
// on the first line, folds case when counting duplicates, and rejects lines holding blanks or
// control bytes. An empty first field drops the line without counting it as rejected.
TEST(ImportSymbols, TakesWhatATraderExpects) {
  const struct {
    const char* name;
    std::string bytes;
    Symbols symbols;
    int duplicates;
    int rejected;
    bool header;
  } cases[] = {
      {"one per line", "ibm\nmsft\n", {"IBM", "MSFT"}, 0, 0, false},
      {"crlf and blank lines", "\r\nibm\r\n\r\n  \r\nmsft\r\n", {"IBM", "MSFT"}, 0, 0, false},
      {"csv with header",
       "Symbol,Name,Last\nIBM,International,120\nMSFT,Micro,300\n",
       {"IBM", "MSFT"},
       0,
       0,
       true},
      {"ticker header", "ticker\naapl\n", {"AAPL"}, 0, 0, true},
      {"quoted fields",
       "\"Symbol\",\"Name\"\n\"ibm\",\"I, B, M\"\n\"BRK.B\",x\n",
       {"IBM", "BRK.B"},
       0,
       0,
       true},
      {"duplicates in any case", "ibm\nIBM\n Ibm \nmsft\n", {"IBM", "MSFT"}, 2, 0, false},
      {"semicolons and tabs", "ibm;1\nmsft\t2\n", {"IBM", "MSFT"}, 0, 0, false},
      {"byte-order mark", "\xEF\xBB\xBFSymbol\nibm\n", {"IBM"}, 0, 0, true},
      {"not symbols",
       "ibm\nhello world\n\x01"
       "a\x02"
       "b\nmsft\n",
       {"IBM", "MSFT"},
       0,
       2,
       false},
      {"empty first field", ",ibm\nmsft\n", {"MSFT"}, 0, 0, false},
      {"a symbol named like a header later", "ibm\ncode\n", {"IBM", "CODE"}, 0, 0, false},
      {"nothing", "", {}, 0, 0, false},
  };
  for (const auto& c : cases) {
    const CSymbolImport import = ImportSymbols(c.bytes);
    EXPECT_EQ(import.symbols, c.symbols) << c.name;
    EXPECT_EQ(import.duplicates, c.duplicates) << c.name;
    EXPECT_EQ(import.rejected, c.rejected) << c.name;
    EXPECT_EQ(import.headerSkipped, c.header) << c.name;
  }
  // SymbolListText ends every symbol with CRLF, including the last.
  EXPECT_EQ(SymbolListText({"IBM", "MSFT"}), "IBM\r\nMSFT\r\n");
}

}  // namespace

// A list is text as a list box holds it: printable bytes, tab and the line ends, in valid UTF-8.
// What the size limit of a read cuts off in the middle of a character is no fault.
TEST(ListText, IsTextOnlyWhenABoxWouldHoldIt) {
  struct CCase {
    const char* name;
    std::string bytes;
    ListTextCheck expected;
  };
  const CCase cases[] = {
      {"symbols with line ends", "ACME\r\nZEPH\n\tBRK.B \r\n", ListTextCheck::kText},
      {"empty", "", ListTextCheck::kText},
      {"UTF-8 names", "CAF\xc3\x89\r\n\xe2\x82\xac\r\n\xf0\x9f\x93\x88\r\n", ListTextCheck::kText},
      {"a character cut at the end", "ACME\r\n\xe2\x82", ListTextCheck::kText},
      {"a NUL", std::string("ACME\0ZEPH", 9), ListTextCheck::kNotText},
      {"a control byte", "ACME\x01\r\n", ListTextCheck::kNotText},
      {"DEL", "ACME\x7f\r\n", ListTextCheck::kNotText},
      {"Latin-1", "CAF\xc9\r\n", ListTextCheck::kNotText},
      {"a stray continuation byte",
       "\x80"
       "ACME",
       ListTextCheck::kNotText},
      {"an overlong slash", "\xc0\xaf", ListTextCheck::kNotText},
      {"an overlong three-byte form", "\xe0\x80\xaf", ListTextCheck::kNotText},
      {"a surrogate", "\xed\xa0\x80", ListTextCheck::kNotText},
      {"above U+10FFFF", "\xf4\x90\x80\x80", ListTextCheck::kNotText},
      {"a cut character in the middle",
       "\xe2\x82"
       "ACME",
       ListTextCheck::kNotText},
      {"an executable's head",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0",
                   8),
       ListTextCheck::kNotText},
  };
  // Sequences cut short are accepted only at the very end of the bytes; the same cut before more
  // text is rejected.
  for (const CCase& c : cases) {
    EXPECT_EQ(CheckListText(c.bytes), c.expected) << c.name;
  }
}
