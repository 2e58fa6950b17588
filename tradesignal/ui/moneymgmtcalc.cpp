/*
 * Runs the money management calculator window. Refresh lists the workspace charts whose trade
 * signal is inserted with money management on, and watches each chart widget for destruction.
 * FillTree builds the chosen chart's progression tree from its money management block and contract
 * size, then reselects the item whose tree-order index the chart keeps in CalcValue. A click shows
 * that item's size, and StoreSelection writes its index back into CalcValue. The auto size field
 * changes the chart's AutoContractSize only when the text passes kAutoSizeRule and differs from
 * the chart's value. Every action goes through Chart(), which returns null once a listed chart's
 * widget is gone.
 */
#include "tradesignal/ui/moneymgmtcalc.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>

#include "chart/record/chartrecord.h"
#include "gui/helpwindow.h"
#include "tradesignal/moneymgmt.h"
#include "tradesignal/tradesignal.h"
#include "tradesignal/ui/settingshost.h"
#include "tradesignal/ui/settingsshared.h"

namespace {

// Accepts sizes from 0 to 100000000, so 0 is a valid automatic size.
const CFieldRule kAutoSizeRule{true, 0, 100000000,
                               "Auto Exec. Contract Size must be a whole number from 0 up."};

// The trade signal's ContractSize on a chart: its indicator's, else its record's.
int32_t ContractSizeOf(ITsChart* chart) {
  // A live indicator wins over the stored record, and its value is returned as is, without the
  // minimum of 1 applied below.
  if (const CTradeSignalIndicator* signal = chart->Signal()) return signal->m_contractSize;
  const CIndicatorSettings& record = chart->Records()[kTradeSignalKind];
  // Reads at most m_paramCount parameters and never more than kMaxIndicatorParams; a stored value
  // of 0 or below gives 1, so -5 gives 1.
  for (int i = 0; i < record.m_paramCount && i < kMaxIndicatorParams; ++i) {
    if (record.m_params[i].m_name == "ContractSize") {
      return std::max(record.m_params[i].m_int, 1);
    }
  }
  // With no ContractSize parameter, one share or contract is assumed.
  return 1;
}

// Mirrors the progression recursively into new items; the returned root belongs to whoever adds it
// to a tree.
QTreeWidgetItem* MakeItem(const CProgressionItem& item) {
  auto* node = new QTreeWidgetItem(QStringList(QString::fromStdString(item.m_text)));
  for (const CProgressionItem& child : item.m_children) node->addChild(MakeItem(child));
  return node;
}

// Items in tree order (a parent before its children): how the chart remembers the selection.
void Walk(QTreeWidgetItem* item, const std::function<void(QTreeWidgetItem*)>& visit) {
  // Pre-order: an item's visit number is what CalcValue stores, so FillTree and StoreSelection
  // must both walk this way.
  visit(item);
  for (int i = 0; i < item->childCount(); ++i) Walk(item->child(i), visit);
}

}  // namespace

CMoneyMgmtCalculator::CMoneyMgmtCalculator(ITsSettingsHost* host, QWidget* parent)
    : QDialog(parent), m_host(host) {
  setWindowTitle(kCalculatorCaption);
  setObjectName("MoneyMgmtCalculator");
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  m_charts = new QComboBox;
  layout->addWidget(m_charts);
  m_tree = new QTreeWidget;
  m_tree->setHeaderLabel("Win/Loss Progression");
  layout->addWidget(m_tree, 1);
  auto* sizes = new QGridLayout;
  m_result = new QLineEdit;
  m_result->setReadOnly(true);
  m_result->setObjectName("ResultSize");
  auto* use = new QPushButton(">>");
  use->setToolTip("Use the calculator's size for automatic order execution");
  use->setAutoDefault(false);
  m_autoSize = new QLineEdit;
  m_autoSize->setObjectName("AutoSize");
  sizes->addWidget(new QLabel("Calculator Result Size"), 0, 0);
  sizes->addWidget(m_result, 0, 1);
  sizes->addWidget(use, 0, 2);
  sizes->addWidget(new QLabel("Auto Exec. Contract Size"), 1, 0);
  sizes->addWidget(m_autoSize, 1, 1);
  layout->addLayout(sizes);
  auto* buttons = new QHBoxLayout;
  auto* close = new QPushButton("Close");
  auto* help = new QPushButton("Help");
  buttons->addStretch();
  buttons->addWidget(close);
  buttons->addWidget(help);
  layout->addLayout(buttons);

  // A chart change rebuilds the tree, which also reloads the auto size and the remembered
  // selection.
  connect(m_charts, &QComboBox::currentIndexChanged, this, [this] { FillTree(); });
  connect(m_tree, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { ChooseItem(item); });
  connect(use, &QPushButton::clicked, this, [this] {
    // Nothing is copied until a clicked item has produced a size.
    if (m_result->text().isEmpty()) return;
    m_autoSize->setText(m_result->text());
    TakeAutoSize();
  });
  // editingFinished also fires when focus leaves the field, so a typed size is taken without any
  // button.
  connect(m_autoSize, &QLineEdit::editingFinished, this, &CMoneyMgmtCalculator::TakeAutoSize);
  connect(close, &QPushButton::clicked, this, &CMoneyMgmtCalculator::CloseCalculator);
  connect(help, &QPushButton::clicked, this, [] { ShowHelpTopic(kHelpTopic); });
  resize(420, 480);
  // Called after the default resize so that a saved size overrides it.
  RestoreWindowSize(this, "MoneyMgmtCalculator");
}

ITsChart* CMoneyMgmtCalculator::Chart() const {
  const int index = m_charts->currentIndex();
  // Also covers the "No MM Charts" placeholder, which has no entry.
  if (index < 0 || index >= static_cast<int>(m_entries.size())) return nullptr;
  const CEntry& entry = m_entries[static_cast<size_t>(index)];
  // The QPointer turns null when the chart's widget is destroyed, so a closed chart reads as no
  // chart until the queued Refresh drops it.
  return entry.widget ? entry.chart : nullptr;
}

void CMoneyMgmtCalculator::Refresh() {
  ITsChart* active = m_host->ActiveChart();
  // Blocks currentIndexChanged while rebuilding; FillTree then runs once at the end instead of
  // once per added item.
  const QSignalBlocker blocker(m_charts);
  m_charts->clear();
  m_entries.clear();
  // Drops the previous list's watches so that each listed chart has exactly one.
  for (const QMetaObject::Connection& watch : m_closeWatch) disconnect(watch);
  m_closeWatch.clear();
  int chosen = 0;
  for (ITsChart* chart : m_host->WorkspaceCharts()) {
    const CIndicatorSettings& ts = chart->Records()[kTradeSignalKind];
    if (ts.m_inserted == 0 || ts.m_format.mm.m_mmEnabled == 0) continue;
    // The active chart's position in m_entries, which is also its combo index; it stays 0 when the
    // active chart is not listed.
    if (chart == active) chosen = static_cast<int>(m_entries.size());
    m_entries.push_back({chart, chart->Widget()});
    // A chart closed while it is listed is forgotten once it has gone.
    m_closeWatch.push_back(connect(
        chart->Widget(), &QObject::destroyed, this,
        [this] {
          // Queued so that Refresh runs after destruction has finished; a hidden window is left as
          // it is.
          if (isVisible()) Refresh();
        },
        Qt::QueuedConnection));
    m_charts->addItem(QString::fromStdString(chart->Title()));
  }
  // With no entries, index 0 selects the placeholder, and Chart() returns null for it.
  if (m_entries.empty()) m_charts->addItem(kNoMmChartsText);
  m_charts->setCurrentIndex(chosen);
  FillTree();
}

void CMoneyMgmtCalculator::FillTree() {
  m_tree->clear();
  m_result->clear();
  ITsChart* chart = Chart();
  if (chart == nullptr) {
    m_autoSize->clear();
    return;
  }
  const CMoneyManagementBlock& block = chart->Records()[kTradeSignalKind].m_format.mm;
  QTreeWidgetItem* root = MakeItem(CalculatorProgression(block, ContractSizeOf(chart)));
  m_tree->addTopLevelItem(root);
  root->setExpanded(true);
  // Shows the chart's stored size, replacing any text typed but not taken.
  m_autoSize->setText(QString::number(chart->AutoContractSize()));
  int index = 0;
  const int32_t remembered = chart->CalcValue();
  Walk(root, [&](QTreeWidgetItem* item) {
    // A remembered 0 means no selection, so the root is never reselected; remembered 3 selects the
    // fourth item in pre-order. The page's Touched writes this 0.
    if (index++ == remembered && remembered > 0) {
      m_tree->setCurrentItem(item);
      const int32_t size = ProgressionItemSize(item->text(0).toStdString());
      if (size >= 0) m_result->setText(QString::number(size));
    }
  });
}

void CMoneyMgmtCalculator::ChooseItem(QTreeWidgetItem* item) {
  if (item == nullptr) return;
  m_tree->setCurrentItem(item);
  const int32_t size = ProgressionItemSize(item->text(0).toStdString());
  if (size >= 0) m_result->setText(QString::number(size));
  StoreSelection();
}

void CMoneyMgmtCalculator::StoreSelection() {
  ITsChart* chart = Chart();
  // There is nothing to store without a chart or a tree.
  if (chart == nullptr || m_tree->topLevelItemCount() == 0) return;
  int index = 0;
  // With no current item, chosen stays 0, which FillTree reads as no selection.
  int chosen = 0;
  Walk(m_tree->topLevelItem(0), [&](QTreeWidgetItem* item) {
    if (item == m_tree->currentItem()) chosen = index;
    ++index;
  });
  chart->CalcValue() = chosen;
}

void CMoneyMgmtCalculator::TakeAutoSize() {
  ITsChart* chart = Chart();
  if (chart == nullptr) return;
  std::string unused;
  const auto size = CheckField(m_autoSize->text().toStdString(), kAutoSizeRule, &unused);
  if (!size) {
    // A bad size is refused and the chart's size shown again.
    ReadField(m_autoSize, kAutoSizeRule);
    m_autoSize->setText(QString::number(chart->AutoContractSize()));
    return;
  }
  // Marks the chart modified only on a real change, so taking the same size again leaves the chart
  // unmodified.
  if (chart->AutoContractSize() != static_cast<int32_t>(*size)) {
    chart->AutoContractSize() = static_cast<int32_t>(*size);
    chart->MarkModified();
  }
}

void CMoneyMgmtCalculator::CloseCalculator() {
  // Stores the selection before hiding; the window is hidden, not destroyed, and is reused.
  StoreSelection();
  SaveWindowSize(this, "MoneyMgmtCalculator");
  hide();
}

void CMoneyMgmtCalculator::reject() {
  // Escape and the title-bar close come here, so they save like "Close" and only hide the window.
  CloseCalculator();
}
