// The portfolio profit test: after an autoscan with Auto Select, every scanned symbol is visited
// once, its trade signal's sensitivity chosen, and the report totals of the chosen parameters
// summed into portfolio totals. The test runs one symbol per step (the window drives the steps
// from its 1.5-second timer) and can be cancelled between steps.
// User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

struct CReportSummary;

// The report figures a symbol contributes, as single-precision totals: total, long, short and
// buy-and-hold profit, then the maximum drawdowns of all, long and short trades and the number
// of trades (summed but not shown).
inline constexpr int kPortfolioValueCount = 8;
using CPortfolioValues = std::array<float, kPortfolioValueCount>;
enum PortfolioValue : int {
  kPortfolioTotal = 0,
  kPortfolioLong = 1,
  kPortfolioShort = 2,
  kPortfolioBuyHold = 3,
  kPortfolioTrades = 7,
};
CPortfolioValues PortfolioValuesOf(const CReportSummary& summary);

inline constexpr const char* kPortfolioCaption = "Autoscan Portfolio Profit Test";
inline constexpr const char* kPortfolioWindowText =
    "Veltrix will Scan and Optimize all charts. Please wait.";
inline constexpr const char* kPortfolioCancelButton = "Cancel Test";
inline constexpr const char* kPortfolioNoAutoSelectText =
    "You must run AutoScan with Auto Select Parameters in order to calculate portfolio profits.";
inline constexpr const char* kPortfolioNoScanText =
    "You must run AutoScan with Auto Select Parameters in order to test for profits.";
inline constexpr const char* kPortfolioStillLoadingText =
    "Please wait for AutoScan to complete and then test for profits.\n";
inline constexpr const char* kPortfolioWaitText =
    "Please Wait for Autoscan Portfolio Totals. Approximately 2 seconds per symbol";
inline constexpr const char* kPortfolioCancelledText = "Profit Test Cancelled.";
inline constexpr int kPortfolioStepMs = 1500;

enum class PortfolioStartCheck { kOk, kNoAutoSelect, kNoScan, kStillLoading };
// The start checks in order: the Auto Select flag, a scan with entries, a complete scan.
PortfolioStartCheck CheckPortfolioStart(bool autoSelect, int entries, int loaded, int total);
// The message of a failed check ("" for kOk).
const char* PortfolioStartMessage(PortfolioStartCheck check);

// "Total Portfolio Profit= \t$%9.3f\r\n..." with the sums of total, long, short and buy-and-hold.
std::string PortfolioTotalsText(const CPortfolioValues& sums);

enum class PortfolioState { kIdle, kRunning, kFinished, kCancelled };

class CPortfolioTest {
 public:
  // Chooses the parameters of scan entry `entry` and returns its report values (zeros when the
  // trade signal gives no report).
  using Evaluate = std::function<CPortfolioValues(int entry)>;

  // Starts over `entries` scan entries with the walk at `current`: the entry after it is
  // evaluated at once and its values start the sums; the walk ends when it comes back there.
  void Start(int entries, int current, Evaluate evaluate);
  // One timer step: moves to the next entry (wrapping); back at the start the test finishes,
  // otherwise that entry is evaluated and added. Returns the state afterwards.
  PortfolioState Step();
  // "Cancel Test": the sums are not shown.
  void Cancel();

  PortfolioState State() const { return m_state; }
  // The entry the walk is at (the autoscan's current entry).
  int Current() const { return m_current; }
  int StartIndex() const { return m_start; }
  // The progress bar: 0..Entries(), one step per evaluated entry.
  int Progress() const { return m_progress; }
  int Entries() const { return m_entries; }
  const CPortfolioValues& Sums() const { return m_sums; }
  // The mini report's text for the state: the wait text, the totals, or the cancel text.
  std::string MiniReportText() const;

 private:
  Evaluate m_evaluate;
  CPortfolioValues m_sums{};
  int m_entries = 0;
  int m_current = 0;
  int m_start = 0;
  int m_progress = 0;
  PortfolioState m_state = PortfolioState::kIdle;
};

// The evaluation of the program: Auto Select on the scan entry, and the values of the report of
// the chosen parameters (zeros when the selection could not run or gave no trade).
class CAutoscan;
CPortfolioTest::Evaluate AutoscanPortfolioEvaluator(CAutoscan& scan);
// The values a choice of parameters contributes: its report's, or zeros when the choice could
// not be made or gave no trade.
struct CAutoSelectResult;
CPortfolioValues PortfolioValuesOfChoice(const CAutoSelectResult& chosen);
