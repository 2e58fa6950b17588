// Fuzz target for the paper-trading plug-in's ledger file: any bytes must either be rejected or
// read into books that write back to a text that reads the same, without a crash or a read past
// the data.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "orders/plugins/paperledger.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  paper::CLedger ledger;
  if (!ledger.Parse(text)) return 0;
  const std::string written = ledger.Text();
  paper::CLedger again;
  if (!again.Parse(written) || again.Text() != written) std::abort();
  // Booking on top of whatever was read keeps working.
  ledger.Book("fuzz", "SYM", "SELL", 3, 1.5);
  return 0;
}
