/*
 * Runs the "Insert Analysis" dialog: a checkable list of indicator kinds for the focused chart,
 * each with its alert state, plus buttons that open the indicator and trade-signal format dialogs.
 * Those format dialogs edit the application table, so the first one opened backs up the
 * application records. PrepareFormat loads the chart's formats into the application records, and
 * accept copies the results into the chart. Both accept and reject restore the application records
 * from the backup afterwards. reject also puts back the inserted and alert flags the chart had at
 * opening.
 */
#include "indicators/ui/insertanalysisdlg.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/strprintf.h"
#include "gui/helpwindow.h"
#include "gui/msgdlg.h"
#include "indicators/ui/formatindicatorsdlg.h"
#include "indicators/ui/indicatorformat.h"

namespace {

// What the backup table keeps of each application record, and gives back: everything the
// format buttons copy into it from the chart.
constexpr unsigned kBackupFields = kCopyAlert | kCopyBlocks | kCopyOrderExec;

}  // namespace

CInsertAnalysisDlg::CInsertAnalysisDlg(CIndicatorSettingsTable& app, CIndicatorSettingsTable* chart,
                                       QObject* chartObject, QWidget* parent)
    : QDialog(parent), m_app(app), m_chart(chart), m_chartObject(chartObject) {
  setWindowTitle(kInsertAnalysisCaption);
  auto* top = new QVBoxLayout(this);
  top->addWidget(new QLabel(kCheckOneText));
  m_list = new QListWidget;
  m_list->setObjectName("kinds");
  m_list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Wide enough for a line: a 32-column name, a space and "Alert Off" take 42 characters, and 44
  // leaves a margin.
  m_list->setMinimumWidth(m_list->fontMetrics().horizontalAdvance(QString(44, 'M')));
  top->addWidget(m_list, 1);
  top->addWidget(new QLabel(kDoubleClickAlertText));

  // Snapshots of the chart's flags, which reject puts back; the constructor itself changes alerts
  // just below.
  for (int kind = 0; m_chart != nullptr && kind < kIndicatorKindCount; ++kind) {
    m_insertedBefore[kind] = (*m_chart)[kind].m_inserted;
    m_alertBefore[kind] = (*m_chart)[kind].m_alert;
  }
  // Lists only the leading run of listed kinds, so row r is always kind r; LineChecked, LineText
  // and WriteLine index rows by kind.
  while (m_chart != nullptr && m_lines < kListedKindCount && (*m_chart)[m_lines].m_listed != 0) {
    const int kind = m_lines++;
    CIndicatorSettings& record = (*m_chart)[kind];
    m_insertedAtOpening[kind] = record.m_inserted != 0;
    // A kind the chart does not show yet starts from the application's alert setting.
    if (record.m_inserted == 0) record.m_alert = m_app[kind].m_alert;
    auto* item = new QListWidgetItem(m_list);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(record.m_inserted != 0 ? Qt::Checked : Qt::Unchecked);
    WriteLine(kind, record);
  }
  if (m_list->count() > 0) {
    m_list->setCurrentRow(0);
    // Every line in view at once.
    m_list->setMinimumHeight(m_list->sizeHintForRow(0) * m_list->count() +
                             2 * m_list->frameWidth() + 4);
  }
  connect(m_list, &QListWidget::itemDoubleClicked, this, &CInsertAnalysisDlg::OnDoubleClick);
  // From the keyboard: Space checks a line, "A" switches its alert.
  m_list->installEventFilter(this);
  m_list->setToolTip("Space: check or clear the line; A or a double click: alert on or off");

  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(kOkButtonText);
  auto* cancel = new QPushButton(kCancelButtonText);
  auto* help = new QPushButton(kHelpButtonText);
  auto* format = new QPushButton(kFormatIndicatorButtonText);
  m_tradeSignalButton = new QPushButton(kFormatTradeSignalButtonText);
  m_tradeSignalButton->setEnabled(false);
  ok->setDefault(true);
  for (QPushButton* b : {cancel, help, format, m_tradeSignalButton}) b->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, &CInsertAnalysisDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &CInsertAnalysisDlg::reject);
  connect(help, &QPushButton::clicked, this, [] { ShowHelpTopic(kInsertAnalysisHelpTopic); });
  connect(format, &QPushButton::clicked, this, [this] { FormatIndicator(); });
  connect(m_tradeSignalButton, &QPushButton::clicked, this, [this] { FormatTradeSignal(); });
  for (QPushButton* b : {ok, cancel, help, format, m_tradeSignalButton}) buttons->addWidget(b);
  top->addLayout(buttons);
  m_list->setFocus();
}

void CInsertAnalysisDlg::SetTradeSignalFormatter(TradeSignalFormatter formatter) {
  m_formatTradeSignal = std::move(formatter);
  // The trade-signal button works only while a formatter is set.
  m_tradeSignalButton->setEnabled(static_cast<bool>(m_formatTradeSignal));
}

bool CInsertAnalysisDlg::eventFilter(QObject* watched, QEvent* event) {
  // Consumes the A key so the list does not also use it for keyboard search.
  if (watched == m_list && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_A && m_list->currentItem() != nullptr) {
    OnDoubleClick(m_list->currentItem());
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

QString CInsertAnalysisDlg::LineText(int kind) const {
  QListWidgetItem* item = m_list->item(kind);
  return item != nullptr ? item->text() : QString();
}

bool CInsertAnalysisDlg::LineChecked(int kind) const {
  QListWidgetItem* item = m_list->item(kind);
  return item != nullptr && item->checkState() == Qt::Checked;
}

// Pads the chart's name to 32 columns. Kinds without an alert in the application record get no
// alert text; others get "Alert On" or "Alert Off" from `alertSource`.
void CInsertAnalysisDlg::WriteLine(int kind, const CIndicatorSettings& alertSource) {
  const CIndicatorSettings& record = m_app[kind];
  const char* name = (*m_chart)[kind].m_name.c_str();
  std::string text;
  if (record.m_hasAlert == 0) {
    text = StrPrintf("%-32s ", name);
  } else {
    text = StrPrintf(alertSource.m_alert != 0 ? "%-32s Alert On" : "%-32s Alert Off", name);
  }
  m_list->item(kind)->setText(QString::fromStdString(text));
}

void CInsertAnalysisDlg::OnDoubleClick(QListWidgetItem* item) {
  CIndicatorSettingsTable* chart = Chart();
  // Without a focused chart the click only shows a message.
  if (chart == nullptr) return CMessageDlg(kNoChartFocusClickText, this).Run();
  const int kind = m_list->row(item);
  if (kind < 0 || kind >= m_lines || m_app[kind].m_hasAlert == 0) return;
  CIndicatorSettings& record = (*chart)[kind];
  // Only kinds with an alert toggle, and only in the chart's record.
  record.m_alert = record.m_alert != 0 ? 0 : 1;
  // A double click also toggles the check mark on some platforms; the line keeps its own.
  const Qt::CheckState check = item->checkState();
  WriteLine(kind, record);
  item->setCheckState(check);
}

void CInsertAnalysisDlg::PrepareFormat(bool withOrderExec) {
  // The backup is taken once, before the first format dialog changes anything, so later restores
  // give the records of opening time.
  if (!m_backedUp) {
    for (int u = 0; u < kIndicatorKindCount; ++u)
      CopyAsFormat(m_app[u], m_backup[u], kBackupFields);
    m_backedUp = true;
  }
  CIndicatorSettingsTable& chart = *Chart();
  // The chart's inserted flags follow the check marks now, so the format dialog lists the checked
  // kinds. Kinds inserted at opening have their chart format loaded into the application record
  // before the first format dialog, and only then.
  for (int kind = 0; kind < m_lines; ++kind) {
    chart[kind].m_inserted = LineChecked(kind) ? 1 : 0;
    if (!m_insertedAtOpening[kind] || m_formatted) continue;
    CopyAsFormat(chart[kind], m_app[kind],
                 kCopyAlert | kCopyInserted | kCopyBlocks | (withOrderExec ? kCopyOrderExec : 0));
  }
}

void CInsertAnalysisDlg::AfterFormat() {
  // From now on accept gives every listed kind the formatted application records, and the alert
  // texts follow those records.
  m_formatted = true;
  for (int kind = 0; kind < m_lines; ++kind) WriteLine(kind, m_app[kind]);
}

bool CInsertAnalysisDlg::FormatIndicator() {
  if (Chart() == nullptr) {
    CMessageDlg(kNoChartFocusClickText, this).Run();
    return false;
  }
  PrepareFormat(false);
  CFormatIndicatorsDlg format(m_app, Chart(), this);
  // Anything but OK leaves m_formatted unchanged.
  if (format.Run() != QDialog::Accepted) return false;
  AfterFormat();
  return true;
}

bool CInsertAnalysisDlg::FormatTradeSignal() {
  if (Chart() == nullptr) {
    CMessageDlg(kNoChartFocusClickText, this).Run();
    return false;
  }
  if (!m_formatTradeSignal) return false;
  PrepareFormat(true);
  // The formatter may refuse; then the dialog stays unformatted.
  if (!m_formatTradeSignal(m_app, *Chart())) return false;
  AfterFormat();
  return true;
}

void CInsertAnalysisDlg::accept() {
  CIndicatorSettingsTable* chartTable = Chart();
  // Without a focused chart, OK acts as Cancel.
  if (chartTable == nullptr) return QDialog::reject();
  CIndicatorSettingsTable& chart = *chartTable;
  if (!m_tradeSignalOnly) {
    for (int kind = 0; kind < m_lines; ++kind) chart[kind].m_inserted = LineChecked(kind) ? 1 : 0;
    // The second trade-signal kind follows the first's inserted flag.
    chart[kTradeSignal13KindIndex].m_inserted = chart[kTradeSignalKindIndex].m_inserted;
  }
  // A kind new to the chart takes the application's format; after a format dialog every kind
  // takes the formatted records. Kinds already shown and not formatted keep the chart's.
  auto give = [&](int kind, int checkedFrom) {
    // Copies the application format with the order-execution switch and the money-management first
    // word, then sets both tables' inserted flags from line `checkedFrom`. In trade-signal-only
    // mode the flags are left alone.
    CopyAsFormat(m_app[kind], chart[kind], kCopyOrderExecSwitch | kCopyMmFirstWord);
    if (m_tradeSignalOnly) return;
    const int32_t inserted = LineChecked(checkedFrom) ? 1 : 0;
    m_app[kind].m_inserted = chart[kind].m_inserted = inserted;
  };
  for (int kind = 0; kind < m_lines; ++kind) {
    if (m_insertedAtOpening[kind] && !m_formatted) continue;
    give(kind, kind);
    // The second trade-signal kind takes the trade-signal line's check mark.
    if (kind == kTradeSignalKindIndex) give(kTradeSignal13KindIndex, kTradeSignalKindIndex);
  }
  // Must come after the copies to the chart, or the chart would receive the backed-up formats
  // instead of the formatted ones.
  RestoreApplicationRecords();
  QDialog::accept();
}

void CInsertAnalysisDlg::reject() {
  RestoreApplicationRecords();
  // Undoes the check marks and the alert changes, including the alerts the constructor set on
  // kinds not yet inserted.
  if (CIndicatorSettingsTable* chart = Chart()) {
    for (int kind = 0; kind < kIndicatorKindCount; ++kind) {
      (*chart)[kind].m_inserted = m_insertedBefore[kind];
      (*chart)[kind].m_alert = m_alertBefore[kind];
    }
  }
  QDialog::reject();
}

void CInsertAnalysisDlg::RestoreApplicationRecords() {
  if (!m_backedUp) return;
  // Does nothing when no format dialog was opened, because then the application records were never
  // changed.
  for (int u = 0; u < kIndicatorKindCount; ++u) CopyAsFormat(m_backup[u], m_app[u], kBackupFields);
}
