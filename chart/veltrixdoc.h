// CVeltrixDoc: the document of one chart window, shared by its four views. It holds one
// chart-kit graph per pane and does no file work of its own: charts are saved only through
// workspace files. User-interface thread only.
#pragma once

#include <array>
#include <memory>

#include "chart/kit/graph.h"
#include "chart/record/chartrecord.h"

class CVeltrixDoc {
 public:
  CVeltrixDoc();
  CVeltrixDoc(const CVeltrixDoc&) = delete;
  CVeltrixDoc& operator=(const CVeltrixDoc&) = delete;

  CKitGraph& Graph(int pane) { return *m_graphs[pane]; }
  const CKitGraph& Graph(int pane) const { return *m_graphs[pane]; }

 private:
  std::array<std::unique_ptr<CKitGraph>, kChartPanes> m_graphs;
};
