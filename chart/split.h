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
  void SetBarSet(CBarSet* set) { m_barSet = set; }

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

  // Hands a bar-set notice to the four views, pane 0 first.
  void OnBarSetNotify(BarSetNotice notice, int index);

  // The bars between the panes are painted in the chart format's splitter-bar colour, edged in
  // its background colour.
  void SetColours(const CChartFormat& format);
  QColor BarColour() const { return m_barColour; }
  QColor BackgroundColour() const { return m_backgroundColour; }

 protected:
  QSplitterHandle* createHandle() override;

 private:
  void DistributeHeights();

  CChildFrame* m_frame;
  CVeltrixDoc* m_doc;
  CBarSet* m_barSet = nullptr;
  std::array<CVeltrixView*, kChartPanes> m_views{};
  QColor m_barColour = Qt::red;
  QColor m_backgroundColour = Qt::black;
};
