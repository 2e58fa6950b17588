// CVeltrixView: one pane of a chart window. It turns the chart's bar set and the per-bar results
// of the indicators placed in its pane into chart-kit items (pane 0: the price bars as OHLC
// bars, candles or a line on close; every pane: the plots of its indicators), keeps the visible
// range, the status line and the date axis, and handles what the user does inside the pane:
// scroll keys, the wheel (bar spacing), the highlighted bar and crosshair readout under the
// mouse, the context menu, typing a symbol, double-clicking a bar to edit it.
//
// Items are prepared when the bar set tells of a change (OnBarSetNotify): new bars append only
// their own items, changed bars rewrite items from the first changed index; painting only reads
// what was prepared. User-interface thread only.
#pragma once

#include <QPoint>
#include <QString>
#include <array>
#include <string>

#include "chart/chartrules.h"
#include "chart/kit/graphwidget.h"
#include "chart/record/chartrequest.h"
#include "data/datahost.h"

class CBarSet;
class CInfoMode;
class QKeyEvent;
class CKitDisplay;
class CSplit;
struct CBar;
struct CKitLabel;
struct CChartFormat;

// Series numbers of a pane's graph.
inline constexpr int kHighSeries = 0;
inline constexpr int kLowSeries = 1;
inline constexpr int kOpenSeries = 2;
inline constexpr int kCloseSeries = 3;
// Panes 1-3: a series of null items carrying the date labels.
inline constexpr int kLabelSeries = 9;
// The series of plot k of indicator kind u.
inline constexpr int PlotSeries(int kind, int plot) {
  return 10 + kind * 4 + plot;
}

inline constexpr QRgb kHighlightPriceColour = 0xFFFFFF20;  // (255, 255, 32)
inline constexpr QRgb kHighlightPlotColour = 0xFFFFFF00;   // (255, 255, 0)

// The commands of the chart's context menu, in menu order.
enum class ChartMenuCommand {
  FormatTradeSignal,
  FormatSymbol,
  FormatIndicators,
  FormatChart,
  InsertAnalysis,
  DailyChart,
  WeeklyChart,
  MonthlyChart,
  IndicatorReport,
  ExportToFile,
  ImportFromFile,
  NewChartWindow,
  AlertCenter,
  Refresh,
  RefreshAllCharts,
  EditThisBar,
  VptAtThisBar,
};

// The character a key press types into the Change Symbol box: a printable character typed
// without Ctrl, Alt or Meta; empty for anything else (a bare modifier, Escape, a function key,
// a shortcut), which must never open the box.
QString SymbolKeyText(const QKeyEvent& event);

class CVeltrixView : public CKitGraphWidget {
  Q_OBJECT
 public:
  CVeltrixView(CSplit* split, int pane, QWidget* parent = nullptr);
  ~CVeltrixView() override;

  int Pane() const { return m_pane; }
  CSplit* Split() const { return m_split; }
  // OnInitialUpdate has run.
  bool Initialised() const { return m_initialised; }
  CChartRequest& Request() { return m_request; }
  const CChartRequest& Request() const { return m_request; }

  // Sets up the displays from the request and the chart format (pane 0 first).
  void OnInitialUpdate(const CChartFormat& format);
  // Re-applies the chart format (axis, grid, background, fonts, bar width, page).
  void ApplyChartFormat(const CChartFormat& format);
  // Drops every item and display and builds them again from the bar set (after the indicators
  // or the lowest pane in use changed).
  void RebuildSeries();

  void OnBarSetNotify(BarSetNotice notice, int index);

  // --- the visible window ---
  const CPaneWindow& Window() const { return m_window; }
  void ScrollBars(ScrollCode code, int position = 0);
  void IncreaseBarSpacing(bool ctrl);
  void DecreaseBarSpacing(bool ctrl);
  void CenterOnBar(int index);
  void ToggleStatusLine(const CChartFormat& format);
  // Applies the visible range to the displays and asks for a repaint.
  void ApplyRange();

  // --- the bar under the mouse ---
  void HighlightBar(int index);
  int HighlightedBar() const { return m_highlighted; }
  int PointedBar() const { return m_pointed; }
  void SetPointedBar(int index) { m_pointed = index; }
  // The status label text (empty when none).
  QString StatusText() const;
  // The crosshair readout of the bar under the mouse ("" when none).
  const QString& Readout() const { return m_readout; }

  // The info panel's text for bar `index`, when this is the info view and either `explicitFlag`
  // is set or the panel follows the newest bar.
  void ShowBarInfo(int index, bool explicitFlag);

  // Number of items of each price series and of the bars last rewritten, for checks.
  int ItemCount() const;
  int LastRewriteFrom() const { return m_lastRewriteFrom; }

 signals:
  void MenuCommand(ChartMenuCommand command);
  // A printable character was typed: the Change Symbol box opens with it.
  void SymbolTyped(QString text);
  // Double click on a bar: edit it.
  void EditBarRequested(int index);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct CPlotSlot {
    int kind = -1;
    int plot = -1;
    int style = 0;
    QColor colour;
    int weight = 0;
  };

  CBarSet* BarSet() const;
  CInfoMode* Info() const;
  bool ShowsDateLabels() const;
  void SetUpDisplays();
  // Writes the items of bars from..n-1 (the series grow or are rewritten in place).
  void WriteItems(int from);
  void WritePriceItems(int from, int n);
  void WritePlotItems(int from, int n);
  void ApplyBarPaint(int from, int n);
  void UpdateStatus(StatusForm form);
  void UpdateScrollBar();
  void ResetItems();
  int BarAt(QPoint point) const;
  void UpdateReadout(QPoint point);

  CSplit* m_split;
  int m_pane;
  CChartRequest m_request;
  CPaneWindow m_window;
  CKitDisplay* m_priceDisplay = nullptr;
  std::vector<CPlotSlot> m_plots;
  CKitLabel* m_statusLabel = nullptr;
  CKitLabel* m_readoutLabel = nullptr;
  std::string m_statusText;
  double m_previousClose = -1;
  double m_lastClose = -1;
  int m_highlighted = -1;
  int m_pointed = -1;
  int m_lastRewriteFrom = -1;
  bool m_initialised = false;
  bool m_lineRangeFixed = false;
  QPoint m_cross{-1, -1};
  QString m_readout;
};
