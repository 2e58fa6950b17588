/*
 * Gives each of the kChartPanes slots a graph of its own, so Graph finds one for every valid pane.
 */
#include "chart/veltrixdoc.h"

CVeltrixDoc::CVeltrixDoc() {
  for (auto& graph : m_graphs) graph = std::make_unique<CKitGraph>();
}
