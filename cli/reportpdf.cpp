#include "cli/reportpdf.h"

#include <QGuiApplication>
#include <cstdio>
#include <memory>

#include "tradesignal/ui/report/reportprint.h"

namespace {

// The toolkit's notes about its own set-up (run-time folders, platform features) mean nothing
// to the tool's user; its errors still go to standard error.
void KeepToolkitErrorsOnly(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
  }
}

}  // namespace

std::optional<std::string> WriteReportPdf(CTradeSignalIndicator& signal, const std::string& path) {
  // Drawing text needs the toolkit's fonts: a display-less application just for the drawing.
  std::unique_ptr<QGuiApplication> app;
  if (QGuiApplication::instance() == nullptr) {
    qInstallMessageHandler(KeepToolkitErrorsOnly);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "veltrix-cli";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QGuiApplication>(argc, argv);
  }
  const CReportPrintResult printed = WriteTradeSignalReportPdf(signal, path);
  switch (printed.status) {
    case ReportPrintStatus::kOk:
      return std::nullopt;
    case ReportPrintStatus::kNoTrades:
      return std::string(kReportNoTradesText);
    case ReportPrintStatus::kPrinterFailed:
      return "the PDF could not be drawn";
    case ReportPrintStatus::kWriteFailed:
      break;
  }
  return "cannot write " + path;
}
