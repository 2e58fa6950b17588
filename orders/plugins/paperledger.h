// The paper-trading plug-in's books: every order it receives is one CSV line in orders.csv,
// and a ledger per account keeps the position and average price of each symbol, the cash and
// the realised profit. The ledger is kept in ledger.csv beside it, rewritten whole after each
// order (a temporary file renamed over the old one), so the books survive a restart and a
// crash never leaves half a ledger. Built against the plug-in interface and the C++ standard
// library only. One thread at a time (the program calls plug-ins on its user-interface thread).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace paper {

struct CHolding {
  int64_t position = 0;  // > 0 long, < 0 short
  double average = 0;    // average price of the open position; 0 when flat
  double last = 0;       // the latest order price of the symbol, which open profit is marked at
};

struct CAccount {
  double cash = 0;                           // proceeds of sales minus the cost of purchases
  double realised = 0;                       // profit of closed quantities
  std::map<std::string, CHolding> holdings;  // by symbol

  double OpenProfit() const;
};

class CLedger {
 public:
  // Books one order: "BUY" adds to the position, "SELL" and "SHORT" take from it. Closing
  // quantities realise (price - average) per unit in the position's direction; a position
  // that crosses zero opens the rest at `price`. False (nothing booked) for an unknown side or
  // a quantity below 1.
  bool Book(const std::string& account, const std::string& symbol, const std::string& side,
            int32_t quantity, double price);
  void Reset() { m_accounts.clear(); }
  const std::map<std::string, CAccount>& Accounts() const { return m_accounts; }

  // The ledger file's text, and reading it back (false, ledger empty, when damaged).
  std::string Text() const;
  bool Parse(const std::string& text);

 private:
  std::map<std::string, CAccount> m_accounts;
};

// One CSV field: quoted (with inner quotes doubled) when it holds a comma, quote or line break.
std::string CsvField(const std::string& text);
// The fields of one CSV line.
std::vector<std::string> SplitCsv(const std::string& line);

// The paper folder: $VELTRIX_HOME/paper, else $HOME/.local/share/veltrix/paper.
std::string PaperFolder();

// The plug-in's state on disk: orders.csv and ledger.csv in one folder.
class CPaperBook {
 public:
  explicit CPaperBook(std::string folder);
  // Appends the order's line to orders.csv (the folder and the heading line are made when
  // missing), books it, and rewrites the ledger. `time` is local time, seconds since 1970.
  // False when the order line could not be written (the ledger is then left as it was).
  bool Order(int64_t time, const char* symbol, const char* side, int32_t quantity,
             const char* orderType, float price, const char* mode, const char* account);
  // Empties the ledger (orders.csv keeps the history).
  bool Reset();
  const CLedger& Ledger() const { return m_ledger; }
  const std::string& Folder() const { return m_folder; }
  std::string OrdersPath() const { return m_folder + "/orders.csv"; }
  std::string LedgerPath() const { return m_folder + "/ledger.csv"; }
  // Reads the ledger file again.
  void Reload();

 private:
  bool SaveLedger() const;

  std::string m_folder;
  CLedger m_ledger;
};

inline constexpr const char* kOrdersHeading = "time,symbol,side,quantity,type,price,mode,account";

}  // namespace paper
