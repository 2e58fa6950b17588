// CChildFrame: a chart window, the widget a QMdiSubWindow of the main window holds. It owns
// the chart's document (the four pane graphs), its splitter of four views, the horizontal
// scroll bar of the panes and the chart's bar set: a file chart reads its bar text file, any
// other chart asks the data host for its symbol, and the bar set tells the frame of every
// change (IBarSetOwner), which the splitter relays to the views.
//
// A Filter Chart is tied to its source chart, found in its workspace by the chart identity; a
// source not yet there is looked for again every second. Closing a source closes its Filter
// Charts. User-interface thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "chart/chartcontext.h"
#include "chart/chartrules.h"
#include "chart/record/chartrecord.h"
#include "chart/veltrixview.h"
#include "data/datahost.h"

class CBarSet;
class CChartOrders;
class CSplit;
class CVeltrixDoc;
class QScrollBar;
class QTimer;

inline constexpr const char* kConfirmCloseText =
    "Please confirm that you wish to close the symbol window.";
inline constexpr int kFilterRetryMs = 1000;

// The picture set of a chart window's icon, by the trade signal's order execution: one still
// picture, or four in turn (one a second) while orders go out, with or without money
// management.
enum class FrameIconKind : int32_t {
  kOrderExecution = 230,
  kStill = 231,
  kOrderExecutionMoneyManagement = 232,
};
FrameIconKind IconKindOf(const CIndicatorSettings& tradeSignal);
inline constexpr int kFrameIconTimerMs = 1000;

// A Filter Chart's tie to its source chart. "NTZ", the only filter type, turns each price of
// the source's symbol into the Filter Chart's newest value plus the source trade signal's
// result on its newest bar.
class CFilterLink {
 public:
  CFilterLink(CChildFrame* source, CChildFrame* filter);
  const std::string& SourceSymbol() const { return m_sourceSymbol; }
  CChildFrame* Source() const { return m_source; }
  float Convert(float price) const;

 private:
  QPointer<CChildFrame> m_source;
  std::string m_sourceSymbol;
  CChildFrame* m_filter;
};

class CChildFrame : public QWidget, public IBarSetOwner {
  Q_OBJECT
 public:
  // A chart from `record`: a new chart (its requests from the last symbol window format) or a
  // loaded or pasted one (`loaded`: its requests go through PrepareLoadedRequest). The chart
  // asks for its data at once.
  CChildFrame(const CChartContext& context, const CChartRecord& record, bool loaded,
              QWidget* parent = nullptr);
  ~CChildFrame() override;

  CSplit* Split() const { return m_split; }
  CVeltrixDoc* Doc() const { return m_doc.get(); }
  CVeltrixView* View(int pane) const;
  CBarSet* BarSet() const { return m_barSet.get(); }
  const CChartRequest& Request() const;
  const CChartContext& Context() const { return m_context; }
  QScrollBar* ScrollBar() const { return m_scrollBar; }

  // The chart identity written as "ID": unique within the process.
  int32_t ChartId() const { return m_chartId; }
  // The identity a loaded chart had in its file (0 for a new chart): Filter Charts of the same
  // file look for it.
  int32_t StoredId() const { return m_storedId; }
  // The chart as a record (settings, pane heights and the four requests); a Filter Chart
  // writes its source's identity.
  CChartRecord MakeRecord() const;
  // Title from the request, by the rules for a created or loaded chart.
  void UpdateTitle();
  // The trade signal kind has its indicator made.
  bool HasTradeSignal() const;
  // The chart's order generation (never null).
  CChartOrders* Orders() const { return m_orders.get(); }
  // The icon shown and its picture in the set (advanced by the icon timer).
  FrameIconKind IconKind() const { return m_iconKind; }
  int IconPicture() const { return m_iconPicture; }
  // One tick of the icon timer.
  void OnIconTimer();

  // --- request changes ---
  // A new request for all four panes (the Format dialog); the data is asked for again.
  void ApplyRequest(const CChartRequest& request);
  // Typing a symbol or minutes; returns what happened (the refusals are shown).
  ChangeSymbolOutcome ChangeSymbol(const std::string& text, bool fileFlag);
  // "Import From Text File": the chart shows every bar of the bar text file `path`, titled as
  // a changed symbol.
  void ImportBarFile(const std::string& path);
  void ChangeInterval(ChangeIntervalKind kind);
  // Drops the bar set and asks for the data again with the current request.
  void RequestData();
  // The indicator settings changed: the lowest pane in use is found again, the indicators are
  // made again from the settings records over the bars the chart has, and the panes rebuild
  // their items.
  void ApplyIndicatorSettings();
  void ApplyChartFormat(const CChartFormat& format);
  // "Edit This Bar": the Edit Bar dialog for bar `index`; on OK the bar takes the values, the
  // indicators recompute from it and the panes rewrite their items from it. False when the
  // index is no bar or the dialog was cancelled.
  bool EditBar(int index);

  // --- scrolling, all four panes ---
  void ScrollAll(ScrollCode code, int position = 0);
  void IncreaseBarSpacing(bool ctrl);
  void DecreaseBarSpacing(bool ctrl);
  void ToggleStatusLine();
  void HighlightAll(int index);
  // The once-a-second refresh: the panes in use that show bars repaint, stopping at the first
  // pane not yet set up. Returns the number of panes repainted.
  int RefreshPanes();

  // --- Filter Charts ---
  bool FilterSourceFound() const { return m_link != nullptr; }
  CChildFrame* FilterSource() const { return m_link ? m_link->Source() : nullptr; }
  // Looks for the source in the workspace (true when linked).
  bool FindFilterSource();
  // The source notice: `code` 0 the source closes, 1 it has new data.
  void OnSourceNotice(CChildFrame* source, int code);
  // Closes without the confirmation (Delete Window, a Filter Chart whose source closed).
  void CloseWithoutAsking();

  // --- IBarSetOwner ---
  void OnBarSetNotify(BarSetNotice notice, int index) override;
  bool ReadsBarTextFile() const override;
  bool IsFilterChart() const override;
  std::string FilterSourceSymbol() const override;
  float ConvertFilterPrice(float price) override;

 signals:
  void TitleChanged(QString title);
  void MenuCommand(ChartMenuCommand command);
  void SymbolTyped(QString text);
  void EditBarRequested(int index);
  // The workspace's contents changed (scrolling, a new request).
  void Modified();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void DropBarSet();
  void AttachIndicators();
  void NotifyWorkspace(int code);
  void OnViewMenuCommand(CVeltrixView* view, ChartMenuCommand command);
  void StartFilterRetry();
  // The four panes take `request` after a symbol change and ask for the data again.
  void TakeChangedSymbol(const CChartRequest& request);

  CChartContext m_context;
  std::unique_ptr<CVeltrixDoc> m_doc;
  CSplit* m_split = nullptr;
  QScrollBar* m_scrollBar = nullptr;
  std::unique_ptr<CBarSet> m_barSet;
  std::unique_ptr<CFilterLink> m_link;
  std::unique_ptr<CChartOrders> m_orders;
  QTimer* m_filterRetry = nullptr;
  QTimer* m_iconTimer = nullptr;
  FrameIconKind m_iconKind = FrameIconKind::kStill;
  int m_iconPicture = 0;
  int32_t m_chartId = 0;
  // The identity of the source a Filter Chart looks for.
  int32_t m_sourceId = 0;
  int32_t m_storedId = 0;
  bool m_closeAsked = false;
};
