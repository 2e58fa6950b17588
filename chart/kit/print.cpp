/*
 * Prints panes one below another on one printer page. Each pane's share of the page height is its
 * screen height over the total. Drawing runs in 96-dpi units, so each graph lays out as on screen.
 */
#include "chart/kit/print.h"

#include <QPainter>
#include <QPrinter>

#include "base/log.h"
#include "chart/kit/graph.h"

const char* KitPrintStatusText(CKitPrintStatus status) {
  switch (status) {
    case CKitPrintStatus::kNothingToPrint:
      return kKitNothingToPrintText;
    case CKitPrintStatus::kPrinterFailed:
      return kKitPrinterFailedText;
    case CKitPrintStatus::kOk:
      break;
  }
  // kOk and any value outside the enumerators give the empty string.
  return "";
}

CKitPrintStatus PrintGraphs(QPrinter& printer, const std::vector<CKitPrintPane>& panes) {
  int total = 0;
  for (const CKitPrintPane& pane : panes) {
    // Only panes with a graph and a positive height count toward the total, and only they are
    // drawn below.
    if (pane.graph && pane.height > 0) total += pane.height;
  }
  if (total <= 0) return CKitPrintStatus::kNothingToPrint;

  QPainter painter;
  if (!painter.begin(&printer)) {
    LogPrintf("Chart print: the printer could not be started");
    return CKitPrintStatus::kPrinterFailed;
  }
  // Draw in screen pixels so lines, bars and fonts keep their on-screen proportions.
  const double scale = printer.resolution() / 96.0;
  painter.scale(scale, scale);
  const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
  const QRectF area(0, 0, page.width() / scale, page.height() / scale);
  double top = area.top();
  for (const CKitPrintPane& pane : panes) {
    if (!pane.graph || pane.height <= 0) continue;
    // Example: panes of 300 and 100 get 3/4 and 1/4 of the page height.
    const double height = area.height() * pane.height / total;
    pane.graph->Draw(painter, QRectF(area.left(), top, area.width(), height));
    top += height;
  }
  // A failed end also reports kPrinterFailed.
  return painter.end() ? CKitPrintStatus::kOk : CKitPrintStatus::kPrinterFailed;
}
