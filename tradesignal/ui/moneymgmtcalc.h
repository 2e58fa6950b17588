// "Money Management Calculator": a modeless window made once and kept, listing the charts of
// the current workspace whose trade signal has money management on, and the chosen chart's
// "Win/Loss Progression" (the equity levels at which each size is traded). A click on a
// "Trade %d" item puts that size into "Calculator Result Size"; "Auto Exec. Contract Size"
// (typed, or copied from the result) is the size automatic order execution uses for the
// chart. A chart closed while the window shows it is forgotten. User-interface thread only.
#pragma once

#include <QDialog>
#include <QPointer>
#include <vector>

class ITsChart;
class ITsSettingsHost;
class QComboBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

inline constexpr const char* kCalculatorCaption = "Money Management Calculator";
inline constexpr const char* kNoMmChartsText = "No MM Charts";

class CMoneyMgmtCalculator : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kHelpTopic = 227;
  explicit CMoneyMgmtCalculator(ITsSettingsHost* host, QWidget* parent = nullptr);

  // The refresh message: refills the chart list (the active chart chosen) and the tree.
  void Refresh();
  QComboBox* ChartList() const { return m_charts; }
  QTreeWidget* Tree() const { return m_tree; }
  QLineEdit* ResultSize() const { return m_result; }
  QLineEdit* AutoSize() const { return m_autoSize; }
  // The chart shown, or null.
  ITsChart* Chart() const;
  // Clicks a tree item as the user would.
  void ChooseItem(QTreeWidgetItem* item);
  // "Close": the selection is kept in the chart and the window hides.
  void CloseCalculator();

 protected:
  void reject() override;

 private:
  struct CEntry {
    ITsChart* chart;
    QPointer<QWidget> widget;  // gone: the chart was closed
  };
  void FillTree();
  void TakeAutoSize();
  void StoreSelection();

  ITsSettingsHost* m_host;
  std::vector<CEntry> m_entries;
  QComboBox* m_charts;
  QTreeWidget* m_tree;
  QLineEdit* m_result;
  QLineEdit* m_autoSize;
  std::vector<QMetaObject::Connection> m_closeWatch;  // the listed charts' destruction
};
