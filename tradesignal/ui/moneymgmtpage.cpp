/*
 * Builds the Money Management page and moves a money management block between the page's fields,
 * the chart's trade signal record and the host's factory, custom and default blocks. Load fills
 * the fields from a block while m_loading is set, during which Touched does nothing, and then
 * rebuilds the reserve table. Read validates every field into a copy of a base block and gives
 * nothing at the first bad one; Apply and "Save as Custom Defaults" both go through it.
 * RefreshReserve instead parses leniently with fallbacks. Any user edit reaches Touched, which
 * zeroes the chart's CalcValue and so clears the calculator's remembered item.
 */
#include "tradesignal/ui/moneymgmtpage.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include "chart/record/chartrecord.h"
#include "gui/helpwindow.h"
#include "gui/msgdlg.h"
#include "tradesignal/moneymgmt.h"
#include "tradesignal/ui/settingshost.h"
#include "tradesignal/ui/settingsshared.h"

namespace {

// Bounds for each field; the increase and decrease amounts accept any sign here because Read
// requires them above 0 only when money management is on.
const CFieldRule kBalanceRule{true, 0, 2000000000,
                              "Start balance must be a whole number from 0 up."};
const CFieldRule kPerUnitRule{true, 1, 100000000,
                              "Shares/Contracts per unit must be a whole number from 1 up."};
const CFieldRule kIncreaseRule{true, -2000000000, 2000000000, kWrongIncreaseText};
const CFieldRule kDecreaseRule{true, -2000000000, 2000000000, kWrongDecreaseText};
const CFieldRule kUsageRule{true, 0, 2000000000,
                            "Per Share/Contract Equity Usage must be a whole number from 0 up."};

// Headings in the same order as the six values RefreshReserve writes for each row.
const char* const kReserveColumns[6] = {"Unit to Add",   "S/C to Trade",           "Equity Usage",
                                        "Threshold Gap", "Threshold for Increase", "Reserve"};

// Returns a reference into the chart's record, so writes through it change the chart directly.
CMoneyManagementBlock& ChartBlock(ITsChart* chart) {
  return chart->Records()[kTradeSignalKind].m_format.mm;
}

}  // namespace

CMoneyManagementPage::CMoneyManagementPage(const CAdvancedSheetContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
  setObjectName("MoneyManagementPage");
  std::string unused;
  // Parses the parameter line's contract size for the reserve calculator; text that fails
  // ContractSize's rule leaves the size at 1.
  if (const auto size = CheckField(context.contractSizeLine, LineRule("ContractSize"), &unused)) {
    m_contractSize = static_cast<int32_t>(*size);
  }
  auto* layout = new QVBoxLayout(this);
  auto* stateRow = new QHBoxLayout;
  stateRow->addWidget(new QLabel("Money Management: "));
  // Shows the state held in the context when the page was built; the page never changes it.
  m_state = new QLabel(context.moneyManagementEnabled ? "Enabled" : "Disabled");
  m_state->setObjectName("MoneyManagementState");
  m_state->setStyleSheet(context.moneyManagementEnabled ? "color: blue" : "color: red");
  stateRow->addWidget(m_state);
  stateRow->addStretch();
  layout->addLayout(stateRow);

  auto* fields = new QGridLayout;
  m_startBalance = new QLineEdit;
  m_perUnit = new QLineEdit;
  m_startBalance->setObjectName("StartBalance");
  m_perUnit->setObjectName("SharesPerUnit");
  fields->addWidget(new QLabel("Start balance ($)"), 0, 0);
  fields->addWidget(m_startBalance, 0, 1);
  fields->addWidget(new QLabel("Shares/Contracts per unit"), 1, 0);
  fields->addWidget(m_perUnit, 1, 1);
  layout->addLayout(fields);

  auto* ratio = new QGroupBox("Fixed Ratio Trading");
  auto* ratioLayout = new QHBoxLayout(ratio);
  auto* increase = new QGroupBox("Rate of Risk Increase");
  auto* increaseLayout = new QVBoxLayout(increase);
  const char* increaseTexts[3] = {"Agressive (1/3 max drawdown)", "Moderate (1/2 max drawdown)",
                                  "Conservative (max drawdown)"};
  auto* increaseGroup = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i) {
    m_increase[i] = new QRadioButton(increaseTexts[i]);
    // Shown for what they mean; the amount is always the trader's own.
    m_increase[i]->setEnabled(false);
    // Button ids are index plus one, the same numbering Read gives the modes.
    increaseGroup->addButton(m_increase[i], i + 1);
    increaseLayout->addWidget(m_increase[i]);
  }
  auto* increaseRow = new QHBoxLayout;
  // The fourth button is the trader's own amount, mode 4 in Read, and the only increase choice
  // that can be clicked.
  m_increase[3] = new QRadioButton("$");
  m_increase[3]->setObjectName("IncreaseCustom");
  increaseGroup->addButton(m_increase[3], 4);
  m_increaseAmount = new QLineEdit;
  m_increaseAmount->setObjectName("IncreaseAmount");
  increaseRow->addWidget(m_increase[3]);
  increaseRow->addWidget(m_increaseAmount);
  increaseLayout->addLayout(increaseRow);
  ratioLayout->addWidget(increase);

  auto* decrease = new QGroupBox("Rate of Risk Decrease");
  auto* decreaseLayout = new QVBoxLayout(decrease);
  // Unlike the increase presets, these three stay enabled and give modes 1 to 3 by position.
  const char* decreaseTexts[3] = {"100%", "75%", "50%"};
  auto* decreaseGroup = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i) {
    m_decrease[i] = new QRadioButton(decreaseTexts[i]);
    decreaseGroup->addButton(m_decrease[i], i + 1);
    decreaseLayout->addWidget(m_decrease[i]);
  }
  auto* decreaseRow = new QHBoxLayout;
  m_decrease[3] = new QRadioButton("$");
  m_decrease[3]->setObjectName("DecreaseCustom");
  decreaseGroup->addButton(m_decrease[3], 4);
  m_decreaseAmount = new QLineEdit;
  m_decreaseAmount->setObjectName("DecreaseAmount");
  decreaseRow->addWidget(m_decrease[3]);
  decreaseRow->addWidget(m_decreaseAmount);
  decreaseLayout->addLayout(decreaseRow);
  ratioLayout->addWidget(decrease);
  layout->addWidget(ratio);

  auto* reserve = new QGroupBox("Reserve Calculator");
  auto* reserveLayout = new QVBoxLayout(reserve);
  auto* usageRow = new QHBoxLayout;
  usageRow->addWidget(new QLabel("Per Share/Contract Equity Usage"));
  m_equityUsage = new QLineEdit;
  m_equityUsage->setObjectName("EquityUsage");
  usageRow->addWidget(m_equityUsage);
  auto* refresh = new QPushButton("Refresh");
  usageRow->addWidget(refresh);
  reserveLayout->addLayout(usageRow);
  // Starts with no rows; the Load call at the end of the constructor fills it.
  m_reserve = new QTableWidget(0, 6);
  m_reserve->setObjectName("ReserveList");
  for (int c = 0; c < 6; ++c) {
    m_reserve->setHorizontalHeaderItem(c, new QTableWidgetItem(kReserveColumns[c]));
  }
  m_reserve->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_reserve->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_reserve->setShowGrid(true);
  m_reserve->verticalHeader()->hide();
  reserveLayout->addWidget(m_reserve);
  layout->addWidget(reserve);

  auto* defaults = new QHBoxLayout;
  auto* factory = new QPushButton("Reset to Veltrix Defaults");
  auto* saveCustom = new QPushButton("Save as Custom Defaults");
  auto* custom = new QPushButton("Reset to Custom Defaults");
  auto* help = new QPushButton("Help");
  for (QPushButton* b : {factory, saveCustom, custom, help}) {
    b->setAutoDefault(false);
    defaults->addWidget(b);
  }
  layout->addLayout(defaults);

  CAppFormatBlocks& blocks = m_context.host->Blocks();
  connect(refresh, &QPushButton::clicked, this, &CMoneyManagementPage::RefreshReserve);
  // Replaces the fields only, and nothing reaches the chart's block until Apply; Touched still
  // clears the calculator's remembered item at once.
  connect(factory, &QPushButton::clicked, this, [this, &blocks] {
    Load(blocks.m_factory.mm);
    Touched();
  });
  connect(custom, &QPushButton::clicked, this, [this, &blocks] {
    Load(blocks.m_custom.mm);
    Touched();
  });
  connect(saveCustom, &QPushButton::clicked, this, [this, &blocks] {
    // Read over the custom block keeps its other words, and a bad field leaves the custom defaults
    // unchanged.
    if (const auto block = Read(blocks.m_custom.mm)) blocks.m_custom.mm = *block;
  });
  connect(help, &QPushButton::clicked, this, [] { ShowHelpTopic(kHelpTopic); });
  for (QLineEdit* edit :
       {m_startBalance, m_perUnit, m_increaseAmount, m_decreaseAmount, m_equityUsage}) {
    // textEdited fires only for user typing, not for the setText calls in Load.
    connect(edit, &QLineEdit::textEdited, this, &CMoneyManagementPage::Touched);
  }
  for (QRadioButton* radio : m_decrease) {
    connect(radio, &QRadioButton::clicked, this, &CMoneyManagementPage::Touched);
  }
  // The three preset increase buttons are disabled, so only this one needs the connection.
  connect(m_increase[3], &QRadioButton::clicked, this, &CMoneyManagementPage::Touched);

  Load(ChartBlock(m_context.chart));
}

void CMoneyManagementPage::Load(const CMoneyManagementBlock& block) {
  m_loading = true;
  m_startBalance->setText(QString::number(block.m_startBalance));
  m_perUnit->setText(QString::number(block.m_sharesPerUnit));
  // The page always offers the trader's own amount for the increase.
  m_increase[3]->setChecked(true);
  m_increaseAmount->setText(QString::number(block.m_rriAmount));
  // A mode outside 1 to 4 shows as the third choice, 50%, the same fallback Read uses.
  const int decrease = block.m_rrdMode >= 1 && block.m_rrdMode <= 4 ? block.m_rrdMode : 3;
  m_decrease[decrease - 1]->setChecked(true);
  m_decreaseAmount->setText(QString::number(block.m_rrdAmount));
  m_equityUsage->setText(QString::number(block.m_equityUsage));
  m_loading = false;
  // Keeps the table in step with the fields just loaded.
  RefreshReserve();
}

void CMoneyManagementPage::Touched() {
  // Zero is the calculator's value for no selection, so its next FillTree selects nothing.
  if (!m_loading) m_context.chart->CalcValue() = 0;
}

std::optional<CMoneyManagementBlock> CMoneyManagementPage::Read(const CMoneyManagementBlock& base) {
  // Words the page has no field for, word 0 among them, come from base unchanged.
  CMoneyManagementBlock block = base;
  // Fields are checked in screen order, and the first bad one stops the read.
  const auto balance = ReadField(m_startBalance, kBalanceRule);
  if (!balance) return std::nullopt;
  const auto perUnit = ReadField(m_perUnit, kPerUnitRule);
  if (!perUnit) return std::nullopt;
  const auto increase = ReadField(m_increaseAmount, kIncreaseRule);
  if (!increase) return std::nullopt;
  const auto decrease = ReadField(m_decreaseAmount, kDecreaseRule);
  if (!decrease) return std::nullopt;
  const auto usage = ReadField(m_equityUsage, kUsageRule);
  if (!usage) return std::nullopt;
  // Used when no button in a group is checked: the custom increase and the third decrease choice.
  int increaseMode = 4;
  int decreaseMode = 3;
  // Each group is exclusive, so at most one button in it matches and gives its mode as index plus
  // one.
  for (int i = 0; i < 4; ++i) {
    if (m_increase[i]->isChecked()) increaseMode = i + 1;
    if (m_decrease[i]->isChecked()) decreaseMode = i + 1;
  }
  // The rates matter only to money management: a page it does not use (the factory state has
  // the trader's own increase at 0) must not keep the other pages' settings from being taken.
  const bool checkRates = m_context.moneyManagementEnabled;
  // With money management on and the custom increase at 0, the block is refused with the message
  // and focus moves to the amount.
  if (checkRates && increaseMode == 4 && *increase <= 0) {
    CMessageDlg(kWrongIncreaseText, window()).Run();
    m_increaseAmount->setFocus();
    return std::nullopt;
  }
  if (checkRates && decreaseMode == 4 && *decrease <= 0) {
    CMessageDlg(kWrongDecreaseText, window()).Run();
    m_decreaseAmount->setFocus();
    return std::nullopt;
  }
  block.m_startBalance = static_cast<int32_t>(*balance);
  block.m_sharesPerUnit = static_cast<int32_t>(*perUnit);
  block.m_rriMode = increaseMode;
  block.m_rrdMode = decreaseMode;
  block.m_rriAmount = static_cast<int32_t>(*increase);
  block.m_rrdAmount = static_cast<int32_t>(*decrease);
  // Word 7 is always written as 0.
  block.m_reserved7 = 0;
  block.m_equityUsage = static_cast<int32_t>(*usage);
  return block;
}

bool CMoneyManagementPage::Apply() {
  // Read runs before any write, so a bad field leaves both the chart's block and the default block
  // untouched.
  CMoneyManagementBlock& chart = ChartBlock(m_context.chart);
  const auto block = Read(chart);
  if (!block) return false;
  chart = *block;  // word 0 stays: Read starts from the chart's block
  CMoneyManagementBlock& appDefault = m_context.host->Blocks().m_default.mm;
  // The default block takes every word from the page except its own switch, which is restored
  // after the copy.
  const int32_t enabled = appDefault.m_mmEnabled;
  appDefault = *block;
  appDefault.m_mmEnabled = enabled;
  return true;
}

void CMoneyManagementPage::RefreshReserve() {
  std::string unused;
  // Only the balance, per-unit size, increase amount and equity usage are filled in; the other
  // words keep whatever the block's construction gives them.
  CMoneyManagementBlock block;
  // Lenient parsing shows no message: a bad or empty field counts as 0, or as 1 for the per-unit
  // size, so the table still updates on half-typed values.
  block.m_startBalance = static_cast<int32_t>(
      CheckField(m_startBalance->text().toStdString(), kBalanceRule, &unused).value_or(0));
  block.m_sharesPerUnit = static_cast<int32_t>(
      CheckField(m_perUnit->text().toStdString(), kPerUnitRule, &unused).value_or(1));
  block.m_rriAmount = static_cast<int32_t>(
      CheckField(m_increaseAmount->text().toStdString(), kIncreaseRule, &unused).value_or(0));
  block.m_equityUsage = static_cast<int32_t>(
      CheckField(m_equityUsage->text().toStdString(), kUsageRule, &unused).value_or(0));
  const std::vector<CReserveRow> rows = ReserveCalculatorRows(block, m_contractSize);
  // Sets the row count first; each setItem then replaces the item that was in its cell.
  m_reserve->setRowCount(static_cast<int>(rows.size()));
  const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
  const QIcon normal = style()->standardIcon(QStyle::SP_DialogApplyButton);
  for (size_t r = 0; r < rows.size(); ++r) {
    const CReserveRow& row = rows[r];
    const qlonglong values[6] = {row.m_unit, row.m_size,      row.m_usage,
                                 row.m_gap,  row.m_threshold, row.m_reserve};
    for (int c = 0; c < 6; ++c) {
      auto* item = new QTableWidgetItem(QString::number(values[c]));
      // Negative rows get the warning icon and all others the apply icon, and the flag is also
      // kept under Qt::UserRole.
      if (c == 0) item->setIcon(row.m_negative ? warning : normal);
      if (c == 0) item->setData(Qt::UserRole, row.m_negative);
      m_reserve->setItem(static_cast<int>(r), c, item);
    }
  }
}
