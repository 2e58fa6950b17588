/*
 * Implements the list file operations and the parsing of list text. The file functions report
 * outcomes as status enums, which SymbolListMessage maps to editor texts. The text functions share
 * ForEachLine, which splits at every CR and LF byte, and differ in what they keep of each piece.
 * Alphabetize keeps non-empty lines exactly. ScanSymbols trims and upper-cases. ImportSymbols
 * takes only the first CSV field, skips a header, and rejects invalid fields and drops repeats.
 */
#include "scan/symbollist.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "base/fileio.h"

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Upper(c);
  return out;
}

// Blanks, tabs and other control bytes at either end of a symbol are never part of it.
std::string_view TrimSymbol(std::string_view piece) {
  // Every byte up to 0x20, compared as unsigned, is trimmed. Bytes above it, including those of
  // multi-byte UTF-8 characters and 0x7F, stay.
  auto trimmed = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!piece.empty() && trimmed(piece.front())) piece.remove_prefix(1);
  while (!piece.empty() && trimmed(piece.back())) piece.remove_suffix(1);
  return piece;
}

// Calls visit(piece) for each piece of `text` between CR and LF bytes, empty ones included.
template <class Visit>
void ForEachLine(std::string_view text, Visit visit) {
  size_t start = 0;
  // Running to i == size visits the piece after the last separator. "A\r\nB" gives A, an empty
  // piece and B, and a trailing LF gives a final empty piece.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
      visit(text.substr(start, i - start));
      start = i + 1;
    }
  }
}

bool EndsWith(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The first field of a CSV line: quoted (a doubled quote is one quote) or up to the first
// comma, semicolon or tab.
std::string FirstField(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  std::string field;
  if (i < line.size() && line[i] == '"') {
    // Text after the closing quote is ignored, and an unclosed quote takes the rest of the line;
    // "A""B",x gives A"B.
    for (++i; i < line.size(); ++i) {
      if (line[i] == '"') {
        if (i + 1 < line.size() && line[i + 1] == '"') {
          field += '"';
          ++i;
          continue;
        }
        break;
      }
      field += line[i];
    }
    return field;
  }
  // Blanks before the separator stay in the field; callers trim them.
  const size_t end = line.find_first_of(",;\t", i);
  return std::string(
      line.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
}

bool IsHeaderWord(const std::string& upper) {
  static const char* const kWords[] = {"SYMBOL",  "SYMBOLS",       "TICKER",
                                       "TICKERS", "TICKER SYMBOL", "CODE",
                                       "STOCK",   "SECURITY",      "INSTRUMENT"};
  for (const char* word : kWords) {
    if (upper == word) return true;
  }
  return false;
}

bool IsSymbolText(const std::string& symbol) {
  if (symbol.empty() || symbol.size() > kMaxImportSymbolChars) return false;
  // Field separators and quotes would split or change the symbol when the list is read again.
  return std::all_of(symbol.begin(), symbol.end(), [](char c) {
    return c > 0x20 && c < 0x7f && c != ',' && c != ';' && c != '"';
  });
}

}  // namespace

ListNameCheck CheckListFileName(const std::string& name) {
  // all_of is true for an empty name, so name.front() below is reached only with at least one
  // character.
  if (std::all_of(name.begin(), name.end(), IsBlank)) return ListNameCheck::kBlank;
  if (name.front() == '.' || IsDigit(name.front())) return ListNameCheck::kNotLetterFirst;
  return ListNameCheck::kOk;
}

std::string NormalizeListFileName(const std::string& name, const std::string& home) {
  if (std::all_of(name.begin(), name.end(), IsBlank)) return name;
  std::string out = name;
  // The suffix check is case-sensitive, so "tech.LST" becomes "tech.LST.lst".
  if (!EndsWith(out, kListExtension)) out += kListExtension;
  if (out.find('/') == std::string::npos) {
    // Only '/' marks a folder part. "tech" with home /h gives /h/lists/tech.lst, and with an empty
    // home it gives lists/tech.lst.
    out = (home.empty() ? std::string() : home + "/") + kListFolderName + "/" + out;
  }
  return out;
}

ListTextCheck CheckListText(const std::string& bytes) {
  const size_t size = bytes.size();
  size_t i = 0;
  while (i < size) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    // C0 controls other than tab, CR and LF, and DEL, make the bytes non-text. An empty input is
    // text.
    if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F) {
      return ListTextCheck::kNotText;
    }
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The lead byte fixes the length and the range the second byte may take (no overlong
    // forms, no surrogates, nothing above U+10FFFF).
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // Bytes 0x80 to 0xC1 and 0xF5 to 0xFF are never accepted as lead bytes and fall to the else
    // branch.
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return ListTextCheck::kNotText;
    }
    for (size_t k = 1; k < length; ++k) {
      if (i + k >= size) return ListTextCheck::kText;  // cut by the end of the bytes
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      const unsigned char from = k == 1 ? low : 0x80;
      const unsigned char to = k == 1 ? high : 0xBF;
      if (next < from || next > to) return ListTextCheck::kNotText;
    }
    i += length;
  }
  return ListTextCheck::kText;
}

CListRead ReadSymbolListFile(const std::string& path) {
  CListRead read;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return read;
  // A single fread into a buffer of kListFileMaxBytes bytes; anything beyond that is never read.
  std::string text(kListFileMaxBytes, '\0');
  const size_t got = std::fread(text.data(), 1, text.size(), file);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  // A read error after some bytes were read keeps them, and the read counts as kOk.
  if (failed && got == 0) return read;  // a folder opens but cannot be read
  text.resize(got);
  read.status = got == 0 ? ListReadStatus::kEmpty : ListReadStatus::kOk;
  read.text = std::move(text);
  return read;
}

CListSave SaveSymbolListFile(const std::string& path, const std::string& text,
                             const char* placeholder) {
  CListSave save;
  // The check runs on the whole path, so the path's first character decides kNotLetterFirst.
  save.nameCheck = CheckListFileName(path);
  if (save.nameCheck != ListNameCheck::kOk) {
    save.status = ListSaveStatus::kBadName;
    return save;
  }
  const std::string& whole = text.empty() ? std::string(placeholder) : text;
  // A text over the limit is still written, cut, and is then reported as kShortWrite below.
  save.written = whole.substr(0, kListFileMaxBytes);
  CAtomicFile file;
  // written is cleared on each failure, so a non-empty written means both Write and Commit
  // returned true.
  if (!file.Open(path)) {
    save.status = ListSaveStatus::kCannotOpen;
    save.written.clear();
    return save;
  }
  if (!file.Write(save.written) || !file.Commit()) {
    save.status = ListSaveStatus::kShortWrite;
    save.written.clear();
    return save;
  }
  save.status =
      save.written.size() == whole.size() ? ListSaveStatus::kSaved : ListSaveStatus::kShortWrite;
  return save;
}

ListDeleteStatus DeleteSymbolListFile(const std::string& path) {
  // A blank path is refused before std::remove is called; std::remove returns 0 only when the file
  // was removed.
  if (std::all_of(path.begin(), path.end(), IsBlank)) return ListDeleteStatus::kBlankName;
  return std::remove(path.c_str()) == 0 ? ListDeleteStatus::kDeleted : ListDeleteStatus::kFailed;
}

const char* SymbolListMessage(ListSaveStatus status, ListNameCheck nameCheck) {
  switch (status) {
    case ListSaveStatus::kSaved:
      return kListSavedText;
    case ListSaveStatus::kBadName:
      return nameCheck == ListNameCheck::kBlank ? kListEnterFilenameText : kListStartWithLetterText;
    case ListSaveStatus::kCannotOpen:
      return kListOpenForSaveFailedText;
    case ListSaveStatus::kShortWrite:
      return kListShortWriteText;
  }
  return "";
}

const char* SymbolListMessage(ListDeleteStatus status) {
  switch (status) {
    case ListDeleteStatus::kDeleted:
      return kListDeletedText;
    case ListDeleteStatus::kBlankName:
      return kListEnterFilenameText;
    case ListDeleteStatus::kFailed:
      return kListNotDeletedText;
  }
  return "";
}

std::string AlphabetizeSymbolText(std::string_view text) {
  std::vector<std::string> symbols;
  ForEachLine(text, [&](std::string_view piece) {
    // Pieces past the cap are dropped in order of appearance. Lines are not trimmed, so " A" sorts
    // before "A".
    if (!piece.empty() && symbols.size() < kAlphabetizeMaxSymbols) symbols.emplace_back(piece);
  });
  if (symbols.empty()) return std::string(text);
  // Byte-wise, as the neighbour-exchange passes compare; a stable sort gives the same order.
  std::stable_sort(symbols.begin(), symbols.end(), [](const std::string& a, const std::string& b) {
    // Example: b, A, 10 and 9 sort to 10, 9, A, b, since '1' < '9' < 'A' < 'b' as bytes. Equal
    // lines are kept, in their input order.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
  });
  return SymbolListText(symbols);
}

std::vector<std::string> ScanSymbols(std::string_view text) {
  std::vector<std::string> symbols;
  ForEachLine(text, [&](std::string_view piece) {
    const std::string_view symbol = TrimSymbol(piece);
    if (!symbol.empty()) symbols.push_back(UpperCase(symbol));
  });
  return symbols;
}

CSymbolImport ImportSymbols(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  CSymbolImport import;
  std::set<std::string> seen;
  bool first = true;
  ForEachLine(bytes, [&](std::string_view line) {
    // The header test comes first, then validity, then repeats. Rejected fields therefore never
    // enter seen, and only repeats of valid symbols count as duplicates.
    const std::string symbol = UpperCase(TrimSymbol(FirstField(line)));
    if (symbol.empty()) return;
    const bool wasFirst = first;
    // first flips on the first non-empty field. Blank lines before a header do not stop it being
    // skipped, and a header word on a later line is imported as a symbol.
    first = false;
    if (wasFirst && IsHeaderWord(symbol)) {
      import.headerSkipped = true;
      return;
    }
    if (!IsSymbolText(symbol)) {
      ++import.rejected;
      return;
    }
    // Repeats are matched after upper-casing, so "aapl" after "AAPL" counts as a duplicate.
    if (!seen.insert(symbol).second) {
      ++import.duplicates;
      return;
    }
    import.symbols.push_back(symbol);
  });
  return import;
}

std::string SymbolListText(const std::vector<std::string>& symbols) {
  std::string text;
  // Every symbol, the last included, ends in CR LF; an empty vector gives an empty text.
  for (const std::string& symbol : symbols) text += symbol + "\r\n";
  return text;
}
