/*
 * Builds the autoscan setup dialog, fills it from the stored setup and the indicator table, and
 * writes both back when a button ends it. The constructor loads the widgets from CAutoscanSetup
 * and lists the leading run of listed indicator kinds, each line keeping its table index. Run and
 * OK each commit a pending file name, then Store copies the widgets into the setup and the kinds,
 * WriteList saves the symbol list file, and the dialog accepts with its outcome set. A refusal or
 * a failed write shows a message and leaves the dialog open with the outcome unchanged.
 */
#include "scan/ui/autoscansetupdlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/localtime.h"
#include "base/marketclock.h"
#include "base/strprintf.h"
#include "gui/msgdlg.h"
#include "indicators/kinds.h"
#include "scan/symbollist.h"
#include "scan/ui/symbollisteditor.h"

namespace {

// Each indicator line carries its table index under this role, so a line maps back to its kind
// however many kinds are listed.
constexpr int kKindRole = Qt::UserRole;

// Converts a stored time to its local calendar day for the date edit; the time of day is dropped.
QDate DateOf(int32_t t) {
  const LocalFields f = LocalTimeFields(t);
  return QDate(f.year, f.month, f.day);
}

}  // namespace

// The name is padded to 32 columns so that, in the monospace list, "Alert On" and "Alert Off" line
// up; a kind with m_hasAlert of 0 gets two spaces instead.
std::string SetupIndicatorLine(const CIndicatorSettings& record) {
  if (record.m_hasAlert == 0) return StrPrintf("%-32s  ", record.m_name.c_str());
  return StrPrintf(record.m_alert != 0 ? "%-32s Alert On" : "%-32s Alert Off",
                   record.m_name.c_str());
}

CAutoscanSetupDlg::CAutoscanSetupDlg(CAutoscanSetup* setup, CIndicatorSettingsTable* kinds,
                                     bool* autoSelect, const std::string& home, QWidget* parent)
    : QDialog(parent), m_setup(setup), m_kinds(kinds), m_autoSelectFlag(autoSelect) {
  setWindowTitle(kSetupCaption);
  setObjectName("AutoscanSetup");
  m_list = new CSymbolListEditor(home, this);

  auto* scanBox = new QGroupBox("Autoscan Specifications", this);
  m_daily = new QRadioButton("Daily", scanBox);
  m_weekly = new QRadioButton("Weekly", scanBox);
  auto* intervals = new QButtonGroup(this);
  intervals->addButton(m_daily);
  intervals->addButton(m_weekly);
  m_lastDate = new QDateEdit(scanBox);
  m_lastDate->setCalendarPopup(true);
  m_lastDate->setDisplayFormat("MM/dd/yyyy");
  m_duration = new QComboBox(scanBox);
  for (const CScanDuration& d : kScanDurations) m_duration->addItem(d.text);
  m_realTime = new QCheckBox("Real-Time", scanBox);
  m_autoSelectBox = new QCheckBox("Auto Select", scanBox);
  m_indicators = new QListWidget(scanBox);
  m_indicators->setObjectName("AutoscanIndicators");
  QFont fixed("Monospace");
  fixed.setStyleHint(QFont::TypeWriter);
  m_indicators->setFont(fixed);
  auto* run = new QPushButton("Run Autoscan", this);
  auto* view = new QPushButton("View Scan Results", this);
  auto* ok = new QPushButton("OK, Save", this);
  // With auto-default off, a focused button does not become the dialog's default, so pressing
  // Enter while typing does not press one of these buttons.
  for (QPushButton* b : {run, view, ok}) b->setAutoDefault(false);

  auto* grid = new QGridLayout(scanBox);
  grid->addWidget(m_daily, 0, 0);
  grid->addWidget(m_weekly, 0, 1);
  grid->addWidget(new QLabel("Last Date", scanBox), 1, 0);
  grid->addWidget(m_lastDate, 1, 1);
  grid->addWidget(new QLabel("Duration", scanBox), 2, 0);
  grid->addWidget(m_duration, 2, 1);
  grid->addWidget(m_realTime, 3, 0);
  grid->addWidget(new QLabel("Parameters", scanBox), 4, 0);
  grid->addWidget(m_autoSelectBox, 4, 1);
  grid->addWidget(new QLabel("Check one or more indicators", scanBox), 5, 0, 1, 2);
  grid->addWidget(m_indicators, 6, 0, 1, 2);
  grid->addWidget(new QLabel("Double click to toggle alert state", scanBox), 7, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(run);
  buttons->addWidget(view);
  buttons->addWidget(ok);
  auto* halves = new QHBoxLayout;
  halves->addWidget(m_list, 1);
  halves->addWidget(scanBox, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(halves);
  layout->addLayout(buttons);

  // The dialog opens on the scan set up last time, the last date today and Auto Select off.
  const int32_t now = static_cast<int32_t>(MarketNow());
  // The setup is changed here, before any Store, so even a cancelled dialog leaves m_lastDate at
  // the present market time.
  m_setup->m_lastDate = now;
  *m_autoSelectFlag = false;
  m_list->SetFileName(m_setup->m_listFile);
  m_list->SetSymbolText(m_setup->m_symbols);
  (m_setup->m_weekly != 0 ? m_weekly : m_daily)->setChecked(true);
  m_lastDate->setDate(DateOf(now));
  // A stored index out of range is pulled to the nearest end: a negative one picks the first
  // duration, one past the end picks the last.
  m_duration->setCurrentIndex(std::clamp<int>(m_setup->m_durationIndex, 0, kScanDurationCount - 1));
  m_realTime->setChecked(m_setup->m_realTime);
  // The loop stops at the first kind with no name or with m_listed 0, so only a leading run of
  // listed kinds appears; a listed kind after that point is not shown.
  for (int k = 0; k < kListedKindCount; ++k) {
    const CIndicatorSettings& record = (*m_kinds)[static_cast<size_t>(k)];
    if (record.m_name.empty() || record.m_listed == 0) break;
    auto* line = new QListWidgetItem(QString::fromStdString(SetupIndicatorLine(record)));
    line->setData(kKindRole, k);
    line->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    // Only an m_autoscan of exactly 1 shows as checked; any other value shows unchecked.
    line->setCheckState(record.m_autoscan == 1 ? Qt::Checked : Qt::Unchecked);
    m_indicators->addItem(line);
  }

  // Clicking Daily or Weekly resets the duration to that interval's default; setChecked at opening
  // does not emit clicked, so the stored duration survives the opening.
  connect(m_daily, &QRadioButton::clicked, this,
          [this] { m_duration->setCurrentIndex(kScanDailyDurationIndex); });
  connect(m_weekly, &QRadioButton::clicked, this,
          [this] { m_duration->setCurrentIndex(kScanWeeklyDurationIndex); });
  // The shared flag is written as the box toggles, not in Store, so switching Auto Select takes
  // effect even when the dialog is then cancelled.
  connect(m_autoSelectBox, &QCheckBox::toggled, this, [this](bool on) {
    *m_autoSelectFlag = on;
    emit AutoSelectChanged(on);
  });
  connect(m_indicators, &QListWidget::itemDoubleClicked, this, &CAutoscanSetupDlg::ToggleAlert);
  connect(run, &QPushButton::clicked, this, &CAutoscanSetupDlg::RunAutoscan);
  connect(view, &QPushButton::clicked, this, &CAutoscanSetupDlg::ViewScanResults);
  connect(ok, &QPushButton::clicked, this, &CAutoscanSetupDlg::OkSave);
}

// A linear search by the stored kind index; a kind past the listed run has no line and gives null.
QListWidgetItem* CAutoscanSetupDlg::IndicatorLine(int kind) const {
  for (int row = 0; row < m_indicators->count(); ++row) {
    QListWidgetItem* line = m_indicators->item(row);
    if (line->data(kKindRole).toInt() == kind) return line;
  }
  return nullptr;
}

void CAutoscanSetupDlg::ToggleAlert(QListWidgetItem* line) {
  if (line == nullptr) return;
  const int kind = line->data(kKindRole).toInt();
  CIndicatorSettings& record = (*m_kinds)[static_cast<size_t>(kind)];
  // Kinds without an alert ignore the double click altogether.
  if (record.m_hasAlert == 0) return;
  // A double click also flips the check box; the check mark stays as it was.
  const Qt::CheckState checked = line->checkState();
  record.m_alert = record.m_alert != 0 ? 0 : 1;
  // The kind at kTradeSignal13KindIndex takes the same alert switch as the trade signal, so
  // flipping one keeps both equal.
  if (kind == kTradeSignalKindIndex) (*m_kinds)[kTradeSignal13KindIndex].m_alert = record.m_alert;
  line->setText(QString::fromStdString(SetupIndicatorLine(record)));
  // Restoring the saved state undoes the check flip the double click made, so only the alert
  // changes.
  line->setCheckState(checked);
}

void CAutoscanSetupDlg::Tell(const char* text) {
  CMessageDlg(text, this).Run();
}

void CAutoscanSetupDlg::CommitFileName() {
  // Calling LeaveFileName here does the same normalising and loading that losing focus would, so
  // Store then reads the final name and text.
  if (m_list->FileNameField()->hasFocus()) m_list->LeaveFileName();
}

void CAutoscanSetupDlg::Store() {
  const QDate date = m_lastDate->date();
  // The chosen day ends at 23:59:59 local time, so the scan covers the whole day; when
  // MakeLocalTime gives no value, the end time and last date keep their old values while the other
  // fields are still stored.
  const std::optional<int64_t> end =
      MakeLocalTime(date.year(), date.month(), date.day(), 23, 59, 59);
  if (end) m_setup->m_endTime = static_cast<int32_t>(*end);
  m_setup->m_durationIndex = m_duration->currentIndex();
  if (end) m_setup->m_lastDate = static_cast<int32_t>(*end);
  m_setup->m_listFile = m_list->FileName();
  m_setup->m_weekly = m_weekly->isChecked() ? 1 : 0;
  m_setup->m_realTime = m_realTime->isChecked();
  m_setup->m_symbols = m_list->SymbolText();
  m_setup->m_durationText = m_duration->currentText().toStdString();
  // Every listed line sets both m_autoscan and m_inserted to its check mark; kinds without a line
  // are left as they were.
  for (int row = 0; row < m_indicators->count(); ++row) {
    QListWidgetItem* line = m_indicators->item(row);
    CIndicatorSettings& record = (*m_kinds)[static_cast<size_t>(line->data(kKindRole).toInt())];
    const int32_t checked = line->checkState() == Qt::Checked ? 1 : 0;
    record.m_autoscan = checked;
    record.m_inserted = checked;
  }
  // The kind at kTradeSignal13KindIndex follows the trade signal's autoscan, listed and inserted
  // switches, whatever its own values were.
  const CIndicatorSettings& ts = (*m_kinds)[kTradeSignalKindIndex];
  CIndicatorSettings& ts13 = (*m_kinds)[kTradeSignal13KindIndex];
  ts13.m_autoscan = ts.m_autoscan;
  ts13.m_listed = ts.m_listed;
  ts13.m_inserted = ts.m_inserted;
}

bool CAutoscanSetupDlg::WriteList(const char* placeholder) {
  // The placeholder is what SaveSymbolListFile receives for an empty list text; any status other
  // than kSaved shows its matching message and returns false so the caller keeps the dialog open.
  const CListSave saved = SaveSymbolListFile(m_setup->m_listFile, m_setup->m_symbols, placeholder);
  if (saved.status == ListSaveStatus::kSaved) return true;
  Tell(SymbolListMessage(saved.status, saved.nameCheck));
  return false;
}

void CAutoscanSetupDlg::RunAutoscan() {
  CommitFileName();
  bool anyChecked = false;
  for (int row = 0; row < m_indicators->count(); ++row) {
    anyChecked = anyChecked || m_indicators->item(row)->checkState() == Qt::Checked;
  }
  // A non-empty text from CheckSetupRun is the refusal to show; in that case nothing is stored.
  const char* refusal = CheckSetupRun(m_list->FileName(), anyChecked, m_list->SymbolText());
  if (refusal[0] != '\0') return Tell(refusal);
  // Store must come before WriteList, because WriteList reads the file name and symbols from
  // m_setup.
  Store();
  // When the write fails, the setup and kinds are already stored, but the dialog stays open and
  // the outcome is still not kRun.
  if (!WriteList(kEmptyListText)) return;
  m_outcome = Outcome::kRun;
  accept();
}

void CAutoscanSetupDlg::ViewScanResults() {
  // The request is emitted before saving, so the results window is asked for even if OkSave then
  // refuses and keeps the dialog open.
  emit ViewResultsRequested();
  OkSave();
}

void CAutoscanSetupDlg::OkSave() {
  CommitFileName();
  const std::string name = m_list->FileName();
  // An empty file name skips both the name check and the write; only the letter-first rule is
  // checked here, and other name problems come back through WriteList's status.
  if (!name.empty() && CheckListFileName(name) == ListNameCheck::kNotLetterFirst) {
    return Tell(kListStartWithLetterText);
  }
  Store();
  // An empty list is written with kBlankListText here, where Run uses kEmptyListText.
  if (!name.empty() && !WriteList(kBlankListText)) return;
  m_outcome = Outcome::kSaved;
  accept();
}
