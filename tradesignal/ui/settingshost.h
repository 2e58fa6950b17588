// How the trade signal's settings windows reach the program around them without knowing its
// windows: a chart as they edit it (ITsChart) and the application's records and charts
// (ITsSettingsHost). The main window implements both over its chart windows.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "indicators/settings.h"
#include "prefs/prefs.h"

class CBarSet;
class CTradeSignalIndicator;
class QWidget;

class ITsChart {
 public:
  virtual ~ITsChart() = default;
  // The chart's own fifteen settings records.
  virtual CIndicatorSettingsTable& Records() = 0;
  // The chart's trade signal, or null when it has none made.
  virtual CTradeSignalIndicator* Signal() = 0;
  virtual CBarSet* BarSet() = 0;
  // The records changed: the chart makes its indicators again, recomputes and redraws.
  virtual void RebuildIndicators() = 0;
  // The trade signal's results changed in place: the chart redraws them.
  virtual void Redraw() = 0;
  // The money-management calculator's per-chart values: the auto-execution contract size
  // and the selected progression item.
  virtual int32_t& AutoContractSize() = 0;
  virtual int32_t& CalcValue() = 0;
  virtual std::string Title() const = 0;
  // The workspace holding the chart has changed.
  virtual void MarkModified() = 0;
  // The chart's widget (dialogs centre on it), or null.
  virtual QWidget* Widget() = 0;
};

class ITsSettingsHost {
 public:
  virtual ~ITsSettingsHost() = default;
  // The application's indicator settings table and its format blocks.
  virtual CIndicatorSettingsTable& AppRecords() = 0;
  virtual CAppFormatBlocks& Blocks() = 0;
  // The active chart, or null.
  virtual ITsChart* ActiveChart() = 0;
  // The charts of the current workspace, in creation order.
  virtual std::vector<ITsChart*> WorkspaceCharts() = 0;
};
