/*
 * Turns orders into ten-cell text rows, merges the three order lists by time, sums each symbol's
 * trades from the rows' own texts and writes everything as one CR LF text file. CTradeLog::Refresh
 * runs the chain MergeOrders, MakeTradeLogRow, then SaveAs, which runs TradeLogText and
 * ComputeSummary. The file goes through CAtomicFile: open, write, commit. ChooseTradeLogPath fixes
 * the path once, before the log is made.
 */
#include "orders/tradelog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "base/fileio.h"
#include "base/log.h"
#include "base/strprintf.h"

namespace {

// When the text would not fit the 64-byte buffer, strftime returns 0 and the result is empty.
std::string LocalTimeText(int32_t t, const char* format) {
  const time_t value = t;
  struct tm fields {};
  localtime_r(&value, &fields);
  char text[64];
  const size_t length = strftime(text, sizeof text, format, &fields);
  return std::string(text, length);
}

// Pending, and any status not listed, gives the plain pending text.
std::string StatusText(const COrder& order) {
  switch (order.m_status) {
    case OrderStatus::Placed:
      return tradelogtext::kPlaced;
    case OrderStatus::Unsent:
      return std::string(tradelogtext::kPending) + " (" + order.m_reason + ")";
    case OrderStatus::Pending:
      break;
  }
  return tradelogtext::kPending;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Reads only the leading number, so "12.5000(12.4000, 12.6000)" gives 12.5. Text with no number
// gives 0.
float LeadingFloat(const std::string& text) {
  return std::strtof(text.c_str(), nullptr);
}
int32_t LeadingInt(const std::string& text) {
  return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// Windows line ends, whatever the platform.
void AppendLine(std::string& out, const std::string& line) {
  out += line;
  out += "\r\n";
}

}  // namespace

CTradeLogRow MakeTradeLogRow(const COrder& order) {
  CTradeLogRow row;
  auto& c = row.cells;
  c[kColDate] = LocalTimeText(order.m_time, "%m/%d/%y");
  c[kColTime] = LocalTimeText(order.m_time, "%H:%M:%S");
  // The interval name is part of the cell, so the summaries group by symbol and interval together,
  // e.g. "ABC(5 min)".
  c[kColSymbol] = order.m_symbol + "(" + order.m_intervalName + ")";
  c[kColAccount] = order.m_account;
  c[kColSide] = order.m_side;
  c[kColType] = order.m_orderType;
  c[kColPrice] = StrPrintf("%.4f(%.4f, %.4f)", order.m_price, order.m_bid, order.m_ask);
  c[kColSize] = StrPrintf("%ld", static_cast<long>(order.m_quantity));
  c[kColMode] = order.m_mode + (order.m_instant ? tradelogtext::kInstantSuffix : "");
  c[kColStatus] = StatusText(order);
  row.unsent = order.m_status == OrderStatus::Unsent;
  return row;
}

std::vector<const COrder*> MergeOrders(const std::vector<const COrder*>& pending,
                                       const std::vector<const COrder*>& unsent,
                                       const std::vector<const COrder*>& placed) {
  std::vector<const COrder*> merged;
  merged.reserve(pending.size() + unsent.size() + placed.size());
  merged.insert(merged.end(), pending.begin(), pending.end());
  merged.insert(merged.end(), unsent.begin(), unsent.end());
  merged.insert(merged.end(), placed.begin(), placed.end());
  // Each order goes before the first one with a strictly later time: a stable sort by time.
  std::stable_sort(merged.begin(), merged.end(),
                   [](const COrder* a, const COrder* b) { return a->m_time < b->m_time; });
  return merged;
}

// Counts only rows from index `first` on that are not unsent and whose Symbol cell equals `symbol`
// exactly. Price and size are read back from the cell texts, so the sums carry the 4-decimal
// rounding of the Price cell.
CTradeSummary ComputeSummary(const std::vector<CTradeLogRow>& rows, const std::string& symbol,
                             size_t first) {
  int32_t bought = 0;
  int32_t sold = 0;
  int32_t timesOfBuy = 0;
  int32_t timesOfSell = 0;
  int32_t total = 0;
  float cash = 0;  // summed in single precision, as the window has always shown it
  for (size_t i = first; i < rows.size(); ++i) {
    const CTradeLogRow& row = rows[i];
    if (row.unsent || row.cells[kColSymbol] != symbol) continue;
    const int32_t size = LeadingInt(row.cells[kColSize]);
    const float price = LeadingFloat(row.cells[kColPrice]);
    // The side is upper-cased before the compare. Any side other than the buy text, a short sale
    // included, counts as sold.
    if (Upper(row.cells[kColSide]) == ordertext::kBuy) {
      bought += size;
      ++timesOfBuy;
      cash -= price * static_cast<float>(size);
    } else {
      sold += size;
      ++timesOfSell;
      cash += price * static_cast<float>(size);
    }
    ++total;
  }

  CTradeSummary s;
  s.symbol = symbol;
  // Worked example: buy 100 at 10, then sell 40 at 12. Bought is 100, sold is 40, position is 60
  // (Long), and cash is -1000 + 480 = -520.
  const int32_t position = bought - sold;
  s.openPosition = position == 0  ? tradelogtext::kNone
                   : position > 0 ? tradelogtext::kLong
                                  : tradelogtext::kShort;
  s.openSize = StrPrintf("%d", std::abs(position));
  s.timesOfBuy = StrPrintf("%d", timesOfBuy);
  s.timesOfSell = StrPrintf("%d", timesOfSell);
  s.totalTrades = StrPrintf("%d", total);
  // When flat, the close profit is just the cash sum.
  if (position == 0) {
    s.openEntry = tradelogtext::kNone;
    s.closeProfit = StrPrintf("%.4f", cash);
    return s;
  }
  // The open position is marked at the price of its latest entry: for a long the latest row
  // that is not a short sale, for a short the latest row.
  for (size_t i = rows.size(); i-- > first;) {
    const CTradeLogRow& row = rows[i];
    if (row.unsent || row.cells[kColSymbol] != symbol) continue;
    // Continuing the example, the sell row at 12 is not a short sale, so it is the entry. Close
    // profit is 12 * 60 - 520 = 200.
    if (position > 0 && Upper(row.cells[kColSide]) == ordertext::kShort) continue;
    const float price = LeadingFloat(row.cells[kColPrice]);
    s.openEntry = StrPrintf("%.4f", price);
    s.closeProfit = StrPrintf("%.4f", price * static_cast<float>(position) + cash);
    break;
  }
  return s;
}

std::string TradeLogText(const std::vector<CTradeLogRow>& rows) {
  std::string out;
  std::string line;
  for (const char* heading : tradelogtext::kHeadings) (line += heading) += '\t';
  AppendLine(out, line);
  // The rule under the headings is a fixed 94 dashes.
  AppendLine(out, std::string(94, '-'));
  std::vector<std::string> symbols;
  for (const CTradeLogRow& row : rows) {
    line.clear();
    for (const std::string& cell : row.cells) (line += cell) += '\t';
    AppendLine(out, line);
    const std::string& symbol = row.cells[kColSymbol];
    // Unsent rows add their symbol here too. A symbol with only unsent rows gets a summary of zero
    // counts.
    if (std::find(symbols.begin(), symbols.end(), symbol) == symbols.end()) {
      symbols.push_back(symbol);
    }
  }
  AppendLine(out, tradelogtext::kSummaryLine);
  for (const std::string& symbol : symbols) {
    // Each summary scans every row (first = 0), not only the rows of its symbol.
    const CTradeSummary s = ComputeSummary(rows, symbol, 0);
    AppendLine(out, "Symbol: " + s.symbol);
    AppendLine(out, "Total Trades:\t\t" + s.totalTrades);
    AppendLine(out, "   Long Trades:\t\t" + s.timesOfBuy);
    AppendLine(out, "   Short Trades:\t" + s.timesOfSell);
    AppendLine(out, "Open Entry:\t\t" + s.openEntry);
    AppendLine(out, "Open Position:\t\t" + s.openPosition);
    AppendLine(out, "Open Size:\t\t" + s.openSize);
    AppendLine(out, "Close Profit:\t\t" + s.closeProfit);
    AppendLine(out, "");
    AppendLine(out, "");
  }
  return out;
}

std::string ChooseTradeLogPath(const std::string& homeFolder, int32_t now) {
  namespace fs = std::filesystem;
  std::string folder = homeFolder + "/" + tradelogtext::kFolder;
  std::error_code error;
  // The error_code overloads report failure without throwing. Whether the folder was made or
  // already existed, is_directory decides.
  fs::create_directories(folder, error);
  if (!fs::is_directory(folder, error)) folder = homeFolder;
  const std::string base = folder + "/TL" + LocalTimeText(now, "%m%d%y") + ".";
  // The first free number wins: when ".000" exists and ".001" does not, ".001" is used. The
  // existence check and the later write are separate steps.
  for (int n = 0;; ++n) {
    const std::string candidate = base + StrPrintf("%03d", n);
    if (!FileExists(candidate)) return candidate;
  }
}

bool CTradeLog::Refresh(const std::vector<const COrder*>& pending,
                        const std::vector<const COrder*>& unsent,
                        const std::vector<const COrder*>& placed) {
  // The rows are replaced before the save, so Rows() shows the new orders even when the write
  // fails.
  m_rows.clear();
  for (const COrder* order : MergeOrders(pending, unsent, placed)) {
    m_rows.push_back(MakeTradeLogRow(*order));
  }
  return SaveAs(m_path);
}

bool CTradeLog::SaveAs(const std::string& path) const {
  CAtomicFile file;
  // Stops at the first failing step. Error() then gives the reason for the log.
  if (file.Open(path) && file.Write(TradeLogText(m_rows)) && file.Commit()) return true;
  LogPrintf("Trade log %s not written: %s", path.c_str(), file.Error().c_str());
  return false;
}
