/*
 * Runs the portfolio profit test as a walk over scan entries. Start evaluates the first entry,
 * each Step evaluates one more and adds it to the sums, and the walk finishes when it wraps back
 * to where it began. Values come from an Evaluate callback, which AutoscanPortfolioEvaluator wires
 * to the autoscan's Auto Select; the free functions turn checks, states and sums into dialog
 * texts.
 */
#include "scan/portfolio.h"

#include "base/strprintf.h"
#include "scan/autoscan.h"
#include "tradesignal/report.h"

CPortfolioValues PortfolioValuesOf(const CReportSummary& s) {
  // This order fixes the indices that PortfolioValue names, with the trade count last at 7.
  return {static_cast<float>(s.m_netProfit),      static_cast<float>(s.m_longNetProfit),
          static_cast<float>(s.m_shortNetProfit), static_cast<float>(s.m_buyHoldProfit),
          static_cast<float>(s.m_maxDD),          static_cast<float>(s.m_longMaxDD),
          static_cast<float>(s.m_shortMaxDD),     static_cast<float>(s.m_totalTrades)};
}

// The first failing check wins: autoSelect false with no entries still gives kNoAutoSelect.
PortfolioStartCheck CheckPortfolioStart(bool autoSelect, int entries, int loaded, int total) {
  if (!autoSelect) return PortfolioStartCheck::kNoAutoSelect;
  if (entries <= 0) return PortfolioStartCheck::kNoScan;
  if (loaded != total) return PortfolioStartCheck::kStillLoading;
  return PortfolioStartCheck::kOk;
}

const char* PortfolioStartMessage(PortfolioStartCheck check) {
  switch (check) {
    case PortfolioStartCheck::kOk:
      return "";
    case PortfolioStartCheck::kNoAutoSelect:
      return kPortfolioNoAutoSelectText;
    case PortfolioStartCheck::kNoScan:
      return kPortfolioNoScanText;
    case PortfolioStartCheck::kStillLoading:
      return kPortfolioStillLoadingText;
  }
  return "";
}

std::string PortfolioTotalsText(const CPortfolioValues& sums) {
  // Each sum is printed 9 wide with 3 decimals, so 1234.5 shows as " 1234.500". Drawdowns and
  // trades are summed but not printed.
  return StrPrintf(
      "Total Portfolio Profit= \t$%9.3f\r\nPortfolio Profit Long= \t$%9.3f\r\nPortfolio Profit "
      "Short= \t$%9.3f\r\nPortfolio BuyHold Profit = \t$%9.3f \r\n",
      static_cast<double>(sums[kPortfolioTotal]), static_cast<double>(sums[kPortfolioLong]),
      static_cast<double>(sums[kPortfolioShort]), static_cast<double>(sums[kPortfolioBuyHold]));
}

void CPortfolioTest::Start(int entries, int current, Evaluate evaluate) {
  m_evaluate = std::move(evaluate);
  m_entries = entries;
  // Sums and progress are cleared before the entry check, so a start with no entries leaves zeros
  // and the idle state.
  m_sums = {};
  m_progress = 0;
  if (entries <= 0) {
    m_state = PortfolioState::kIdle;
    return;
  }
  // Example: with 5 entries and current 2, entry 3 is evaluated now. Steps then evaluate 4, 0, 1
  // and 2 (progress reaches 5), and the next Step, back at 3, finishes.
  m_current = (current + 1) % entries;
  m_sums = m_evaluate(m_current);
  m_start = m_current;
  m_progress = 1;
  m_state = PortfolioState::kRunning;
}

PortfolioState CPortfolioTest::Step() {
  // Timer ticks after the test has finished or been cancelled change nothing.
  if (m_state != PortfolioState::kRunning) return m_state;
  m_current = (m_current + 1) % m_entries;
  if (m_current == m_start) {
    m_state = PortfolioState::kFinished;
    return m_state;
  }
  const CPortfolioValues values = m_evaluate(m_current);
  for (int i = 0; i < kPortfolioValueCount; ++i)
    m_sums[static_cast<size_t>(i)] += values[static_cast<size_t>(i)];
  ++m_progress;
  return m_state;
}

void CPortfolioTest::Cancel() {
  // Only a running test can be cancelled, so a finished one keeps showing its totals.
  if (m_state == PortfolioState::kRunning) m_state = PortfolioState::kCancelled;
}

std::string CPortfolioTest::MiniReportText() const {
  switch (m_state) {
    case PortfolioState::kRunning:
      return kPortfolioWaitText;
    case PortfolioState::kFinished:
      return PortfolioTotalsText(m_sums);
    case PortfolioState::kCancelled:
      return kPortfolioCancelledText;
    case PortfolioState::kIdle:
      break;
  }
  return std::string();
}

CPortfolioTest::Evaluate AutoscanPortfolioEvaluator(CAutoscan& scan) {
  // The scan is captured by reference and must outlive every call of the returned function.
  return [&scan](int entry) { return PortfolioValuesOfChoice(scan.AutoSelect(entry)); };
}

CPortfolioValues PortfolioValuesOfChoice(const CAutoSelectResult& chosen) {
  return chosen.done && !chosen.noTrades ? PortfolioValuesOf(chosen.summary) : CPortfolioValues{};
}
