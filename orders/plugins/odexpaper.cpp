// odexpaper.so: a paper-trading order client. Each order becomes one line of
// $VELTRIX_HOME/paper/orders.csv, stamped with the market's time (the program's market clock
// when it gives one, else the machine's), and is booked in a position and cash ledger per
// account; SetupClient shows the ledger (positions, realised and open profit) with a Reset
// button.
// Built against orders/odexapi.h only, like any broker's plug-in. MakeOrder returns at once.
#include <cstdio>
#include <ctime>
#include <memory>

#include "orders/odexapi.h"
#include "orders/plugins/paperledger.h"
#include "orders/plugins/paperwindow.h"

namespace {

// The program's market clock, when it has given one.
OdexMarketClockFn g_marketClock = nullptr;

int64_t OrderTime() {
  return g_marketClock != nullptr ? int64_t(g_marketClock()) : int64_t(std::time(nullptr));
}

paper::CPaperBook& Book() {
  static std::unique_ptr<paper::CPaperBook> book;
  if (!book) book = std::make_unique<paper::CPaperBook>(paper::PaperFolder());
  return *book;
}

}  // namespace

ODEX_EXPORT const char* ODEX_CALL GetClientVersion(void) {
  return ODEX_API_VERSION;
}

ODEX_EXPORT const char* ODEX_CALL GetClientName(void) {
  return "Paper Trading";
}

ODEX_EXPORT void ODEX_CALL SetMarketClock(OdexMarketClockFn clock) {
  g_marketClock = clock;
}

ODEX_EXPORT void ODEX_CALL SetupClient(void) {
  paper::ShowPaperWindow(Book());
}

ODEX_EXPORT void ODEX_CALL MakeOrder(const char* symbol, const char* side, int32_t quantity,
                                     const char* orderType, float price, const char* mode,
                                     const char* account) {
  paper::CPaperBook& book = Book();
  if (!book.Order(OrderTime(), symbol, side, quantity, orderType, price, mode, account)) {
    std::fprintf(stderr, "odexpaper: cannot write %s\n", book.OrdersPath().c_str());
  }
  paper::LedgerChanged(book);
}
