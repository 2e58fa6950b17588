/*
 * Builds the Advanced Functions sheet as a tab dialog. The simulation and money-management pages
 * are built directly from the context. The order-execution page comes from a process-wide factory,
 * or is a centred label when there is no factory or the factory returns no widget. Each page
 * carries an apply callback: ApplyAll runs them in page order and stops at the first refusal, and
 * accept closes the dialog only after every page has applied. A factory set with
 * SetOrderExecPageFactory is used only by sheets constructed after the call.
 */
#include "tradesignal/ui/tsproperty.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "gui/helpwindow.h"
#include "tradesignal/ui/moneymgmtpage.h"
#include "tradesignal/ui/optimizepage.h"
#include "tradesignal/ui/settingsshared.h"

namespace {

// A function-local static, so the factory exists on first use whatever the static initialisation
// order. An empty std::function means no factory is installed.
OrderExecPageFactory& Factory() {
  static OrderExecPageFactory factory;
  return factory;
}

constexpr const char* kNoOrderExecText =
    "Order execution settings are not available in this installation.";

}  // namespace

// Replaces the factory for every sheet constructed afterwards; sheets already built keep the page
// they made.
void SetOrderExecPageFactory(OrderExecPageFactory factory) {
  Factory() = std::move(factory);
}

CAdvancedSheet::CAdvancedSheet(const CAdvancedSheetContext& context, Page first, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(kAdvancedSheetCaption);
  setObjectName("AdvancedSheet");
  auto* layout = new QVBoxLayout(this);
  m_tabs = new QTabWidget(this);
  layout->addWidget(m_tabs);

  auto* simulation = new CTradingSimulationPage(context);
  m_pages.push_back({simulation, kTradingSimulationTitle,
                     [simulation] { return simulation->Apply(); },
                     CTradingSimulationPage::kHelpTopic});
  auto* money = new CMoneyManagementPage(context);
  m_pages.push_back({money, kMoneyManagementTitle, [money] { return money->Apply(); },
                     CMoneyManagementPage::kHelpTopic});
  CTsSheetPage order;
  if (Factory()) order = Factory()(context);
  // A factory may return a page with a null widget. That case gets the same placeholder label as
  // having no factory at all.
  if (order.widget == nullptr) {
    auto* label = new QLabel(kNoOrderExecText);
    label->setObjectName("text");
    label->setAlignment(Qt::AlignCenter);
    // The placeholder's apply always returns true, so the order page never blocks OK or Apply.
    order = {label, kOrderExecutionTitle, [] { return true; }, kOrderExecHelpTopic};
  }
  m_pages.push_back(order);
  // Tabs are added in m_pages order, so tab index i is m_pages[i]. ApplyAll, the help handler and
  // PageWidget all rely on this, and the Page values 0..2 index both.
  for (const CTsSheetPage& page : m_pages) m_tabs->addTab(page.widget, page.title);
  m_tabs->setCurrentIndex(first);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                       QDialogButtonBox::Apply | QDialogButtonBox::Help);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
          [this] { ApplyAll(); });
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
    // The help topic follows the tab currently shown, not the page the sheet opened on.
    ShowHelpTopic(m_pages[static_cast<size_t>(m_tabs->currentIndex())].helpTopic);
  });
  layout->addWidget(buttons);
  RestoreWindowSize(this, "AdvancedSheet");
}

QWidget* CAdvancedSheet::PageWidget(Page page) const {
  return m_pages[static_cast<size_t>(page)].widget;
}

bool CAdvancedSheet::ApplyAll() {
  for (size_t i = 0; i < m_pages.size(); ++i) {
    // A page whose apply function is empty is skipped rather than counted as a refusal.
    if (m_pages[i].apply && !m_pages[i].apply()) {
      // Brings the refusing page to the front. Later pages are not applied, and m_applied is set
      // only when every page succeeds.
      m_tabs->setCurrentIndex(static_cast<int>(i));
      return false;
    }
  }
  m_applied = true;
  return true;
}

void CAdvancedSheet::accept() {
  // On a refusal the sheet stays open and its window size is not saved.
  if (!ApplyAll()) return;
  SaveWindowSize(this, "AdvancedSheet");
  QDialog::accept();
}
