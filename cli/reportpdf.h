// The drawn report of `report --pdf`: the report window's drawing (equity figure, parameters,
// tables and trades, with page breaks) written as a PDF file without a display. Main thread only.
#pragma once

#include <optional>
#include <string>

class CTradeSignalIndicator;

// Writes the signal's drawn report to `path` (atomically); the reason when it could not.
std::optional<std::string> WriteReportPdf(CTradeSignalIndicator& signal, const std::string& path);
