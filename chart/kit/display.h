// A display draws some series of its graph in one way: OHLC bars, candles, a line, markers or
// a histogram. It shows the items of a visible index range, has a vertical range that follows
// the visible data or is fixed, and the look of the pane it sits in (axis, grid, background,
// axis label font, maximum bar width). Derived displays may adjust their ranges just before
// every drawing (BeforeDraw). User-interface thread only.
#pragma once

#include <QColor>
#include <cstdint>
#include <string>
#include <vector>

#include "chart/kit/scale.h"

class CKitGraph;
class CKitSeries;
class QPainter;

enum class CKitChartType : uint8_t {
  // Four series (high, low, open, close): a vertical line from low to high with the open as a
  // tick to the left and the close as a tick to the right.
  kOhlcBars = 0,
  // Four series (high, low, open, close): a wick from low to high and a body between open and
  // close, hollow when the open is below the close, filled otherwise.
  kCandles,
  // Each series as a line through its items, broken at null items.
  kLine,
  // Each item of each series as its marker symbol.
  kMarkers,
  // Each item of each series as a vertical bar from zero.
  kHistogram,
};

// The pane look a display carries. The graph's first display gives the pane's background,
// axes, grid and axis labels; every display uses its own maximum bar width.
struct CKitDisplayFormat {
  QColor axisColour = QColor(230, 230, 230);
  QColor gridColour = QColor(102, 102, 102);
  bool gridShown = false;
  QColor backgroundColour = QColor(0, 0, 0);
  std::string labelFace = "Verdana";
  // Point size of the axis labels (at 96 pixels to the inch, on screen and on paper).
  int labelSize = 8;
  bool labelBold = false;
  bool labelItalic = false;
  QColor labelColour = QColor(192, 192, 192);
  // Whether the value and date axes write their labels (the lines are drawn either way).
  bool axisLabelsShown = true;
  // Widest bar, candle body or histogram bar in pixels; 0 lets the kit size them to the slot.
  int maxBarWidth = 0;

  bool operator==(const CKitDisplayFormat&) const = default;
};

// One pixel column of a pane that shows more items than it has pixel columns: the extremes of
// the items that fall into it (for bars and candles over all four series), the first and last
// value in item order (lines join columns through them), and the look of its newest item.
struct CKitColumn {
  float low = 0;
  float high = 0;
  float first = 0;
  float last = 0;
  uint32_t look = 0;
  // Holds at least one non-null item.
  bool used = false;
  // Its first item directly follows a non-null item of the column before (a line joins them).
  bool joined = false;
};

class CKitDisplay {
 public:
  explicit CKitDisplay(CKitChartType type);
  virtual ~CKitDisplay();
  CKitDisplay(const CKitDisplay&) = delete;
  CKitDisplay& operator=(const CKitDisplay&) = delete;

  CKitChartType Type() const { return m_type; }
  void SetType(CKitChartType type);

  // The series numbers this display draws: for bars and candles high, low, open and close (a
  // bar is drawn with the look of its close item); for the others each series alike. A number
  // the graph does not hold draws nothing.
  void SetSeries(std::vector<int> numbers);
  const std::vector<int>& Series() const { return m_series; }

  // The items shown, by index (both ends included). Until a range is set every item is shown;
  // a range with last < first shows none.
  void SetVisibleRange(int first, int last);
  void ShowAllItems();
  bool HasVisibleRange() const { return m_rangeSet; }
  int FirstVisible() const { return m_first; }
  int LastVisible() const { return m_last; }

  // A fixed vertical range, or back to the range of the visible data.
  void SetFixedRange(double low, double high);
  void SetAutoRange();
  bool HasFixedRange() const { return m_fixed; }
  double FixedLow() const { return m_fixedLow; }
  double FixedHigh() const { return m_fixedHigh; }

  void SetFormat(const CKitDisplayFormat& format) { m_format = format; }
  const CKitDisplayFormat& Format() const { return m_format; }

  // The graph the display is attached to (null before).
  CKitGraph* Graph() const { return m_graph; }

  // The smallest and largest non-null value among the visible items of this display's series
  // (a histogram always includes zero); false when there is none. Kept until data or range
  // change.
  bool VisibleExtremes(double* low, double* high) const;

  // The pixel columns prepared for `scale` when it is dense (one vector per drawn series; for
  // bars and candles one); empty otherwise. Prepared once per change of range, width or data.
  const std::vector<std::vector<CKitColumn>>& Columns(const CKitScale& scale) const;

 protected:
  // Called by the graph before every drawing and hit test. A derived display may set its
  // visible or vertical range here; setting the same values again costs nothing.
  virtual void BeforeDraw() {}

 private:
  friend class CKitGraph;

  struct CHit {
    int series = -1;
    int index = -1;
    double distance = 0;
  };

  // The series this display draws, in order (null for numbers the graph does not hold).
  std::vector<const CKitSeries*> Resolve() const;
  // The visible item range clipped to `size` items and to the scale's slots.
  bool Clip(const CKitScale& scale, size_t size, int* first, int* last) const;
  uint64_t VersionKey(bool withLooks) const;

  void Draw(QPainter& painter, const CKitScale& scale) const;
  void DrawBars(QPainter& painter, const CKitScale& scale) const;
  void DrawLines(QPainter& painter, const CKitScale& scale) const;
  void DrawMarkers(QPainter& painter, const CKitScale& scale) const;
  void DrawHistogram(QPainter& painter, const CKitScale& scale) const;
  void DrawColumns(QPainter& painter, const CKitScale& scale) const;
  double BarWidth(const CKitScale& scale) const;
  bool HitTest(const CKitScale& scale, double x, double y, double tolerance, CHit* hit) const;

  CKitChartType m_type;
  std::vector<int> m_series;
  bool m_rangeSet = false;
  int m_first = 0;
  int m_last = -1;
  bool m_fixed = false;
  double m_fixedLow = 0;
  double m_fixedHigh = 0;
  CKitDisplayFormat m_format;
  CKitGraph* m_graph = nullptr;

  // Prepared data, rebuilt when its key changes.
  struct CExtremesKey {
    int first = 0, last = -1;
    uint64_t versions = 0;
    bool operator==(const CExtremesKey&) const = default;
  };
  struct CColumnsKey {
    int first = 0, last = -1, scaleFirst = 0, scaleLast = -1, columns = 0;
    uint64_t versions = 0;
    bool operator==(const CColumnsKey&) const = default;
  };
  mutable bool m_extremesValid = false;
  mutable CExtremesKey m_extremesKey;
  mutable bool m_hasExtremes = false;
  mutable double m_low = 0;
  mutable double m_high = 0;
  mutable bool m_columnsValid = false;
  mutable CColumnsKey m_columnsKey;
  mutable std::vector<std::vector<CKitColumn>> m_columns;
};
