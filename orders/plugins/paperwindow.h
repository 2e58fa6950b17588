// The paper-trading plug-in's window: built with Qt Widgets when the program has them,
// otherwise SetupClient prints the ledger to standard error.
#pragma once

#include <string>

namespace paper {

class CPaperBook;

// Shows (or raises) the window with the book's ledger. Does nothing visible without a running
// Qt application.
void ShowPaperWindow(CPaperBook& book);
// Refreshes the window, when shown, after an order.
void LedgerChanged(CPaperBook& book);
// The ledger as text lines: one per account (cash, realised, open profit) and one per holding.
std::string LedgerSummary(const CPaperBook& book);

}  // namespace paper
