// The scan results window ("View Scan Results"): the alerts the autoscan collected, one line
// each ("Time/Date", "Symbol", "Interval", "Name", "Price"), in the order they came unless the
// user sorts them by a column (a click on its header; a second click reverses), and below them
// the symbols the feed refused with the reason. Buttons "Goto Symbol Chart", "Delete Line",
// "Save As File", "Export CSV", "Print Results" and "Cancel"; menu "Delete line", "Delete all",
// "Close"; the Delete key removes the selected line. Made hidden at start-up and kept; its lines
// live in the autoscan and stay across runs until deleted. User-interface thread only.
#pragma once

#include <QDialog>
#include <string>

#include "scan/autoscan.h"
#include "scan/ui/linelistwnd.h"

class QListWidget;
class QPrinter;

inline constexpr const char* kGotoSymbolChartText = "Goto Symbol Chart";
inline constexpr const char* kDeleteResultLineText = "Delete Line";
inline constexpr const char* kSaveResultsText = "Save As File";
inline constexpr const char* kExportResultsCsvText = "Export CSV";
inline constexpr const char* kPrintResultsText = "Print Results";
inline constexpr const char* kResultsNotSavedText = "The scan results could not be saved.";
inline constexpr const char* kResultsPrintTitle = "Veltrix Autoscan Results";
inline constexpr const char* kResultsPrintDocument = "Autoscan Results";

class CScanResultsWnd : public CLineListWnd {
  Q_OBJECT
 public:
  // `scan` (not owned) holds the lines.
  CScanResultsWnd(CAutoscan* scan, const std::string& home, QWidget* parent = nullptr);

  // Draws the lines and refusals again.
  void Refresh() override;
  QListWidget* Refusals() const { return m_refusals; }
  // Sorts by `column`; the same column again reverses the order.
  void SortBy(int column);
  void DeleteAllLines();
  // "Goto Symbol Chart" on the selected line.
  void GotoSelected();
  // The file dialogs, then the writes; a failed write is reported.
  void SaveAsFile();
  void ExportCsv();
  // Writes the lines as the text file or as CSV; false (message shown) on failure.
  bool SaveTextTo(const std::string& path);
  bool SaveCsvTo(const std::string& path);
  // Prints the lines on `printer`, page by page under the title; false when it cannot print.
  bool PrintTo(QPrinter* printer);

 signals:
  // "Goto Symbol Chart": scan entry `entry` is to be shown in the autoscan chart.
  void GotoEntry(int entry);

 protected:
  int DeleteRow(int row) override { return m_scan->DeleteResult(row); }

 private:
  void PrintResults();

  CAutoscan* m_scan;
  std::string m_home;
  QListWidget* m_refusals;
  int m_sortColumn = -1;
  bool m_ascending = true;
};
