// The drawn report and its text exports: the parameter block, the money-management and exit
// lines, the performance tables and the trade-by-trade table, laid out through IReportCanvas,
// with the text copy (all trade summary) and the trade-by-trade rows written as they are made.
#include <algorithm>
#include <cmath>

#include "base/strprintf.h"
#include "tradesignal/reportlayout.h"

namespace {

// Passed to StartDocument as the printed document's name when the report goes to a printer.
constexpr const char* kDocumentName = "TradeSignal Report";
// Margin in device units: the left edge of every line, the top of the first line on each page, and
// added again to the right and bottom extents reported in the result.
constexpr int32_t kMargin = 20;

// Title 14 point bold, section heads and column heads 10 point bold, body text 10 point regular.
const CReportFont kTitleFont{14, true};
const CReportFont kHeadFont{10, true};
const CReportFont kTextFont{10, false};

// One value of a table: its text and whether it is drawn in red.
struct CCell {
  std::string text;
  bool red = false;
};

// The cell is red only for a value below zero; zero and positive values stay black.
CCell Cell(const char* format, double value) {
  return CCell{FormatSigned(format, value), value < 0};
}

// The count is widened to double so it can go through the same "%.0f" formatting as the other
// cells, e.g. 12 gives "12".
CCell CountCell(int32_t value) {
  return CCell{FormatSigned("%.0f", value), value < 0};
}

// Two label/value pairs drawn side by side, and written as four tab-separated fields in the text
// copy.
struct CTableRow {
  std::string leftLabel;
  CCell left;
  std::string rightLabel;
  CCell right;
};

struct CTable {
  std::string title;
  std::vector<CTableRow> rows;
};

enum class TableKind { All, MoneyManagement, Long, Short };

// Picks the statistics scope and a few label or format variants for the kind, then builds 13 fixed
// rows from that scope.
CTable MakeTable(const CReportContext& c, TableKind kind) {
  const CReportStats& st = c.stats;
  CTable t;
  // The All kind keeps this default scope and the defaults below, changing only the drawdown
  // percentage label.
  int scope = kScopeAll;
  const char* ddLabel = "Max/Avg Draw Down";
  const char* ddPctLabel = "% Max/Avg DD vs. Profit";
  const char* avgWinFormat = "%7.4f";
  switch (kind) {
    case TableKind::All:
      t.title = "Performance Summary: All Trades";
      ddPctLabel = "% Max/Avg DD vs. Net Profit";
      break;
    case TableKind::MoneyManagement:
      t.title = "Performance Summary: All Trades for Money Management";
      scope = kScopeMM;
      break;
    case TableKind::Long:
      t.title = "Performance Summary: Long Trades";
      scope = kScopeLong;
      avgWinFormat = "%5.4f";
      break;
    case TableKind::Short:
      t.title = "Performance Summary: Short Trades";
      scope = kScopeShort;
      ddLabel = "Max Draw Down";
      avgWinFormat = "%5.4f";
      break;
  }
  const CScopeStats& s = st.m_scope[scope];
  // Max and average drawdown share one cell joined by a slash, and this cell is never red.
  const CCell dd{StrPrintf("$%7.2f/$%7.2f", s.m_maxDD, s.m_avgDD), false};
  // Red when either of the two percentages is negative.
  const CCell ddPct{FormatPercent(s.m_maxDDPct) + " / " + FormatPercent(s.m_avgDDPct),
                    s.m_maxDDPct < 0 || s.m_avgDDPct < 0};
  // Index and expectancy share one cell, red when either is negative.
  const CCell index{FormatSigned("%5.3f", s.m_index) + "/" + FormatSigned("%5.3f", s.m_expectancy),
                    s.m_index < 0 || s.m_expectancy < 0};
  // The first four right-hand values come from the whole statistics, not the scope, so they are
  // the same in every table; all other values come from the chosen scope.
  t.rows = {
      {"Total Net Profit", Cell("$%7.4f", s.m_netProfit), "Buy/Hold Net Profit",
       Cell("$%7.4f", st.m_buyHoldProfit)},
      {"Total % Net Gain", Cell("%3.2f%%", s.m_netGainPct), "Buy/Hold % Gain",
       Cell("%3.2f%%", st.m_buyHoldPct)},
      {ddLabel, dd, "Buy/Hold Max Draw Down", Cell("$%7.2f", st.m_buyHoldMaxDD)},
      {ddPctLabel, ddPct, "% Buy/Hold Max DD vs. Profit", Cell("%3.2f%%", st.m_buyHoldDDPct)},
      {"Gross Profit", Cell("$%7.4f", s.m_grossProfit), "Total Trades", CountCell(s.m_totalTrades)},
      {"Gross Loss", Cell("$%7.4f", s.m_grossLoss), "Winning Trades", CountCell(s.m_winningTrades)},
      {"Avg win/Avg loss", Cell("%5.3f", s.m_ratio), "Winning Rate", Cell("%3.2f%%", s.m_winRate)},
      {"Profit Factor", Cell("%5.3f", s.m_profitFactor), "Quenmark/EXP Index", index},
      {"Avg Winning Trade", Cell(avgWinFormat, s.m_avgWin), "Consecutive Winning Trades",
       CountCell(s.m_consecWins)},
      {"Avg Losing Trade", Cell("%5.4f", s.m_avgLoss), "Consecutive Losing Trades",
       CountCell(s.m_consecLosses)},
      {"Avg Trade", Cell("$%7.4f", s.m_avgTrade), "Avg Holding Bars", CountCell(s.m_avgBars)},
      {"Largest Winning Trade", Cell("$%7.4f", s.m_largestWin), "Avg Winning Bars",
       CountCell(s.m_avgWinBars)},
      {"Largest Losing Trade", Cell("$%7.4f", s.m_largestLoss), "Avg Losing Bars",
       CountCell(s.m_avgLossBars)},
  };
  return t;
}

// Tables come in the order All, Money Management, Long, Short. The money-management table needs
// both its view flag and money management on. Long and short follow ShowsLong and ShowsShort, so
// the All view or a Filter Chart adds both side tables.
std::vector<CTable> Tables(const CReportContext& c) {
  std::vector<CTable> tables;
  if (c.view.m_viewAll) tables.push_back(MakeTable(c, TableKind::All));
  if (c.view.m_viewMM && c.mmOn) tables.push_back(MakeTable(c, TableKind::MoneyManagement));
  if (c.ShowsLong()) tables.push_back(MakeTable(c, TableKind::Long));
  if (c.ShowsShort()) tables.push_back(MakeTable(c, TableKind::Short));
  return tables;
}

// When the adaptive profit or adaptive trailing flag is set, its number is replaced by the fixed
// text "APL" or "ATE".
std::vector<std::pair<std::string, std::string>> ParameterLines(const CReportContext& c) {
  const CTradeParams& p = c.source.m_params;
  return {
      {"TSPC", StrPrintf("%d", p.m_risk)},
      {"MONEYRISK", StrPrintf("%7.3f", p.m_monyRisk)},
      {"DEVIATION", StrPrintf("%7.3f", p.m_deviation)},
      {"NthBar", StrPrintf("%d", p.m_nthBar)},
      {"ProfitLevel",
       p.Has(kTsAdaptiveProfit) ? std::string("APL") : StrPrintf("%7.3f", p.m_profitLevel)},
      {"Trailing", p.Has(kTsAdaptiveTrailing) ? std::string("ATE") : StrPrintf("%f", p.m_trailing)},
      {"Initial ContractSize", StrPrintf("%d", p.m_contractSize)},
      {"PointValues", StrPrintf("%f", p.m_pointValues)},
      {"CostPerTrade", StrPrintf("%7.3f", p.m_costPerTrade)},
  };
}

// Modes 1 to 3 map to fixed percentages, and any other mode prints the raw m_rrdAmount. For
// example, mode 2 gives "RRD = 75%", while mode 0 with an amount of 500 gives "RRD = 500".
std::string MoneyManagementLine(const CReportContext& c) {
  if (!c.mmOn) return "Money Management: Not enabled";
  const CMoneyManagementBlock& mm = c.source.m_mm;
  std::string decrease;
  switch (mm.m_rrdMode) {
    case 1:
      decrease = "100%";
      break;
    case 2:
      decrease = "75%";
      break;
    case 3:
      decrease = "50%";
      break;
    default:
      decrease = StrPrintf("%d", mm.m_rrdAmount);
      break;
  }
  return StrPrintf(
      "Money Management : Start balance = $%d, RRI = %d, RRD = %s, shares/contracts per unit = "
      "%d",
      mm.m_startBalance, mm.m_rriAmount, decrease.c_str(), mm.m_sharesPerUnit);
}

std::string ExitsLine(const CReportContext& c) {
  // Exits are listed in this table's order. Each text ends in two spaces so that names appended
  // back to back stay apart.
  static const std::pair<uint32_t, const char*> kExits[] = {
      {kTsNthBar, "Nth Bar (NB)  "},
      {kTsIntelligentNth, "Intelligent Nth Bar (NI)  "},
      {kTsGreenBar, "Green Bar (GB)  "},
      {kTsVeltrixStop, "Veltrix Stop (ES)  "},
      {kTsMovingAverage, "Moving Average (MA)  "},
      {kTsBreakEven, "Break Even (BE)  "},
      {kTsTrailing, "Trailing (TR)  "},
      {kTsDayTrading, "End of Day (ED)  "},
      {kTsHalfSize, "Half Size Exit (IT)  "},
      {kTsIntraTradeRisk, "Intra-trade Risk Control(IC)  "},
      {kTsExtremeRisk, "Extreme Intra-Bar Risk Control(EC)  "},
  };
  std::string line = "Exits in effect: ";
  bool any = false;
  for (const auto& [bit, text] : kExits) {
    if (!c.source.m_params.Has(bit)) continue;
    line += text;
    any = true;
  }
  // Written when none of the exit flags is set.
  if (!any) line += "None";
  return line;
}

// Uses the first trade's entry time and the last trade's exit time, so c.trades must hold at least
// one trade.
std::string PeriodLine(const CReportContext& c) {
  return "(For " + c.symbol + " From " + FormatTradeTime(c.trades.front().m_entryTime, c.interval) +
         " to " + FormatTradeTime(c.trades.back().m_exitTime, c.interval) + ")";
}

// The running total shown beside each trade: that of the viewed scope.
int CumulativeScope(const CReportContext& c) {
  // A Filter Chart shows the trades of both sides, whatever view it forced.
  if (c.view.m_viewAll || c.source.m_filterChart) return 0;
  // The scope index into the cumulative profit arrays: 0 for all trades, 1 for long and 2 for
  // short. It falls back to 0 when no view flag is set.
  if (c.view.m_viewLong) return 1;
  if (c.view.m_viewShort) return 2;
  return 0;
}

// With money management on, the traded quantity is appended, e.g. "Buy/3".
std::string SideText(const CReportContext& c, const CTradeRecord& t) {
  std::string side = t.IsLong() ? "Buy" : "Sell";
  if (c.mmOn) side += StrPrintf("/%d", t.m_quantityMM);
  return side;
}

// Writes one tab-separated export line. With money management, two extra columns come before the
// bars held. For example, with a start balance of 10000 and a cumulative profit of 250.5, the
// cumulative column reads 10250.50.
std::string TradeTextRow(const CReportContext& c, const CTradeRecord& t, int number) {
  const int scope = CumulativeScope(c);
  // Cumulative values are offset by the start balance only when money management is on.
  const double start = c.mmOn ? c.source.m_mm.m_startBalance : 0;
  std::string row =
      StrPrintf("%d\t%s\t%s\t%.4f\t%s\t%.4f\t%s\t%.4f\t%.2f\t", number,
                FormatTradeTime(t.m_entryTime, c.interval).c_str(), SideText(c, t).c_str(),
                t.m_entryPrice, FormatTradeTime(t.m_exitTime, c.interval).c_str(), t.m_exitPrice,
                t.m_exitCodes.c_str(), t.m_profit, start + t.m_cumProfit[scope]);
  if (c.mmOn) {
    row += StrPrintf("%.4f\t%.2f\t", t.m_profitMM, start + t.m_cumProfitMM[scope]);
  }
  row += StrPrintf("%d\n", t.m_barsHeld);
  return row;
}

// --- drawing ---

// Lays lines out top to bottom; on a printer, breaks pages a quarter inch above the bottom
// and repeats the section's title on the new page. Without a canvas it only counts.
class CPager {
 public:
  // Printing needs a canvas as well as the flag. The break limit is the page height less a quarter
  // inch, e.g. 6600 high at 600 per inch gives 6450.
  CPager(IReportCanvas* canvas, bool printing) : m_canvas(canvas), m_printing(printing && canvas) {
    if (m_printing) {
      m_limit = m_canvas->PageHeight() - m_canvas->PixelsPerInchY() / 4;
    }
  }

  bool Drawing() const { return m_canvas != nullptr; }
  int32_t Width(const std::string& text, const CReportFont& font) {
    return m_canvas ? m_canvas->MeasureText(text, font).m_width : 0;
  }
  int32_t Height(const CReportFont& font) {
    // Measures a sample with a capital and a descender, so the line height covers both. Without a
    // canvas it returns 0, so quiet layout never advances.
    return m_canvas ? m_canvas->MeasureText("Ag", font).m_height : 0;
  }

  // Reserves a line of `height` and returns its top.
  int32_t Line(int32_t height) {
    // A page breaks only when printing, when this line would pass the limit, and when something is
    // already on the page. A line taller than the page therefore goes on a fresh page once instead
    // of forcing page after page.
    if (m_printing && m_y + height > m_limit && m_y > kMargin) {
      m_canvas->NewPage();
      m_y = kMargin;
      if (!m_section.empty()) {
        const int32_t h = Height(kHeadFont);
        Text(kMargin, m_y, m_section, kHeadFont, kReportBlack);
        m_y += h;
      }
    }
    const int32_t top = m_y;
    m_y += height;
    // On a printer m_y restarts at each page, so m_bottom is the deepest point reached on any
    // page, not the total height.
    m_bottom = std::max(m_bottom, m_y);
    return top;
  }
  // A blank line; like any line, it can cause a page break.
  void Skip(int32_t height) { Line(height); }
  // The title repeated under each page break; an empty title stops the repeating.
  void Section(const std::string& title) { m_section = title; }

  void Text(int32_t x, int32_t y, const std::string& text, const CReportFont& font,
            uint32_t colour) {
    // Without a canvas nothing is drawn and m_right is left unchanged.
    if (!m_canvas) return;
    m_canvas->DrawText(x, y, text, font, colour);
    // Tracks the rightmost point drawn, which becomes the report's width.
    m_right = std::max(m_right, x + Width(text, font));
  }
  // Right-aligned so that the text ends at `x`.
  void TextRight(int32_t x, int32_t y, const std::string& text, const CReportFont& font,
                 uint32_t colour) {
    Text(x - Width(text, font), y, text, font, colour);
  }
  // A number drawn decimal-aligned at `point`: the integer part of the absolute value ends
  // there, the point and the fraction follow; a value not above 0 is red, in parentheses.
  void Number(int32_t point, int32_t y, double value, int digits, const CReportFont& font) {
    // A value not above zero (zero included) is red. For example, -12.5 with 4 digits formats as
    // "12.5000"; "(12" is drawn to end at point and ".5000)" starts there. With 0 digits there is
    // no dot, so the whole text sits left of point.
    const bool red = !(value > 0);
    const std::string text = StrPrintf("%.*f", digits, std::fabs(value));
    const size_t dot = text.find('.');
    std::string whole = dot == std::string::npos ? text : text.substr(0, dot);
    std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot);
    if (red) {
      whole = "(" + whole;
      fraction += ")";
    }
    const uint32_t colour = red ? kReportRed : kReportBlack;
    TextRight(point, y, whole, font, colour);
    Text(point, y, fraction, font, colour);
  }
  void Frame(const CReportRect& rect) {
    if (m_canvas) m_canvas->FrameRect(rect);
  }
  // Room for the canvas's own picture, on one page.
  void Figure(int32_t width, int32_t height) {
    if (!m_canvas) return;
    // Reserving the figure as one line means a page break comes before it, never through it.
    const int32_t top = Line(height);
    m_canvas->DrawFigure(CReportRect{kMargin, top, kMargin + width, top + height});
    m_right = std::max(m_right, kMargin + width);
  }

  int32_t Right() const { return m_right; }
  int32_t Bottom() const { return m_bottom; }

 private:
  IReportCanvas* m_canvas;
  bool m_printing;
  // Stays 0 when not printing; it is only read when printing.
  int32_t m_limit = 0;
  // Top of the next line.
  int32_t m_y = kMargin;
  int32_t m_right = 0;
  int32_t m_bottom = 0;
  std::string m_section;
};

// The value column's right edge comes from the width of a sample label plus digits. Each pair goes
// into the copy as "label:\tvalue\n", followed by the money-management and exits lines at full
// width.
void DrawParameters(const CReportContext& c, CPager& pager, std::string& copy) {
  const int32_t valueAt = kMargin + pager.Width("DEVIATION  00000000", kTextFont);
  const int32_t h = pager.Height(kTextFont);
  for (const auto& [label, value] : ParameterLines(c)) {
    const int32_t y = pager.Line(h);
    pager.Text(kMargin, y, label, kTextFont, kReportBlack);
    pager.TextRight(valueAt, y, value, kTextFont, kReportBlack);
    copy += label + ":\t" + value + "\n";
  }
  for (const std::string& line : {MoneyManagementLine(c), ExitsLine(c)}) {
    const int32_t y = pager.Line(h);
    pager.Text(kMargin, y, line, kTextFont, kReportBlack);
    copy += line + "\n";
  }
}

void DrawTables(const CReportContext& c, CPager& pager, std::string& copy) {
  // The right pair starts a gutter after the left pair, and each value is right-aligned at its
  // pair's end, sized from a sample of the longest label and value.
  const int32_t gutter = pager.Width("gutter size", kTextFont);
  const int32_t pairWidth = pager.Width("Percentage Buy/Hold Max Draw Down00000000%", kTextFont);
  const int32_t h = pager.Height(kTextFont);
  const int32_t hh = pager.Height(kHeadFont);
  const std::string period = PeriodLine(c);
  bool first = true;
  for (const CTable& table : Tables(c)) {
    // Tables are separated by two blank lines in the copy.
    if (!first) copy += "\n\n";
    first = false;
    pager.Skip(h);
    // Set so that a page break inside the table repeats its title.
    pager.Section(table.title);
    pager.Text(kMargin, pager.Line(hh), table.title, kHeadFont, kReportBlack);
    pager.Text(kMargin, pager.Line(h), period, kTextFont, kReportBlack);
    copy += table.title + "\n" + period + "\n";
    for (const CTableRow& row : table.rows) {
      const int32_t y = pager.Line(h);
      const int32_t right = kMargin + pairWidth + gutter;
      pager.Text(kMargin, y, row.leftLabel, kTextFont, kReportBlack);
      pager.TextRight(kMargin + pairWidth, y, row.left.text, kTextFont,
                      row.left.red ? kReportRed : kReportBlack);
      pager.Text(right, y, row.rightLabel, kTextFont, kReportBlack);
      pager.TextRight(right + pairWidth, y, row.right.text, kTextFont,
                      row.right.red ? kReportRed : kReportBlack);
      copy += row.leftLabel + "\t" + row.left.text + "\t" + row.rightLabel + "\t" + row.right.text +
              "\n";
    }
  }
  // Cleared so that later page breaks do not repeat the last table's title.
  pager.Section(std::string());
}

void DrawTrades(const CReportContext& c, CPager& pager, bool draw, CReportResult* result) {
  // Rows are exported only for the trade-by-trade export type with a sink. With neither that nor
  // drawing there is nothing to do.
  std::string* sink =
      c.request.m_exportType == kExportTradeByTrade ? c.request.m_exportSink : nullptr;
  if (!draw && !sink) return;
  const bool mm = c.mmOn;
  const int32_t h = pager.Height(kTextFont);
  const int32_t gutter = pager.Width("gutter size", kTextFont) / 2;
  // Column positions from sample texts; numbers are aligned on `point` inside their column.
  const int32_t numberWidth = pager.Width("00000", kTextFont) + gutter;
  const int32_t dateWidth = pager.Width("08Jun00 23:00", kTextFont) + gutter;
  const int32_t sideWidth = pager.Width("Sell 00000", kTextFont) + gutter;
  // Width of an integer part including its opening parenthesis; numbers place their decimal point
  // this far into the column.
  const int32_t intWidth = pager.Width("(00000", kTextFont);
  const int32_t priceWidth = pager.Width("0000 00000)", kTextFont) + gutter;
  const int32_t codesWidth = pager.Width("IN IT ED", kTextFont) + gutter;
  const int32_t cumWidth = pager.Width("(0000000 00)", kTextFont) + gutter;
  const int32_t cumIntWidth = pager.Width("(0000000", kTextFont);
  const int32_t barsWidth = pager.Width("Held", kTextFont) + gutter;

  int32_t x = kMargin;
  const int32_t xNumber = x;
  const int32_t xEntryDate = x += numberWidth;
  const int32_t xSide = x += dateWidth;
  const int32_t xEntry = x += sideWidth;
  const int32_t xExitDate = x += priceWidth;
  const int32_t xExit = x += dateWidth;
  const int32_t xCodes = x += priceWidth;
  const int32_t xProfit = x += codesWidth;
  const int32_t xCum = x += priceWidth;
  const int32_t xProfitMM = x += cumWidth;
  // Without money management, the two MM columns take no room, and the bars column lands where the
  // MM profit column would be.
  const int32_t xCumMM = mm ? x += priceWidth : x;
  const int32_t xBars = mm ? x += cumWidth : x;
  // Right edge of each row's rectangle.
  const int32_t rowRight = xBars + barsWidth;

  if (draw) {
    const std::string title = "Trade by Trade";
    pager.Skip(h);
    pager.Section(title);
    pager.Text(kMargin, pager.Line(pager.Height(kHeadFont)), title, kHeadFont, kReportBlack);
    // Two header lines: column names, then qualifiers such as with and without money management.
    int32_t y = pager.Line(h);
    pager.Text(xNumber, y, "Trade", kHeadFont, kReportBlack);
    pager.Text(xEntryDate, y, "Enter Date", kHeadFont, kReportBlack);
    pager.Text(xSide, y, "Pos.", kHeadFont, kReportBlack);
    pager.Text(xEntry, y, "Enter Price", kHeadFont, kReportBlack);
    pager.Text(xExitDate, y, "Exit Date", kHeadFont, kReportBlack);
    pager.Text(xExit, y, "Exit Price", kHeadFont, kReportBlack);
    pager.Text(xProfit, y, "P/L", kHeadFont, kReportBlack);
    if (mm) {
      pager.Text(xCum, y, "CumE.Q", kHeadFont, kReportBlack);
      pager.Text(xProfitMM, y, "P/L", kHeadFont, kReportBlack);
      pager.Text(xCumMM, y, "CumE.Q", kHeadFont, kReportBlack);
    } else {
      pager.Text(xCum, y, "CumP/L", kHeadFont, kReportBlack);
    }
    pager.Text(xBars, y, "Bars", kHeadFont, kReportBlack);
    y = pager.Line(h);
    if (mm) pager.Text(xSide, y, "/MM_Size", kHeadFont, kReportBlack);
    pager.Text(xProfit, y, "(w/o MM)", kHeadFont, kReportBlack);
    pager.Text(xCum, y, "(w/o MM)", kHeadFont, kReportBlack);
    if (mm) {
      pager.Text(xProfitMM, y, "(w MM)", kHeadFont, kReportBlack);
      pager.Text(xCumMM, y, "(w MM)", kHeadFont, kReportBlack);
    }
    pager.Text(xBars, y, "Held", kHeadFont, kReportBlack);
  }

  const int scope = CumulativeScope(c);
  const double start = mm ? c.source.m_mm.m_startBalance : 0;
  for (size_t k = 0; k < c.trades.size(); ++k) {
    const CTradeRecord& t = c.trades[k];
    // Trades of a hidden side are skipped, but numbering keeps k + 1, so numbers can have gaps,
    // e.g. a long-only view of long, short, long shows 1 and 3.
    if (t.IsLong() ? !c.ShowsLong() : !c.ShowsShort()) continue;
    const int number = static_cast<int>(k) + 1;
    // Exported before the draw check, so the export still works when nothing is drawn.
    if (sink) *sink += TradeTextRow(c, t, number);
    if (!draw) continue;
    const int32_t y = pager.Line(h);
    pager.Text(xNumber, y, StrPrintf("%d", number), kTextFont, kReportBlack);
    pager.Text(xEntryDate, y, FormatTradeTime(t.m_entryTime, c.interval), kTextFont, kReportBlack);
    pager.Text(xSide, y, SideText(c, t), kTextFont, kReportBlack);
    pager.Number(xEntry + intWidth, y, t.m_entryPrice, 4, kTextFont);
    pager.Text(xExitDate, y, FormatTradeTime(t.m_exitTime, c.interval), kTextFont, kReportBlack);
    pager.Number(xExit + intWidth, y, t.m_exitPrice, 4, kTextFont);
    pager.Text(xCodes, y, t.m_exitCodes, kTextFont, kReportBlack);
    pager.Number(xProfit + intWidth, y, t.m_profit, 4, kTextFont);
    pager.Number(xCum + cumIntWidth, y, start + t.m_cumProfit[scope], 2, kTextFont);
    if (mm) {
      pager.Number(xProfitMM + intWidth, y, t.m_profitMM, 4, kTextFont);
      pager.Number(xCumMM + cumIntWidth, y, start + t.m_cumProfitMM[scope], 2, kTextFont);
    }
    pager.Text(xBars, y, StrPrintf("%d", t.m_barsHeld), kTextFont, kReportBlack);
    const CReportRect rect{kMargin, y, rowRight, y + h};
    // Each drawn row's rectangle is recorded with its zero-based trade index, so result must not
    // be null when drawing.
    result->m_rows.push_back(CReportRowRect{static_cast<int32_t>(k), rect});
    // Compared with the zero-based index. The selected row is framed and its top is reported.
    if (static_cast<int32_t>(k) == c.source.m_selectedTrade) {
      pager.Frame(rect);
      result->m_selectedRowY = y;
    }
  }
  pager.Section(std::string());
}

}  // namespace

void DrawReportAndExports(const CReportContext& c, CReportResult* result) {
  IReportCanvas* canvas = c.request.m_canvas;
  // A printed document needs both a canvas and the request's printing flag.
  const bool printing = canvas && c.request.m_printing;
  if (printing) canvas->StartDocument(kDocumentName);
  CPager pager(canvas, printing);

  std::string copy;
  const std::string title = "TradeSignal Report for " + c.symbol + " " + c.intervalText;
  pager.Text(kMargin, pager.Line(pager.Height(kTitleFont)), title, kTitleFont, kReportBlack);
  DrawParameters(c, pager, copy);
  // The figure comes only with the tables and a positive height. Its width is two table pairs plus
  // a gutter, matching the tables' drawn width.
  if (c.request.m_withTables && c.request.m_figureHeight > 0) {
    pager.Skip(pager.Height(kTextFont));
    pager.Figure(2 * pager.Width("Percentage Buy/Hold Max Draw Down00000000%", kTextFont) +
                     pager.Width("gutter size", kTextFont),
                 c.request.m_figureHeight);
  }
  // The tables are laid out for the text copy even when they are not drawn.
  CPager quiet(nullptr, false);
  // Without tables, the quiet pager lays them out with no canvas. The copy is still filled, while
  // nothing is drawn and the main pager's position and extents are untouched.
  DrawTables(c, c.request.m_withTables ? pager : quiet, copy);
  // The text copy goes to the sink only for the all-trade-summary export type.
  if (c.request.m_exportType == kExportAllTradeSummary && c.request.m_exportSink) {
    *c.request.m_exportSink += copy;
  }
  if (c.ShowsLong() || c.ShowsShort()) {
    // Rows are drawn only with a canvas and a request for trades, but DrawTrades may still export
    // them without drawing.
    DrawTrades(c, pager, canvas && c.request.m_withTrades, result);
  }
  if (printing) canvas->EndDocument();
  // The extents plus a margin. When printing, the height is that of the deepest page, not the sum
  // of the pages.
  result->m_width = pager.Right() + kMargin;
  result->m_height = pager.Bottom() + kMargin;
}
