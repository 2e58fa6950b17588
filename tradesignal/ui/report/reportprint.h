// The drawn report of a trade signal with its equity figure: on the pages of a printer or a
// PDF writer (page breaks a quarter inch above the bottom, each new page repeating its
// section's title), as a PDF file, and as the picture a report window shows. One drawing code
// for the window, the printer and the command-line tool. User-interface thread (the signal
// belongs to it), or the only thread of the command-line tool.
#pragma once

#include <QMarginsF>
#include <functional>
#include <string>

#include "tradesignal/ui/report/reportfigure.h"

class CTradeSignalIndicator;
class CReportPicture;
class QPagedPaintDevice;
struct CReportResult;

// The figure's height, in inches, in the drawn report.
inline constexpr double kEquityFigureInches = 2.6;
// The blank border around the printed report on every side, in millimetres, inside which the
// report is laid out (and scaled down when it is wider than the room left).
inline constexpr double kReportPageMarginMm = 15;

enum class ReportPrintStatus {
  kOk,
  kNoTrades,       // the report has no trade: nothing was printed
  kPrinterFailed,  // the device could not be started
  kWriteFailed,    // the PDF file could not be written
};
inline constexpr const char* kReportNoTradesText = "No Trades Resulted";
inline constexpr const char* kReportPrinterFailedText = "The printer could not be started.";

struct CReportPrintResult {
  ReportPrintStatus status = ReportPrintStatus::kOk;
  int pages = 0;
};

// The equity figure of the trades of the signal's last report, over the bars it reported on
// (a Filter Chart's source bars), for the view it was run in.
CEquityFigure EquityFigureOf(CTradeSignalIndicator& signal, int columns);

// kReportPageMarginMm on every side, for QPageLayout::Millimeter.
QMarginsF ReportPageMargins();

// Runs the signal's report onto `device`, tables, trades and figure, printing, shrunk to the
// width of the device's printable area when it is wider (every column of the trade list stays
// on the page). `titler` names
// the document before it begins (QPrinter::setDocName, QPdfWriter::setTitle).
CReportPrintResult PrintTradeSignalReport(CTradeSignalIndicator& signal, QPagedPaintDevice& device,
                                          const std::function<void(const std::string&)>& titler);

// The same as a US Letter PDF file at `path`, written atomically. Needs a QGuiApplication.
CReportPrintResult WriteTradeSignalReportPdf(CTradeSignalIndicator& signal,
                                             const std::string& path);

// Runs the signal's report into `picture` (the screen's drawing, tables, trades and room for
// the figure) and returns the report's result; `figure` receives the figure when there are
// trades.
CReportResult DrawTradeSignalReport(CTradeSignalIndicator& signal, CReportPicture* picture,
                                    CEquityFigure* figure);
