/*
 * Builds the vertical splitter of a chart window and owns its four view panes. It keeps the
 * chart's settings taken from the record, decides from the inserted indicators which panes show,
 * and splits the height among them. It paints the bars between panes in the chart format's colours
 * and prints the panes in use. Bar-set notices pass through it to the views: while the set is
 * still loading they are folded into one summary, and a single-shot timer hands that summary on;
 * once loading is complete, notices go through at once, after anything still gathered.
 */
#include "chart/split.h"

#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "chart/childframe.h"
#include "chart/kit/series.h"
#include "chart/veltrixdoc.h"
#include "chart/veltrixview.h"
#include "data/barset.h"

// The record's pane requests are not kept here; each goes to its own view below.
CSplit::CSplit(CChildFrame* frame, CVeltrixDoc* doc, const CChartRecord& record, QWidget* parent)
    : QSplitter(Qt::Vertical, parent),
      m_indicatorSettings(record.m_indicatorSettings),
      m_lastVisiblePane(std::clamp(record.m_lastVisiblePane, 0, kChartPanes - 1)),
      m_contractSize(record.m_contractSize),
      m_calcValue(record.m_calcValue),
      m_frame(frame),
      m_doc(doc) {
  setObjectName("ChartSplit");
  setChildrenCollapsible(true);
  setHandleWidth(3);
  for (int pane = 0; pane < kChartPanes; ++pane) {
    // Each view gets this splitter as its parent along with its pane index. Its request is copied
    // from the record, and then its row is forced to the pane, so a record with wrong rows still
    // gives rows 0..3.
    m_views[pane] = new CVeltrixView(this, pane, this);
    m_views[pane]->Request() = record.m_views[pane];
    m_views[pane]->Request().m_row = pane;
    addWidget(m_views[pane]);
  }
  // The settings record read from a file may not agree with its stored pane: the inserted
  // indicators decide.
  m_lastVisiblePane = LowestPaneInUse(m_indicatorSettings);
  // This needs the views that the loop created, since it shows or hides them.
  DistributeHeights();
  // Single-shot: OnBarSetNotify starts it while the set is loading, and it fires RelayGathered
  // once, kLoadingRelayMs later.
  m_relayTimer = new QTimer(this);
  m_relayTimer->setSingleShot(true);
  m_relayTimer->setInterval(kLoadingRelayMs);
  connect(m_relayTimer, &QTimer::timeout, this, &CSplit::RelayGathered);
}

bool CSplit::UpdateLastVisiblePane() {
  const int32_t lowest = LowestPaneInUse(m_indicatorSettings);
  const bool changed = lowest != m_lastVisiblePane;
  m_lastVisiblePane = lowest;
  DistributeHeights();
  return changed;
}

void CSplit::DistributeHeights() {
  // Shares of the total height of the panes in use, in sixths.
  static constexpr int kShares[kChartPanes][kChartPanes] = {
      {6, 0, 0, 0}, {4, 2, 0, 0}, {3, 1, 2, 0}, {3, 1, 1, 1}};
  // The floor of 600 keeps every share nonzero before the window has a real height. With a
  // 900-pixel splitter and pane 2 the lowest in use, the sizes are 450, 150, 300 and 0, and pane 3
  // is hidden.
  const int total = std::max(600, height());
  QList<int> sizes;
  for (int pane = 0; pane < kChartPanes; ++pane) {
    const int share = kShares[m_lastVisiblePane][pane];
    sizes.append(total * share / 6);
    m_views[pane]->setVisible(share > 0);
  }
  setSizes(sizes);
}

// The minimum heights are not used. Panes below the lowest in use get 0 and negative heights count
// as 0. If no pane in use has a positive height, for example when every stored value is 0, the
// layout from DistributeHeights stays as it is.
void CSplit::ApplyPaneHeights(const std::array<CPaneHeight, kChartPanes>& heights) {
  QList<int> sizes;
  bool any = false;
  for (int pane = 0; pane < kChartPanes; ++pane) {
    const bool used = pane <= m_lastVisiblePane;
    sizes.append(used ? std::max(0, heights[pane].current) : 0);
    any = any || (used && heights[pane].current > 0);
  }
  if (any) setSizes(sizes);
}

// The minimum is always written as 20 for pane 0 and 0 for the others, whatever was applied. Panes
// that sizes() does not list keep zeroed heights.
std::array<CPaneHeight, kChartPanes> CSplit::PaneHeights() const {
  std::array<CPaneHeight, kChartPanes> heights{};
  const QList<int> current = sizes();
  for (int pane = 0; pane < kChartPanes && pane < current.size(); ++pane) {
    heights[pane].current = current[pane];
    heights[pane].minimum = pane == 0 ? 20 : 0;
  }
  return heights;
}

namespace {

// A bar between two panes: the splitter's bar colour with a one-pixel edge of its background
// colour above and below.
class CSplitHandle final : public QSplitterHandle {
 public:
  CSplitHandle(Qt::Orientation orientation, CSplit* split)
      : QSplitterHandle(orientation, split), m_split(split) {}

 protected:
  // The whole handle is filled with the background colour first, and then everything but one pixel
  // at the top and bottom gets the bar colour; with the 3-pixel handle width set in the
  // constructor, that leaves a 1-pixel bar.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), m_split->BackgroundColour());
    painter.fillRect(rect().adjusted(0, 1, 0, -1), m_split->BarColour());
  }

 private:
  CSplit* m_split;
};

}  // namespace

// QSplitter calls this for each widget it adds; returning CSplitHandle is what makes the handles
// use SetColours' colours.
QSplitterHandle* CSplit::createHandle() {
  return new CSplitHandle(orientation(), this);
}

void CSplit::SetColours(const CChartFormat& format) {
  m_barColour = KitColourFromRgb(format.m_splitterColour);
  m_backgroundColour = KitColourFromRgb(format.m_backgroundColour);
  // Repaints every handle so the new colours show at once.
  for (int i = 0; i < count(); ++i) handle(i)->update();
}

CKitPrintStatus CSplit::Print(QPrinter& printer) const {
  const QList<int> heights = sizes();
  std::vector<CKitPrintPane> panes;
  // Only panes 0 through the lowest in use are printed, each with its current on-screen height,
  // which sets its share of the page.
  for (int pane = 0; pane <= m_lastVisiblePane && pane < heights.size(); ++pane) {
    panes.push_back({&m_doc->Graph(pane), heights[pane]});
  }
  return PrintGraphs(printer, panes);
}

// Clearing the gathered summary and stopping the timer keeps notices of the previous set from
// being handed on for this one.
void CSplit::SetBarSet(CBarSet* set) {
  m_barSet = set;
  m_gathered = CGatheredNotices();
  m_relayTimer->stop();
}

void CSplit::OnBarSetNotify(BarSetNotice notice, int index) {
  // The timer starts only if it is not already running, so the relay comes kLoadingRelayMs after
  // the first gathered notice and later notices do not push it back.
  if (m_barSet != nullptr && !m_barSet->m_load_complete) {
    Gather(notice, index);
    if (!m_relayTimer->isActive()) m_relayTimer->start();
    return;
  }
  // A reset makes whatever was gathered moot.
  if (notice == BarSetNotice::Reset) m_gathered = CGatheredNotices();
  // Whatever is still gathered goes out before the current notice, so the views see the changes in
  // the order they happened.
  RelayGathered();
  Relay(notice, index);
}

void CSplit::Gather(BarSetNotice notice, int index) {
  m_gathered.any = true;
  switch (notice) {
    case BarSetNotice::Reset:
      m_gathered.reset = true;
      break;
    case BarSetNotice::BarsChanged:
      // Keeps the earliest changed bar: changes at 40 and then at 12 leave 12.
      m_gathered.changedFrom =
          m_gathered.changedFrom < 0 ? index : std::min(m_gathered.changedFrom, index);
      break;
    // Appended bars need no data of their own; setting `any` is enough to cause a NewBars relay.
    case BarSetNotice::NewBars:
      break;
  }
}

void CSplit::RelayGathered() {
  m_relayTimer->stop();
  if (!m_gathered.any) return;
  // The summary is taken and cleared before relaying, so a notice that arrives during Relay starts
  // a new summary.
  const CGatheredNotices gathered = std::exchange(m_gathered, CGatheredNotices());
  // Views write the items of every bar from a changed one on, so one notice covers the rest.
  if (gathered.reset) {
    // A gathered reset is handed on as a reset followed by a NewBars notice, so the views rebuild
    // from the whole set.
    Relay(BarSetNotice::Reset, 0);
    Relay(BarSetNotice::NewBars, 1);
  } else if (gathered.changedFrom >= 0) {
    Relay(BarSetNotice::BarsChanged, gathered.changedFrom);
  } else {
    // Only appended bars were gathered.
    Relay(BarSetNotice::NewBars, 1);
  }
}

void CSplit::Relay(BarSetNotice notice, int index) {
  // The array order makes pane 0 the first to receive each notice.
  for (CVeltrixView* view : m_views) view->OnBarSetNotify(notice, index);
}
