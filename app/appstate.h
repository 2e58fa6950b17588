// What the application object owns for the whole run and the main window reads: the
// start-up and idle flags, the chart formats, the indicator settings table with its default
// display-format blocks. User-interface thread only.
#pragma once

#include "indicators/blocks.h"
#include "indicators/settings.h"
#include "prefs/prefs.h"

struct CAppState {
  // Set when the start-up sequence has completed; commands that act on chart data wait for it.
  bool startupComplete = false;
  // Set by the idle handler, cleared by the one-second tick.
  bool idle = false;
  // Info mode: the next click into a chart shows the info panel.
  bool infoMode = false;
  // Auto Highlight: the bar under the mouse is highlighted in every pane of its chart.
  bool autoHighlight = true;
  CChartFormat factoryChartFormat;
  CChartFormat workingChartFormat;
  CIndicatorSettingsTable indicatorDefaults;
  // Factory, custom-default and default money-management and historical-simulation blocks;
  // the default ones are what the indicator records copy.
  CAppFormatBlocks formatBlocks;
};
