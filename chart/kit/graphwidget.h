// A widget that shows one chart-kit graph (not owned: the chart document owns its graphs) and
// answers which item lies under a point. The chart views derive from it or hold one.
// User-interface thread only.
#pragma once

#include <QWidget>
#include <optional>

#include "chart/kit/graph.h"

class CKitGraphWidget : public QWidget {
  Q_OBJECT
 public:
  // The pixel distance within which a point still finds an item.
  static constexpr double kHitTolerance = 4;

  explicit CKitGraphWidget(QWidget* parent = nullptr);

  // The graph shown (null shows an empty black pane); the graph must outlive its use here.
  void SetGraph(CKitGraph* graph);
  CKitGraph* Graph() const { return m_graph; }

  // The item under `point` (widget coordinates) within `tolerance` pixels.
  std::optional<CKitHit> HitTest(QPoint point, double tolerance = kHitTolerance) const;
  // Asks for a repaint (after series, displays or labels changed).
  void Redraw() { update(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CKitGraph* m_graph = nullptr;
};
