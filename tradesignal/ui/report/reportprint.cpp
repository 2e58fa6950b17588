/*
 * Draws a trade signal's report with its equity figure onto a printer or PDF writer, and records
 * it into the picture a window shows. Printing takes two runs of the report: FitScale first lays
 * it out on a measuring canvas with the device's fonts to learn its width, then
 * PrintTradeSignalReport draws it at the resulting scale onto a paged canvas. The equity figure
 * comes in through a callback the canvas calls when it reaches the figure's room. The PDF path
 * renders into memory and touches the file only after a successful print.
 */
#include "tradesignal/ui/report/reportprint.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <cmath>

#include "base/fileio.h"
#include "data/barset.h"
#include "tradesignal/report.h"
#include "tradesignal/signalreport.h"
#include "tradesignal/tradesignal.h"
#include "tradesignal/ui/report/reportpainter.h"

namespace {

// One column of the figure per screen pixel of a wide report is plenty.
constexpr int kFigureColumns = 1200;
// Dots per inch of the PDF pages; the figure is then lround(2.6 * 300) = 780 device pixels tall.
constexpr int kPdfResolution = 300;

// Inches to device pixels, rounded to nearest: at 96 dpi, 2.6 * 96 = 249.6 gives 250.
int FigureHeight(int pixelsPerInch) {
  return static_cast<int>(std::lround(kEquityFigureInches * pixelsPerInch));
}

// Both the measuring run and the drawing run build their request here, so they lay out the same
// content and the measured width matches the drawn one.
CReportRequest PrintRequest(IReportCanvas* canvas, const QPagedPaintDevice& device) {
  CReportRequest request;
  request.m_canvas = canvas;
  request.m_printing = true;
  request.m_withTables = true;
  request.m_withTrades = true;
  request.m_figureHeight = FigureHeight(device.logicalDpiY());
  return request;
}

// How much the drawn report shrinks so that its widest part, the trade list with all its
// columns, fits across the page's printable area (1 when it fits as it is). The fonts are
// measured on the device itself, so the answer holds for the face the page is drawn with.
double FitScale(CTradeSignalIndicator& signal, QPagedPaintDevice& device) {
  // The measuring run leaves a one-shot range to the drawing run that follows.
  const CReportRange range = signal.m_range;
  CMeasuringReportCanvas measuring(&device);
  const CReportResult laidOut = RunTradeSignalReport(signal, PrintRequest(&measuring, device));
  // Put back the range the measuring run may have consumed, so the drawing run sees what the
  // caller set.
  signal.m_range = range;
  // Example: device width 2400 and laid-out width 3000 give a scale of 0.8; an empty report or one
  // 2400 wide or less keeps 1.
  if (laidOut.m_empty || laidOut.m_width <= device.width()) return 1;
  return static_cast<double>(device.width()) / laidOut.m_width;
}

}  // namespace

QMarginsF ReportPageMargins() {
  return QMarginsF(kReportPageMarginMm, kReportPageMarginMm, kReportPageMarginMm,
                   kReportPageMarginMm);
}

// Bars and parameters come from the filter source when there is one; trades and money management
// always come from the signal itself.
CEquityFigure EquityFigureOf(CTradeSignalIndicator& signal, int columns) {
  CTradeSignalIndicator* source = signal.FilterSource();
  CTradeSignalIndicator& priced = source ? *source : signal;
  const bool withMM = signal.m_format.mm.m_mmEnabled != 0;
  return MakeEquityFigure(priced.GetBarSet()->GetBars(), signal.Trades(), priced.Params(),
                          signal.m_format.mm, columns,
                          EquityFigureTitle(signal.m_view, source != nullptr, withMM));
}

CReportPrintResult PrintTradeSignalReport(CTradeSignalIndicator& signal, QPagedPaintDevice& device,
                                          const std::function<void(const std::string&)>& titler) {
  // The scale comes from a separate run, because the canvas must have its scale before its
  // document starts.
  const double scale = FitScale(signal, device);
  CPagedReportCanvas canvas(&device, titler);
  canvas.SetScale(scale);
  // The figure is built inside the callback, from the signal as it stands when the canvas calls
  // it.
  canvas.SetFigure([&signal](QPainter& painter, const QRect& rect) {
    DrawEquityFigure(painter, rect, EquityFigureOf(signal, kFigureColumns));
  });
  const CReportResult result = RunTradeSignalReport(signal, PrintRequest(&canvas, device));
  CReportPrintResult printed;
  printed.pages = canvas.Pages();
  // No trades outranks a device that never started; otherwise the status stays kOk. Pages are
  // reported in every case.
  if (result.m_empty) {
    printed.status = ReportPrintStatus::kNoTrades;
  } else if (!canvas.Started()) {
    printed.status = ReportPrintStatus::kPrinterFailed;
  }
  return printed;
}

CReportPrintResult WriteTradeSignalReportPdf(CTradeSignalIndicator& signal,
                                             const std::string& path) {
  // The PDF is built in memory, so a failed print or write leaves nothing at `path`.
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  CReportPrintResult printed;
  {
    // The writer lives in its own scope so that it is gone before the buffer's bytes are read
    // below.
    QPdfWriter writer(&buffer);
    writer.setResolution(kPdfResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                     ReportPageMargins(), QPageLayout::Millimeter));
    writer.setCreator("Veltrix");
    printed = PrintTradeSignalReport(signal, writer, [&writer](const std::string& name) {
      writer.setTitle(QString::fromStdString(name));
    });
  }
  // On any print failure the file is not written and the print status is returned as is.
  if (printed.status != ReportPrintStatus::kOk) return printed;
  const QByteArray& bytes = buffer.data();
  if (!WriteFileAtomically(path, std::string_view(bytes.constData(), bytes.size()))) {
    printed.status = ReportPrintStatus::kWriteFailed;
  }
  return printed;
}

CReportResult DrawTradeSignalReport(CTradeSignalIndicator& signal, CReportPicture* picture,
                                    CEquityFigure* figure) {
  // Clear drops the last drawing's texts; Seal after the run sorts the new ones for Paint's
  // look-ups.
  picture->Clear();
  CReportRequest request;
  request.m_canvas = picture;
  request.m_withTables = true;
  request.m_withTrades = true;
  request.m_figureHeight = FigureHeight(picture->PixelsPerInchY());
  CReportResult result = RunTradeSignalReport(signal, request);
  picture->Seal();
  *figure = result.m_empty ? CEquityFigure() : EquityFigureOf(signal, kFigureColumns);
  return result;
}
