// "Format Trade Signal": the trade signal's parameters (value and name columns), the exit
// rules of TSMODE, entry at bar close, the alert, the plot formats of the trade signal and of
// its companion "Veltrix13", the three default sets, the optimizers (Mini Report, Scan TSPC,
// Scan Deviation) with their result box and heat map, and the entries to money management,
// order execution and the "Advanced Functions" sheet.
//
// Opened for the active chart it shows the chart's trade signal and, on OK, writes the values
// into the application's records of the two kinds and copies them into the chart, which makes
// its indicators again. Opened for the global defaults it edits the application's records only
// and offers no procedure. A bad parameter refuses OK with its message and changes nothing.
// User-interface thread only.
#pragma once

#include <QDialog>
#include <QPointer>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "indicators/settings.h"
#include "tradesignal/optimize.h"
#include "tradesignal/ui/settingsform.h"

class CColorCombo;
class CScanHeatMap;
class CTradeSignalIndicator;
class ITsChart;
class ITsSettingsHost;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTextBrowser;

inline constexpr const char* kFormatForChartCaption = "Format Trade Signal for Active Chart";
inline constexpr const char* kFormatGlobalCaption = "Set Global Trade Signal Formats";
inline constexpr const char* kContractAdjustedText =
    "Your contract size will be automatically adjusted to meet the requirement.";
inline constexpr const char* kBarPaintOnlyText = "This indicator is available only as a bar paint.";
inline constexpr const char* kNotBarPaintText = "This indicator is not available as a bar paint.";
inline constexpr const char* kNoChartSignalText =
    "The active chart shows no trade signal yet. Press OK to apply it, then open this dialog "
    "again to run the procedure.";
inline constexpr const char* kStartAboveEndText = "Start must not be above End.";

// The plot rows: three of the trade signal, four of its companion.
inline constexpr int kPlotRows = 7;

class CFormatTradeSignalDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kHelpTopic = 172;
  // `chart` null: the global defaults.
  CFormatTradeSignalDlg(ITsSettingsHost* host, ITsChart* chart, QWidget* parent = nullptr);
  ~CFormatTradeSignalDlg() override;

  bool ForChart() const { return m_chart != nullptr; }
  // The parameter lines as shown, and one of them changed as the user would type it.
  std::vector<CParamLine> Lines() const;
  void SetLine(int line, const std::string& value);
  // The procedures, as their buttons run them.
  void RunMiniReport();
  void RunScanTspc();
  void RunScanDeviation();
  // The last procedure's result and the result box's text.
  const COptimizeResult& LastResult() const { return m_lastResult; }
  QString ResultText() const;
  CScanHeatMap* HeatMap() const { return m_heatMap; }
  // The working records (what OK writes).
  const CIndicatorSettings& TradeSignalRecord() const { return m_ts; }
  const CIndicatorSettings& CompanionRecord() const { return m_v13; }
  // The buy and sell colours shown (the short form's samples).
  uint32_t PlotColour(int row) const;
  void SetPlotColour(int row, uint32_t colour);
  // Opens the "Advanced Functions" sheet at `page` (CAdvancedSheet::Page).
  void OpenSheet(int page);
  // The check boxes the short form shares.
  bool EnterBarClose() const;
  void SetEnterBarClose(bool on);
  bool AlertEnabled() const;
  void SetAlertEnabled(bool on);
  void SetBestDeviation(bool on);
  // OK as its button runs it; false when a bad value kept the dialog open.
  bool ApplyOk();

 protected:
  void accept() override;
  void reject() override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void BuildParameters(QWidget* box);
  void BuildExitRules(QWidget* box);
  void BuildPlots(QWidget* box);
  void BuildProcedures(QWidget* box);
  void ShowRecords(bool keepAdvanced);
  // The form from the widgets; nothing when a line breaks its rule (message shown).
  std::optional<CTradeSignalForm> ReadForm();
  // Reads the form into the working records; false when a line breaks its rule.
  bool TakeForm();
  // The working records, each with the application's record of its kind.
  std::array<std::pair<CIndicatorSettings*, CIndicatorSettings*>, 2> WithAppRecords();
  void UpdateEnabling();
  void OnHalfSizeToggled(bool checked);
  void OnStyleChosen(int row, int index);
  void ResetToFactoryDefaults();
  void SaveCustomDefaults();
  void ResetToCustomDefaults();
  CIndicatorPlot& PlotOfRow(int row);
  // The chart's trade signal after the dialog's values were given to it (changed: they
  // differed and the signal was recomputed); null when the chart has none (message shown).
  CTradeSignalIndicator* SignalWithForm(const CTradeSignalForm& form, bool* changed);
  // A procedure changed the chart's trade signal: its parameters go into the chart's records
  // and the chart is made again from them.
  void KeepSignalInChart();
  void ShowResult(const COptimizeResult& result);
  void ShowQuickHelp(const char* title, const char* text);
  void CloseQuickHelp();

  ITsSettingsHost* m_host;
  ITsChart* m_chart;
  CIndicatorSettings m_ts;
  CIndicatorSettings m_v13;
  bool m_sheetApplied = false;
  COptimizeResult m_lastResult;

  QTableWidget* m_params = nullptr;
  std::vector<std::pair<uint32_t, QCheckBox*>> m_exitBoxes;
  QCheckBox* m_enterBarClose = nullptr;
  QCheckBox* m_alert = nullptr;
  QComboBox* m_styles[kPlotRows] = {};
  CColorCombo* m_colours[kPlotRows] = {};
  QComboBox* m_weights[kPlotRows] = {};
  QPushButton* m_miniReport = nullptr;
  QPushButton* m_scanTspc = nullptr;
  QPushButton* m_scanDeviation = nullptr;
  QCheckBox* m_bestInterval = nullptr;
  QCheckBox* m_bestDeviation = nullptr;
  QLineEdit* m_start = nullptr;
  QLineEdit* m_end = nullptr;
  QLineEdit* m_step = nullptr;
  QPlainTextEdit* m_result = nullptr;
  CScanHeatMap* m_heatMap = nullptr;
  QCheckBox* m_orderExec = nullptr;
  QPushButton* m_orderExecSetting = nullptr;
  QCheckBox* m_moneyMgmt = nullptr;
  QPushButton* m_moneyMgmtSetting = nullptr;
  QPushButton* m_advanced = nullptr;
  std::vector<QPointer<QTextBrowser>> m_quickHelp;
};
