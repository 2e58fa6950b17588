// The windows of the trade signal's parameter searches around the core's procedures: the
// progress window they run under (with STOP, holding market data back while it is open), the
// "Select Scanning Mode" dialog that chooses Scan TSPC's criterion, and the "Caution" warning
// before a scan over every DEVIATION. User-interface thread only.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "tradesignal/optimize.h"

class CProgressWindow;
class QCheckBox;
class QRadioButton;
class QSpinBox;
class QWidget;

// Holds the chart data still while a search runs: called with true when a progress window
// opens and false when it closes. The searches read the chart's bars from worker threads, so
// nothing may change them meanwhile; the main window installs a hold that keeps the feed's
// records waiting and applies them afterwards. Without one nothing is held.
using MarketDataHold = std::function<void(bool hold)>;
void SetMarketDataHold(MarketDataHold hold);

// The progress window of the searches and the historical simulation as the core sees it. One
// window serves every procedure in turn; STOP (or its close box) ends the procedure.
class CScanProgress final : public IOptimizerProgress {
 public:
  explicit CScanProgress(QWidget* parent = nullptr);
  ~CScanProgress() override;
  void Open(const std::string& title) override;
  bool Update(int64_t done, int64_t total) override;
  void Close() override;
  CProgressWindow* Window() const { return m_window.get(); }

 private:
  std::unique_ptr<CProgressWindow> m_window;
  bool m_open = false;
};
// The program's one progress window for the trade signal's procedures; it lives until exit,
// so the charts' trade signals may keep pointing at it.
CScanProgress& ProgramScanProgress();

inline constexpr const char* kScanModeCaption = "Select Scanning Mode";

// "Select Scanning Mode": the criterion and the partial scan of Scan TSPC.
class CScanModeDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CScanModeDlg(QWidget* parent = nullptr);
  CSelectionCriterion Criterion() const;
  // 0 for the full TSPC range, else the +/- range of the partial scan (1 to 5).
  int32_t PartialRange() const;

 protected:
  // Refuses a choice without a trade type.
  void accept() override;

 private:
  QRadioButton* m_modes[3];
  QCheckBox* m_partial;
  QSpinBox* m_range;
  QCheckBox* m_long;
  QCheckBox* m_short;
};

inline constexpr const char* kCautionCaption = "Caution";
inline constexpr const char* kCautionText =
    "Scanning every DEVIATION runs the trade signal 19 times for each TSPC and may take several "
    "minutes on a long chart. Press STOP in the progress window to end it at any time.";
inline constexpr const char* kCautionSwitchText = "Do not show this message anymore.";
// The profile value (section "Setting") that switches the warning off.
inline constexpr const char* kTsWarningValue = "TS Warning";

// Shows the "Caution" warning unless the user switched it off; false when the user cancelled.
bool ConfirmLongScan(QWidget* parent);
