// The "Trading Log" window: every order of the run as a row of ten columns, rebuilt from the
// trade log at each refresh, with a small summary panel for the orders of one symbol (shown
// where a row is clicked) and the menu "Save As" / "Clear All Logs". The window is made once,
// hidden or shown, and lives until the program ends; closing it keeps its column widths in the
// profile (section "TradeLog", entries "0" to "9") and hides it. User-interface thread only.
#pragma once

#include <QDialog>
#include <QFrame>
#include <array>
#include <string>

#include "orders/tradelog.h"

class IUserPrompts;
class QLineEdit;
class QSettings;
class QTreeWidget;
class QTreeWidgetItem;

namespace tradelogwindowtext {
inline constexpr const char* kTitle = "Trading Log";
inline constexpr const char* kSaveAs = "Save As";
inline constexpr const char* kClearAll = "Clear All Logs";
inline constexpr const char* kClearQuestion = "Are you sure want to clear all logs?";
inline constexpr const char* kProfileSection = "TradeLog";
inline constexpr int kDefaultColumnWidth = 100;
// The list keeps this far inside each edge of the window.
inline constexpr int kListMargin = 14;
}  // namespace tradelogwindowtext

// The summary of one symbol's orders: eight read-only texts on a pale background.
class CTradeSummaryPanel : public QFrame {
  Q_OBJECT
 public:
  static constexpr int kFields = 8;
  // The labels, in the order of the fields below.
  static constexpr std::array<const char*, kFields> kLabels = {
      "Symbol",     "Total Trades:",  "Times of Buy:", "Times of Sell:",
      "Open Entry", "Open Position:", "Open Size:",    "Close Profit:"};
  explicit CTradeSummaryPanel(QWidget* parent = nullptr);
  void Fill(const CTradeSummary& summary);
  // The field under label `i`.
  QString Field(int i) const;

 private:
  std::array<QLineEdit*, kFields> m_fields{};
};

class CTradeLogWindow : public QDialog {
  Q_OBJECT
 public:
  // `log` (not owned) outlives the window; `profile` (not owned, may be null) keeps the column
  // widths; `prompts` asks the clear question.
  CTradeLogWindow(CTradeLog* log, QSettings* profile, IUserPrompts& prompts,
                  QWidget* parent = nullptr);

  // Rebuilds the rows from the log's last refresh.
  void Refresh();
  // A click on row `row`: the summary of its symbol over that row and the rows after it, shown
  // at `where` (window coordinates).
  void ActivateRow(int row, QPoint where);
  // "Save As" to `path` (the menu asks for it); false when it could not be written.
  bool SaveTo(const std::string& path);
  // "Clear All Logs": after the question, the rows go; the orders and the file stay.
  void ClearAll();

  QTreeWidget* List() const { return m_list; }
  CTradeSummaryPanel* Summary() const { return m_summary; }
  int RowCount() const;
  // The text of cell (row, column).
  std::string Cell(int row, int column) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void SaveAsCommand();
  void SaveColumnWidths();

  CTradeLog* m_log;
  QSettings* m_profile;
  IUserPrompts& m_prompts;
  QTreeWidget* m_list;
  CTradeSummaryPanel* m_summary;
};
