// The trade log: every order the main window received this run, pending or placed, as rows of
// ten text cells, and the log file "tradelog/TL<mmddyy>.NNN" in the home folder that holds
// them all with one summary per symbol. The file is rewritten completely, atomically, at every
// change, so it always holds every order of the run. The summaries are computed from the
// rows' texts, exactly as the Trading Log window shows them. User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orders/order.h"

inline constexpr int kTradeLogColumns = 10;

enum TradeLogColumn : int {
  kColDate = 0,
  kColTime,
  kColSymbol,
  kColAccount,
  kColSide,
  kColType,
  kColPrice,
  kColSize,
  kColMode,
  kColStatus,
};

namespace tradelogtext {
inline constexpr std::array<const char*, kTradeLogColumns> kHeadings = {
    "Date",       "Time",        "Symbol",     "Account",        "Order Side",
    "Order Type", "Order Price", "Order Size", "Execution Mode", "Status"};
inline constexpr const char* kPlaced = "Placed";
inline constexpr const char* kPending = "Pending";
inline constexpr const char* kInstantSuffix = "/IOE";
inline constexpr const char* kSummaryLine =
    "------------------------------ Summary -----------------------------------------------";
inline constexpr const char* kNone = "None";
inline constexpr const char* kLong = "Long";
inline constexpr const char* kShort = "Short";
inline constexpr const char* kFolder = "tradelog";
}  // namespace tradelogtext

struct CTradeLogRow {
  std::array<std::string, kTradeLogColumns> cells;
  // An order that was never handed to a plug-in: its Status cell carries the reason and the
  // summaries leave it out, since it changed no position.
  bool unsent = false;
};

// The row of one order. Date and time are local ("%m/%d/%y", "%H:%M:%S"); the Status cell is
// "Placed", "Pending", or for an unsent order "Pending (" + reason + ")".
CTradeLogRow MakeTradeLogRow(const COrder& order);

// The orders in log order: by time, ascending; among equal times pending orders come first,
// then the unsent ones, then the placed ones, each list in its own order.
std::vector<const COrder*> MergeOrders(const std::vector<const COrder*>& pending,
                                       const std::vector<const COrder*>& unsent,
                                       const std::vector<const COrder*>& placed);

// The summary of one Symbol cell over rows[first..]: eight texts.
struct CTradeSummary {
  std::string symbol;
  std::string timesOfBuy;
  std::string timesOfSell;
  std::string openPosition;  // "None", "Long" or "Short"
  std::string openSize;
  std::string openEntry;    // "None" when flat; empty when no entry row was found
  std::string closeProfit;  // realised cash when flat, else marked at the open entry's price
  std::string totalTrades;
};
CTradeSummary ComputeSummary(const std::vector<CTradeLogRow>& rows, const std::string& symbol,
                             size_t first);

// The log file's text: headings, a rule, the rows, then the summary of every Symbol cell in the
// order of first appearance. Every line ends with CR LF; every heading and cell is followed by
// a tab.
std::string TradeLogText(const std::vector<CTradeLogRow>& rows);

// This run's log file: "TL" + the local date of `now` as "%m%d%y" + "." + the first three-digit
// number (from 000) that names no existing file, in `homeFolder`/tradelog (made when missing; in
// `homeFolder` itself when the sub-folder cannot be made).
std::string ChooseTradeLogPath(const std::string& homeFolder, int32_t now);

// The log of one run: its file path, fixed when made, and the rows of the last refresh.
class CTradeLog {
 public:
  explicit CTradeLog(std::string path) : m_path(std::move(path)) {}

  // Rebuilds the rows from the main window's lists and rewrites the file. False when the file
  // could not be written (the rows are refreshed all the same; the reason goes to the program
  // log).
  bool Refresh(const std::vector<const COrder*>& pending, const std::vector<const COrder*>& unsent,
               const std::vector<const COrder*>& placed);
  // "Save As": the same text to another file, atomically.
  bool SaveAs(const std::string& path) const;
  // "Clear All Logs": empties the rows; the file keeps its text until the next refresh.
  void ClearRows() { m_rows.clear(); }

  const std::string& Path() const { return m_path; }
  const std::vector<CTradeLogRow>& Rows() const { return m_rows; }

 private:
  std::string m_path;
  std::vector<CTradeLogRow> m_rows;
};
