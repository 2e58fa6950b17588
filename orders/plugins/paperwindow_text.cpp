// The window-less build: SetupClient prints the ledger.
#include <cstdio>

#include "orders/plugins/paperledger.h"
#include "orders/plugins/paperwindow.h"

namespace paper {

void ShowPaperWindow(CPaperBook& book) {
  std::fputs(LedgerSummary(book).c_str(), stderr);
}

void LedgerChanged(CPaperBook& book) {}

}  // namespace paper
