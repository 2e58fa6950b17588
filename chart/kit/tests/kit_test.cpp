// The chart kit under the offscreen platform: the value-to-pixel scale, series storage and
// range summaries, visible and vertical ranges, the per-pixel columns of dense panes, hit
// testing with its tolerance, a rendering against a reference image, the widget and printing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/tests/tempdir.h"
#include "chart/kit/graph.h"
#include "chart/kit/graphwidget.h"
#include "chart/kit/print.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

CKitItem ItemOf(float value, QColor colour = Qt::green) {
  CKitItem item;
  item.value = value;
  item.colour = colour;
  return item;
}

CKitItem NullItem() {
  CKitItem item;
  item.null = true;
  return item;
}

// A graph with four price series (0 high, 1 low, 2 open, 3 close) of `bars` bars from `random`
// walk, drawn as `type`; every `nullEvery`-th bar (when not 0) is null in all four.
struct CPriceGraph {
  CKitGraph graph;
  CKitDisplay* price = nullptr;

  explicit CPriceGraph(int bars, CKitChartType type = CKitChartType::kOhlcBars, int nullEvery = 0,
                       unsigned seed = 1) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> step(-1.0f, 1.0f);
    float close = 50;
    for (int i = 0; i < bars; ++i) {
      const float open = close;
      close = std::max(1.0f, open + step(random));
      const float high = std::max(open, close) + std::fabs(step(random));
      const float low = std::min(open, close) - std::fabs(step(random));
      const bool null = nullEvery > 0 && i % nullEvery == 0;
      const float values[4] = {high, low, open, close};
      for (int k = 0; k < 4; ++k) {
        graph.Series(k).Append(null ? NullItem() : ItemOf(values[k]));
      }
    }
    price = graph.Add(std::make_unique<CKitDisplay>(type));
    price->SetSeries({0, 1, 2, 3});
  }
};

// A display drawn without axis labels (no text: images do not depend on the machine's fonts).
CKitDisplayFormat QuietFormat() {
  CKitDisplayFormat format;
  format.axisLabelsShown = false;
  format.backgroundColour = Qt::black;
  format.axisColour = QColor(128, 128, 128);
  return format;
}

QImage Render(CKitGraph& graph, int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::magenta);
  QPainter painter(&image);
  graph.Draw(painter, QRectF(0, 0, width, height));
  return image;
}

int CountColour(const QImage& image, QRgb colour, int x0 = 0, int x1 = -1) {
  if (x1 < 0) x1 = image.width() - 1;
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = x0; x <= x1; ++x) count += image.pixel(x, y) == colour ? 1 : 0;
  }
  return count;
}

// ---------------------------------------------------------------------------------------------

TEST(KitScale, MapsIndicesAndValuesBothWays) {
  const CKitScale scale(QRectF(10, 20, 400, 200), 100, 139, 50.0, 150.0);
  EXPECT_EQ(scale.Count(), 40);
  EXPECT_DOUBLE_EQ(scale.SlotWidth(), 10.0);
  EXPECT_DOUBLE_EQ(scale.X(100), 15.0);
  EXPECT_DOUBLE_EQ(scale.X(139), 405.0);
  EXPECT_DOUBLE_EQ(scale.Y(50), 220.0);
  EXPECT_DOUBLE_EQ(scale.Y(150), 20.0);
  for (int i = 100; i <= 139; ++i) EXPECT_EQ(scale.IndexAt(scale.X(i)), i) << i;
  for (double v : {50.0, 77.5, 150.0}) EXPECT_NEAR(scale.ValueAt(scale.Y(v)), v, 1e-9);
  EXPECT_FALSE(scale.Dense());
  // Left of the plot lies before the first index.
  EXPECT_LT(scale.IndexAt(9), 100);
}

TEST(KitScale, FlatRangeAndDenseColumns) {
  const CKitScale flat(QRectF(0, 0, 100, 100), 0, 9, 7.0, 7.0);
  EXPECT_LT(flat.Low(), 7.0);
  EXPECT_GT(flat.High(), 7.0);
  EXPECT_NEAR(flat.Y(7.0), 50.0, 1e-9);

  const CKitScale dense(QRectF(0, 0, 100, 50), 0, 999, 0, 1);
  EXPECT_TRUE(dense.Dense());
  EXPECT_EQ(dense.ColumnCount(), 100);
  EXPECT_EQ(dense.ColumnOf(0), 0);
  EXPECT_EQ(dense.ColumnOf(9), 0);
  EXPECT_EQ(dense.ColumnOf(10), 1);
  EXPECT_EQ(dense.ColumnOf(999), 99);
}

// ---------------------------------------------------------------------------------------------

TEST(KitSeries, ItemsRoundTripAndSetPastTheEndPadsWithNulls) {
  CKitSeries s;
  CKitItem item = ItemOf(1.5f, QColor(1, 2, 3));
  item.style = CKitLineStyle::kDot;
  item.width = 3;
  item.marker = CKitMarker::kCross;
  item.markerSize = 0.8f;
  item.label = " 15/09:30 ";
  s.Append(item);
  EXPECT_EQ(s.Item(0), item);
  EXPECT_TRUE(s.HasLabels());

  s.Set(4, ItemOf(2.0f));
  ASSERT_EQ(s.Size(), 5u);
  for (size_t i = 1; i < 4; ++i) EXPECT_TRUE(s.IsNull(i)) << i;
  EXPECT_EQ(s.Label(3), "");
  EXPECT_TRUE(s.Item(9).null);  // past the end

  s.SetColour(0, Qt::red);
  EXPECT_EQ(s.Item(0).colour, QColor(Qt::red));
  EXPECT_EQ(s.Item(0).width, 3);  // the rest of the look stays
  s.SetLabel(0, "");
  EXPECT_FALSE(s.HasLabels());
  s.Truncate(1);
  EXPECT_EQ(s.Size(), 1u);
  s.Clear();
  EXPECT_TRUE(s.Empty());
}

TEST(KitSeries, DistinctLooksAreStoredOnce) {
  CKitSeries s;
  for (int i = 0; i < 1000; ++i) s.Append(ItemOf(i, i % 2 ? Qt::red : Qt::blue));
  EXPECT_EQ(s.LookId(0), s.LookId(2));
  EXPECT_NE(s.LookId(0), s.LookId(1));
  EXPECT_EQ(s.Look(1).colour, QColor(Qt::red).rgba());
}

// Views write a chart's items in order with Set: writing one past the end is an append and
// stores no look that no item has.
TEST(KitSeries, SetInOrderStoresWhatAppendStores) {
  CKitSeries appended;
  CKitSeries set;
  for (int i = 0; i < 200; ++i) {
    CKitItem item = ItemOf(static_cast<float>(i), i < 100 ? Qt::green : Qt::red);
    item.label = i % 50 == 0 ? " 15/09:30 " : "";
    appended.Append(item);
    set.Set(static_cast<size_t>(i), item);
  }
  ASSERT_EQ(set.Size(), appended.Size());
  for (size_t i = 0; i < set.Size(); ++i) {
    EXPECT_EQ(set.Item(i), appended.Item(i)) << i;
    EXPECT_EQ(set.LookId(i), appended.LookId(i)) << i;
  }
}

// A pane hands its items over in runs of one look: a series filled by runs holds what the same
// items appended one at a time give, summaries and labels included, whatever the runs' lengths
// and however they meet the summary blocks.
TEST(KitSeries, RunsStoreWhatItemAppendsStore) {
  struct Case {
    const char* name;
    std::vector<size_t> runs;
    bool withNulls;
    bool labelled;  // a label set before the runs
  };
  const Case cases[] = {
      {"one item", {1}, false, false},
      {"a block exactly", {64}, true, false},
      {"runs across blocks", {3, 61, 65, 200, 1}, true, false},
      {"after a labelled item", {1, 130}, false, true},
      {"an empty run", {0, 5}, true, false},
  };
  std::mt19937 random(5);
  std::uniform_real_distribution<float> value(-50, 50);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKitSeries byItem;
    CKitSeries byRun;
    if (c.labelled) {
      CKitItem first = ItemOf(0.5f);
      first.label = " 15/09:30 ";
      byItem.Append(first);
      byRun.Append(first);
    }
    const QColor colours[] = {Qt::green, Qt::red};
    int look = 0;
    for (size_t length : c.runs) {
      CKitItem item = ItemOf(0, colours[look++ % 2]);
      item.width = 2;
      std::vector<float> values;
      std::vector<uint8_t> nulls;
      for (size_t k = 0; k < length; ++k) {
        item.value = value(random);
        item.null = c.withNulls && random() % 4 == 0;
        values.push_back(item.value);
        nulls.push_back(item.null ? 1 : 0);
        byItem.Append(item);
      }
      const uint64_t before = byRun.ValueVersion();
      byRun.AppendRun(values.data(), c.withNulls ? nulls.data() : nullptr, length, KitLookOf(item));
      EXPECT_EQ(byRun.ValueVersion() != before, length > 0);
    }
    ASSERT_EQ(byRun.Size(), byItem.Size());
    EXPECT_EQ(byRun.HasLabels(), byItem.HasLabels());
    for (size_t i = 0; i < byRun.Size(); ++i) {
      ASSERT_EQ(byRun.Item(i), byItem.Item(i)) << i;
      ASSERT_EQ(byRun.LookId(i), byItem.LookId(i)) << i;
    }
    for (size_t from = 0; from < byRun.Size(); from += 7) {
      const size_t to = std::min(byRun.Size() - 1, from + from % 150);
      float lo = 0, hi = 0, elo = 0, ehi = 0;
      ASSERT_EQ(byRun.Extremes(from, to, &lo, &hi), byItem.Extremes(from, to, &elo, &ehi));
      ASSERT_EQ(lo, elo) << from << ".." << to;
      ASSERT_EQ(hi, ehi) << from << ".." << to;
    }
  }
}

// A live chart reserves room for its items on every new bar: the arrays must not move each time.
TEST(KitSeries, ReservingForEachNewItemMovesTheArraysRarely) {
  CKitSeries s;
  s.Reserve(1000);
  for (int i = 0; i < 1000; ++i) s.Append(ItemOf(static_cast<float>(i)));
  int moves = 0;
  for (int i = 0; i < 1000; ++i) {
    const float* before = s.Values();
    s.Reserve(s.Size() + 1);
    s.Set(s.Size(), ItemOf(1.0f));
    if (s.Values() != before) ++moves;
  }
  EXPECT_EQ(s.Size(), 2000u);
  EXPECT_LE(moves, 3);
}

// What was prepared from a series stays valid exactly while its versions stay the same.
TEST(KitSeries, VersionsChangeWithEveryChangeAndOnlyThen) {
  CKitSeries s;
  s.Append(ItemOf(1.0f));
  const uint64_t values = s.ValueVersion();
  const uint64_t looks = s.LookVersion();
  EXPECT_EQ(s.ValueVersion(), values);
  EXPECT_EQ(s.LookVersion(), looks);
  s.SetColour(0, Qt::red);
  EXPECT_EQ(s.ValueVersion(), values);
  EXPECT_NE(s.LookVersion(), looks);
  s.SetValue(0, 2.0f);
  const uint64_t changed = s.ValueVersion();
  EXPECT_NE(changed, values);
  for (int i = 0; i < 1000; ++i) s.Append(ItemOf(static_cast<float>(i)));
  EXPECT_NE(s.ValueVersion(), changed);
  // A series put in the place of another never repeats a version something was prepared from.
  CKitSeries replacement;
  replacement.Append(ItemOf(1.0f));
  EXPECT_NE(replacement.ValueVersion(), values);
  EXPECT_NE(replacement.ValueVersion(), changed);
}

TEST(KitSeries, MarkerNamesAndStoredColours) {
  EXPECT_EQ(KitMarkerFromName("CIRCLE"), CKitMarker::kCircle);
  EXPECT_EQ(KitMarkerFromName("CROSS"), CKitMarker::kCross);
  EXPECT_EQ(KitMarkerFromName("cross"), std::nullopt);
  EXPECT_EQ(KitMarkerFromName("STAR"), std::nullopt);
  EXPECT_STREQ(KitMarkerName(CKitMarker::kCross), "CROSS");
  // Red in the low byte.
  EXPECT_EQ(KitColourFromRgb(0x0000FF), QColor(255, 0, 0));
  EXPECT_EQ(KitColourFromRgb(0xFF0000), QColor(0, 0, 255));
  EXPECT_EQ(KitRgbFromColour(QColor(0x12, 0x34, 0x56)), 0x563412u);
}

// The block summaries must answer every range exactly as a plain pass over the items, also
// after edits in the middle, with nulls, NaN and infinite values about.
TEST(KitSeries, ExtremesAgreeWithAPlainPass) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> value(-100, 100);
  CKitSeries s;
  for (int i = 0; i < 1000; ++i) {
    const int kind = static_cast<int>(random() % 20);
    s.Append(kind == 0 ? NullItem() : ItemOf(kind == 1 ? kNaN : kind == 2 ? kInf : value(random)));
  }
  auto plain = [&](size_t from, size_t to, float* lo, float* hi) {
    *lo = kInf;
    *hi = -kInf;
    for (size_t i = from; i <= to && i < s.Size(); ++i) {
      if (!s.Usable(i)) continue;
      *lo = std::min(*lo, s.Value(i));
      *hi = std::max(*hi, s.Value(i));
    }
    return *lo <= *hi;
  };
  for (int round = 0; round < 3; ++round) {
    for (int q = 0; q < 400; ++q) {
      size_t a = random() % 1100, b = random() % 1100;
      if (a > b) std::swap(a, b);
      float lo = 0, hi = 0, elo = 0, ehi = 0;
      const bool found = s.Extremes(a, b, &lo, &hi);
      ASSERT_EQ(found, plain(a, b, &elo, &ehi)) << a << ".." << b;
      if (found) {
        ASSERT_EQ(lo, elo) << a << ".." << b;
        ASSERT_EQ(hi, ehi) << a << ".." << b;
      }
    }
    // Edits in the middle, a shorter series and new items.
    s.SetValue(500, 1000);
    s.SetNull(10, true);
    s.Set(64, ItemOf(-1000));
    s.Truncate(900 - round * 100);
    s.Append(ItemOf(value(random)));
  }
}

// ---------------------------------------------------------------------------------------------

TEST(KitVisibleRange, OnlyItemsOfTheVisibleRangeAreDrawnAndScaled) {
  CKitGraph graph;
  // Items 0–9 blue at 100, 10–19 green rising, 20–29 blue at -100.
  for (int i = 0; i < 30; ++i) {
    const bool inside = i >= 10 && i < 20;
    graph.Series(0).Append(ItemOf(inside ? static_cast<float>(i) : (i < 10 ? 100 : -100),
                                  inside ? Qt::green : Qt::blue));
  }
  auto* line = graph.Add(std::make_unique<CKitDisplay>(CKitChartType::kMarkers));
  line->SetSeries({0});
  line->SetFormat(QuietFormat());
  line->SetVisibleRange(10, 19);
  double lo = 0, hi = 0;
  ASSERT_TRUE(line->VisibleExtremes(&lo, &hi));
  EXPECT_EQ(lo, 10);
  EXPECT_EQ(hi, 19);
  const CKitScale scale = graph.ScaleFor(QRectF(0, 0, 200, 100));
  EXPECT_EQ(scale.First(), 10);
  EXPECT_EQ(scale.Last(), 19);

  const QImage image = Render(graph, 200, 100);
  EXPECT_GT(CountColour(image, QColor(Qt::green).rgb()), 0);
  EXPECT_EQ(CountColour(image, QColor(Qt::blue).rgb()), 0);

  // A range past the end keeps its slots: the items sit in the left half.
  graph.SetVisibleRange(10, 29 + 20);
  for (int i = 20; i < 30; ++i) graph.Series(0).SetNull(i, true);
  const QImage half = Render(graph, 200, 100);
  const CKitScale wide = graph.ScaleFor(QRectF(0, 0, 200, 100));
  EXPECT_EQ(wide.Count(), 40);
  EXPECT_EQ(CountColour(half, QColor(Qt::green).rgb(), static_cast<int>(wide.X(22)), 199), 0);

  // An empty range shows nothing and has no data range.
  graph.SetVisibleRange(5, 4);
  EXPECT_FALSE(line->VisibleExtremes(&lo, &hi));
  EXPECT_EQ(CountColour(Render(graph, 200, 100), QColor(Qt::green).rgb()), 0);
  // A range as wide as the index type allows: the items share the first pixel column.
  graph.SetVisibleRange(0, std::numeric_limits<int>::max());
  for (int i = 10; i < 20; ++i) graph.Series(0).SetNull(i, false);
  const QImage huge = Render(graph, 200, 100);
  const CKitScale hugeScale = graph.ScaleFor(QRectF(0, 0, 200, 100));
  EXPECT_TRUE(hugeScale.Dense());
  EXPECT_GT(CountColour(huge, QColor(Qt::green).rgb(), 0, 10), 0);  // markers 10 px across
  EXPECT_EQ(CountColour(huge, QColor(Qt::green).rgb(), 11, 199), 0);
  EXPECT_TRUE(graph.HitTest(QRectF(0, 0, 200, 100), QPointF(150, 50), 4) == std::nullopt);
  // Without a range every item shows.
  line->ShowAllItems();
  EXPECT_EQ(graph.ScaleFor(QRectF(0, 0, 200, 100)).Count(), 30);
}

TEST(KitVisibleRange, GraphRangeReachesEveryDisplay) {
  CPriceGraph p(100);
  auto* line = p.graph.Add(std::make_unique<CKitDisplay>(CKitChartType::kLine));
  line->SetSeries({3});
  p.graph.SetVisibleRange(60, 99);
  for (const auto& d : p.graph.Displays()) {
    EXPECT_EQ(d->FirstVisible(), 60);
    EXPECT_EQ(d->LastVisible(), 99);
  }
}

// ---------------------------------------------------------------------------------------------

struct CRangeCase {
  const char* name;
  CKitChartType type;
  std::vector<float> values;  // NaN marks a null item
  int first, last;
  double low, high;
};

TEST(KitVerticalRange, AutomaticRangeFollowsTheVisibleData) {
  const std::vector<CRangeCase> cases = {
      {"line", CKitChartType::kLine, {5, 1, 9, 3}, 0, 3, 1, 9},
      {"visible part only", CKitChartType::kLine, {50, 1, 9, 3, -40}, 1, 3, 1, 9},
      {"nulls ignored", CKitChartType::kMarkers, {kNaN, 4, kNaN, 6}, 0, 3, 4, 6},
      {"histogram from zero", CKitChartType::kHistogram, {5, 7, 6}, 0, 2, 0, 7},
      {"histogram below zero", CKitChartType::kHistogram, {-5, -7}, 0, 1, -7, 0},
  };
  for (const CRangeCase& c : cases) {
    CKitGraph graph;
    for (float v : c.values) graph.Series(0).Append(std::isnan(v) ? NullItem() : ItemOf(v));
    auto* d = graph.Add(std::make_unique<CKitDisplay>(c.type));
    d->SetSeries({0});
    d->SetVisibleRange(c.first, c.last);
    double lo = 0, hi = 0;
    ASSERT_TRUE(d->VisibleExtremes(&lo, &hi)) << c.name;
    EXPECT_EQ(lo, c.low) << c.name;
    EXPECT_EQ(hi, c.high) << c.name;
    const CKitScale scale = graph.ScaleFor(QRectF(0, 0, 300, 200));
    EXPECT_EQ(scale.Low(), c.low) << c.name;
    EXPECT_EQ(scale.High(), c.high) << c.name;
  }
}

TEST(KitVerticalRange, DisplaysShareOneRangeAndAFixedRangeHolds) {
  CPriceGraph p(50);
  auto* line = p.graph.Add(std::make_unique<CKitDisplay>(CKitChartType::kLine));
  line->SetSeries({9});
  for (int i = 0; i < 50; ++i) p.graph.Series(9).Append(ItemOf(i == 20 ? 500.0f : 50.0f));
  p.graph.SetVisibleRange(0, 49);
  double lo = 0, hi = 0;
  ASSERT_TRUE(p.price->VisibleExtremes(&lo, &hi));
  CKitScale scale = p.graph.ScaleFor(QRectF(0, 0, 300, 200));
  EXPECT_EQ(scale.Low(), lo);
  EXPECT_EQ(scale.High(), 500.0);  // the line's peak widens the shared range

  // The line's item 20 leaves the visible range: the range comes back to the prices.
  p.graph.SetVisibleRange(25, 49);
  double lo2 = 0, hi2 = 0;
  ASSERT_TRUE(p.price->VisibleExtremes(&lo2, &hi2));
  scale = p.graph.ScaleFor(QRectF(0, 0, 300, 200));
  EXPECT_EQ(scale.High(), std::max(hi2, 50.0));

  line->SetFixedRange(10, 20);
  scale = p.graph.ScaleFor(QRectF(0, 0, 300, 200));
  EXPECT_EQ(scale.Low(), 10);
  EXPECT_EQ(scale.High(), 20);
  // The first display with a fixed range decides.
  p.price->SetFixedRange(0, 100);
  EXPECT_EQ(p.graph.ScaleFor(QRectF(0, 0, 300, 200)).High(), 100);
  p.price->SetAutoRange();
  line->SetAutoRange();
  EXPECT_EQ(p.graph.ScaleFor(QRectF(0, 0, 300, 200)).High(), std::max(hi2, 50.0));
}

// A display of the program's own: before every drawing it follows another display's visible
// range and sets its vertical range from its items, as the sub-panes of a chart do.
class CFollowingDisplay : public CKitDisplay {
 public:
  explicit CFollowingDisplay(const CKitDisplay* leader)
      : CKitDisplay(CKitChartType::kLine), m_leader(leader) {}
  int calls = 0;

 protected:
  void BeforeDraw() override {
    ++calls;
    SetVisibleRange(m_leader->FirstVisible(), m_leader->LastVisible());
    SetAutoRange();
    double lo = 0, hi = 0;
    if (VisibleExtremes(&lo, &hi)) SetFixedRange(std::floor(lo), std::ceil(hi));
  }

 private:
  const CKitDisplay* m_leader;
};

TEST(KitVerticalRange, DerivedDisplayAdjustsItsRangesBeforeDrawing) {
  CPriceGraph pane0(100);
  pane0.graph.SetVisibleRange(40, 79);
  CKitGraph pane1;
  for (int i = 0; i < 100; ++i) pane1.Series(0).Append(ItemOf(i + 0.5f));
  auto* sub = pane1.Add(std::make_unique<CFollowingDisplay>(pane0.price));
  sub->SetSeries({0});
  const CKitScale scale = pane1.ScaleFor(QRectF(0, 0, 400, 100));
  EXPECT_GE(sub->calls, 1);
  EXPECT_EQ(scale.First(), 40);
  EXPECT_EQ(scale.Last(), 79);
  EXPECT_EQ(scale.Low(), 40);
  EXPECT_EQ(scale.High(), 80);
}

// ---------------------------------------------------------------------------------------------

// Each pixel column of a dense pane must hold exactly the extremes of the items that fall into
// it, and a line's first and last value and its join to the column before.
TEST(KitColumns, ColumnsHoldTheExtremesOfTheirItems) {
  struct CCase {
    const char* name;
    CKitChartType type;
    int bars;
    int nullEvery;
    int width;
  };
  const std::vector<CCase> cases = {
      {"bars", CKitChartType::kOhlcBars, 20000, 0, 300},
      {"candles with gaps", CKitChartType::kCandles, 5000, 7, 333},
      {"line with gaps", CKitChartType::kLine, 20011, 13, 257},
      {"histogram", CKitChartType::kHistogram, 1000, 0, 99},
  };
  for (const CCase& c : cases) {
    const bool bars = c.type == CKitChartType::kOhlcBars || c.type == CKitChartType::kCandles;
    CPriceGraph p(c.bars, c.type, c.nullEvery);
    if (!bars) p.price->SetSeries({3});
    p.graph.SetVisibleRange(3, c.bars - 4);
    const CKitScale scale = p.graph.ScaleFor(QRectF(0, 0, c.width, 200));
    ASSERT_TRUE(scale.Dense()) << c.name;
    const auto& columns = p.price->Columns(scale);
    ASSERT_EQ(columns.size(), 1u) << c.name;
    ASSERT_EQ(columns[0].size(), static_cast<size_t>(scale.ColumnCount())) << c.name;

    std::vector<CKitColumn> expected(scale.ColumnCount());
    const std::vector<int> drawn = bars ? std::vector<int>{0, 1, 2, 3} : std::vector<int>{3};
    for (int i = 3; i <= c.bars - 4; ++i) {
      CKitColumn& e = expected[scale.ColumnOf(i)];
      for (int k : drawn) {
        const CKitSeries& s = *p.graph.FindSeries(k);
        if (s.IsNull(i)) continue;
        const float v = s.Value(i);
        if (!e.used) {
          e.used = true;
          e.low = e.high = e.first = v;
          e.joined = !bars && i > 0 && !s.IsNull(i - 1);
        }
        e.low = std::min(e.low, v);
        e.high = std::max(e.high, v);
        e.last = v;
      }
    }
    for (size_t col = 0; col < expected.size(); ++col) {
      const CKitColumn& got = columns[0][col];
      const CKitColumn& e = expected[col];
      ASSERT_EQ(got.used, e.used) << c.name << " column " << col;
      if (!e.used) continue;
      EXPECT_EQ(got.low, e.low) << c.name << " column " << col;
      EXPECT_EQ(got.high, e.high) << c.name << " column " << col;
      if (!bars) {
        EXPECT_EQ(got.first, e.first) << c.name << " column " << col;
        EXPECT_EQ(got.last, e.last) << c.name << " column " << col;
        EXPECT_EQ(got.joined, e.joined) << c.name << " column " << col;
      }
    }
  }
}

// The drawn dense pane covers, in each pixel column, the rows from its highest to its lowest
// price: the same rows the bars of that column cover when each is drawn on its own.
TEST(KitColumns, DenseDrawingCoversTheRowsOfTheFullDrawing) {
  CPriceGraph p(4000, CKitChartType::kOhlcBars);
  p.price->SetFormat(QuietFormat());
  const QImage image = Render(p.graph, 200, 150);
  const CKitScale scale = p.graph.ScaleFor(QRectF(0, 0, 200, 150));
  ASSERT_TRUE(scale.Dense());
  const QRgb green = QColor(Qt::green).rgb();
  std::vector<int> top(scale.ColumnCount(), 1 << 30), bottom(scale.ColumnCount(), -1);
  for (int i = 0; i < 4000; ++i) {
    const int col = scale.ColumnOf(i);
    top[col] = std::min<int>(top[col], std::lround(scale.Y(p.graph.FindSeries(0)->Value(i))));
    bottom[col] = std::max<int>(bottom[col], std::lround(scale.Y(p.graph.FindSeries(1)->Value(i))));
  }
  const int left = static_cast<int>(std::floor(scale.Plot().left()));
  for (int col = 0; col < scale.ColumnCount(); ++col) {
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y) {
      if (image.pixel(left + col, y) != green) continue;
      if (first < 0) first = y;
      last = y;
    }
    ASSERT_EQ(first, top[col]) << "column " << col;
    ASSERT_EQ(last, bottom[col]) << "column " << col;
  }
}

TEST(KitColumns, PreparedOncePerRangeChange) {
  CPriceGraph p(10000);
  const CKitScale scale = p.graph.ScaleFor(QRectF(0, 0, 100, 100));
  const auto* first = &p.price->Columns(scale);
  const CKitColumn before = (*first)[0][50];
  EXPECT_EQ(&p.price->Columns(scale), first);
  EXPECT_EQ((*first)[0][50].high, before.high);
  // A new high inside column 50 is seen at once.
  const int index = scale.First() + 50 * scale.Count() / scale.ColumnCount();
  p.graph.Series(0).SetValue(index, 1e4f);
  const CKitScale after = p.graph.ScaleFor(QRectF(0, 0, 100, 100));
  EXPECT_EQ(p.price->Columns(after)[0][after.ColumnOf(index)].high, 1e4f);
}

// ---------------------------------------------------------------------------------------------

// Bars about 38 pixels apart with the tolerance of 4 pixels.
TEST(KitHitTest, FindsTheItemWithinTheTolerance) {
  CKitGraph graph;
  // 10 bars: high 20, low 10, open 12, close 18, except bar 7 which is null.
  for (int i = 0; i < 10; ++i) {
    const float values[4] = {20, 10, 12, 18};
    for (int k = 0; k < 4; ++k) graph.Series(k).Append(i == 7 ? NullItem() : ItemOf(values[k]));
    graph.Series(5).Append(i % 2 ? ItemOf(30) : NullItem());  // markers on odd bars
  }
  auto* bars = graph.Add(std::make_unique<CKitDisplay>(CKitChartType::kOhlcBars));
  bars->SetSeries({0, 1, 2, 3});
  auto* marks = graph.Add(std::make_unique<CKitDisplay>(CKitChartType::kMarkers));
  marks->SetSeries({5});
  graph.SetVisibleRange(0, 9);
  const QRectF area(0, 0, 400, 300);
  const CKitScale s = graph.ScaleFor(area);
  const double half = s.SlotWidth() * 0.7 / 2;  // half a bar

  struct CCase {
    const char* name;
    QPointF point;
    int series, index;  // -1: nothing found
  };
  const double x3 = s.X(3), x4 = s.X(4);
  const std::vector<CCase> cases = {
      {"on the close", {x3, s.Y(18)}, 3, 3},
      {"on the low", {x3, s.Y(10.2)}, 1, 3},
      {"4 px above the high", {x4, s.Y(20) - 4}, 0, 4},
      {"5 px above the high", {x4, s.Y(20) - 5}, -1, -1},
      {"4 px right of the bar", {x4 + half + 4, s.Y(16)}, 3, 4},
      {"5 px right of the bar", {x4 + half + 5, s.Y(15)}, -1, -1},
      {"null bar", {s.X(7), s.Y(15)}, -1, -1},
      {"on a marker", {s.X(5), s.Y(30)}, 5, 5},
      {"beside a marker", {s.X(5) + 5 + 4, s.Y(30)}, 5, 5},
      {"too far from a marker", {s.X(5) + 5 + 5, s.Y(30)}, -1, -1},
      {"no marker on an even bar", {s.X(6), s.Y(30)}, -1, -1},
  };
  for (const CCase& c : cases) {
    const std::optional<CKitHit> hit = graph.HitTest(area, c.point, 4);
    if (c.index < 0) {
      EXPECT_FALSE(hit.has_value()) << c.name << " found " << hit->series << "/" << hit->index;
      continue;
    }
    ASSERT_TRUE(hit.has_value()) << c.name;
    EXPECT_EQ(hit->series, c.series) << c.name;
    EXPECT_EQ(hit->index, c.index) << c.name;
  }
  // Outside the visible range nothing is found.
  graph.SetVisibleRange(5, 9);
  const CKitScale s2 = graph.ScaleFor(area);
  EXPECT_FALSE(graph.HitTest(area, QPointF(s2.X(4), s2.Y(15)), 4).has_value());
  EXPECT_EQ(graph.HitTest(area, QPointF(s2.X(5), s2.Y(15)), 4)->index, 5);
}

TEST(KitHitTest, LinesAndHistograms) {
  CKitGraph graph;
  for (int i = 0; i < 10; ++i) {
    graph.Series(0).Append(i == 6 ? NullItem() : ItemOf(static_cast<float>(i)));
    graph.Series(1).Append(ItemOf(i % 2 ? 5.0f : -5.0f));
  }
  auto* line = graph.Add(std::make_unique<CKitDisplay>(CKitChartType::kLine));
  line->SetSeries({0});
  auto* hist = graph.Add(std::make_unique<CKitDisplay>(CKitChartType::kHistogram));
  hist->SetSeries({1});
  const QRectF area(0, 0, 500, 400);
  const CKitScale s = graph.ScaleFor(area);
  // On the line a third of the way from item 2 to item 3: item 2.
  const QPointF a(s.X(2), s.Y(2)), b(s.X(3), s.Y(3));
  auto hit = graph.HitTest(area, a + (b - a) / 3, 4);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->display, line);
  EXPECT_EQ(hit->index, 2);
  hit = graph.HitTest(area, a + (b - a) * 0.9, 4);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->index, 3);
  // The gap at the null item 6 holds no line; the histogram bar of item 5 runs from 0 to 5.
  hit = graph.HitTest(area, QPointF((s.X(5) + s.X(6)) / 2, s.Y(5.5)), 4);
  EXPECT_FALSE(hit.has_value());
  hit = graph.HitTest(area, QPointF(s.X(5), s.Y(2.5)), 4);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->display, hist);
  EXPECT_EQ(hit->index, 5);
  // Item 4's bar hangs below zero; above zero there is nothing of it.
  EXPECT_EQ(graph.HitTest(area, QPointF(s.X(4), s.Y(-2.5)), 4)->index, 4);
  EXPECT_FALSE(graph.HitTest(area, QPointF(s.X(4), s.Y(0) - 6), 4).has_value());
}

// ---------------------------------------------------------------------------------------------

// A small pane of every display type against the image kept beside this test. Set
// VELTRIX_KIT_UPDATE_REFERENCE=1 to write the image anew after a deliberate change of drawing.
void BuildReferencePane(CKitGraph& graph) {
  const float prices[12][4] = {{14, 10, 11, 13}, {15, 12, 13, 14}, {16, 13, 15, 14},
                               {15, 11, 14, 12}, {13, 9, 12, 10},  {12, 8, 10, 11},
                               {14, 10, 11, 13}, {17, 12, 13, 16}, {18, 15, 16, 17},
                               {19, 16, 17, 16}, {17, 14, 16, 15}, {18, 14, 15, 17}};
  for (int i = 0; i < 12; ++i) {
    for (int k = 0; k < 4; ++k) graph.Series(k).Append(ItemOf(prices[i][k], QColor(0, 200, 0)));
    graph.Series(4).Append(ItemOf((prices[i][0] + prices[i][1]) / 2, Qt::yellow));
    CKitItem mark = ItemOf(prices[i][0] + 1, Qt::cyan);
    mark.marker = i % 2 ? CKitMarker::kCross : CKitMarker::kCircle;
    mark.markerSize = 0.6f;
    graph.Series(5).Append(i % 3 == 0 ? mark : NullItem());
    graph.Series(6).Append(ItemOf(i - 5.5f, QColor(200, 60, 60)));
  }
  graph.Series(3).SetColour(9, QColor(255, 255, 32));  // a highlighted bar
  CKitDisplayFormat format = QuietFormat();
  format.gridShown = true;
  auto* candles = graph.Add(std::make_unique<CKitDisplay>(CKitChartType::kCandles));
  candles->SetSeries({0, 1, 2, 3});
  candles->SetFormat(format);
  auto* line = graph.Add(std::make_unique<CKitDisplay>(CKitChartType::kLine));
  line->SetSeries({4});
  auto* marks = graph.Add(std::make_unique<CKitDisplay>(CKitChartType::kMarkers));
  marks->SetSeries({5});
  auto* hist = graph.Add(std::make_unique<CKitDisplay>(CKitChartType::kHistogram));
  hist->SetSeries({6});
  graph.SetVisibleRange(0, 11);
  candles->SetFixedRange(-8, 21);
}

TEST(KitRendering, MatchesTheReferenceImage) {
  CKitGraph graph;
  BuildReferencePane(graph);
  const QImage image = Render(graph, 160, 100).convertToFormat(QImage::Format_RGB32);
  const QString path = QStringLiteral(KIT_TEST_DATA "/reference_pane.png");
  if (qEnvironmentVariableIntValue("VELTRIX_KIT_UPDATE_REFERENCE") == 1) {
    ASSERT_TRUE(image.save(path));
  }
  QImage reference;
  ASSERT_TRUE(reference.load(path)) << path.toStdString();
  reference = reference.convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(reference.size(), image.size());
  // Antialiased edges may differ slightly between Qt builds: a pixel counts as different when
  // a channel is off by more than 40, and at most 1 % of the pixels may differ.
  int different = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor a = image.pixelColor(x, y), b = reference.pixelColor(x, y);
      if (std::abs(a.red() - b.red()) > 40 || std::abs(a.green() - b.green()) > 40 ||
          std::abs(a.blue() - b.blue()) > 40) {
        ++different;
      }
    }
  }
  EXPECT_LE(different, image.width() * image.height() / 100);
  // And the pane is not blank: every display left its colour.
  for (QRgb colour : {qRgb(0, 200, 0), qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(200, 60, 60),
                      qRgb(255, 255, 32)}) {
    EXPECT_GT(CountColour(image, colour), 0) << std::hex << colour;
  }
}

TEST(KitRendering, CandlesAreHollowWhenTheyCloseHigher) {
  CKitGraph graph;
  const float up[4] = {20, 0, 5, 15}, down[4] = {20, 0, 15, 5};
  for (int k = 0; k < 4; ++k) {
    graph.Series(k).Append(ItemOf(up[k]));
    graph.Series(k).Append(ItemOf(down[k]));
  }
  auto* candles = graph.Add(std::make_unique<CKitDisplay>(CKitChartType::kCandles));
  candles->SetSeries({0, 1, 2, 3});
  candles->SetFormat(QuietFormat());
  const QImage image = Render(graph, 200, 200);
  const CKitScale s = graph.ScaleFor(QRectF(0, 0, 200, 200));
  const int y = static_cast<int>(s.Y(10));
  // Inside the body, beside the wick: background for the rising candle, colour for the other.
  EXPECT_EQ(image.pixel(static_cast<int>(s.X(0)) + 10, y), QColor(Qt::black).rgb());
  EXPECT_EQ(image.pixel(static_cast<int>(s.X(1)) + 10, y), QColor(Qt::green).rgb());
}

TEST(KitRendering, MaximumBarWidthNarrowsTheBars) {
  for (int maxWidth : {0, 6}) {
    CKitGraph graph;
    const float price[4] = {20, 0, 10, 10};
    for (int k = 0; k < 4; ++k) graph.Series(k).Append(ItemOf(price[k]));
    graph.Series(0).Append(NullItem());  // a second slot
    auto* candles = graph.Add(std::make_unique<CKitDisplay>(CKitChartType::kCandles));
    candles->SetSeries({0, 1, 2, 3});
    CKitDisplayFormat format = QuietFormat();
    format.maxBarWidth = maxWidth;
    candles->SetFormat(format);
    graph.SetVisibleRange(0, 1);
    const QImage image = Render(graph, 200, 100);
    const CKitScale s = graph.ScaleFor(QRectF(0, 0, 200, 100));
    int wide = 0;
    const int y = static_cast<int>(std::lround(s.Y(10)));
    for (int x = 0; x < 200; ++x) wide += image.pixel(x, y) == QColor(Qt::green).rgb() ? 1 : 0;
    if (maxWidth > 0) {
      EXPECT_EQ(wide, maxWidth);
    } else {
      EXPECT_GT(wide, 40);
    }
  }
}

TEST(KitRendering, WidgetShowsTheGraphAndFindsItems) {
  CPriceGraph p(30);
  p.price->SetFormat(QuietFormat());
  CKitGraphWidget widget;
  widget.resize(300, 200);
  widget.SetGraph(&p.graph);
  const QImage shown = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage drawn = Render(p.graph, 300, 200).convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown, drawn);
  const CKitScale s = p.graph.ScaleFor(QRectF(0, 0, 300, 200));
  const auto hit = widget.HitTest(
      QPoint(static_cast<int>(s.X(12)), static_cast<int>(s.Y(p.graph.FindSeries(3)->Value(12)))));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->index, 12);
  widget.SetGraph(nullptr);
  EXPECT_FALSE(widget.HitTest(QPoint(10, 10)).has_value());
}

// ---------------------------------------------------------------------------------------------

TEST(KitPrint, PrintsThePanesToAPdf) {
  CTempDir dir;
  CPriceGraph pane0(200, CKitChartType::kCandles);
  CKitGraph pane1;
  for (int i = 0; i < 200; ++i) pane1.Series(0).Append(ItemOf(std::sin(i / 10.0f)));
  pane1.Add(std::make_unique<CKitDisplay>(CKitChartType::kLine))->SetSeries({0});
  CKitLabel* label = pane0.graph.AddLabel();
  label->text = "IBM ";

  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  const std::string path = dir.File("chart.pdf");
  printer.setOutputFileName(QString::fromStdString(path));
  EXPECT_EQ(PrintGraphs(printer, {{&pane0.graph, 300}, {&pane1, 100}, {nullptr, 50}}),
            CKitPrintStatus::kOk);
  const std::string pdf = FileText(path);
  ASSERT_GT(pdf.size(), 1000u);
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
}

TEST(KitPrint, ReportsWhatWentWrong) {
  CTempDir dir;
  CPriceGraph pane0(20);
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(dir.File("none.pdf")));
  EXPECT_EQ(PrintGraphs(printer, {}), CKitPrintStatus::kNothingToPrint);
  EXPECT_EQ(PrintGraphs(printer, {{&pane0.graph, 0}}), CKitPrintStatus::kNothingToPrint);
  EXPECT_TRUE(FileText(dir.File("none.pdf")).empty());

  printer.setOutputFileName(QString::fromStdString(dir.File("missing/folder/chart.pdf")));
  EXPECT_EQ(PrintGraphs(printer, {{&pane0.graph, 100}}), CKitPrintStatus::kPrinterFailed);
  EXPECT_STREQ(KitPrintStatusText(CKitPrintStatus::kPrinterFailed),
               "The printer could not be started.");
  EXPECT_STREQ(KitPrintStatusText(CKitPrintStatus::kOk), "");
}

}  // namespace

int main(int argc, char** argv) {
  // Fonts, images, widgets and printers need the application object.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
