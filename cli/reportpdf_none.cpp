/*
 * Refuses every --pdf in builds without the Qt report drawing.
 */
#include "cli/reportpdf.h"

std::optional<std::string> WriteReportPdf(CTradeSignalIndicator&, const std::string&) {
  return std::string("--pdf needs a build with the report drawing (Qt)");
}
