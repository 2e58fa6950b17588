/*
 * Edits the trade signal and second trade signal settings as two dialog-owned copies, m_ts and
 * m_v13, and commits them only on OK. The constructor takes the copies from the chart or the
 * application table, the four builders create the boxes, and ShowRecords fills the widgets from
 * FormOf(m_ts) and both plot sets. ReadForm validates the widgets into a CTradeSignalForm,
 * TakeForm writes it into both copies, and accept pushes them to the application table and then to
 * the chart. The procedures push the form into the chart's live signal through SignalWithForm,
 * show the result, and on success copy the signal's values back into the chart records with
 * KeepSignalInChart. Quick help windows are tracked in m_quickHelp and are closed on accept,
 * reject and destruction.
 */
#include "tradesignal/ui/settingsdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "base/strprintf.h"
#include "chart/record/chartrecord.h"
#include "chart/ui/colorcombo.h"
#include "data/barset.h"
#include "gui/helpwindow.h"
#include "gui/msgdlg.h"
#include "tradesignal/tradesignal.h"
#include "tradesignal/ui/heatmap.h"
#include "tradesignal/ui/optimizedlg.h"
#include "tradesignal/ui/settingshost.h"
#include "tradesignal/ui/settingsshared.h"
#include "tradesignal/ui/tsproperty.h"

namespace {

// The combo index is the plot's m_style, so kStyleHistogram (2) and kStyleBar (3) select
// "Histogram" and "Bar". ShowRecords clamps stored styles to 0..4 to match these five entries.
constexpr const char* kStyleNames[5] = {"Line", "Point", "Histogram", "Bar", "Cross"};
constexpr int kStyleHistogram = 2;
constexpr int kStyleBar = 3;
// The combo shows weights 1..5, but the plot stores the 0-based index 0..4.
constexpr int kWeightCount = 5;
// PlotOfRow maps rows 0-2 to m_ts plots and rows 3 and up to m_v13 plots starting at 0.
constexpr const char* kPlotRowNames[kPlotRows] = {"Buy",       "Sell",     "Exit",     "Up Trend",
                                                  "DownTrend", "Buy Stop", "Sell Stop"};
// Minute charts finer than this calibrate too slowly for Scan TSPC; a double click on the
// dialog's background offers it anyway.
constexpr int kMinScanMinutes = 30;

// ReadField checks the Scan Deviation range fields against these rules; the messages give the
// limits to the user.
const CFieldRule kStartRule{false, -100, 100, "Start must be a number from -100 to 100."};
const CFieldRule kEndRule{false, -100, 100, "End must be a number from -100 to 100."};
const CFieldRule kStepRule{false, 0.000001, 10, kOptBadStepText};

// ShowQuickHelp shows these texts in tool windows, and the window title is the key that reuses an
// open window.
constexpr const char* kParameterHelp =
    "TSPC: range 0-10(smaller the number, more sensitive)\n"
    "MONYRISK: in unit of average 10 bar range.\n"
    "DEVIATION: for stop adjustment in % of the stop value.\n"
    "NthBar: bar count of the Nth bar exit rules.\n"
    "ProfitLevel: Above this level break-even and trailing stops become active.\n"
    "Trailing: trailing stop in % of the profit floor.\n"
    "ExitMA1, ExitMA2: the two moving average lengths of the Moving Average exit.\n"
    "ContractSize: shares or futures contracts per trade.\n"
    "PointValues: for stock=1,SP500=250, NASDAQ=100\n"
    "CostPerTrade: Commission plus slippage cost per trade in $";
constexpr const char* kExitRulesHelp =
    "Exit rules close a trade before the opposite signal.\n"
    "(EBC): acts at the close of the bar. (RT): acts in real time within the bar.\n"
    "Nth bar: exit after the Nth bar of the trade.\n"
    "Green bar: exit on the first bar that closes against the trade.\n"
    "Break even: exit at the entry price once the profit floor was reached.\n"
    "% Trailing stop: exit when the trade gives back the trailing share of its best profit;\n"
    "  APL adapts the profit level, ATE adapts the trailing exit, RE-ENTER re-enters in the\n"
    "  trend after a trailing exit, EBC takes trailing exits at the bar's close, and\n"
    "  Exit 1/2 Position exits half the position at the trailing stop.\n"
    "Veltrix stop: exit at the trend stop.\n"
    "Moving Average: exit when ExitMA1 crosses ExitMA2 against the trade.\n"
    "Intelligent Nth bar: the Nth bar exit only for trades that do not progress.\n"
    "Day Trading Only: exit at the end of each day (minute and tick charts).\n"
    "Intra-trade Risk Control: exit and re-enter when the trade's risk grows too large.\n"
    "Extreme Intra-Bar Risk Control: exit on an extreme move within a bar.";
constexpr const char* kMiniReportHelp =
    "Mini Report computes the trade signal with the parameters and exit rules above and shows "
    "its performance summary in the result box. The chart takes these parameters.";
constexpr const char* kScanTspcHelp =
    "Scan TSPC tries every TSPC from 0 to 10 (or the current TSPC +/- the partial range) and, "
    "with Best Deviation, every DEVIATION from -0.5 to 1.3, and keeps the best by the chosen "
    "criterion. The chart takes the best values; the heat map shows every candidate.";
constexpr const char* kSignalAccuracyHelp =
    "Scan Deviation tries DEVIATION from Start to End by Step and keeps the value with the best "
    "Real Time Signal Accuracy (the most profitable among equal accuracies).";

}  // namespace

// Both records come from the chart only when the chart has the trade signal inserted; otherwise
// they come from the application table. With any chart, the format block and the order execution
// flag are always the chart's, so a chart without a signal still edits its own advanced settings.
CFormatTradeSignalDlg::CFormatTradeSignalDlg(ITsSettingsHost* host, ITsChart* chart,
                                             QWidget* parent)
    : QDialog(parent), m_host(host), m_chart(chart) {
  setObjectName("FormatTradeSignalDlg");
  setWindowTitle(chart != nullptr ? kFormatForChartCaption : kFormatGlobalCaption);
  const CIndicatorSettingsTable& app = host->AppRecords();
  const bool chartHasSignal =
      chart != nullptr && chart->Records()[kTradeSignalKind].m_inserted != 0;
  m_ts = chartHasSignal ? chart->Records()[kTradeSignalKind] : app[kTradeSignalKind];
  m_v13 = chartHasSignal ? chart->Records()[kSecondTradeSignalKind] : app[kSecondTradeSignalKind];
  if (chart != nullptr) {
    // The chart's own blocks, whatever the records were taken from.
    m_ts.m_format = chart->Records()[kTradeSignalKind].m_format;
    m_ts.m_orderExec.m_enabled = chart->Records()[kTradeSignalKind].m_orderExec.m_enabled;
  }

  auto* layout = new QVBoxLayout(this);
  // Two rows of two boxes, each filled by its builder.
  using Builder = void (CFormatTradeSignalDlg::*)(QWidget*);
  const struct {
    const char* title;
    Builder build;
    // Horizontal stretch within a row: Parameters 1 to Exit Rules 2, and Plot Style 0, which gets
    // no spare width, to Optimization 1.
    int stretch;
  } kRows[2][2] = {
      {{"Parameters", &CFormatTradeSignalDlg::BuildParameters, 1},
       {"Exit Rules", &CFormatTradeSignalDlg::BuildExitRules, 2}},
      {{"Plot Style", &CFormatTradeSignalDlg::BuildPlots, 0},
       {"Optimization", &CFormatTradeSignalDlg::BuildProcedures, 1}},
  };
  for (const auto& row : kRows) {
    auto* line = new QHBoxLayout;
    for (const auto& box : row) {
      auto* group = new QGroupBox(box.title);
      (this->*box.build)(group);
      line->addWidget(group, box.stretch);
    }
    layout->addLayout(line);
  }

  auto* defaults = new QHBoxLayout;
  auto* factory = new QPushButton("Reset to Veltrix Defaults");
  auto* saveCustom = new QPushButton("Save as Custom Defaults");
  auto* custom = new QPushButton("Reset to Custom Defaults");
  // With auto-default off, Enter in the parameter table does not press these buttons; it reaches
  // the button box's OK.
  for (QPushButton* b : {factory, saveCustom, custom}) {
    b->setAutoDefault(false);
    defaults->addWidget(b);
  }
  connect(factory, &QPushButton::clicked, this, &CFormatTradeSignalDlg::ResetToFactoryDefaults);
  connect(saveCustom, &QPushButton::clicked, this, &CFormatTradeSignalDlg::SaveCustomDefaults);
  connect(custom, &QPushButton::clicked, this, &CFormatTradeSignalDlg::ResetToCustomDefaults);
  layout->addLayout(defaults);

  auto* advanced = new QGroupBox("Advanced Features");
  auto* advancedLayout = new QHBoxLayout(advanced);
  m_orderExec = new QCheckBox("Enable Order Execution");
  m_orderExecSetting = new QPushButton("Setting");
  m_moneyMgmt = new QCheckBox("Enable Money Management");
  m_moneyMgmtSetting = new QPushButton("Setting");
  m_advanced = new QPushButton("Advanced");
  m_orderExecSetting->setObjectName("OrderExecSetting");
  m_moneyMgmtSetting->setObjectName("MoneyManagementSetting");
  for (QPushButton* b : {m_orderExecSetting, m_moneyMgmtSetting, m_advanced})
    b->setAutoDefault(false);
  advancedLayout->addWidget(m_orderExec);
  advancedLayout->addWidget(m_orderExecSetting);
  advancedLayout->addWidget(m_moneyMgmt);
  advancedLayout->addWidget(m_moneyMgmtSetting);
  advancedLayout->addWidget(m_advanced);
  // Each mark enables or disables its Setting button through UpdateEnabling.
  connect(m_orderExec, &QCheckBox::toggled, this, &CFormatTradeSignalDlg::UpdateEnabling);
  connect(m_moneyMgmt, &QCheckBox::toggled, this, &CFormatTradeSignalDlg::UpdateEnabling);
  // OpenSheet returns at once when the dialog has no chart, so these buttons only act for a chart.
  connect(m_orderExecSetting, &QPushButton::clicked, this,
          [this] { OpenSheet(CAdvancedSheet::kOrderPage); });
  connect(m_moneyMgmtSetting, &QPushButton::clicked, this,
          [this] { OpenSheet(CAdvancedSheet::kMoneyPage); });
  connect(m_advanced, &QPushButton::clicked, this,
          [this] { OpenSheet(CAdvancedSheet::kSimulationPage); });
  layout->addWidget(advanced);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                       QDialogButtonBox::Help);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [] { ShowHelpTopic(kHelpTopic); });
  layout->addWidget(buttons);

  // This must follow every builder because it touches all widgets. With false, the order execution
  // and money management marks are also loaded from the record.
  ShowRecords(false);
  // Without a chart, the dialog edits only the application defaults, so every procedure and
  // chart-only option is disabled.
  if (chart == nullptr) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_miniReport, m_advanced, m_scanTspc, m_scanDeviation,
                                         m_orderExec, m_moneyMgmt, m_bestDeviation}) {
      w->setEnabled(false);
    }
  } else if (const CBarSet* set = chart->BarSet(); set != nullptr &&
                                                   set->GetInterval() == BarInterval::Minutes &&
                                                   set->GetIntervalMinutes() < kMinScanMinutes) {
    m_scanTspc->setEnabled(false);
    m_bestDeviation->setEnabled(false);
  }
  // This touches only the trailing options, Scan Deviation and the two Setting buttons, so the
  // disabling above stays in place.
  UpdateEnabling();
  RestoreWindowSize(this, "FormatTradeSignal");
}

CFormatTradeSignalDlg::~CFormatTradeSignalDlg() {
  CloseQuickHelp();
}

// Builds a two-column table with the editable value first and the read-only parameter name second.
// ShowRecords creates the rows.
void CFormatTradeSignalDlg::BuildParameters(QWidget* box) {
  auto* layout = new QVBoxLayout(box);
  m_params = new QTableWidget(0, 2);
  m_params->setObjectName("Parameters");
  m_params->setHorizontalHeaderLabels({"Value", "Parameter"});
  m_params->verticalHeader()->hide();
  m_params->horizontalHeader()->setStretchLastSection(true);
  // Any click or key starts editing, so a value can be typed over directly.
  m_params->setEditTriggers(QAbstractItemView::AllEditTriggers);
  layout->addWidget(m_params);
  auto* help = new QPushButton("?");
  help->setAutoDefault(false);
  help->setToolTip("Parameter Quick Help");
  connect(help, &QPushButton::clicked, this,
          [this] { ShowQuickHelp("Parameter Quick Help", kParameterHelp); });
  layout->addWidget(help, 0, Qt::AlignLeft);
  // Half-size exits need an even contract size; the line is checked as it is typed.
  connect(m_params, &QTableWidget::cellChanged, this, [this](int row, int column) {
    if (column == 0 && row == kLineContractSize && !m_exitBoxes.empty()) {
      for (const auto& [bit, box] : m_exitBoxes) {
        if (bit == kTsHalfSize && box->isChecked()) OnHalfSizeToggled(true);
      }
    }
  });
}

// Lays out one checkbox per exit rule. Options that depend on the trailing stop sit in column 1,
// indented beneath it; the others span both columns. m_exitBoxes pairs each rule's bit with its
// box, and ShowRecords, ReadForm and UpdateEnabling use it.
void CFormatTradeSignalDlg::BuildExitRules(QWidget* box) {
  auto* layout = new QGridLayout(box);
  int row = 0;
  for (const CExitRuleBox& rule : ExitRuleBoxes()) {
    auto* check = new QCheckBox(rule.m_label);
    const bool indented = NeedsTrailingStop(rule.m_bit);
    layout->addWidget(check, row++, indented ? 1 : 0, 1, indented ? 1 : 2);
    m_exitBoxes.emplace_back(rule.m_bit, check);
    // Turning the trailing stop on or off enables or disables its dependent options.
    if (rule.m_bit == kTsTrailing) {
      connect(check, &QCheckBox::toggled, this, &CFormatTradeSignalDlg::UpdateEnabling);
    }
    // The handler uses clicked, not toggled, so setChecked in ShowRecords does not trigger the
    // contract-size adjustment.
    if (rule.m_bit == kTsHalfSize) {
      connect(check, &QCheckBox::clicked, this, &CFormatTradeSignalDlg::OnHalfSizeToggled);
    }
    // The auto-calibration box is never user-editable; ShowRecords sets its mark from the record,
    // and ReadForm writes that mark back.
    if (rule.m_bit == kTsAutoCalibration) check->setEnabled(false);
  }
  m_enterBarClose = new QCheckBox("Entry at Bar Close");
  m_alert = new QCheckBox("Enable Alert");
  layout->addWidget(m_enterBarClose, row++, 0, 1, 2);
  layout->addWidget(m_alert, row++, 0, 1, 2);
  // A checked box makes UpdateEnabling disable Scan Deviation.
  connect(m_enterBarClose, &QCheckBox::toggled, this, &CFormatTradeSignalDlg::UpdateEnabling);
  auto* help = new QPushButton("?");
  help->setAutoDefault(false);
  help->setToolTip("Exit Rules");
  connect(help, &QPushButton::clicked, this,
          [this] { ShowQuickHelp("Exit Rules", kExitRulesHelp); });
  layout->addWidget(help, row, 0, Qt::AlignLeft);
}

// Row 0 holds the headers, and plot row r occupies grid row r+1. The handlers use activated, so
// only user choices reach them, not setCurrentIndex in ShowRecords. They write straight into the
// dialog's record copies, which reach the chart only through accept.
void CFormatTradeSignalDlg::BuildPlots(QWidget* box) {
  auto* layout = new QGridLayout(box);
  layout->addWidget(new QLabel("Style"), 0, 1);
  layout->addWidget(new QLabel("Color"), 0, 2);
  layout->addWidget(new QLabel("Weight"), 0, 3);
  for (int row = 0; row < kPlotRows; ++row) {
    layout->addWidget(new QLabel(kPlotRowNames[row]), row + 1, 0);
    m_styles[row] = new QComboBox;
    for (const char* name : kStyleNames) m_styles[row]->addItem(name);
    m_colours[row] = new CColorCombo(ColourList::Line);
    m_weights[row] = new QComboBox;
    for (int w = 0; w < kWeightCount; ++w) m_weights[row]->addItem(QString::number(w + 1));
    layout->addWidget(m_styles[row], row + 1, 1);
    layout->addWidget(m_colours[row], row + 1, 2);
    layout->addWidget(m_weights[row], row + 1, 3);
    // OnStyleChosen may refuse the choice and put the combo back.
    connect(m_styles[row], &QComboBox::activated, this,
            [this, row](int index) { OnStyleChosen(row, index); });
    connect(m_colours[row], &QComboBox::activated, this,
            [this, row] { PlotOfRow(row).m_colour = m_colours[row]->Colour(); });
    connect(m_weights[row], &QComboBox::activated, this,
            [this, row](int index) { PlotOfRow(row).m_weight = index; });
  }
}

// Builds the procedure buttons, each with a "?" help button, the Scan Deviation range fields, the
// read-only result box and the hidden heat map.
void CFormatTradeSignalDlg::BuildProcedures(QWidget* box) {
  auto* layout = new QGridLayout(box);
  auto helpButton = [this](const char* title, const char* text) {
    auto* help = new QPushButton("?");
    help->setAutoDefault(false);
    help->setToolTip(title);
    // title and text point to string literals, so the captured pointers outlive the button.
    connect(help, &QPushButton::clicked, this, [this, title, text] { ShowQuickHelp(title, text); });
    return help;
  };
  m_miniReport = new QPushButton("Mini Report");
  m_scanTspc = new QPushButton("Scan TSPC");
  m_scanDeviation = new QPushButton("Scan Deviation");
  for (QPushButton* b : {m_miniReport, m_scanTspc, m_scanDeviation}) b->setAutoDefault(false);
  layout->addWidget(m_miniReport, 0, 0);
  layout->addWidget(helpButton("Mini Report Quick Help", kMiniReportHelp), 0, 1);
  layout->addWidget(m_scanTspc, 1, 0);
  layout->addWidget(helpButton("Auto Select TSPC Quick Help", kScanTspcHelp), 1, 1);
  // Best Interval stays disabled and hidden, so the user cannot check it; RunScanTspc still passes
  // its state.
  m_bestInterval = new QCheckBox("Best Interval");
  m_bestInterval->setEnabled(false);
  m_bestInterval->hide();
  m_bestDeviation = new QCheckBox("Best Deviation");
  layout->addWidget(m_bestDeviation, 1, 2);
  layout->addWidget(m_bestInterval, 1, 3);
  layout->addWidget(m_scanDeviation, 2, 0);
  layout->addWidget(helpButton("Signal Accuracy Quick Help", kSignalAccuracyHelp), 2, 1);
  auto* range = new QHBoxLayout;
  // The defaults match the Best Deviation range in the help text. From -0.5 to 1.3 in steps of
  // 0.1, that gives about 19 candidate deviations.
  m_start = new QLineEdit("-0.5");
  m_end = new QLineEdit("1.3");
  m_step = new QLineEdit("0.1");
  m_start->setObjectName("Start");
  m_end->setObjectName("End");
  m_step->setObjectName("Step");
  range->addWidget(new QLabel("Start"));
  range->addWidget(m_start);
  range->addWidget(new QLabel("End"));
  range->addWidget(m_end);
  range->addWidget(new QLabel("Step"));
  range->addWidget(m_step);
  layout->addLayout(range, 2, 2, 1, 2);
  m_result = new QPlainTextEdit;
  m_result->setObjectName("Result");
  m_result->setReadOnly(true);
  // Tab stops 50 pixels apart line up the tab-separated columns of the result text.
  m_result->setTabStopDistance(50);
  m_result->setMinimumHeight(120);
  layout->addWidget(m_result, 3, 0, 1, 4);
  // The heat map is shown only after a Scan TSPC whose grid has more than one figure.
  m_heatMap = new CScanHeatMap;
  m_heatMap->hide();
  layout->addWidget(m_heatMap, 4, 0, 1, 4);
  connect(m_miniReport, &QPushButton::clicked, this, &CFormatTradeSignalDlg::RunMiniReport);
  connect(m_scanTspc, &QPushButton::clicked, this, &CFormatTradeSignalDlg::RunScanTspc);
  connect(m_scanDeviation, &QPushButton::clicked, this, &CFormatTradeSignalDlg::RunScanDeviation);
}

// Row 5 ("Buy Stop"), for example, maps to m_v13.m_plots[2]. The reference points into the
// dialog's copy, not into the chart.
CIndicatorPlot& CFormatTradeSignalDlg::PlotOfRow(int row) {
  return row < 3 ? m_ts.m_plots[row] : m_v13.m_plots[row - 3];
}

uint32_t CFormatTradeSignalDlg::PlotColour(int row) const {
  return row < 3 ? m_ts.m_plots[row].m_colour : m_v13.m_plots[row - 3].m_colour;
}

// Keeps the stored colour and the combo in step.
void CFormatTradeSignalDlg::SetPlotColour(int row, uint32_t colour) {
  PlotOfRow(row).m_colour = colour;
  m_colours[row]->SelectColour(colour);
}

// Lines, exit bits, entry and alert come from m_ts only; the plot rows come from both records.
// With keepAdvanced true, as the reset buttons use it, the user's current order execution and
// money management marks survive.
void CFormatTradeSignalDlg::ShowRecords(bool keepAdvanced) {
  const CTradeSignalForm form = FormOf(m_ts);
  // Without the blocker, each setItem would fire cellChanged and could run the half-size
  // adjustment on half-filled rows.
  const QSignalBlocker blocker(m_params);
  m_params->setRowCount(static_cast<int>(form.m_lines.size()));
  for (size_t i = 0; i < form.m_lines.size(); ++i) {
    const int row = static_cast<int>(i);
    m_params->setItem(row, 0,
                      new QTableWidgetItem(QString::fromStdString(form.m_lines[i].m_value)));
    auto* name = new QTableWidgetItem(QString::fromStdString(form.m_lines[i].m_name));
    name->setFlags(Qt::ItemIsEnabled);
    // The parameter key is kept hidden in the name cell; Lines reads it back to build each
    // CParamLine.
    name->setData(Qt::UserRole, QString::fromStdString(form.m_lines[i].m_key));
    m_params->setItem(row, 1, name);
  }
  for (const auto& [bit, box] : m_exitBoxes) box->setChecked((form.m_exitBits & bit) != 0);
  m_enterBarClose->setChecked(form.m_enterBarClose);
  m_alert->setChecked(form.m_alert);
  if (!keepAdvanced) {
    m_orderExec->setChecked(form.m_orderExecution);
    m_moneyMgmt->setChecked(form.m_moneyManagement);
  }
  for (int row = 0; row < kPlotRows; ++row) {
    const CIndicatorPlot& plot = PlotOfRow(row);
    // Out-of-range stored values are clamped for display; a style of 7, for example, shows as
    // Cross (index 4).
    m_styles[row]->setCurrentIndex(std::clamp(plot.m_style, 0, 4));
    m_colours[row]->SelectColour(plot.m_colour);
    m_weights[row]->setCurrentIndex(std::clamp(plot.m_weight, 0, kWeightCount - 1));
    // Histogram and Bar styles have no weight, so the combo is hidden for them.
    m_weights[row]->setVisible(plot.m_style != kStyleHistogram && plot.m_style != kStyleBar);
  }
  UpdateEnabling();
}

// Rows keep the order of the form's lines. Every row has both cells because ShowRecords creates
// them together. Values are trimmed, so " 5 " reads as "5".
std::vector<CParamLine> CFormatTradeSignalDlg::Lines() const {
  std::vector<CParamLine> lines;
  for (int row = 0; row < m_params->rowCount(); ++row) {
    lines.push_back({m_params->item(row, 1)->data(Qt::UserRole).toString().toStdString(),
                     m_params->item(row, 1)->text().toStdString(),
                     m_params->item(row, 0)->text().trimmed().toStdString()});
  }
  return lines;
}

// Out-of-range lines are ignored. The table is not blocked here, so cellChanged still fires, and
// on the contract size row it can run the half-size check.
void CFormatTradeSignalDlg::SetLine(int line, const std::string& value) {
  if (line < 0 || line >= m_params->rowCount()) return;
  m_params->item(line, 0)->setText(QString::fromStdString(value));
}

// Nothing beyond the lines is read when a line fails. The message is shown, the bad value cell
// gets the focus, and nullopt is returned. Plot settings are not part of the form, because the
// combo handlers already wrote them into the records.
std::optional<CTradeSignalForm> CFormatTradeSignalDlg::ReadForm() {
  CTradeSignalForm form;
  form.m_lines = Lines();
  std::string message;
  const int bad = FirstBadLine(form.m_lines, &message);
  if (bad >= 0) {
    CMessageDlg(message, this).Run();
    m_params->setCurrentCell(bad, 0);
    m_params->setFocus();
    return std::nullopt;
  }
  for (const auto& [bit, box] : m_exitBoxes) {
    if (box->isChecked()) form.m_exitBits |= bit;
  }
  form.m_enterBarClose = m_enterBarClose->isChecked();
  form.m_alert = m_alert->isChecked();
  form.m_orderExecution = m_orderExec->isChecked();
  form.m_moneyManagement = m_moneyMgmt->isChecked();
  return form;
}

// With no trailing-stop box, trailing stays false, and every dependent option is disabled.
void CFormatTradeSignalDlg::UpdateEnabling() {
  bool trailing = false;
  for (const auto& [bit, box] : m_exitBoxes) {
    if (bit == kTsTrailing) trailing = box->isChecked();
  }
  // The options of the trailing stop keep their marks while it is off.
  for (const auto& [bit, box] : m_exitBoxes) {
    if (NeedsTrailingStop(bit)) box->setEnabled(trailing);
  }
  const bool chart = ForChart();
  // Scan Deviation requires a chart and entry not at bar close; RunScanDeviation checks the same
  // conditions again.
  m_scanDeviation->setEnabled(chart && !m_enterBarClose->isChecked());
  m_orderExecSetting->setEnabled(chart && m_orderExec->isChecked());
  m_moneyMgmtSetting->setEnabled(chart && m_moneyMgmt->isChecked());
}

// Acts only when the box is checked and the contract size row exists. A value that fails the
// ContractSize rule, or an even value, is left unchanged. An odd value is raised by one after a
// message, so 3 becomes 4.
void CFormatTradeSignalDlg::OnHalfSizeToggled(bool checked) {
  if (!checked || m_params->rowCount() <= kLineContractSize) return;
  std::string unused;
  const auto size = CheckField(m_params->item(kLineContractSize, 0)->text().toStdString(),
                               LineRule("ContractSize"), &unused);
  if (!size || static_cast<int64_t>(*size) % 2 == 0) return;
  CMessageDlg(kContractAdjustedText, this).Run();
  // Blocks cellChanged so that SetLine does not re-enter this check through the table handler.
  const QSignalBlocker blocker(m_params);
  SetLine(kLineContractSize, StrPrintf("%d", static_cast<int>(*size) + 1));
}

// A plot with paint kind 1 must keep the Bar style, and other plots may not choose Bar. A refused
// choice restores the combo, shows a message and leaves m_style unchanged.
void CFormatTradeSignalDlg::OnStyleChosen(int row, int index) {
  CIndicatorPlot& plot = PlotOfRow(row);
  if (plot.m_paintKind == 1 && index != kStyleBar) {
    m_styles[row]->setCurrentIndex(kStyleBar);
    CMessageDlg(kBarPaintOnlyText, this).Run();
    return;
  }
  if (plot.m_paintKind != 1 && index == kStyleBar) {
    m_styles[row]->setCurrentIndex(std::clamp(plot.m_style, 0, 4));
    CMessageDlg(kNotBarPaintText, this).Run();
    return;
  }
  plot.m_style = index;
  m_weights[row]->setVisible(index != kStyleHistogram && index != kStyleBar);
}

namespace {

// TSMODE keeps bit 0 and ENTERBARCLOSE its text in every layer the buttons write.
void NormaliseModeParams(CIndicatorParam* params, int count) {
  // The count is capped at kMaxIndicatorParams. A TSMODE of 4, for example, becomes 5, and
  // ENTERBARCLOSE's text is made to match its bool.
  for (int i = 0; i < count && i < kMaxIndicatorParams; ++i) {
    if (params[i].m_name == "TSMODE") params[i].m_int |= 1;
    if (params[i].m_name == "ENTERBARCLOSE") params[i].m_text = params[i].m_bool ? "true" : "false";
  }
}

}  // namespace

// Resets both copies but keeps each one's order execution block. Nothing reaches the application
// table or chart until accept.
void CFormatTradeSignalDlg::ResetToFactoryDefaults() {
  for (CIndicatorSettings* record : {&m_ts, &m_v13}) {
    const OrderExecSettings orderExec = record->m_orderExec;
    ResetToFactory(*record);
    record->m_orderExec = orderExec;
    NormaliseModeParams(record->m_params, record->m_paramCount);
  }
  // true keeps the user's current advanced marks instead of the reset record's.
  ShowRecords(true);
}

// When validation fails, both records are left as they were.
bool CFormatTradeSignalDlg::TakeForm() {
  const std::optional<CTradeSignalForm> form = ReadForm();
  if (form) WriteForm(*form, &m_ts, &m_v13);
  return form.has_value();
}

// Pairs each dialog copy with the application table entry of the same kind.
std::array<std::pair<CIndicatorSettings*, CIndicatorSettings*>, 2>
CFormatTradeSignalDlg::WithAppRecords() {
  CIndicatorSettingsTable& app = m_host->AppRecords();
  return {{{&m_ts, &app[kTradeSignalKind]}, {&m_v13, &app[kSecondTradeSignalKind]}}};
}

// Writes the custom fields into the dialog copies and straight into the application table, so
// saved defaults persist even if the dialog is then cancelled.
void CFormatTradeSignalDlg::SaveCustomDefaults() {
  if (!TakeForm()) return;
  for (auto [record, appRecord] : WithAppRecords()) {
    for (CIndicatorSettings* target : {record, appRecord}) {
      for (int i = 0; i < record->m_paramCount && i < kMaxIndicatorParams; ++i) {
        // When target is record itself, this copies the record's current parameters into its own
        // custom slots.
        target->m_paramsCustom[i] = record->m_params[i];
      }
      NormaliseModeParams(target->m_paramsCustom, record->m_paramCount);
      target->m_alertCustom = record->m_alert;
      for (int k = 0; k < kMaxIndicatorPlots; ++k) {
        target->m_plots[k].m_colourCustom = record->m_plots[k].m_colour;
        target->m_plots[k].m_styleCustom = record->m_plots[k].m_style;
        target->m_plots[k].m_weightCustom = record->m_plots[k].m_weight;
      }
    }
  }
}

void CFormatTradeSignalDlg::ResetToCustomDefaults() {
  for (CIndicatorSettings* record : {&m_ts, &m_v13}) {
    // The alert is restored explicitly after ResetToCustom.
    ResetToCustom(*record);
    record->m_alert = record->m_alertCustom;
    NormaliseModeParams(record->m_params, record->m_paramCount);
  }
  ShowRecords(true);
}

bool CFormatTradeSignalDlg::EnterBarClose() const {
  return m_enterBarClose->isChecked();
}

void CFormatTradeSignalDlg::SetEnterBarClose(bool on) {
  m_enterBarClose->setChecked(on);
}

bool CFormatTradeSignalDlg::AlertEnabled() const {
  return m_alert->isChecked();
}

void CFormatTradeSignalDlg::SetAlertEnabled(bool on) {
  m_alert->setChecked(on);
}

void CFormatTradeSignalDlg::SetBestDeviation(bool on) {
  m_bestDeviation->setChecked(on);
}

// Returns whether validation and writing succeeded. The result is set to Rejected first, and
// accept returns early on a bad form without calling QDialog::accept, so the result only turns
// Accepted on success, which also hides the dialog.
bool CFormatTradeSignalDlg::ApplyOk() {
  setResult(QDialog::Rejected);
  accept();
  return result() == QDialog::Accepted;
}

// The application table is updated first, and the chart records are then copied from the table.
// The alert, order execution and money management flags are copied explicitly after CopyAsFormat.
void CFormatTradeSignalDlg::accept() {
  if (!TakeForm()) return;
  for (auto [record, appRecord] : WithAppRecords()) {
    CopyAsFormat(*record, appRecord);
    appRecord->m_alert = record->m_alert;
    appRecord->m_orderExec.m_enabled = record->m_orderExec.m_enabled;
    appRecord->m_format.mm.m_mmEnabled = record->m_format.mm.m_mmEnabled;
  }
  if (m_chart != nullptr) {
    CopyTradeSignalToChart(m_host->AppRecords(), &m_chart->Records());
    m_chart->RebuildIndicators();
    m_chart->MarkModified();
  }
  CloseQuickHelp();
  SaveWindowSize(this, "FormatTradeSignal");
  QDialog::accept();
}

// The dialog's record copies are discarded; only changes already made to the chart remain.
void CFormatTradeSignalDlg::reject() {
  CloseQuickHelp();
  // Values the sheet applied are the chart's already: it is made again to show them (a
  // procedure's values were shown when it ended).
  if (m_chart != nullptr && m_sheetApplied) {
    m_chart->RebuildIndicators();
    m_chart->MarkModified();
  }
  SaveWindowSize(this, "FormatTradeSignal");
  QDialog::reject();
}

void CFormatTradeSignalDlg::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click on the background offers Scan TSPC on fine minute charts too.
  if (ForChart()) {
    // This undoes the constructor's restriction on fine minute charts; no interval check is made.
    m_scanTspc->setEnabled(true);
    m_bestDeviation->setEnabled(true);
  }
  QDialog::mouseDoubleClickEvent(event);
}

// Contract size and point value are passed only when the table has enough rows to index
// kLinePointValues.
void CFormatTradeSignalDlg::OpenSheet(int page) {
  if (!ForChart()) return;
  CAdvancedSheetContext context;
  context.host = m_host;
  context.chart = m_chart;
  const std::vector<CParamLine> lines = Lines();
  if (static_cast<int>(lines.size()) > kLinePointValues) {
    context.contractSizeLine = lines[kLineContractSize].m_value;
    context.pointValueLine = lines[kLinePointValues].m_value;
  }
  context.moneyManagementEnabled = m_moneyMgmt->isChecked();
  CAdvancedSheet sheet(context, static_cast<CAdvancedSheet::Page>(page), this);
  RunModalDialog(&sheet);
  // The sheet's values come back through the chart's format block. Money management takes the
  // dialog's mark, and m_sheetApplied makes reject rebuild the chart.
  if (sheet.Applied()) {
    m_sheetApplied = true;
    m_ts.m_format = m_chart->Records()[kTradeSignalKind].m_format;
    m_ts.m_format.mm.m_mmEnabled = m_moneyMgmt->isChecked() ? 1 : 0;
  }
}

// --- the procedures ---

CTradeSignalIndicator* CFormatTradeSignalDlg::SignalWithForm(const CTradeSignalForm& form,
                                                             bool* changed) {
  *changed = false;
  // Pushes each form line into the live signal by key, then the TSMODE built from the exit boxes,
  // then ENTERBARCLOSE. The signal is recomputed only if something differed, and *changed tells
  // the caller whether the chart needs keeping or rebuilding.
  CTradeSignalIndicator* signal = m_chart != nullptr ? m_chart->Signal() : nullptr;
  if (signal == nullptr) {
    CMessageDlg(kNoChartSignalText, this).Run();
    return nullptr;
  }
  auto give = [&](const std::string& key, const std::string& text) {
    CIndicatorParam* param = signal->FindParameter(key);
    // Keys the signal lacks and values whose text is unchanged are skipped.
    if (param == nullptr || param->ToText() == text) return;
    // Bits 0 and 1 of TSMODE compute nothing: bit 0 marks a mode the dialog wrote, bit 1 is
    // in the factory value. A mode that differs only there is no change, and the signal is not
    // passed again for it (nor made again after a stopped scan).
    if (key == "TSMODE" && param->m_kind == INDPARAM_INT &&
        StrPrintf("%d", (param->m_int & ~2) | 1) == text) {
      // A signal holding 7 with a form giving "5", for example, gives (7 & ~2) | 1 = 5, which is
      // treated as no change.
      return;
    }
    signal->SetParameterText(key, text);
    *changed = true;
  };
  // TSMODE and ENTERBARCLOSE are applied after the lines, so they win over any line with the same
  // key.
  for (const CParamLine& line : form.m_lines) give(line.m_key, line.m_value);
  give("TSMODE", StrPrintf("%d", TsModeFromBoxes(form.m_exitBits)));
  give("ENTERBARCLOSE", form.m_enterBarClose ? "true" : "false");
  if (*changed) signal->UpdateFrom(0);
  return signal;
}

// Copies, as text, each chart record parameter that the live signal also has, for both kinds;
// parameters the signal lacks keep their values. The dialog's m_ts and m_v13 are not updated here.
void CFormatTradeSignalDlg::KeepSignalInChart() {
  CTradeSignalIndicator* signal = m_chart->Signal();
  if (signal == nullptr) return;
  CIndicatorSettingsTable& records = m_chart->Records();
  for (int kind : {kTradeSignalKind, kSecondTradeSignalKind}) {
    CIndicatorSettings& record = records[static_cast<size_t>(kind)];
    for (int i = 0; i < record.m_paramCount && i < kMaxIndicatorParams; ++i) {
      if (const CIndicatorParam* p = signal->FindParameter(record.m_params[i].m_name)) {
        record.m_params[i].SetFromText(p->ToText());
      }
    }
  }
  m_chart->RebuildIndicators();
  m_chart->MarkModified();
}

void CFormatTradeSignalDlg::ShowResult(const COptimizeResult& result) {
  // Kept in m_lastResult alongside the text shown.
  m_lastResult = result;
  m_result->setPlainText(QString::fromStdString(result.m_text));
}

QString CFormatTradeSignalDlg::ResultText() const {
  return m_result->toPlainText();
}

// The chart records are rewritten only when the form actually changed the signal.
void CFormatTradeSignalDlg::RunMiniReport() {
  if (!ForChart()) return;
  const std::optional<CTradeSignalForm> form = ReadForm();
  if (!form) return;
  bool changed = false;
  CTradeSignalIndicator* signal = SignalWithForm(*form, &changed);
  if (signal == nullptr) return;
  ShowResult(MiniReport(*signal));
  if (changed) KeepSignalInChart();
}

void CFormatTradeSignalDlg::RunScanTspc() {
  if (!ForChart()) return;
  const std::optional<CTradeSignalForm> form = ReadForm();
  if (!form) return;
  CTradeSignalIndicator* signal = m_chart->Signal();
  if (signal == nullptr) {
    CMessageDlg(kNoChartSignalText, this).Run();
    return;
  }
  CScanTspcRequest request;
  request.m_bestDeviation = m_bestDeviation->isChecked();
  request.m_bestInterval = m_bestInterval->isChecked();
  // When the scan is refused, the long-scan confirmation and the mode dialog are skipped and the
  // request keeps its default criterion and range. A kRefused result then returns without showing
  // anything.
  const bool refused = signal->m_format.hist.m_histEnabled != 0 ||
                       (signal->m_tsMode & static_cast<int32_t>(kTsAutoCalibration)) != 0 ||
                       (form->m_exitBits & kTsAutoCalibration) != 0;
  if (!refused) {
    if (request.m_bestDeviation && !ConfirmLongScan(this)) return;
    CScanModeDlg mode(this);
    if (RunModalDialog(&mode) != QDialog::Accepted) return;
    request.m_criterion = mode.Criterion();
    request.m_partialRange = mode.PartialRange();
  }
  request.m_search.m_progress = &ProgramScanProgress();
  bool changed = false;
  signal = SignalWithForm(*form, &changed);
  if (signal == nullptr) return;
  const COptimizeResult result = ScanTspc(*signal, request);
  if (result.m_status == OptimizeStatus::kRefused) return;
  ShowResult(result);
  if (result.m_status != OptimizeStatus::kDone) {
    // A stopped scan leaves the chart as it was: the dialog's values are taken back too.
    if (changed) m_chart->RebuildIndicators();
    return;
  }
  SetLine(kLineRisk, StrPrintf("%d", result.m_tspc));
  // The best deviation is written with two decimals, so 0.3 becomes "0.30".
  SetLine(kLineDeviation, StrPrintf("%.2f", static_cast<double>(result.m_deviation)));
  if (result.m_grid.m_figures.size() > 1) {
    m_heatMap->SetGrid(result.m_grid, QString::fromUtf8(CriterionName(request.m_criterion)));
    m_heatMap->show();
  }
  KeepSignalInChart();
}

// The fields are read in order and the scan stops at the first bad one. Start equal to End is
// allowed, but Start above End is refused.
void CFormatTradeSignalDlg::RunScanDeviation() {
  if (!ForChart() || m_enterBarClose->isChecked()) return;
  const std::optional<CTradeSignalForm> form = ReadForm();
  if (!form) return;
  const auto start = ReadField(m_start, kStartRule);
  if (!start) return;
  const auto end = ReadField(m_end, kEndRule);
  if (!end) return;
  const auto step = ReadField(m_step, kStepRule);
  if (!step) return;
  if (*start > *end) {
    CMessageDlg(kStartAboveEndText, this).Run();
    m_start->setFocus();
    return;
  }
  bool changed = false;
  CTradeSignalIndicator* signal = SignalWithForm(*form, &changed);
  if (signal == nullptr) return;
  CSearchOptions search;
  search.m_progress = &ProgramScanProgress();
  const COptimizeResult result =
      ScanDeviation(*signal, static_cast<float>(*start), static_cast<float>(*end),
                    static_cast<float>(*step), search);
  // These statuses return silently, leaving the result box as it was.
  if (result.m_status == OptimizeStatus::kRefused || result.m_status == OptimizeStatus::kBadRange) {
    return;
  }
  ShowResult(result);
  if (result.m_status != OptimizeStatus::kDone) {
    if (changed) m_chart->RebuildIndicators();
    return;
  }
  // "%2.2f" gives two decimals with a minimum width of 2, so -0.5 becomes "-0.50".
  SetLine(kLineDeviation, StrPrintf("%2.2f", static_cast<double>(result.m_deviation)));
  KeepSignalInChart();
}

// A window already open with the same title is raised instead of duplicated. Closed windows are
// deleted through WA_DeleteOnClose, which nulls their QPointer, so they are skipped until
// CloseQuickHelp clears the list.
void CFormatTradeSignalDlg::ShowQuickHelp(const char* title, const char* text) {
  for (const QPointer<QTextBrowser>& window : m_quickHelp) {
    if (window && window->windowTitle() == title) {
      window->show();
      window->raise();
      return;
    }
  }
  auto* window = new QTextBrowser(this);
  window->setWindowFlag(Qt::Tool);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(title);
  window->setPlainText(text);
  window->resize(420, 260);
  window->show();
  m_quickHelp.push_back(window);
}

// Closing deletes each live window through WA_DeleteOnClose, and the list is emptied so no stale
// entries remain.
void CFormatTradeSignalDlg::CloseQuickHelp() {
  for (const QPointer<QTextBrowser>& window : m_quickHelp) {
    if (window) window->close();
  }
  m_quickHelp.clear();
}
