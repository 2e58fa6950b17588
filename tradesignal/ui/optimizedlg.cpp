/*
 * Provides the scan's progress window, the scan mode dialog and the long-scan caution.
 * CScanProgress wraps a progress window and calls the process-wide market data hold from
 * SetMarketDataHold with true on its first Open and with false on the matching Close. CScanModeDlg
 * turns its radio buttons and check boxes into a selection criterion and refuses OK while
 * CriterionValid rejects it. ConfirmLongScan shows the caution unless the profile records that it
 * was switched off.
 */
#include "tradesignal/ui/optimizedlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

#include "gui/msgdlg.h"
#include "gui/progresswindow.h"

namespace {

// A function-local static exists on first use, whatever the order of static initialisation; it is
// empty until SetMarketDataHold installs a hold.
MarketDataHold& Hold() {
  static MarketDataHold hold;
  return hold;
}

constexpr const char* kSettingSection = "Setting";

}  // namespace

void SetMarketDataHold(MarketDataHold hold) {
  Hold() = std::move(hold);
}

CScanProgress::CScanProgress(QWidget* parent)
    : m_window(std::make_unique<CProgressWindow>(parent)) {}

CScanProgress::~CScanProgress() {
  Close();
}

void CScanProgress::Open(const std::string& title) {
  // Repeated Open calls while open invoke the hold only once.
  if (!m_open && Hold()) Hold()(true);
  m_open = true;
  m_window->Open(QString::fromStdString(title));
}

bool CScanProgress::Update(int64_t done, int64_t total) {
  // Passes on the progress window's answer unchanged.
  return m_window->Update(done, total);
}

void CScanProgress::Close() {
  // Close without a matching Open, or a second Close, does nothing; this keeps the hold's true and
  // false calls paired and lets the destructor call Close unconditionally.
  if (!m_open) return;
  m_open = false;
  m_window->Close();
  if (Hold()) Hold()(false);
}

CScanProgress& ProgramScanProgress() {
  // Allocated once and never deleted, so its destructor, and the Close inside it, never run at
  // exit.
  static CScanProgress* progress = new CScanProgress();  // kept until exit, never destroyed
  return *progress;
}

CScanModeDlg::CScanModeDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(kScanModeCaption);
  auto* layout = new QVBoxLayout(this);
  auto* modes = new QGroupBox("Scanning Mode");
  auto* modesLayout = new QVBoxLayout(modes);
  const char* texts[3] = {"Best Profit (Most Profitable)", "Best Quenmark Index (Most Tradable)",
                          "Best EXP Index (Most Tradable)"};
  for (int i = 0; i < 3; ++i) {
    m_modes[i] = new QRadioButton(texts[i]);
    modesLayout->addWidget(m_modes[i]);
  }
  // Best Profit, criterion mode 0, is the starting choice.
  m_modes[0]->setChecked(true);
  layout->addWidget(modes);

  auto* partial = new QGroupBox("Partial Scan Algorithm");
  auto* partialLayout = new QHBoxLayout(partial);
  m_partial = new QCheckBox("Full DEV Range and TSPC +/-");
  m_range = new QSpinBox;
  m_range->setRange(1, 5);
  m_range->setValue(1);
  // Disabled at first; the toggled connection below enables it only while the partial box is
  // checked.
  m_range->setEnabled(false);
  partialLayout->addWidget(m_partial);
  partialLayout->addWidget(m_range);
  layout->addWidget(partial);
  connect(m_partial, &QCheckBox::toggled, m_range, &QSpinBox::setEnabled);

  auto* types = new QGroupBox("Trade Types");
  auto* typesLayout = new QHBoxLayout(types);
  m_long = new QCheckBox("Long Trades");
  m_short = new QCheckBox("Short Trades");
  m_long->setChecked(true);
  m_short->setChecked(true);
  typesLayout->addWidget(m_long);
  typesLayout->addWidget(m_short);
  layout->addWidget(types);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

CSelectionCriterion CScanModeDlg::Criterion() const {
  CSelectionCriterion criterion;
  for (int i = 0; i < 3; ++i) {
    // The checked button's index, 0 to 2, becomes m_scanMode.
    if (m_modes[i]->isChecked()) criterion.m_scanMode = i;
  }
  criterion.m_long = m_long->isChecked();
  criterion.m_short = m_short->isChecked();
  return criterion;
}

int32_t CScanModeDlg::PartialRange() const {
  // 0 when the partial scan is off, otherwise the spin box value from 1 to 5.
  return m_partial->isChecked() ? m_range->value() : 0;
}

void CScanModeDlg::accept() {
  // OK shows the no-trade-type message and leaves the dialog open while the criterion is invalid.
  if (!CriterionValid(Criterion())) {
    CMessageDlg(kOptNoTradeTypeText, this).Run();
    return;
  }
  QDialog::accept();
}

bool ConfirmLongScan(QWidget* parent) {
  QSettings profile;
  const QString key = QString(kSettingSection) + "/" + kTsWarningValue;
  // A stored nonzero value skips the caution and counts as confirmed; a missing key reads as 0.
  if (profile.value(key, 0).toInt() != 0) return true;
  QDialog dialog(parent);
  dialog.setWindowTitle(kCautionCaption);
  auto* layout = new QVBoxLayout(&dialog);
  auto* text = new QLabel(kCautionText);
  text->setObjectName("text");
  text->setWordWrap(true);
  text->setTextFormat(Qt::PlainText);
  layout->addWidget(text);
  auto* never = new QCheckBox(kCautionSwitchText);
  layout->addWidget(never);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (RunModalDialog(&dialog) != QDialog::Accepted) return false;
  // The switch is saved only after OK; Cancel returns before this point and stores nothing.
  if (never->isChecked()) profile.setValue(key, 1);
  return true;
}
