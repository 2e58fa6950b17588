// A chart-kit graph: the numbered series of one pane, the displays that draw them, and the
// text labels at its top left. Drawing a graph into a rectangle of any QPainter (a widget, an
// image, a printer page) lays out the plot area with a value axis on the right and, when the
// first display's series carry labels, a date axis below, prepares what changed since the last
// drawing and paints only from prepared data. User-interface thread only.
//
// All displays of a graph share one scale: the item slots come from the visible range of the
// first display (the main display, usually the price display); the vertical range is the
// fixed range of the first display that has one, otherwise the union of every display's
// visible data.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPointF>
#include <QRectF>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chart/kit/display.h"
#include "chart/kit/scale.h"
#include "chart/kit/series.h"

class QPainter;

// The font of an axis or label: face, point size at 96 pixels to the inch (so a pane prints as
// it looks on screen), bold, italic. Drawn in the program's own face whatever `face` names, so
// a chart lays out alike on every machine (the face stays in the chart's format).
QFont KitFont(const std::string& face, int pointSize, bool bold, bool italic);

// A text at the top left of the pane; labels are stacked downwards in the order they were added.
struct CKitLabel {
  std::string text;
  std::string face = "Verdana";
  // Point size (at 96 pixels to the inch).
  int size = 8;
  bool bold = false;
  bool italic = false;
  QColor colour = Qt::white;
};

// What lies under a point: the display, the series number and the item index.
struct CKitHit {
  const CKitDisplay* display = nullptr;
  int series = -1;
  int index = -1;
};

class CKitGraph {
 public:
  CKitGraph();
  ~CKitGraph();
  CKitGraph(const CKitGraph&) = delete;
  CKitGraph& operator=(const CKitGraph&) = delete;

  // The series with `number` (0 or more), made empty on first use.
  CKitSeries& Series(int number);
  const CKitSeries* FindSeries(int number) const;
  void RemoveSeries(int number);
  void RemoveAllSeries();
  // The numbers of the series held, ascending.
  std::vector<int> SeriesNumbers() const;

  // Takes the display over; the first display added is the main display.
  CKitDisplay* AddDisplay(std::unique_ptr<CKitDisplay> display);
  template <typename T>
  T* Add(std::unique_ptr<T> display) {
    T* raw = display.get();
    AddDisplay(std::move(display));
    return raw;
  }
  void RemoveDisplay(const CKitDisplay* display);
  void RemoveAllDisplays();
  const std::vector<std::unique_ptr<CKitDisplay>>& Displays() const { return m_displays; }
  CKitDisplay* MainDisplay() const { return m_displays.empty() ? nullptr : m_displays[0].get(); }
  // Gives every display the same visible range.
  void SetVisibleRange(int first, int last);

  CKitLabel* AddLabel();
  void RemoveLabel(const CKitLabel* label);
  const std::vector<std::unique_ptr<CKitLabel>>& Labels() const { return m_labels; }

  // Paints the whole graph into `area` of `painter`.
  void Draw(QPainter& painter, const QRectF& area);
  // The item under `point` when the graph is drawn into `area`: of all items within
  // `tolerance` pixels the nearest, the later display first among equals; nothing when none.
  std::optional<CKitHit> HitTest(const QRectF& area, QPointF point, double tolerance);
  // The scale the graph uses when drawn into `area`.
  CKitScale ScaleFor(const QRectF& area);

 private:
  struct CLayout {
    CKitScale scale;
    QRectF frame;     // the plot area with its padding (axes run along its right and bottom)
    QRectF dateAxis;  // empty when no date labels are drawn
    const CKitSeries* dateLabels = nullptr;
    std::vector<double> ticks;
    int decimals = 0;
  };

  void CallBeforeDraw();
  const CKitDisplayFormat& MainFormat() const;
  bool VerticalRange(double* low, double* high) const;
  CLayout Layout(const QRectF& area, const QFontMetricsF& metrics) const;
  void DrawValueAxis(QPainter& painter, const CLayout& layout) const;
  void DrawDateAxis(QPainter& painter, const CLayout& layout, const QFontMetricsF& metrics) const;

  std::map<int, std::unique_ptr<CKitSeries>> m_series;
  std::vector<std::unique_ptr<CKitDisplay>> m_displays;
  std::vector<std::unique_ptr<CKitLabel>> m_labels;
};
