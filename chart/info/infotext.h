// The info panel's text: everything known about one bar of a chart (its prices, bid and ask,
// change and volume, the value of every drawn plot of every inserted indicator and, for the
// trade signal, the parameters in force, its level texts and the prices at which it would
// change) as the rich text (RTF) the panel shows.
//
// It is built in two steps: CollectInfoBar reads the chart's bar set, settings records and
// indicators into a plain CInfoBar; FormatInfoText writes that record as text. The panel calls
// BuildInfoText, which does both. User-interface thread only (it reads the chart's live
// indicators); FormatInfoText alone is a pure function of its record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/bar.h"
#include "indicators/settings.h"

class CBarSet;

// One drawn plot of an indicator at the bar.
struct CInfoPlot {
  std::string name;
  int colour = 0;  // colour number in the text's colour table (0: default)
  float value = 0;
};

// What the trade signal adds after its plots.
struct CInfoSignal {
  // The TSPC and DEVIATION the historical simulation had in force at the bar, when it reached
  // the bar.
  std::optional<int32_t> tspc;
  float deviation = 0;
  std::string floorText;  // the profit floor ("101.2500+"), empty when none
  std::string trailText;  // the trailing level ("99.8000-", "99.8000-ATE"), empty when none
  // On the newest bar only: the prices at which the signal would turn to buy and to sell
  // (0 when no such change is pending). Always 0 on older bars.
  float buyChangePrice = 0;
  float sellChangePrice = 0;
};

// One inserted indicator.
struct CInfoIndicator {
  std::string name;
  // Whether its values are prices (written in 32nds for treasury symbols, like the bar's
  // prices) or figures of their own (oscillators, volume), written with plain decimals.
  bool prices = true;
  std::vector<CInfoPlot> plots;  // the used plots drawn at the bar, in plot order
  std::optional<CInfoSignal> signal;
};

struct CInfoBar {
  std::string symbol;
  int index = 0;
  CBar bar;
  // The change from the previous bar's close; 0 for the first bar.
  float change = 0;
  bool up = false;  // the close is above the previous close
  int upColour = 0;
  int downColour = 0;
  std::vector<CInfoIndicator> indicators;  // in kind order
};

// The chart the text is built for. `settings` is the chart's own table of the fifteen settings
// records: inserted flags, used plots, plot names and current colours, and the indicator
// objects (attached to `barSet`).
struct CInfoChart {
  std::string symbol;
  const CBarSet* barSet = nullptr;
  const CIndicatorSettingsTable* settings = nullptr;
};

// Reads bar `index` of the chart. Empty when the chart has no bar set or no such bar.
std::optional<CInfoBar> CollectInfoBar(const CInfoChart& chart, int index);

// The RTF text of the record.
std::string FormatInfoText(const CInfoBar& info);

// Both steps; empty when the chart has no such bar.
std::string BuildInfoText(const CInfoChart& chart, int index);

// Treasury futures quoted in 32nds: the symbol starts with "US", "TY", "FV", "TV", "ZB", "ZN",
// "ZF" or "ZU".
bool IsTreasurySymbol(const std::string& symbol);
