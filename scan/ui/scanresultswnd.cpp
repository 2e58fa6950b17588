/*
 * Shows the scan's results and refusals, and saves, exports and prints the results. Refresh turns
 * each result into its tab-separated columns through ScanResultLine and lists each refusal as
 * symbol and reason under the table. A header click sorts the scan's own results and redraws them.
 * Save, CSV export and print all read m_scan->Results(), so they follow the order the table shows.
 * "Go to symbol chart" passes the selected row to the scan and emits the scan's current entry.
 */
#include "scan/ui/scanresultswnd.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/strprintf.h"
#include "gui/fonts.h"
#include "gui/msgdlg.h"
#include "scan/ui/alertwindows.h"
#include "scan/ui/filedialogs.h"

namespace {

constexpr int kResultColumns = 5;
// These are the table's column titles, in the order ScanResultLine gives the fields and
// ScanResultColumn numbers them for sorting.
constexpr const char* kResultColumnTitles[kResultColumns] = {"Time/Date", "Symbol", "Interval",
                                                             "Name", "Price"};
// The list's tab stops in dialog units, and the print's tab stops taken from them.
constexpr int kResultTabStops[kResultColumns] = {0, 64, 104, 168, 288};

// The columns of one line as ScanResultLine gives them.
QStringList ColumnsOf(const CScanResult& result) {
  // Splitting on tabs gives one string per field; a line with fewer fields gives fewer columns,
  // which FillRows fills out with empty cells.
  return QString::fromStdString(ScanResultLine(result)).split('\t');
}

// The columns' widths from the list's tab stops: a dialog unit is a quarter of an average
// character.
std::vector<int> ResultColumnWidths(const QFontMetrics& metrics) {
  // Integer division then +1 rounds the unit up: a 7-pixel average gives 7 / 4 + 1 = 2 pixels.
  const int unit = metrics.averageCharWidth() / 4 + 1;
  std::vector<int> widths;
  for (int c = 0; c < kResultColumns; ++c) {
    // The last column has no next stop and gets 64 units; the Name column spans 288 - 168 = 120
    // units, which is 240 pixels at a 2-pixel unit.
    const int next = c + 1 < kResultColumns ? kResultTabStops[c + 1] : kResultTabStops[c] + 64;
    widths.push_back((next - kResultTabStops[c]) * unit);
  }
  return widths;
}

}  // namespace

// The column widths come from the default application font, measured before the window exists.
CScanResultsWnd::CScanResultsWnd(CAutoscan* scan, const std::string& home, QWidget* parent)
    : CLineListWnd(kScanResultsCaption, "ScanResultLines",
                   QStringList(std::begin(kResultColumnTitles), std::end(kResultColumnTitles)),
                   ResultColumnWidths(QFontMetrics(QFont())), parent),
      m_scan(scan),
      m_home(home) {
  setObjectName("ScanResults");
  QMenu* file = m_menu->addMenu("&File");
  file->addAction(kDeleteLineText, this, [this] { DeleteSelectedLine(); });
  file->addAction(kDeleteAllText, this, [this] { DeleteAllLines(); });
  file->addAction("Close", this, [this] { hide(); });
  m_table->horizontalHeader()->setSectionsClickable(true);
  // A click on a header goes to SortBy with its column; a repeated click reverses that column's
  // order.
  connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this,
          &CScanResultsWnd::SortBy);
  m_refusals = new QListWidget(this);
  m_refusals->setObjectName("ScanRefusals");
  m_refusals->setMaximumHeight(90);

  auto* gotoButton = new QPushButton(kGotoSymbolChartText, this);
  auto* deleteButton = new QPushButton(kDeleteResultLineText, this);
  auto* saveButton = new QPushButton(kSaveResultsText, this);
  auto* csvButton = new QPushButton(kExportResultsCsvText, this);
  auto* printButton = new QPushButton(kPrintResultsText, this);
  auto* cancelButton = new QPushButton(kCancelButtonText, this);
  for (QPushButton* b :
       {gotoButton, deleteButton, saveButton, csvButton, printButton, cancelButton})
    b->setAutoDefault(false);
  connect(gotoButton, &QPushButton::clicked, this, &CScanResultsWnd::GotoSelected);
  connect(deleteButton, &QPushButton::clicked, this, &CScanResultsWnd::DeleteSelectedLine);
  connect(saveButton, &QPushButton::clicked, this, &CScanResultsWnd::SaveAsFile);
  connect(csvButton, &QPushButton::clicked, this, &CScanResultsWnd::ExportCsv);
  connect(printButton, &QPushButton::clicked, this, &CScanResultsWnd::PrintResults);
  connect(cancelButton, &QPushButton::clicked, this, &CScanResultsWnd::hide);
  // A double click makes the cell current before this signal, so GotoSelected reads the clicked
  // row.
  connect(m_table, &QTableWidget::cellDoubleClicked, this, &CScanResultsWnd::GotoSelected);

  auto* buttons = new QHBoxLayout;
  for (QPushButton* b :
       {gotoButton, deleteButton, saveButton, csvButton, printButton, cancelButton})
    buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(m_menu);
  layout->addWidget(m_table, 1);
  layout->addWidget(new QLabel("Symbols not scanned", this));
  layout->addWidget(m_refusals);
  layout->addLayout(buttons);
  resize(640, 420);
}

// Both lists are rebuilt from the scan each time, so a redraw always reflects the scan's present
// results and refusals.
void CScanResultsWnd::Refresh() {
  std::vector<QStringList> rows;
  for (const CScanResult& result : m_scan->Results()) rows.push_back(ColumnsOf(result));
  FillRows(rows, Qt::AlignLeft | Qt::AlignVCenter);
  m_refusals->clear();
  for (const CScanRefusal& refusal : m_scan->Refusals()) {
    m_refusals->addItem(QString::fromStdString(refusal.symbol + "\t" + refusal.reason));
  }
}

void CScanResultsWnd::SortBy(int column) {
  if (column < 0 || column >= kResultColumns) return;
  // A repeated click on the same column flips the direction, and a new column starts ascending;
  // clicking Symbol twice gives ascending, then descending.
  m_ascending = column == m_sortColumn ? !m_ascending : true;
  m_sortColumn = column;
  // The sort is applied to the scan's vector, not the table, so the order also holds for saving,
  // exporting and printing.
  SortScanResults(&m_scan->MutableResults(), static_cast<ScanResultColumn>(column), m_ascending);
  Refresh();
}

void CScanResultsWnd::DeleteAllLines() {
  m_scan->DeleteAllResults();
  Refresh();
}

void CScanResultsWnd::GotoSelected() {
  const int row = m_table->currentRow();
  if (row < 0) return;
  // Only a row the scan accepts is used; the entry emitted is m_scan->Current() as it stands after
  // ResultEntry(row).
  if (m_scan->ResultEntry(row) == nullptr) return;
  emit GotoEntry(m_scan->Current());
}

void CScanResultsWnd::SaveAsFile() {
  // Offers kScanResultsFileName in the home folder; a name typed without an extension gets ".txt".
  const QString path = ChooseSaveFile(this, kSaveResultsText, QString::fromStdString(m_home),
                                      "Text Files (*.txt)", kScanResultsFileName, "txt");
  if (!path.isEmpty()) SaveTextTo(path.toStdString());
}

void CScanResultsWnd::ExportCsv() {
  const QString path = ChooseSaveFile(this, kExportResultsCsvText, QString::fromStdString(m_home),
                                      "CSV Files (*.csv)", "scan_results.csv", "csv");
  if (!path.isEmpty()) SaveCsvTo(path.toStdString());
}

bool CScanResultsWnd::SaveTextTo(const std::string& path) {
  // On a failed write the message is shown and false is returned, so a caller can tell the
  // outcome.
  if (SaveScanResultsFile(m_scan->Results(), path)) return true;
  CMessageDlg(kResultsNotSavedText, this).Run();
  return false;
}

bool CScanResultsWnd::SaveCsvTo(const std::string& path) {
  // Same handling as SaveTextTo, but writes CSV through SaveScanResultsCsv.
  if (SaveScanResultsCsv(m_scan->Results(), path)) return true;
  CMessageDlg(kResultsNotSavedText, this).Run();
  return false;
}

void CScanResultsWnd::PrintResults() {
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  if (RunModalDialog(&dialog) != QDialog::Accepted) return;
  PrintTo(&printer);
}

bool CScanResultsWnd::PrintTo(QPrinter* printer) {
  printer->setDocName(kResultsPrintDocument);
  QPainter painter;
  // If the painter cannot start on the printer, nothing is printed and false is returned.
  if (!painter.begin(printer)) return false;
  const int dpi = printer->resolution();
  const QRect page = painter.viewport();
  QFont titleFont = ProgramFont();
  titleFont.setPointSize(14);
  titleFont.setBold(true);
  QFont lineFont = ProgramFont();
  lineFont.setPointSize(12);
  painter.setFont(titleFont);
  const int titleHeight = painter.fontMetrics().height();
  painter.setFont(lineFont);
  // Each printed line is the font height plus 10 device units.
  const int lineHeight = painter.fontMetrics().height() + 10;
  // The page height less the title and a half-inch margin, divided by the line height, less two
  // lines, with at least 1; at 300 dpi with a 3300-unit page, a 60-unit title and 60-unit lines:
  // (3300 - 60 - 150) / 60 - 2 = 49.
  const int linesPerPage = std::max(1, (page.height() - titleHeight - dpi / 2) / lineHeight - 2);
  // The list's tab stops in device units: a dialog unit is a quarter of an average character.
  const double unit = painter.fontMetrics().averageCharWidth() / 4.0;
  const std::vector<CScanResult>& results = m_scan->Results();
  const QString printed = QDateTime::currentDateTime().toString("ddMMMyy HH:mm:ss");
  // Division rounded up, with at least one page, so an empty list still prints one titled page.
  const int pages =
      std::max(1, static_cast<int>((results.size() + linesPerPage - 1) / linesPerPage));
  for (int p = 0; p < pages; ++p) {
    if (p > 0) printer->newPage();
    painter.setFont(titleFont);
    painter.drawText(dpi * 7 / 8, titleHeight, kResultsPrintTitle);
    painter.drawText(QRect(0, 0, page.width() - dpi / 2, titleHeight), Qt::AlignRight, printed);
    // A rule under the title and a vertical margin line, both starting three quarters of an inch
    // in.
    painter.drawLine(dpi * 3 / 4, titleHeight + 4, page.width() - dpi / 2, titleHeight + 4);
    painter.drawLine(dpi * 3 / 4, 0, dpi * 3 / 4, page.height());
    painter.setFont(lineFont);
    for (int i = 0; i < linesPerPage; ++i) {
      const size_t index = static_cast<size_t>(p * linesPerPage + i);
      if (index >= results.size()) break;
      const QStringList columns = ColumnsOf(results[index]);
      // Lines start half an inch below the title, each one lineHeight further down.
      const int y = titleHeight + dpi / 2 + i * lineHeight;
      for (int c = 0; c < columns.size() && c < kResultColumns; ++c) {
        // Each column is drawn one inch in plus its tab stop scaled by the printer font's unit.
        painter.drawText(dpi + static_cast<int>(kResultTabStops[c] * unit), y, columns[c]);
      }
    }
    // The page number is centred in the last line height of the page.
    painter.drawText(QRect(0, page.height() - lineHeight, page.width(), lineHeight),
                     Qt::AlignHCenter, QString::fromStdString(StrPrintf("Page %d", p + 1)));
  }
  // The result of ending the painter is returned as the print's result.
  return painter.end();
}
