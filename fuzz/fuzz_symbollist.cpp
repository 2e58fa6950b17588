// Fuzz target for custom symbol lists: any bytes must load, split into scan symbols, sort and
// import without a crash or a read past the data, and what comes out must keep its promises
// (symbols without line breaks or edge blanks, a sort that is already sorted when done again,
// imported symbols that import again unchanged).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/fileio.h"
#include "scan/symbollist.h"

namespace {

void CheckScanSymbols(std::string_view text) {
  for (const std::string& symbol : ScanSymbols(text)) {
    if (symbol.empty() || symbol.find_first_of("\r\n") != std::string::npos) std::abort();
    if (static_cast<unsigned char>(symbol.front()) <= 0x20) std::abort();
    if (static_cast<unsigned char>(symbol.back()) <= 0x20) std::abort();
    for (char c : symbol) {
      if (c >= 'a' && c <= 'z') std::abort();
    }
  }
}

void CheckAlphabetize(std::string_view text) {
  const std::string sorted = AlphabetizeSymbolText(text);
  if (AlphabetizeSymbolText(sorted) != sorted) std::abort();
}

void CheckImport(std::string_view bytes) {
  const CSymbolImport import = ImportSymbols(bytes);
  const CSymbolImport again = ImportSymbols(SymbolListText(import.symbols));
  // A first symbol that reads as a header word ("CODE") is taken for one the second time.
  const size_t skipped = again.headerSkipped ? 1 : 0;
  if (again.symbols.size() + skipped != import.symbols.size()) std::abort();
  for (size_t i = 0; i < again.symbols.size(); ++i) {
    if (again.symbols[i] != import.symbols[i + skipped]) std::abort();
  }
}

void CheckFileRead(std::string_view bytes) {
  static const std::string path = "/tmp/fuzz_symbollist." + std::to_string(getpid()) + ".lst";
  if (!WriteFileAtomically(path, bytes)) return;
  const CListRead read = ReadSymbolListFile(path);
  const std::string_view expected = bytes.substr(0, kListFileMaxBytes);
  if (read.text != expected) std::abort();
  if ((read.status == ListReadStatus::kEmpty) != bytes.empty()) std::abort();
  unlink(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Copied so that a read past the end is caught by the sanitizers.
  const std::string copy(reinterpret_cast<const char*>(data), size);
  CheckScanSymbols(copy);
  CheckAlphabetize(copy);
  CheckImport(copy);
  CheckFileRead(copy);
  return 0;
}
