// The "Advanced Functions" property sheet of the trade signal: the pages "Trading Simulation",
// "Money Management" and the order-execution page, with "OK", "Cancel", "Apply" and "Help".
// OK and Apply apply every page in turn; a page that refuses its values (with its message)
// is brought to the front and the sheet stays open. The Format Trade Signal dialog opens it
// with its current ContractSize and PointValues lines. User-interface thread only.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class ITsChart;
class ITsSettingsHost;
class QTabWidget;

inline constexpr const char* kAdvancedSheetCaption = "Advanced Functions";
inline constexpr const char* kTradingSimulationTitle = "Trading Simulation";
inline constexpr const char* kMoneyManagementTitle = "Money Management";
inline constexpr const char* kOrderExecutionTitle = "Order Execution";
inline constexpr int kOrderExecHelpTopic = 229;

// What the sheet edits: the chart whose trade signal it sets up (never null), the application
// around it, and what the opening dialog passes on.
struct CAdvancedSheetContext {
  ITsSettingsHost* host = nullptr;
  ITsChart* chart = nullptr;
  std::string contractSizeLine = "1";
  std::string pointValueLine = "1.0";
  bool moneyManagementEnabled = false;  // the dialog's "Enable Money Management"
};

// One page: its widget (the sheet takes ownership), its tab title, what Apply does (false:
// the page showed why and keeps its values) and its help topic.
struct CTsSheetPage {
  QWidget* widget = nullptr;
  QString title;
  std::function<bool()> apply;
  int helpTopic = 0;
};

// Where the order-execution page comes from: the main window installs a factory that builds
// the order subsystem's page for the sheet's chart. Without one the sheet shows a page saying
// that order execution is not available.
using OrderExecPageFactory = std::function<CTsSheetPage(const CAdvancedSheetContext& context)>;
void SetOrderExecPageFactory(OrderExecPageFactory factory);

class CAdvancedSheet : public QDialog {
  Q_OBJECT
 public:
  enum Page { kSimulationPage = 0, kMoneyPage = 1, kOrderPage = 2 };
  CAdvancedSheet(const CAdvancedSheetContext& context, Page first, QWidget* parent = nullptr);

  QTabWidget* Tabs() const { return m_tabs; }
  QWidget* PageWidget(Page page) const;
  // Applies every page; false (on the refusing page) when one refused.
  bool ApplyAll();
  // Some page's values were applied to the chart.
  bool Applied() const { return m_applied; }

 protected:
  void accept() override;

 private:
  std::vector<CTsSheetPage> m_pages;
  QTabWidget* m_tabs;
  bool m_applied = false;
};
