// What a chart window reads of the application around it: the working chart format, the
// application's indicator settings table and default blocks, and the charts of its workspace
// (for Filter Charts looking for their source). Set up once by the main window; the chart keeps
// pointers, so everything named here outlives every chart. User-interface thread only.
#pragma once

#include <functional>
#include <vector>

#include "indicators/blocks.h"
#include "indicators/settings.h"

class CChildFrame;
class CInfoMode;
class IOrderPoster;

struct CChartContext {
  const CChartFormat* format = nullptr;
  const CIndicatorSettingsTable* indicatorDefaults = nullptr;
  const CFormatBlocks* defaultBlocks = nullptr;
  // The chart windows of the workspace a chart belongs to (the chart itself included).
  std::function<std::vector<CChildFrame*>(const CChildFrame* chart)> workspaceCharts;
  // The info mode the clicks on bars feed (none: clicks show nothing).
  CInfoMode* info = nullptr;
  // Auto Highlight: the bar under the mouse is highlighted in all panes (none: always).
  const bool* autoHighlight = nullptr;
  // Where the charts' trade signals post their orders (the main window); null: nowhere.
  IOrderPoster* orderPoster = nullptr;
};
