// Printing chart-kit graphs: the panes of a chart, stacked top to bottom on one page in the
// proportions of their heights on screen, drawn as they look on screen (96 pixels to the inch).
// User-interface thread only.
#pragma once

#include <vector>

class CKitGraph;
class QPrinter;

struct CKitPrintPane {
  CKitGraph* graph = nullptr;
  // The pane's height on screen; panes of height 0 (collapsed) are left out.
  int height = 0;
};

enum class CKitPrintStatus { kOk = 0, kNothingToPrint, kPrinterFailed };

inline constexpr const char* kKitNothingToPrintText = "There is nothing to print.";
inline constexpr const char* kKitPrinterFailedText = "The printer could not be started.";

// The fixed text of a status ("" for kOk).
const char* KitPrintStatusText(CKitPrintStatus status);

// Prints the panes on one page of `printer`, which must be set up (printer, file, page).
CKitPrintStatus PrintGraphs(QPrinter& printer, const std::vector<CKitPrintPane>& panes);
