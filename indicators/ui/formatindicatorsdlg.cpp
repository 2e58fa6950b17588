/*
 * Builds the "Format Indicators" dialog and keeps it in step with one settings record at a time.
 * The constructor collects the listed kinds, BuildControls creates every widget once, and ShowKind
 * refills them whenever the shown kind changes. The plot, pane and alert handlers write to
 * Record(), the application's record of m_shown, as soon as the user acts. The values box is only
 * checked and applied by ApplyValues, when another kind is chosen and at OK. All rules about what
 * a record may take come from the indicatorformat functions.
 */
#include "indicators/ui/formatindicatorsdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "chart/ui/colorcombo.h"
#include "gui/helpwindow.h"
#include "gui/msgdlg.h"
#include "indicators/kinds.h"
#include "indicators/ui/indicatorformat.h"

namespace {

// The weights offered: list positions, drawn as lines of that many pixels (0 is the thinnest).
constexpr int kWeightCount = 5;

// Draws a 60×16 sample with a horizontal line of the given pen width; the width is at least 1, so
// weights 0 and 1 draw the same one-pixel line.
QIcon WeightSample(int weight) {
  QPixmap pixmap(60, 16);
  pixmap.fill(Qt::white);
  QPainter painter(&pixmap);
  painter.setPen(QPen(Qt::black, std::max(1, weight)));
  painter.drawLine(4, 8, 56, 8);
  return QIcon(pixmap);
}

// Item n has weight n, so a current index is a weight; ShowKind and the weight handler rely on
// this.
QComboBox* WeightList() {
  auto* list = new QComboBox;
  list->setIconSize(QSize(60, 16));
  for (int w = 0; w < kWeightCount; ++w) list->addItem(WeightSample(w), QString::number(w));
  return list;
}

}  // namespace

// Lists every kind except the trade signal and kinds whose application record is not listed; in
// chart mode it also skips kinds not inserted in the chart. With no kind left, m_shown stays -1
// and Run reports it.
CFormatIndicatorsDlg::CFormatIndicatorsDlg(CIndicatorSettingsTable& app,
                                           CIndicatorSettingsTable* chart, QWidget* parent)
    : QDialog(parent), m_app(app), m_chart(chart) {
  setWindowTitle(chart != nullptr ? kFormatChartIndicatorsCaption : kFormatIndicatorsCaption);
  for (int kind = 0; kind < kIndicatorKindCount; ++kind) {
    if (kind == kTradeSignalKindIndex || m_app[kind].m_listed == 0) continue;
    if (m_chart != nullptr && (*m_chart)[kind].m_inserted == 0) continue;
    m_kinds.push_back(kind);
  }
  // The list must exist before a row is chosen; ShowKind then sets m_shown, which Record() and
  // every handler need.
  BuildControls();
  if (!m_kinds.empty()) {
    m_kindList->setCurrentRow(0);
    ShowKind(m_kinds.front());
  }
}

void CFormatIndicatorsDlg::BuildControls() {
  auto* top = new QVBoxLayout(this);
  auto* upper = new QHBoxLayout;
  auto* kindBox = new QVBoxLayout;
  kindBox->addWidget(new QLabel(kIndicatorLabelText));
  m_kindList = new QListWidget;
  m_kindList->setObjectName("kinds");
  // Rows follow m_kinds, so row r shows kind m_kinds[r]; OnKindRow relies on this.
  for (int kind : m_kinds) m_kindList->addItem(QString::fromStdString(m_app[kind].m_name));
  connect(m_kindList, &QListWidget::currentRowChanged, this, &CFormatIndicatorsDlg::OnKindRow);
  kindBox->addWidget(m_kindList);
  upper->addLayout(kindBox);

  auto* params = new QGroupBox(kParametersLabelText);
  auto* paramLayout = new QHBoxLayout(params);
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // Keys and values sit side by side in a fixed font with no wrapping, so line n of each box pairs
  // the same parameter. Only the values box takes focus, and Tab leaves it instead of typing a
  // tab.
  m_keys = new QPlainTextEdit;
  m_keys->setObjectName("keys");
  m_keys->setReadOnly(true);
  m_keys->setFocusPolicy(Qt::NoFocus);
  m_values = new QPlainTextEdit;
  m_values->setObjectName("values");
  m_values->setTabChangesFocus(true);
  for (QPlainTextEdit* box : {m_keys, m_values}) {
    box->setFont(fixed);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    paramLayout->addWidget(box);
  }
  upper->addWidget(params, 1);
  top->addLayout(upper);

  auto* plots = new QGroupBox(kPlotStyleLabelText);
  auto* grid = new QGridLayout(plots);
  // All rows are built here once; ShowKind hides the rows of plots the shown kind does not use.
  for (int k = 0; k < kMaxIndicatorPlots; ++k) {
    CPlotRow& row = m_plots[k];
    row.label = new QLabel(QString("Plot %1").arg(k + 1));
    row.name = new QLabel;
    row.style = new QComboBox;
    row.style->setObjectName(QString("style%1").arg(k + 1));
    for (const char* name : kPlotStyleNames) row.style->addItem(name);
    row.colour = new CColorCombo(ColourList::Line);
    row.colour->setObjectName(QString("colour%1").arg(k + 1));
    row.weight = WeightList();
    row.weight->setObjectName(QString("weight%1").arg(k + 1));
    grid->addWidget(row.label, k, 0);
    grid->addWidget(row.name, k, 1);
    grid->addWidget(row.style, k, 2);
    grid->addWidget(row.colour, k, 3);
    grid->addWidget(row.weight, k, 4);
    // activated fires only on a user choice, so the setCurrentIndex calls in ShowKind do not write
    // back to the record.
    connect(row.style, &QComboBox::activated, this, [this, k](int style) { OnStyle(k, style); });
    connect(row.colour, &QComboBox::activated, this, [this, k] {
      // The colour goes straight into the record; Cancel does not undo it.
      Record().m_plots[k].m_colour = static_cast<CColorCombo*>(m_plots[k].colour)->Colour();
    });
    // The index is the weight itself (see WeightList).
    connect(row.weight, &QComboBox::activated, this,
            [this, k](int weight) { Record().m_plots[k].m_weight = weight; });
  }
  top->addWidget(plots);

  auto* lower = new QHBoxLayout;
  auto* panes = new QGroupBox(kSubgraphLabelText);
  auto* paneLayout = new QHBoxLayout(panes);
  // Four check boxes that OnSubgraph keeps behaving as one choice.
  for (int pane = 0; pane < 4; ++pane) {
    m_subgraphs[pane] = new QCheckBox(QString::number(pane));
    m_subgraphs[pane]->setObjectName(QString("subgraph%1").arg(pane));
    paneLayout->addWidget(m_subgraphs[pane]);
    connect(m_subgraphs[pane], &QCheckBox::clicked, this,
            [this, pane](bool checked) { OnSubgraph(pane, checked); });
  }
  lower->addWidget(panes);
  m_alert = new QCheckBox(kEnableAlertText);
  m_alert->setObjectName("alert");
  connect(m_alert, &QCheckBox::clicked, this, &CFormatIndicatorsDlg::OnAlert);
  lower->addWidget(m_alert);
  top->addLayout(lower);

  auto* defaults = new QHBoxLayout;
  const char* defaultTexts[3] = {kResetFactoryText, kSaveCustomText, kResetCustomText};
  // The button order 0, 1, 2 (factory, save custom, reset custom) matches the cases in
  // OnDefaultButton.
  for (int which = 0; which < 3; ++which) {
    auto* button = new QPushButton(defaultTexts[which]);
    // Only OK is a default button, so Enter never triggers a reset.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, which] { OnDefaultButton(which); });
    defaults->addWidget(button);
  }
  top->addLayout(defaults);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = new QPushButton(kOkButtonText);
  auto* cancel = new QPushButton(kCancelButtonText);
  auto* help = new QPushButton(kHelpButtonText);
  ok->setDefault(true);
  cancel->setAutoDefault(false);
  help->setAutoDefault(false);
  // Goes through the overridden accept, which can keep the dialog open.
  connect(ok, &QPushButton::clicked, this, &CFormatIndicatorsDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &CFormatIndicatorsDlg::reject);
  connect(help, &QPushButton::clicked, this, [] { ShowHelpTopic(kFormatIndicatorsHelpTopic); });
  for (QPushButton* button : {ok, cancel, help}) buttons->addWidget(button);
  top->addLayout(buttons);
  m_kindList->setFocus();
}

// Shows the empty-list message instead of an empty dialog.
int CFormatIndicatorsDlg::Run() {
  if (m_kinds.empty()) {
    CMessageDlg(kNothingToFormatText, parentWidget()).Run();
    return QDialog::Rejected;
  }
  return RunModalDialog(this);
}

// Fills every control from the application record of `kind`, except the alert box, which reads the
// chart's record in chart mode. Exactly one pane box is checked: the one equal to m_subgraph.
void CFormatIndicatorsDlg::ShowKind(int kind) {
  m_shown = kind;
  const CIndicatorSettings& record = m_app[kind];
  m_keys->setPlainText(QString::fromStdString(KeyLinesOf(record)));
  m_values->setPlainText(QString::fromStdString(ValueLinesOf(record)));
  for (int pane = 0; pane < 4; ++pane) m_subgraphs[pane]->setChecked(pane == record.m_subgraph);
  const CIndicatorSettings& alertRecord = m_chart != nullptr ? (*m_chart)[kind] : record;
  m_alert->setChecked(alertRecord.m_alert != 0);
  for (int k = 0; k < kMaxIndicatorPlots; ++k) {
    CPlotRow& row = m_plots[k];
    const bool used = record.m_plotUsed[k] != 0;
    for (QWidget* w : {static_cast<QWidget*>(row.label), static_cast<QWidget*>(row.name),
                       static_cast<QWidget*>(row.style), static_cast<QWidget*>(row.colour)}) {
      w->setVisible(used);
    }
    if (!used) {
      row.weight->setVisible(false);
      continue;
    }
    const CIndicatorPlot& plot = record.m_plots[k];
    row.name->setText(QString::fromStdString(plot.m_name));
    // Clamped to the five style names and five weights, so an out-of-range stored value still
    // selects an item.
    row.style->setCurrentIndex(std::clamp(plot.m_style, 0, 4));
    static_cast<CColorCombo*>(row.colour)->SelectColour(plot.m_colour);
    row.weight->setCurrentIndex(std::clamp(plot.m_weight, 0, kWeightCount - 1));
    // The weight list depends on the style as well as on the plot being used, so it is handled
    // apart from the other four widgets.
    row.weight->setVisible(StyleHasWeight(plot.m_style));
  }
}

// Nothing is shown yet when m_shown is negative. Checking comes before applying, so a box with one
// bad value changes no parameter at all.
bool CFormatIndicatorsDlg::ApplyValues() {
  if (m_shown < 0) return true;
  const std::string text = m_values->toPlainText().toStdString();
  const std::string problem = CheckValueLines(Record(), text);
  if (!problem.empty()) {
    CMessageDlg(problem, this).Run();
    m_values->setFocus();
    return false;
  }
  ApplyValueLines(Record(), text);
  return true;
}

void CFormatIndicatorsDlg::OnKindRow(int row) {
  // Ignores row -1, out-of-range rows and choosing the kind already shown.
  if (row < 0 || row >= static_cast<int>(m_kinds.size()) || m_kinds[row] == m_shown) return;
  if (!ApplyValues()) {
    // The kind with the value to correct stays chosen.
    const auto at = std::find(m_kinds.begin(), m_kinds.end(), m_shown);
    // Blocks signals so that putting the row back does not re-enter OnKindRow.
    const QSignalBlocker block(m_kindList);
    m_kindList->setCurrentRow(static_cast<int>(at - m_kinds.begin()));
    return;
  }
  ShowKind(m_kinds[row]);
}

void CFormatIndicatorsDlg::Refuse(const char* text) {
  CMessageDlg(text, this).Run();
}

// On refusal the record keeps its style and the combo is put back. For a bar-only plot it shows
// Bar: for example, choosing Line there shows Bar plus the message. Otherwise it shows the
// record's current style.
void CFormatIndicatorsDlg::OnStyle(int plot, int style) {
  CIndicatorPlot& format = Record().m_plots[plot];
  CPlotRow& row = m_plots[plot];
  if (const char* refusal = StyleRefusal(Record(), plot, style)) {
    row.style->setCurrentIndex(refusal == kOnlyBarPaintText ? kPlotStyleBar : format.m_style);
    return Refuse(refusal);
  }
  format.m_style = style;
  row.weight->setVisible(StyleHasWeight(style));
}

// A refused pane moves both the boxes and the record back to pane 0.
void CFormatIndicatorsDlg::OnSubgraph(int pane, bool checked) {
  if (!checked) {
    // The checked box cannot be cleared: one pane is always chosen.
    m_subgraphs[pane]->setChecked(true);
    return;
  }
  if (const char* refusal = SubgraphRefusal(Record(), pane)) {
    for (int p = 0; p < 4; ++p) m_subgraphs[p]->setChecked(p == 0);
    Record().m_subgraph = 0;
    return Refuse(refusal);
  }
  for (int p = 0; p < 4; ++p) m_subgraphs[p]->setChecked(p == pane);
  Record().m_subgraph = pane;
}

// Only switching on a kind without an alert is refused, and the box is cleared. In chart mode the
// chart's record is kept equal, because ShowKind reads the alert from it.
void CFormatIndicatorsDlg::OnAlert(bool checked) {
  if (const char* refusal = AlertRefusal(Record(), checked)) {
    m_alert->setChecked(false);
    return Refuse(refusal);
  }
  Record().m_alert = checked ? 1 : 0;
  if (m_chart != nullptr) (*m_chart)[m_shown].m_alert = Record().m_alert;
}

// Saving custom defaults checks the values box first and passes its unapplied text and the alert
// box state. After any button, ShowKind refills the box from the record, replacing values typed
// but not applied.
void CFormatIndicatorsDlg::OnDefaultButton(int which) {
  if (m_shown < 0) return;
  switch (which) {
    case 0:
      ResetToFactory(Record());
      break;
    case 1: {
      const std::string text = m_values->toPlainText().toStdString();
      const std::string problem = CheckValueLines(Record(), text);
      if (!problem.empty()) {
        CMessageDlg(problem, this).Run();
        return;
      }
      SaveAsCustom(Record(), text, m_alert->isChecked());
      break;
    }
    default:
      ResetToCustom(Record());
      break;
  }
  ShowKind(m_shown);
}

// Bad values keep the dialog open. The alert box is written once more, and only the shown record
// has its order-execution and money-management switches cleared.
void CFormatIndicatorsDlg::accept() {
  if (!ApplyValues()) return;
  if (m_shown >= 0) {
    CIndicatorSettings& record = Record();
    record.m_alert = m_alert->isChecked() ? 1 : 0;
    if (m_chart != nullptr) (*m_chart)[m_shown].m_alert = record.m_alert;
    record.m_orderExec.m_enabled = 0;
    record.m_format.mm.m_mmEnabled = 0;
  }
  QDialog::accept();
}
