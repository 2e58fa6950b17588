// CSplit: the splitter of a chart window, four CVeltrixView panes stacked vertically. Besides
// the panes it holds the chart's settings: its own copy of the fifteen indicator settings
// records, the lowest pane in use (panes below it are collapsed to zero height and hidden) and
// the two money-management values. It relays the bar set's notices to its four views in pane
// order. User-interface thread only.
#pragma once

#include <QColor>
#include <QSplitter>
#include <array>

#include "chart/kit/print.h"
#include "chart/record/chartrecord.h"
#include "data/datahost.h"
#include "indicators/settings.h"

class CBarSet;
class CChildFrame;
class CVeltrixDoc;
class CVeltrixView;
class QPrinter;
class QTimer;

class CSplit : public QSplitter {
  Q_OBJECT
 public:
  // Takes the settings of `record` (the pane requests go to the views).
  CSplit(CChildFrame* frame, CVeltrixDoc* doc, const CChartRecord& record,
         QWidget* parent = nullptr);

  CChildFrame* Frame() const { return m_frame; }
  CVeltrixDoc* Doc() const { return m_doc; }
  CVeltrixView* View(int pane) const { return m_views[pane]; }
  CBarSet* BarSet() const { return m_barSet; }
  // The chart's bar set from now on; notices gathered for the one before are dropped.
  void SetBarSet(CBarSet* set);

  CIndicatorSettingsTable m_indicatorSettings;
  int32_t m_lastVisiblePane = 0;
  int32_t m_contractSize = 0;
  int32_t m_calcValue = 0;

  // Recomputes the lowest pane in use; collapses and hides the panes below it and gives the
  // panes in use their shares of the height (pane 0 alone: all of it). True when it changed.
  bool UpdateLastVisiblePane();
  // Applies stored heights (current, minimum) to the panes in use.
  void ApplyPaneHeights(const std::array<CPaneHeight, kChartPanes>& heights);
  std::array<CPaneHeight, kChartPanes> PaneHeights() const;

  // Prints the chart through the kit on one page of `printer` (set up by the caller): the panes
  // in use in the proportions of their heights on screen, each showing the bars it shows now.
  CKitPrintStatus Print(QPrinter& printer) const;

  // Hands a bar-set notice to the four views, pane 0 first. While the bar set is still loading,
  // its notices are gathered and handed on together every kLoadingRelayMs: the feed tells of
  // every answer packet, and each packet of a set that has history resets it, so handing each
  // on would make the panes write all their items again per packet. The first notice after the
  // set is complete hands everything on at once.
  void OnBarSetNotify(BarSetNotice notice, int index);
  static constexpr int kLoadingRelayMs = 250;

  // The bars between the panes are painted in the chart format's splitter-bar colour, edged in
  // its background colour.
  void SetColours(const CChartFormat& format);
  QColor BarColour() const { return m_barColour; }
  QColor BackgroundColour() const { return m_backgroundColour; }

 protected:
  QSplitterHandle* createHandle() override;

 private:
  void DistributeHeights();
  // What the gathered notices of a loading set amount to.
  struct CGatheredNotices {
    bool any = false;
    bool reset = false;
    int changedFrom = -1;  // the first changed bar; -1: bars were only appended
  };
  void Gather(BarSetNotice notice, int index);
  void RelayGathered();
  void Relay(BarSetNotice notice, int index);

  CChildFrame* m_frame;
  CVeltrixDoc* m_doc;
  CBarSet* m_barSet = nullptr;
  CGatheredNotices m_gathered;
  QTimer* m_relayTimer = nullptr;
  std::array<CVeltrixView*, kChartPanes> m_views{};
  QColor m_barColour = Qt::red;
  QColor m_backgroundColour = Qt::black;
};
