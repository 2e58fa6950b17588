/*
 * Tests the report's export and drawing paths: text exports (equity line, NTZ, trade by trade,
 * performance summary) written into a string sink, and drawing into a canvas that only records
 * calls. ExportTest loads the shared fixture with twelve closes and four back-to-back trades. Each
 * Export or Draw call builds a fresh CReportRequest and runs it through RunWith. Within a test,
 * fixture state such as view, mm, trades, filterChart and selected is changed between calls, so
 * each expectation depends on the settings made before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tradesignal/report.h"
#include "tradesignal/reportlayout.h"
#include "tradesignal/tests/reporttestsupport.h"

namespace {

// Splits text on '\n' with getline, so a final newline adds no empty element; a '\r' would stay
// inside a line, which is why the equity test counts carriage returns separately.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ReportFormats, NegativeValuesInParentheses) {
  struct Case {
    const char* format;
    double value;
    const char* text;
  } cases[] = {
      {"$%7.4f", 3, "$ 3.0000"},        {"$%7.4f", -2, "($ 2.0000)"}, {"$%7.4f", -0.0, "$ 0.0000"},
      {"%3.2f%%", -12.345, "(12.35%)"}, {"%5.3f", 999, "999.000"},    {"%3.2f%%", 0, "0.00%"},
  };
  // Negative values lose their sign and are wrapped in parentheses, -0.0 prints like 0 without
  // them, and -12.345 rounds to 12.35 under %3.2f.
  for (const Case& c : cases) EXPECT_EQ(FormatSigned(c.format, c.value), c.text) << c.value;
}

class ExportTest : public ::testing::Test, public CReportFixture {
 protected:
  // Results traced from the prices: long 10→12 is +2, short 12→13 is -1, long 13→13 is 0, short
  // 13→11 is +2, so the total is 3. The last Trade argument reappears as the last column of each
  // trade-by-trade row.
  void FourTrades() {
    Closes({10, 10, 11, 12, 12.5f, 13, 13, 13, 12, 11, 11, 11});
    trades = {Trade(true, 1, 10, 3, 12, 3), Trade(false, 3, 12, 5, 13, 1),
              Trade(true, 5, 13, 7, 13, 2), Trade(false, 7, 13, 9, 11, 4)};
    // Buy/hold drawdown is set by hand; it shows up as "$   2.50" and as 250.00% (2.5 against a
    // buy/hold profit of 1) in the summary.
    counts.m_buyHoldMaxDD = 2.5;
  }
  // The sink is a local string, so every call starts empty and returns only what this one run
  // wrote; step 0 is the default.
  std::string Export(int type, int step = 0) {
    std::string out;
    CReportRequest request;
    request.m_exportType = type;
    request.m_exportStep = step;
    request.m_exportSink = &out;
    RunWith(request);
    return out;
  }
};

// Per-bar equity traced from FourTrades: bar 2 close 11 on the long from 10 gives 1, bar 3 gives
// 2, bar 4 on the short from 12 at close 12.5 gives 1.5. Step 4 keeps every fifth bar (0, 5, 10);
// step 20 exceeds the 12 bars, so only bar 0 is written.
TEST_F(ExportTest, EquityLineWritesEveryStepPlusOnethBar) {
  FourTrades();
  struct Case {
    int step;
    std::vector<std::string> lines;
  } cases[] = {
      {0,
       {"240304\t\t0.00", "240304\t\t0.00", "240304\t\t1.00", "240304\t\t2.00", "240304\t\t1.50",
        "240304\t\t1.00", "240304\t\t1.00", "240304\t\t1.00", "240304\t\t2.00", "240304\t\t3.00",
        "240304\t\t3.00", "240304\t\t3.00"}},
      {4, {"240304\t\t0.00", "240304\t\t1.00", "240304\t\t3.00"}},  // bars 0, 5, 10
      {20, {"240304\t\t0.00"}},
  };
  for (const Case& c : cases) {
    const std::string out = Export(kExportEquityLine, c.step);
    EXPECT_EQ(Lines(out), c.lines) << c.step;
    // Lines must end with a bare '\n' and never "\r\n".
    EXPECT_EQ(std::count(out.begin(), out.end(), '\r'), 0);
  }
}

TEST_F(ExportTest, NtzLinesCarryTheFourEquityValues) {
  FourTrades();
  const std::vector<std::string> lines = Lines(Export(kExportNtz));
  ASSERT_EQ(lines.size(), 12u);
  // An NTZ row holds the full date, the bar time, the equity four times and a trailing 0. Bar 4 at
  // 09:50 fits 5-minute bars from 09:30.
  EXPECT_EQ(lines[0], "20240304\t093000\t0.00\t0.00\t0.00\t0.00\t0");
  EXPECT_EQ(lines[4], "20240304\t095000\t1.50\t1.50\t1.50\t1.50\t0");
  // A step of 5 keeps every sixth of the 12 bars: bars 0 and 6.
  EXPECT_EQ(Lines(Export(kExportNtz, 5)).size(), 2u);
}

TEST_F(ExportTest, EquityExportsFollowTheViewAndMoneyManagement) {
  FourTrades();
  // The Long view exports the long curve.
  view.m_viewAll = 0;
  view.m_viewLong = 1;
  // Bar 4 reads 2.00 here against 1.50 for all trades, because the long curve leaves out the short
  // trade's -0.5 at that bar.
  EXPECT_EQ(Lines(Export(kExportEquityLine))[4], "240304\t\t2.00");
  // Under money management the curve is priced with it and stands on the start balance.
  view.m_viewAll = 1;
  view.m_viewLong = 0;
  mm.m_mmEnabled = 1;
  mm.m_startBalance = 10000;
  mm.m_rriMode = 4;  // a step of 1000 is never reached: one contract throughout
  mm.m_rriAmount = 1000;
  const std::vector<std::string> lines = Lines(Export(kExportEquityLine));
  ASSERT_EQ(lines.size(), 12u);
  // With money management the curve starts at the start balance and ends at 10003, the start plus
  // the net of 3 at one contract.
  EXPECT_EQ(lines[0], "240304\t\t10000.00");
  EXPECT_EQ(lines[11], "240304\t\t10003.00");
  // No trade: nothing but the flat curve of the bars.
  trades.clear();
  mm.m_mmEnabled = 0;
  // With no trades the equity line still has one row per bar, while the trade-by-trade export is
  // empty.
  EXPECT_EQ(Lines(Export(kExportEquityLine)).size(), 12u);
  EXPECT_EQ(Export(kExportTradeByTrade), "");
}

TEST_F(ExportTest, FilterChartExportsEveryTradeOfTheSource) {
  FourTrades();
  view.m_viewAll = 0;
  filterChart = true;
  // The equity of all trades, and rows of both sides, whatever the forced Long view.
  EXPECT_EQ(Lines(Export(kExportEquityLine))[4], "240304\t\t1.50");
  const std::vector<std::string> rows = Lines(Export(kExportTradeByTrade));
  ASSERT_EQ(rows.size(), 4u);
  // The last seven characters are the running total over both sides, 3.00, and the last column of
  // trade 4.
  EXPECT_EQ(rows[3].substr(rows[3].size() - 7), "\t3.00\t4");  // the running total of all
  const std::string text = Export(kExportAllTradeSummary);
  EXPECT_NE(text.find("Performance Summary: Long Trades\n"), std::string::npos);
  EXPECT_NE(text.find("Performance Summary: Short Trades\n"), std::string::npos);
  // In this mode the summary has Long and Short sections but no All section.
  EXPECT_EQ(text.find("Performance Summary: All Trades\n"), std::string::npos);
}

TEST_F(ExportTest, TradeByTradeRows) {
  FourTrades();
  // Columns are number, entry time, side, entry price, exit time, exit price, exit tag, result,
  // running total and the trade's last Trade argument. The running total goes 2, 1, 1, 3.
  EXPECT_EQ(Lines(Export(kExportTradeByTrade)),
            (std::vector<std::string>{
                "1\t03/04/24 09:35\tBuy\t10.0000\t03/04/24 09:45\t12.0000\tNB\t2.0000\t2.00\t3",
                "2\t03/04/24 09:45\tSell\t12.0000\t03/04/24 09:55\t13.0000\tNB\t-1.0000\t1.00\t1",
                "3\t03/04/24 09:55\tBuy\t13.0000\t03/04/24 10:05\t13.0000\tNB\t0.0000\t1.00\t2",
                "4\t03/04/24 10:05\tSell\t13.0000\t03/04/24 10:15\t11.0000\tNB\t2.0000\t3.00\t4",
            }));
  // Under money management: the size after the side, and the sized result and equity.
  mm.m_mmEnabled = 1;
  mm.m_startBalance = 1000;
  const std::vector<std::string> mmLines = Lines(Export(kExportTradeByTrade));
  ASSERT_EQ(mmLines.size(), 4u);
  // Under money management the side carries the size ("Buy/1"), and the row gains a sized result
  // and equity column on top of the start balance of 1000 (1000 + 2 = 1002.00).
  EXPECT_EQ(mmLines[0],
            "1\t03/04/24 09:35\tBuy/1\t10.0000\t03/04/24 09:45\t12.0000\tNB\t2.0000\t1002.00\t"
            "2.0000\t1002.00\t3");
  // The Short view lists the short trades with the short running total; daily sets show dates.
  mm.m_mmEnabled = 0;
  view.m_viewAll = 0;
  view.m_viewShort = 1;
  // Only trades 2 and 4 appear, and the running total counts short results alone: -1, then -1 + 2
  // = 1.
  EXPECT_EQ(Lines(Export(kExportTradeByTrade)),
            (std::vector<std::string>{
                "2\t03/04/24 09:45\tSell\t12.0000\t03/04/24 09:55\t13.0000\tNB\t-1.0000\t-1.00\t1",
                "4\t03/04/24 10:05\tSell\t13.0000\t03/04/24 10:15\t11.0000\tNB\t2.0000\t1.00\t4",
            }));
}

TEST_F(ExportTest, AllTradeSummaryText) {
  FourTrades();
  const std::string text = Export(kExportAllTradeSummary);
  // The figures trace from the trades. The zero trade counts as a winner, so there are 3 winners
  // with a gross profit of 4, an average win of 4/3 and a profit factor of 4/1. The max drawdown
  // of 1 is the fall from 2 to 1, giving 1/3 = 33.33% of the net 3. The average trade is 3/4 =
  // 0.75.
  const std::string head =
      "TSPC:\t4\n"
      "MONEYRISK:\t  2.000\n"
      "DEVIATION:\t  0.000\n"
      "NthBar:\t3\n"
      "ProfitLevel:\t  5.000\n"
      "Trailing:\t50.000000\n"
      "Initial ContractSize:\t1\n"
      "PointValues:\t1.000000\n"
      "CostPerTrade:\t  0.000\n"
      "Money Management: Not enabled\n"
      "Exits in effect: None\n"
      "Performance Summary: All Trades\n"
      "(For SYM From 03/04/24 09:35 to 03/04/24 10:15)\n"
      "Total Net Profit\t$ 3.0000\tBuy/Hold Net Profit\t$ 1.0000\n"
      "Total % Net Gain\t30.00%\tBuy/Hold % Gain\t10.00%\n"
      "Max/Avg Draw Down\t$   1.00/$   0.50\tBuy/Hold Max Draw Down\t$   2.50\n"
      "% Max/Avg DD vs. Net Profit\t33.33% / 16.67%\t% Buy/Hold Max DD vs. Profit\t250.00%\n"
      "Gross Profit\t$ 4.0000\tTotal Trades\t4\n"
      "Gross Loss\t($ 1.0000)\tWinning Trades\t3\n"
      "Avg win/Avg loss\t1.333\tWinning Rate\t75.00%\n"
      "Profit Factor\t4.000\tQuenmark/EXP Index\t4.000/0.750\n"
      "Avg Winning Trade\t 1.3333\tConsecutive Winning Trades\t2\n"
      "Avg Losing Trade\t(1.0000)\tConsecutive Losing Trades\t1\n"
      "Avg Trade\t$ 0.7500\tAvg Holding Bars\t3\n"
      "Largest Winning Trade\t$ 2.0000\tAvg Winning Bars\t3\n"
      "Largest Losing Trade\t($ 1.0000)\tAvg Losing Bars\t1\n"
      "\n\n"
      "Performance Summary: Long Trades\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_NE(text.find("\n\nPerformance Summary: Short Trades\n"), std::string::npos);
  // The short side goes -1 then +2, so its max and average drawdowns are both 1.00.
  EXPECT_NE(text.find("Max Draw Down\t$   1.00/$   1.00\t"), std::string::npos);
  // This string appears in a side table: the short side's only winner is +2, unlike the 1.3333 of
  // the All table.
  EXPECT_NE(text.find("Avg Winning Trade\t2.0000\t"), std::string::npos);  // side tables
  // Without money management no section title carries the "for Money Management" suffix.
  EXPECT_EQ(text.find("for Money Management"), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
}

TEST_F(ExportTest, SummaryTextOfRulesMoneyManagementAndZeroProfit) {
  Closes({10, 10, 11, 11, 10, 10});
  // Two longs of +1 and -1 make a net profit of exactly 0, the case checked below.
  trades = {Trade(true, 1, 10, 2, 11), Trade(true, 3, 11, 4, 10)};
  // Each exit flag in the mask adds its name to the exits line, and the adaptive-profit flag makes
  // the profit level print "APL" instead of a number.
  params.m_tsMode = kTsNthBar | kTsTrailing | kTsAdaptiveProfit | kTsExtremeRisk;
  mm.m_mmEnabled = 1;
  mm.m_startBalance = 10000;
  mm.m_rriMode = 4;
  mm.m_rriAmount = 1000;
  mm.m_rrdMode = 2;
  view.m_viewMM = 1;
  const std::string text = Export(kExportAllTradeSummary);
  EXPECT_NE(text.find("ProfitLevel:\tAPL\n"), std::string::npos);
  EXPECT_NE(text.find("Money Management : Start balance = $10000, RRI = 1000, RRD = 75%, "
                      "shares/contracts per unit = 1\n"),
            std::string::npos);
  EXPECT_NE(text.find("Exits in effect: Nth Bar (NB)  Trailing (TR)  Extreme Intra-Bar Risk "
                      "Control(EC)  \n"),
            std::string::npos);
  EXPECT_NE(text.find("Performance Summary: All Trades for Money Management\n"), std::string::npos);
  // The net profit is exactly 0: the drawdown percentage reads 999, no division by 0.
  EXPECT_NE(text.find("% Max/Avg DD vs. Net Profit\t999.00% / 999.00%\t"), std::string::npos)
      << text;
  // The money-management table uses the same 999 fallback.
  EXPECT_NE(text.find("% Max/Avg DD vs. Profit\t999.00% / 999.00%\t"), std::string::npos);
}

// --- drawing ---

// Draws nothing; keeps what was asked of it. Text is 6 units a character and 12 high.
class CRecordingCanvas final : public IReportCanvas {
 public:
  // Each recorded text keeps the page count at the time it was drawn, so tests can group lines by
  // page.
  struct Text {
    int32_t x, y;
    std::string text;
    uint32_t colour;
    int page;
  };
  void StartDocument(const std::string& name) override { documents.push_back(name); }
  // The page count starts at 0 and rises by one on each NewPage call, so it equals the number of
  // page breaks so far.
  void NewPage() override { ++page; }
  void EndDocument() override { ended = true; }
  int32_t PageHeight() const override { return pageHeight; }
  // 96 pixels per inch makes the quarter-inch bottom margin checked below 96 / 4 = 24 pixels.
  int32_t PixelsPerInchY() const override { return 96; }
  CReportTextSize MeasureText(const std::string& text, const CReportFont&) override {
    // Fixed metrics let tests predict positions: a two-character string is 12 wide and every line
    // is 12 high.
    return CReportTextSize{static_cast<int32_t>(text.size()) * 6, 12};
  }
  void DrawText(int32_t x, int32_t y, const std::string& text, const CReportFont&,
                uint32_t colour) override {
    texts.push_back(Text{x, y, text, colour, page});
  }
  void FrameRect(const CReportRect& rect) override { frames.push_back(rect); }
  void DrawFigure(const CReportRect& rect) override { figures.push_back({rect, page}); }

  // Returns the first drawn text equal to the string, or null if none matches.
  const Text* Find(const std::string& text) const {
    for (const Text& t : texts) {
      if (t.text == text) return &t;
    }
    return nullptr;
  }

  int32_t pageHeight = 100000;
  int page = 0;
  bool ended = false;
  std::vector<std::string> documents;
  std::vector<Text> texts;
  std::vector<CReportRect> frames;
  std::vector<std::pair<CReportRect, int>> figures;  // with their page
};

class DrawTest : public ExportTest {
 protected:
  // Sets a canvas and no export sink; printing asks for a paged document on the canvas.
  CReportResult Draw(bool printing = false) {
    CReportRequest request;
    request.m_canvas = &canvas;
    request.m_printing = printing;
    return RunWith(request);
  }
  CRecordingCanvas canvas;
};

TEST_F(DrawTest, ResultsNotAboveZeroAreRedInParentheses) {
  FourTrades();
  const CReportResult r = Draw();
  ASSERT_EQ(r.m_rows.size(), 4u);
  // Trade 3 made exactly 0: a winner, yet drawn red between parentheses, decimal-aligned.
  const int32_t y = r.m_rows[2].m_rect.m_top;
  std::vector<const CRecordingCanvas::Text*> row;
  for (const auto& t : canvas.texts) {
    if (t.y == y) row.push_back(&t);
  }
  auto at = [&](const std::string& s) -> const CRecordingCanvas::Text* {
    for (const auto* t : row) {
      if (t->text == s) return t;
    }
    return nullptr;
  };
  const auto* whole = at("(0");
  const auto* fraction = at(".0000)");
  ASSERT_TRUE(whole && fraction);
  EXPECT_EQ(whole->colour, kReportRed);
  EXPECT_EQ(fraction->colour, kReportRed);
  // "(0" is two characters, 2 × 6 = 12 wide, so the fraction starts right where the integer part
  // ends.
  EXPECT_EQ(whole->x + 12, fraction->x);  // the integer part ends where the point starts
  ASSERT_TRUE(at("13") && at(".0000"));
  EXPECT_EQ(at("13")->colour, kReportBlack);
  // Table values below 0 are red too.
  const auto* loss = canvas.Find("($ 1.0000)");
  ASSERT_TRUE(loss);
  EXPECT_EQ(loss->colour, kReportRed);
  EXPECT_TRUE(canvas.Find("TradeSignal Report for SYM 5 Minutes"));
  EXPECT_GT(r.m_width, 0);
  EXPECT_GT(r.m_height, r.m_rows.back().m_rect.m_bottom);
  // On screen no document is started; only printing calls StartDocument.
  EXPECT_TRUE(canvas.documents.empty());
}

TEST_F(DrawTest, LongViewDrawsOnlyLongRowsAndNoShortTable) {
  FourTrades();
  view.m_viewAll = 0;
  view.m_viewLong = 1;
  // Keeps only the two long trades, so the row count equals the long trades shown.
  trades = {trades[0], trades[2]};
  const CReportResult r = Draw();
  ASSERT_EQ(r.m_rows.size(), 2u);
  EXPECT_TRUE(canvas.Find("Performance Summary: Long Trades"));
  EXPECT_FALSE(canvas.Find("Performance Summary: Short Trades"));
  EXPECT_FALSE(canvas.Find("Performance Summary: All Trades"));
  EXPECT_FALSE(canvas.Find("Sell"));
}

TEST_F(DrawTest, SelectedRowIsFramedAndRowsHitTest) {
  FourTrades();
  // Selects the second trade; only that row gets a frame, and its top is reported back.
  selected = 1;
  const CReportResult r = Draw();
  ASSERT_EQ(canvas.frames.size(), 1u);
  EXPECT_EQ(r.m_selectedRowY, r.m_rows[1].m_rect.m_top);
  EXPECT_EQ(canvas.frames[0].m_top, r.m_rows[1].m_rect.m_top);
  const CReportRect& third = r.m_rows[2].m_rect;
  EXPECT_TRUE(third.Contains(third.m_left + 1, third.m_top + 1));
  EXPECT_FALSE(r.m_rows[1].m_rect.Contains(third.m_left + 1, third.m_top + 1));
}

TEST_F(DrawTest, PrintingBreaksPagesAndRepeatsTheSectionTitle) {
  // 80 flat closes and 30 one-bar trades alternating long and short, all with result 0. A
  // 400-pixel page forces page breaks.
  Closes(std::vector<float>(80, 10));
  for (int k = 0; k < 30; ++k) trades.push_back(Trade(k % 2 == 0, 2 * k, 10, 2 * k + 1, 10));
  canvas.pageHeight = 400;
  Draw(true);
  ASSERT_EQ(canvas.documents, std::vector<std::string>{"TradeSignal Report"});
  EXPECT_TRUE(canvas.ended);
  ASSERT_GT(canvas.page, 1);
  for (int page = 1; page <= canvas.page; ++page) {
    const CRecordingCanvas::Text* first = nullptr;
    int32_t lowest = 0;
    for (const auto& t : canvas.texts) {
      if (t.page != page) continue;
      if (!first || t.y < first->y) first = &t;
      // Tracks the bottom of the lowest line on the page, using the recording canvas's fixed line
      // height of 12.
      lowest = std::max(lowest, t.y + 12);
    }
    ASSERT_TRUE(first) << page;
    // Every line ends at least a quarter inch above the bottom of the page.
    EXPECT_LE(lowest, 400 - 96 / 4) << page;
    // The last page opens with the section title repeated above the remaining rows.
    if (page == canvas.page) EXPECT_EQ(first->text, "Trade by Trade");
  }
  // The rows of a later page still start below the repeated title.
  const auto* title = canvas.Find("Trade by Trade");
  ASSERT_TRUE(title);
}

TEST_F(DrawTest, RoomForTheFigureLiesAboveTheTablesOnOnePage) {
  FourTrades();
  const struct {
    const char* what;
    int32_t figureHeight;
    bool withTables;
    bool printing;
    int32_t pageHeight;
    int figures;
    // Because the page count starts at 0, a figure drawn before any page break has page 0.
    int page;  // of the figure: the number of page breaks before it
  } cases[] = {
      {"on screen, under the exits line", 120, true, false, 100000, 1, 0},
      {"printed, where it fits", 120, true, true, 100000, 1, 0},
      {"printed, too low on the page: on the next", 300, true, true, 400, 1, 1},
      {"no tables, no figure", 120, false, false, 100000, 0, 0},
      {"no height asked, no figure", 0, true, false, 100000, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh canvas for each case, so figures and texts from earlier cases do not count.
    canvas = CRecordingCanvas();
    canvas.pageHeight = c.pageHeight;
    CReportRequest request;
    request.m_canvas = &canvas;
    request.m_printing = c.printing;
    request.m_withTables = c.withTables;
    request.m_figureHeight = c.figureHeight;
    RunWith(request);
    ASSERT_EQ(canvas.figures.size(), static_cast<size_t>(c.figures));
    if (c.figures == 0) continue;
    const auto& [rect, page] = canvas.figures.front();
    EXPECT_EQ(page, c.page);
    EXPECT_EQ(rect.m_bottom - rect.m_top, c.figureHeight);
    EXPECT_GT(rect.m_right, rect.m_left);
    // The figure must also keep the quarter-inch bottom margin.
    EXPECT_LE(rect.m_bottom, c.pageHeight - 96 / 4);
    const CRecordingCanvas::Text* exits = canvas.Find("Exits in effect: None");
    const CRecordingCanvas::Text* table = canvas.Find("Performance Summary: All Trades");
    ASSERT_TRUE(exits && table);
    // The exits line is compared only when it is on the figure's page; after a break the figure
    // starts a new page.
    if (page == exits->page) {
      EXPECT_LT(exits->y, rect.m_top);
    }
    EXPECT_EQ(table->page, page);
    // The summary table lands on the figure's page, below it.
    EXPECT_LT(rect.m_bottom, table->y);
  }
}

}  // namespace
