/*
 * Draws one pane of a chart window by copying bars from the split's bar set, and indicator
 * results, into that pane's kit graph held by the shared document. Pane 0 shows price bars and
 * drives the frame's scroll bar. Panes 1 to 3 draw indicator plots over null label items and
 * follow pane 0's visible bars through CSubPaneDisplay. OnInitialUpdate must build the displays
 * before any bars are written. After that, bar-set notices append or rewrite items from a given
 * bar onward, and m_window (page, offset, count) decides which bars show. Key, wheel and mouse
 * input go to the frame so all panes scroll, zoom and highlight together, or to the info mode and
 * the context menu.
 */
#include "chart/veltrixview.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "base/localtime.h"
#include "chart/childframe.h"
#include "chart/infomode.h"
#include "chart/kit/display.h"
#include "chart/kit/graph.h"
#include "chart/split.h"
#include "chart/veltrixdoc.h"
#include "data/barset.h"
#include "indicators/indicator.h"
#include "indicators/settings.h"

namespace {

// Plot style values as stored in an indicator plot's m_style. A bar-style plot recolours the price
// bars instead of getting a display of its own.
enum PlotStyle {
  kStyleLine = 0,
  kStylePoint = 1,
  kStyleHistogram = 2,
  kStyleBar = 3,
  kStyleCross = 4
};

// The display of panes 1 to 3: it shows pane 0's visible bars, so the panes line up, and a
// vertical range fitted to the visible values of its pane's plots, widened to whole numbers when
// it spans more than 5.
class CSubPaneDisplay : public CKitDisplay {
 public:
  CSubPaneDisplay(CSplit* split, std::vector<int> plotSeries)
      : CKitDisplay(CKitChartType::kLine), m_split(split), m_plotSeries(std::move(plotSeries)) {
    SetSeries({kLabelSeries});
  }

 protected:
  // Runs before each draw and recomputes the range each time. It copies pane 0's visible bars when
  // pane 0 has a range, then fits to the lowest and highest visible plot values. Example: a low of
  // 2.3 and a high of 9.4 span more than 5, so the range widens to 1 to 10; a low of -2.3 would
  // widen to -3. With no plot values it falls back to automatic ranging.
  void BeforeDraw() override {
    const CKitDisplay* main = m_split->Doc()->Graph(0).MainDisplay();
    if (main != nullptr && main->HasVisibleRange()) {
      SetVisibleRange(main->FirstVisible(), main->LastVisible());
    }
    float low = 0;
    float high = 0;
    bool any = false;
    for (int number : m_plotSeries) {
      const CKitSeries* series = Graph()->FindSeries(number);
      float l = 0;
      float h = 0;
      if (series == nullptr || FirstVisible() > LastVisible()) continue;
      if (!series->Extremes(static_cast<size_t>(std::max(0, FirstVisible())),
                            static_cast<size_t>(std::max(0, LastVisible())), &l, &h)) {
        continue;
      }
      low = any ? std::min(low, l) : l;
      high = any ? std::max(high, h) : h;
      any = true;
    }
    if (!any) return SetAutoRange();
    double top = high;
    double bottom = low;
    if (top - bottom > 5) {
      top = std::trunc(top + 0.999999);
      bottom = std::trunc(bottom - 0.99999);
    }
    SetFixedRange(bottom, top);
  }

 private:
  CSplit* m_split;
  std::vector<int> m_plotSeries;
};

// Copies the chart format's colours, grid switch and label font into a kit format; a negative
// maximum bar width becomes 0.
CKitDisplayFormat DisplayFormat(const CChartFormat& format, bool labels) {
  CKitDisplayFormat f;
  f.axisColour = KitColourFromRgb(format.m_axisColour);
  f.gridColour = KitColourFromRgb(format.m_gridColour);
  f.gridShown = format.m_showGrid != 0;
  f.backgroundColour = KitColourFromRgb(format.m_backgroundColour);
  f.labelFace = format.m_labelFace;
  f.labelSize = format.m_labelSize;
  f.labelBold = format.m_labelBold != 0;
  f.labelItalic = format.m_labelItalic != 0;
  f.labelColour = KitColourFromRgb(format.m_labelColour);
  f.axisLabelsShown = true;
  f.maxBarWidth = std::max(0, format.m_maxBarWidth);
  (void)labels;
  return f;
}

// Items are handed to the kit in runs of this many bars.
constexpr int kItemChunk = 1024;

// Drops the items of `series` from `from` on and makes room for `n`; returns the first bar to
// write again (earlier than `from` when the series held fewer items).
int TruncateForRewrite(CKitSeries& series, int from, int n) {
  // Example: a series of 10 items asked to rewrite from 15 keeps all 10 and returns 10, so bars 10
  // onward are written. Asked from 4, it keeps 4 and returns 4.
  series.Truncate(static_cast<size_t>(from));
  series.Reserve(static_cast<size_t>(n));
  return std::min(from, static_cast<int>(series.Size()));
}

void StyleLabel(CKitLabel* label, const CChartFormat& format) {
  label->face = format.m_statusFace;
  label->size = format.m_statusSize;
  label->bold = format.m_statusBold != 0;
  label->italic = format.m_statusItalic != 0;
  label->colour = KitColourFromRgb(format.m_statusColour);
}

}  // namespace

// Only attaches the pane's graph from the shared document; the displays come from OnInitialUpdate.
// Mouse tracking lets moves with no button held still update the readout and highlight.
CVeltrixView::CVeltrixView(CSplit* split, int pane, QWidget* parent)
    : CKitGraphWidget(parent), m_split(split), m_pane(pane) {
  setObjectName(QString("ChartPane%1").arg(pane));
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setMinimumHeight(0);
  SetGraph(&split->Doc()->Graph(pane));
}

CVeltrixView::~CVeltrixView() = default;

CBarSet* CVeltrixView::BarSet() const {
  return m_split->BarSet();
}

// Only the lowest visible pane, as the split records it, writes date labels.
bool CVeltrixView::ShowsDateLabels() const {
  return m_pane == m_split->m_lastVisiblePane;
}

// Must run before any items are written, because WriteItems fills the series of the displays that
// SetUpDisplays makes. A bar spacing under 2 still gives a page of 2 bars.
void CVeltrixView::OnInitialUpdate(const CChartFormat& format) {
  m_request.m_row = m_pane;
  m_window.page = std::max(2, format.m_barSpacing);
  m_window.offset = 0;
  SetUpDisplays();
  ApplyChartFormat(format);
  m_initialised = true;
}

void CVeltrixView::ApplyChartFormat(const CChartFormat& format) {
  CKitGraph* graph = Graph();
  for (const auto& display : graph->Displays()) {
    display->SetFormat(DisplayFormat(format, ShowsDateLabels()));
  }
  m_window.page = std::max(2, format.m_barSpacing);
  // The status label is made once, on the first format that shows it. Its first text is the symbol
  // plus a space in pane 0, and the last status text in the other panes.
  if (format.m_showStatusLine != 0) {
    if (m_statusLabel == nullptr) {
      m_statusLabel = graph->AddLabel();
      m_statusLabel->text = m_pane == 0 ? m_request.m_symbol + " " : m_statusText;
    }
    StyleLabel(m_statusLabel, format);
  }
  ApplyRange();
}

// Rebuilds this pane's displays from the indicator table. Every used plot of an indicator inserted
// in this pane becomes a slot, and each slot that is not bar style gets a display on its own
// series, styled like the main display. The main display is added first: price bars, candles or a
// close line in pane 0, and a CSubPaneDisplay fitted to the non-bar plots in the other panes.
void CVeltrixView::SetUpDisplays() {
  CKitGraph* graph = Graph();
  graph->RemoveAllDisplays();
  m_plots.clear();
  m_priceDisplay = nullptr;
  std::vector<int> plotSeries;
  const CIndicatorSettingsTable& table = m_split->m_indicatorSettings;
  for (int u = 0; u < static_cast<int>(table.size()); ++u) {
    const CIndicatorSettings& s = table[u];
    if (s.m_inserted == 0 || s.m_subgraph != m_pane) continue;
    for (int k = 0; k < kMaxIndicatorPlots; ++k) {
      if (s.m_plotUsed[k] == 0) continue;
      CPlotSlot slot;
      slot.kind = u;
      slot.plot = k;
      slot.style = s.m_plots[k].m_style;
      slot.colour = KitColourFromRgb(s.m_plots[k].m_colour);
      slot.weight = s.m_plots[k].m_weight;
      m_plots.push_back(slot);
      if (slot.style != kStyleBar) plotSeries.push_back(PlotSeries(u, k));
    }
  }
  if (m_pane == 0) {
    // OHLC bars unless the request asks for candles or a close line; a close line reads only the
    // close series.
    CKitChartType type = CKitChartType::kOhlcBars;
    std::vector<int> series = {kHighSeries, kLowSeries, kOpenSeries, kCloseSeries};
    if (m_request.m_style == static_cast<int32_t>(ChartStyle::Candlestick)) {
      type = CKitChartType::kCandles;
    } else if (m_request.m_style == static_cast<int32_t>(ChartStyle::LineOnClose)) {
      type = CKitChartType::kLine;
      series = {kCloseSeries};
    }
    auto display = std::make_unique<CKitDisplay>(type);
    display->SetSeries(series);
    m_priceDisplay = graph->Add(std::move(display));
  } else {
    m_priceDisplay = graph->Add(std::make_unique<CSubPaneDisplay>(m_split, plotSeries));
  }
  for (const CPlotSlot& slot : m_plots) {
    CKitChartType type;
    switch (slot.style) {
      case kStyleLine:
        type = CKitChartType::kLine;
        break;
      case kStylePoint:
      case kStyleCross:
        type = CKitChartType::kMarkers;
        break;
      case kStyleHistogram:
        type = CKitChartType::kHistogram;
        break;
      default:
        continue;  // bar paint colours the price items
    }
    auto display = std::make_unique<CKitDisplay>(type);
    display->SetSeries({PlotSeries(slot.kind, slot.plot)});
    display->SetFormat(m_priceDisplay->Format());
    graph->Add(std::move(display));
  }
}

// Saves the main display's format first, because SetUpDisplays makes fresh displays. It then drops
// every series and writes all bars again from 0.
void CVeltrixView::RebuildSeries() {
  const CKitDisplayFormat format =
      m_priceDisplay != nullptr ? m_priceDisplay->Format() : CKitDisplayFormat();
  Graph()->RemoveAllSeries();
  m_highlighted = -1;
  m_lineRangeFixed = false;
  SetUpDisplays();
  for (const auto& display : Graph()->Displays()) display->SetFormat(format);
  WriteItems(0);
  ApplyRange();
}

// Empties the pane for a new load: no series, no bars counted, no highlight, and an empty visible
// range (0 to -1). Pane 0 also hides the frame's scroll bar until UpdateScrollBar finds more bars
// than a page.
void CVeltrixView::ResetItems() {
  Graph()->RemoveAllSeries();
  m_window.offset = 0;
  m_window.count = 0;
  m_previousClose = -1;
  m_lastClose = -1;
  m_highlighted = -1;
  m_pointed = -1;
  m_lineRangeFixed = false;
  if (m_priceDisplay != nullptr) m_priceDisplay->SetVisibleRange(0, -1);
  if (m_pane == 0 && m_split->Frame()->ScrollBar() != nullptr) {
    m_split->Frame()->ScrollBar()->hide();
  }
}

// Counts the items of the series this pane always writes: close in pane 0, labels elsewhere; 0
// before the first write.
int CVeltrixView::ItemCount() const {
  const int number = m_pane == 0 ? kCloseSeries : kLabelSeries;
  const CKitSeries* series = Graph()->FindSeries(number);
  return series != nullptr ? static_cast<int>(series->Size()) : 0;
}

// Every notice ends in ApplyRange, so the visible range, scroll bar and picture follow each
// change.
void CVeltrixView::OnBarSetNotify(BarSetNotice notice, int index) {
  CBarSet* set = BarSet();
  switch (notice) {
    case BarSetNotice::Reset:
      ResetItems();
      break;
    case BarSetNotice::NewBars: {
      if (set == nullptr) break;
      // Appends the bars not yet drawn; a reload after a reset starts from 0.
      const int drawn = std::min(ItemCount(), set->GetCount());
      // Example: 100 items drawn and 103 bars in the set writes bars 100 to 102. A set smaller
      // than what is drawn starts at its own end, and the truncate then drops the extra items.
      WriteItems(drawn);
      if (m_pane == 0) UpdateStatus(StatusForm::Appended);
      break;
    }
    case BarSetNotice::BarsChanged:
      if (set == nullptr) break;
      // The changed bar is clamped into the set, and every bar from it to the end is written
      // again.
      WriteItems(std::clamp(index, 0, std::max(0, set->GetCount() - 1)));
      if (m_pane == 0) UpdateStatus(StatusForm::Changed);
      break;
  }
  ApplyRange();
}

// Writes bars from `from` to the end as price items, plot items and, in pane 0, bar paint; `from`
// is capped at the bar count. A highlight at or after the rewrite point is forgotten, because the
// rewritten items carry their normal colours. The previous close is -1 when there are fewer than
// two bars.
void CVeltrixView::WriteItems(int from) {
  CBarSet* set = BarSet();
  const int n = set != nullptr ? set->GetCount() : 0;
  m_lastRewriteFrom = from;
  m_window.count = n;
  if (from > n) from = n;
  WritePriceItems(from, n);
  WritePlotItems(from, n);
  if (m_pane == 0) ApplyBarPaint(from, n);
  if (m_highlighted >= from) m_highlighted = -1;
  if (n >= 1) m_lastClose = set->GetBar(n - 1).close;
  m_previousClose = n >= 2 ? set->GetBar(n - 2).close : -1;
}

void CVeltrixView::WritePriceItems(int from, int n) {
  CKitGraph* graph = Graph();
  CBarSet* set = BarSet();
  const bool labels = ShowsDateLabels();
  int64_t span = 0;
  // The seconds from the first bar to the last, passed to AxisLabel with each label.
  if (n >= 2) span = static_cast<int64_t>(set->GetBar(n - 1).time) - set->GetBar(0).time;
  // A daily chart's labels change form when the span crosses a year: write them all again.
  if (labels && m_request.m_interval == static_cast<int32_t>(ChartInterval::Daily) && from > 0 &&
      n >= 2) {
    const int64_t before = static_cast<int64_t>(set->GetBar(from - 1).time) - set->GetBar(0).time;
    // Example: a span of 360 days before this write and 370 days after it crosses a year, so every
    // label is written again from bar 0.
    if ((before > 365 * 86400LL) != (span > 365 * 86400LL)) from = 0;
  }
  auto label = [&](int i) -> std::string {
    if (!labels) return std::string();
    const int32_t t = set->GetBar(i).time;
    // The first bar passes 0 as its previous time together with its first flag.
    const int32_t previous = i > 0 ? set->GetBar(i - 1).time : 0;
    return AxisLabel(m_request.m_interval, t, previous, i == 0, span);
  };
  auto writeLabels = [&](CKitSeries& series, int first) {
    if (!labels) return;
    for (int i = first; i < n; ++i) series.SetLabel(static_cast<size_t>(i), label(i));
  };
  if (m_pane != 0) {
    // Null items that carry the date labels.
    CKitSeries& series = graph->Series(kLabelSeries);
    const int first = TruncateForRewrite(series, from, n);
    // Each run appends up to kItemChunk zero values, all flagged null, giving the sub pane one
    // item per bar to carry labels and its bar count.
    static constexpr float kZeros[kItemChunk] = {};
    uint8_t nulls[kItemChunk];
    std::fill(std::begin(nulls), std::end(nulls), uint8_t{1});
    for (int i = first; i < n; i += kItemChunk) {
      series.AppendRun(kZeros, nulls, static_cast<size_t>(std::min(kItemChunk, n - i)), CKitLook());
    }
    writeLabels(series, first);
    return;
  }
  CKitItem item;
  item.colour = KitColourFromRgb(m_request.m_barColour);
  item.width = std::max(1, m_request.m_barWeight);
  const CKitLook look = KitLookOf(item);
  const int numbers[4] = {kHighSeries, kLowSeries, kOpenSeries, kCloseSeries};
  // The four series grow together: all start again where the shortest ends.
  int first = from;
  for (int number : numbers) {
    first = std::min(first, TruncateForRewrite(graph->Series(number), from, n));
  }
  // Cutting all four back to the shortest keeps them the same length, so bar i is item i in each.
  for (int number : numbers) graph->Series(number).Truncate(static_cast<size_t>(first));
  float columns[4][kItemChunk];
  for (int chunk = first; chunk < n; chunk += kItemChunk) {
    const int count = std::min(kItemChunk, n - chunk);
    for (int k = 0; k < count; ++k) {
      const int i = chunk + k;
      const CBar& bar = set->GetBar(i);
      float low = bar.low;
      // A first bar whose high equals its low gets its low lowered by 0.01, so it has a nonzero
      // height.
      if (i == 0 && low == bar.high) low -= 0.01f;
      columns[0][k] = bar.high;
      columns[1][k] = low;
      columns[2][k] = bar.open;
      columns[3][k] = bar.close;
    }
    for (int s = 0; s < 4; ++s) {
      graph->Series(numbers[s]).AppendRun(columns[s], nullptr, static_cast<size_t>(count), look);
    }
  }
  // The date axis reads the labels of the first series.
  writeLabels(graph->Series(kHighSeries), first);
  if (m_request.m_style == static_cast<int32_t>(ChartStyle::LineOnClose) && n >= 1) {
    // One close alone has no range: hold [close, close + 1] until more arrive.
    if (n == 1) {
      m_priceDisplay->SetFixedRange(set->GetBar(0).close, set->GetBar(0).close + 1.0);
      m_lineRangeFixed = true;
    } else if (m_lineRangeFixed) {
      m_priceDisplay->SetAutoRange();
      m_lineRangeFixed = false;
    }
  }
}

// For each non-bar plot, writes the indicator's value for each bar in runs. A bar with no result,
// or with a zero draw flag, becomes a null item of value 0. Marker size grows with weight: weight
// 1 gives 0.6 and weight 3 gives 1.0.
void CVeltrixView::WritePlotItems(int from, int n) {
  CKitGraph* graph = Graph();
  const CIndicatorSettingsTable& table = m_split->m_indicatorSettings;
  float values[kItemChunk];
  uint8_t nulls[kItemChunk];
  for (const CPlotSlot& slot : m_plots) {
    if (slot.style == kStyleBar) continue;
    CKitSeries& series = graph->Series(PlotSeries(slot.kind, slot.plot));
    const int first = TruncateForRewrite(series, from, n);
    const CIndicator* indicator = table[slot.kind].m_indicator;
    CKitItem item;
    item.colour = slot.colour;
    item.width = std::max(1, slot.weight);
    item.marker = slot.style == kStyleCross ? CKitMarker::kCross : CKitMarker::kCircle;
    item.markerSize = 0.4f + 0.2f * static_cast<float>(slot.weight);
    const CKitLook look = KitLookOf(item);
    for (int chunk = first; chunk < n; chunk += kItemChunk) {
      const int count = std::min(kItemChunk, n - chunk);
      for (int k = 0; k < count; ++k) {
        const CIndicatorBar* result = indicator != nullptr ? indicator->GetBar(chunk + k) : nullptr;
        nulls[k] = result == nullptr || result->m_draw[slot.plot] == 0 ? 1 : 0;
        values[k] = result != nullptr ? result->m_value[slot.plot] : 0;
      }
      series.AppendRun(values, nulls, static_cast<size_t>(count), look);
    }
  }
}

// Colours the four price items of each bar from `from` to n - 1 where a bar-style plot draws.
// Later table entries and plots paint after earlier ones, so when several draw on one bar the last
// one wins.
void CVeltrixView::ApplyBarPaint(int from, int n) {
  const CIndicatorSettingsTable& table = m_split->m_indicatorSettings;
  CKitGraph* graph = Graph();
  for (const CIndicatorSettings& s : table) {
    if (s.m_inserted == 0 || s.m_indicator == nullptr) continue;
    for (int k = 0; k < kMaxIndicatorPlots; ++k) {
      if (s.m_plotUsed[k] == 0 || s.m_plots[k].m_style != kStyleBar) continue;
      const QColor colour = KitColourFromRgb(s.m_plots[k].m_colour);
      for (int i = from; i < n; ++i) {
        const CIndicatorBar* result = s.m_indicator->GetBar(i);
        if (result == nullptr || result->m_draw[k] == 0) continue;
        for (int number : {kHighSeries, kLowSeries, kOpenSeries, kCloseSeries}) {
          graph->Series(number).SetColour(static_cast<size_t>(i), colour);
        }
      }
    }
  }
}

// Builds the status text from the last bar and the close before it (-1 when there is one bar). An
// empty set leaves the old text in place.
void CVeltrixView::UpdateStatus(StatusForm form) {
  CBarSet* set = BarSet();
  if (set == nullptr || set->GetCount() == 0) return;
  const int n = set->GetCount();
  m_statusText = StatusLineText(m_request.m_symbol, set->GetBar(n - 1),
                                n >= 2 ? set->GetBar(n - 2).close : -1, form);
  if (m_statusLabel != nullptr) m_statusLabel->text = m_statusText;
}

QString CVeltrixView::StatusText() const {
  return m_statusLabel != nullptr ? QString::fromStdString(m_statusLabel->text) : QString();
}

// Sends the window's visible bars to the whole graph; only pane 0 owns the scroll bar.
void CVeltrixView::ApplyRange() {
  const int first = FirstVisibleIndex(m_window);
  const int last = LastVisibleIndex(m_window);
  Graph()->SetVisibleRange(first, last);
  if (m_pane == 0) UpdateScrollBar();
  Redraw();
}

void CVeltrixView::UpdateScrollBar() {
  QScrollBar* bar = m_split->Frame()->ScrollBar();
  if (bar == nullptr) return;
  // Blocking signals keeps these setters from reaching the scroll handler and moving the window
  // again. Example: 500 bars and a page of 100 give a range of 0 to 400; the bar hides when every
  // bar fits on one page.
  const QSignalBlocker block(bar);
  bar->setRange(0, std::max(0, m_window.count - m_window.page));
  bar->setPageStep(m_window.page);
  bar->setValue(ScrollBarPosition(m_window));
  bar->setVisible(m_window.count > m_window.page);
}

void CVeltrixView::ScrollBars(ScrollCode code, int position) {
  m_window.offset = ScrolledOffset(m_window, code, position);
  ApplyRange();
}

// Redraws only when the shared spacing function reports a change; DecreaseBarSpacing below does
// the same.
void CVeltrixView::IncreaseBarSpacing(bool ctrl) {
  if (::IncreaseBarSpacing(&m_window, ctrl)) ApplyRange();
}

void CVeltrixView::DecreaseBarSpacing(bool ctrl) {
  if (::DecreaseBarSpacing(&m_window, ctrl)) ApplyRange();
}

// Centres the bar by choosing the last visible bar and turning it into an offset from the newest
// bar. Example: 500 bars, a page of 100 and bar 300 give last 350 and offset 149. Bar 20 gives
// last 99, the oldest page, at offset 400; bar 480 is capped to last 499, offset 0. Nothing moves
// when the bar is past the end or every bar already fits.
void CVeltrixView::CenterOnBar(int index) {
  const int n = m_window.count;
  if (index >= n || m_window.page >= n) return;
  int last = index < m_window.page / 2 ? m_window.page - 1 : index + m_window.page / 2;
  last = std::min(last, n - 1);
  m_window.offset = n - 1 - last;
  ApplyRange();
}

// Removes the label when it is shown, otherwise adds one styled from the format. Pane 0 shows the
// last status text, or the symbol plus a space before any status exists. Other panes show the name
// of the first indicator inserted in them, or no text when there is none.
void CVeltrixView::ToggleStatusLine(const CChartFormat& format) {
  if (m_statusLabel != nullptr) {
    Graph()->RemoveLabel(m_statusLabel);
    m_statusLabel = nullptr;
  } else {
    m_statusLabel = Graph()->AddLabel();
    StyleLabel(m_statusLabel, format);
    if (m_pane == 0) {
      m_statusLabel->text = m_statusText.empty() ? m_request.m_symbol + " " : m_statusText;
    } else {
      for (const CIndicatorSettings& s : m_split->m_indicatorSettings) {
        if (s.m_inserted != 0 && s.m_subgraph == m_pane) {
          m_statusLabel->text = s.m_name + " ";
          break;
        }
      }
    }
  }
  Redraw();
}

// Restores the old highlighted bar, then paints the new one in the highlight colours; an index
// outside the painted bars clears the highlight. Restoring a price bar reapplies bar paint for
// that one bar, so indicator bar colours come back.
void CVeltrixView::HighlightBar(int index) {
  if (index == m_highlighted) return;
  CKitGraph* graph = Graph();
  CBarSet* set = BarSet();
  // Only bars that are both in the set and counted in the window can be painted.
  const int n = set != nullptr ? std::min(set->GetCount(), m_window.count) : 0;
  auto paint = [&](int i, bool on) {
    if (i < 0 || i >= n) return;
    if (m_pane == 0) {
      const QColor normal = KitColourFromRgb(m_request.m_barColour);
      for (int number : {kHighSeries, kLowSeries, kOpenSeries, kCloseSeries}) {
        graph->Series(number).SetColour(static_cast<size_t>(i),
                                        on ? QColor::fromRgb(kHighlightPriceColour) : normal);
      }
      if (!on) ApplyBarPaint(i, i + 1);
    }
    for (const CPlotSlot& slot : m_plots) {
      if (slot.style == kStyleBar) continue;
      graph->Series(PlotSeries(slot.kind, slot.plot))
          .SetColour(static_cast<size_t>(i),
                     on ? QColor::fromRgb(kHighlightPlotColour) : slot.colour);
    }
  };
  paint(m_highlighted, false);
  m_highlighted = index >= 0 && index < n ? index : -1;
  paint(m_highlighted, true);
  Redraw();
}

// Gives the bar under a widget point, or -1 when the point is off the plot area, outside the
// visible range or past the counted bars.
int CVeltrixView::BarAt(QPoint point) const {
  CKitGraph* graph = Graph();
  if (graph == nullptr || m_window.count == 0) return -1;
  const CKitScale scale = graph->ScaleFor(QRectF(rect()));
  if (!scale.Plot().contains(QPointF(point))) return -1;
  const int index = scale.IndexAt(point.x());
  if (index < scale.First() || index > scale.Last() || index >= m_window.count) return -1;
  return index;
}

// Sets the crosshair and readout for a point, and clears both when no bar is under it. The readout
// shows the bar's local time, its four prices and the price at the pointer's height, each to two
// decimals.
void CVeltrixView::UpdateReadout(QPoint point) {
  const int index = BarAt(point);
  CBarSet* set = BarSet();
  m_cross = index >= 0 ? point : QPoint(-1, -1);
  if (index < 0 || set == nullptr || index >= set->GetCount()) {
    m_readout.clear();
    return;
  }
  const CBar& bar = set->GetBar(index);
  const CKitScale scale = Graph()->ScaleFor(QRectF(rect()));
  m_readout = QString::fromStdString(FormatLocalTime(bar.time, "%m/%d/%Y %H:%M")) +
              QString("  O %1  H %2  L %3  C %4  @ %5")
                  .arg(bar.open, 0, 'f', 2)
                  .arg(bar.high, 0, 'f', 2)
                  .arg(bar.low, 0, 'f', 2)
                  .arg(bar.close, 0, 'f', 2)
                  .arg(scale.ValueAt(point.y()), 0, 'f', 2);
}

// --- events ---

QString SymbolKeyText(const QKeyEvent& event) {
  // Only a single printable ASCII character without Ctrl, Alt or Meta counts. Shift is allowed, so
  // capitals and shifted symbols pass.
  if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return {};
  const QString text = event.text();
  if (text.size() != 1 || text[0].unicode() < 32 || text[0].unicode() > 126) return {};
  return text;
}

// Arrow, page, Home and End keys scroll every pane and mark the frame modified. Other printable
// keys go out as SymbolTyped, and anything else goes to the base widget.
void CVeltrixView::keyPressEvent(QKeyEvent* event) {
  ScrollCode code;
  switch (event->key()) {
    case Qt::Key_Left:
      code = ScrollCode::LineBack;
      break;
    case Qt::Key_Right:
      code = ScrollCode::LineForward;
      break;
    case Qt::Key_PageUp:
      code = ScrollCode::PageBack;
      break;
    case Qt::Key_PageDown:
      code = ScrollCode::PageForward;
      break;
    case Qt::Key_Home:
      code = ScrollCode::Oldest;
      break;
    case Qt::Key_End:
      code = ScrollCode::Newest;
      break;
    default: {
      const QString text = SymbolKeyText(*event);
      if (!text.isEmpty()) {
        emit SymbolTyped(text);
        return;
      }
      return CKitGraphWidget::keyPressEvent(event);
    }
  }
  // The panes keep one range, so a key scrolls them all.
  m_split->Frame()->ScrollAll(code);
  emit m_split->Frame()->Modified();
}

// A zero vertical delta changes nothing, and the spacing change goes through the frame so all
// panes follow. The event is accepted either way, so it goes no further up.
void CVeltrixView::wheelEvent(QWheelEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  if (event->angleDelta().y() > 0) {
    m_split->Frame()->IncreaseBarSpacing(ctrl);
  } else if (event->angleDelta().y() < 0) {
    m_split->Frame()->DecreaseBarSpacing(ctrl);
  }
  event->accept();
}

CInfoMode* CVeltrixView::Info() const {
  return m_split->Frame()->Context().info;
}

void CVeltrixView::ShowBarInfo(int index, bool explicitFlag) {
  if (CInfoMode* info = Info()) info->ShowBarInfo(this, index, explicitFlag);
}

// In info mode, dragging with the left button sends each bar passed over to the info mode as a
// click at the screen point, and a move with no button held is reported too. Highlighting follows
// the pointer unless the context's auto-highlight flag exists and is false. The readout label is
// made with the first readout and kept until the pointer leaves.
void CVeltrixView::mouseMoveEvent(QMouseEvent* event) {
  const int index = BarAt(event->pos());
  CInfoMode* info = Info();
  const bool infoMode = info != nullptr && info->On();
  setCursor(infoMode ? Qt::CrossCursor : Qt::ArrowCursor);
  if (infoMode && (event->buttons() & Qt::LeftButton)) {
    if (index >= 0) info->OnClick(this, index, event->globalPosition().toPoint());
  } else if (infoMode && event->buttons() == Qt::NoButton) {
    info->OnMoveWithoutButton();
  }
  const bool* autoHighlight = m_split->Frame()->Context().autoHighlight;
  const bool highlight = autoHighlight == nullptr || *autoHighlight;
  if (highlight && index >= 0) m_pointed = index;
  UpdateReadout(event->pos());
  if (m_readoutLabel == nullptr && !m_readout.isEmpty()) {
    m_readoutLabel = Graph()->AddLabel();
    m_readoutLabel->colour = QColor(255, 255, 160);
  }
  if (m_readoutLabel != nullptr) m_readoutLabel->text = m_readout.toStdString();
  if (highlight) m_split->Frame()->HighlightAll(index);
  update();
}

// Clears the crosshair and readout, and removes the highlight in every pane once the pointer
// leaves this pane.
void CVeltrixView::leaveEvent(QEvent* event) {
  m_cross = QPoint(-1, -1);
  m_readout.clear();
  if (m_readoutLabel != nullptr) {
    Graph()->RemoveLabel(m_readoutLabel);
    m_readoutLabel = nullptr;
  }
  m_split->Frame()->HighlightAll(-1);
  CKitGraphWidget::leaveEvent(event);
}

// Takes focus so keys reach this pane. A left click on a bar in pane 0 tells every indicator to
// select its trade at that bar, and in info mode it also shows that bar's info at the click's
// screen point.
void CVeltrixView::mousePressEvent(QMouseEvent* event) {
  setFocus();
  const int index = BarAt(event->pos());
  if (index >= 0) m_pointed = index;
  // A bar clicked in the price pane is the bar whose trade the trade signal's report selects.
  if (index >= 0 && m_pane == 0 && event->button() == Qt::LeftButton) {
    for (CIndicatorSettings& s : m_split->m_indicatorSettings) {
      if (s.m_indicator) s.m_indicator->SelectTradeAtBar(index);
    }
  }
  CInfoMode* info = Info();
  if (event->button() == Qt::LeftButton && index >= 0 && info != nullptr && info->On()) {
    info->OnClick(this, index, event->globalPosition().toPoint());
  }
  CKitGraphWidget::mousePressEvent(event);
}

// Asks for the bar to be edited; a double click off the bars does nothing and is not passed to the
// base widget.
void CVeltrixView::mouseDoubleClickEvent(QMouseEvent* event) {
  const int index = BarAt(event->pos());
  if (index < 0) return;
  m_pointed = index;
  emit EditBarRequested(index);
}

// Only the right button opens the menu; other releases go to the base widget. m_pointed becomes -1
// when no bar is under the click, and Edit This Bar is then disabled. Each item emits MenuCommand
// with its command, and exec blocks until the menu closes.
void CVeltrixView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) return CKitGraphWidget::mouseReleaseEvent(event);
  const int index = BarAt(event->pos());
  m_pointed = index;
  QMenu menu(this);
  auto add = [&](QMenu* into, const char* text, ChartMenuCommand command) {
    QAction* action = into->addAction(text);
    connect(action, &QAction::triggered, this, [this, command] { emit MenuCommand(command); });
    return action;
  };
  add(&menu, "Format TS", ChartMenuCommand::FormatTradeSignal);
  add(&menu, "Format Symbol", ChartMenuCommand::FormatSymbol);
  add(&menu, "Format Indicators", ChartMenuCommand::FormatIndicators);
  add(&menu, "Format Chart", ChartMenuCommand::FormatChart);
  add(&menu, "Insert Analysis", ChartMenuCommand::InsertAnalysis);
  QMenu* changeTo = menu.addMenu("Change To");
  add(changeTo, "Daily Chart", ChartMenuCommand::DailyChart);
  add(changeTo, "Weekly Chart", ChartMenuCommand::WeeklyChart);
  add(changeTo, "Monthly Chart", ChartMenuCommand::MonthlyChart);
  add(&menu, "Indicator Report", ChartMenuCommand::IndicatorReport);
  add(&menu, "Export To File", ChartMenuCommand::ExportToFile);
  add(&menu, "Import From File", ChartMenuCommand::ImportFromFile);
  QMenu* newWindow = menu.addMenu("New Window");
  add(newWindow, "New Chart Window", ChartMenuCommand::NewChartWindow);
  add(newWindow, "Alert Center", ChartMenuCommand::AlertCenter);
  add(&menu, "Refresh", ChartMenuCommand::Refresh);
  add(&menu, "Refresh All Charts", ChartMenuCommand::RefreshAllCharts);
  add(&menu, "Edit This Bar", ChartMenuCommand::EditThisBar)->setEnabled(index >= 0);
  add(&menu, "VPT at This Bar", ChartMenuCommand::VptAtThisBar);
  menu.exec(mapToGlobal(event->pos()));
}

// Draws a dotted grey crosshair through m_cross on top of the graph's picture; a negative x means
// no bar is under the pointer.
void CVeltrixView::paintEvent(QPaintEvent* event) {
  CKitGraphWidget::paintEvent(event);
  if (m_cross.x() < 0) return;
  // The crosshair over the pane under the mouse.
  QPainter painter(this);
  painter.setPen(QPen(QColor(160, 160, 160), 1, Qt::DotLine));
  painter.drawLine(QPoint(m_cross.x(), 0), QPoint(m_cross.x(), height()));
  painter.drawLine(QPoint(0, m_cross.y()), QPoint(width(), m_cross.y()));
}
