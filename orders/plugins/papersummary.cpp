/*
 * Renders the ledger as plain text: one line per account with cash, realised and open profit, then
 * one indented line per holding; snprintf cuts any line past 511 characters.
 */
#include <cstdio>

#include "orders/plugins/paperledger.h"
#include "orders/plugins/paperwindow.h"

namespace paper {

std::string LedgerSummary(const CPaperBook& book) {
  std::string out;
  char line[512];
  for (const auto& [name, a] : book.Ledger().Accounts()) {
    std::snprintf(line, sizeof line, "Account %s: cash %.2f, realised %.2f, open %.2f\n",
                  name.c_str(), a.cash, a.realised, a.OpenProfit());
    out += line;
    for (const auto& [symbol, h] : a.holdings) {
      std::snprintf(line, sizeof line, "  %s: %lld at %.4f, last %.4f\n", symbol.c_str(),
                    static_cast<long long>(h.position), h.average, h.last);
      out += line;
    }
  }
  return out;
}

}  // namespace paper
