/*
 * Shows a graph across the whole widget and hit tests in the same rectangle, so a widget point
 * maps through the drawing's scale.
 */
#include "chart/kit/graphwidget.h"

#include <QPainter>

CKitGraphWidget::CKitGraphWidget(QWidget* parent) : QWidget(parent) {
  // The graph paints every pixel of the pane itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CKitGraphWidget::SetGraph(CKitGraph* graph) {
  m_graph = graph;
  update();
}

std::optional<CKitHit> CKitGraphWidget::HitTest(QPoint point, double tolerance) const {
  if (!m_graph) return std::nullopt;
  return m_graph->HitTest(QRectF(rect()), QPointF(point), tolerance);
}

void CKitGraphWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // With WA_OpaquePaintEvent set, Qt clears nothing, so an empty pane must be filled here.
  if (!m_graph) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  m_graph->Draw(painter, QRectF(rect()));
}
