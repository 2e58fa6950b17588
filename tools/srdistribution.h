// The support/resistance distribution: the price levels at which the Veltrix2 stop line stayed
// unchanged for several bars in a row over the recent bars of a chart. A lower stop that held
// marks support, an upper stop resistance. The window shows the levels as list lines; the
// command-line tool prints the same lines. Pure computation over the chart's bars and its
// Veltrix2 results; user-interface thread (it reads a live indicator).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "indicators/settings.h"

class CBarSet;
class CIndicator;

inline constexpr const char* kSrCaption = "Support/Resistance Distribution";
inline constexpr const char* kSrNoVeltrix2Text =
    "You must apply Veltrix2 indicator to use this feature.";
inline constexpr const char* kSrIndicatorName = "Veltrix2";
// The list's column headings.
inline constexpr const char* kSrHeadings[3] = {"Degree", "Price", "Time Stamp"};

// "Bars Back:": how far back from the last bar the scan reaches.
inline constexpr int kSrBarsBackMin = 50;
inline constexpr int kSrBarsBackMax = 200;
// "Degree:": the least number of bars in a row with the same stop that makes a level.
inline constexpr int kSrDegreeMin = 1;
inline constexpr int kSrDegreeMax = 5;

enum class SrOrder : int32_t {
  kByPrice = 0,  // highest price first
  kByTime = 1,   // latest time stamp first
};

struct CSrSettings {
  int barsBack = kSrBarsBackMin;
  int degree = kSrDegreeMin;
  SrOrder order = SrOrder::kByPrice;
};

// One level: a run of bars with the same stop value.
struct CSrLevel {
  int32_t degree = 0;  // the bars of the run within the scanned range
  float price = 0;     // the stop value
  int32_t time = 0;    // the time of the run's oldest bar

  bool operator==(const CSrLevel&) const = default;
};

// The stop of one bar: the Veltrix2 lower stop (plot BuyStop2) when that is drawn, else its
// upper stop (plot SellStop2) when that is drawn, else none.
struct CSrStop {
  bool drawn = false;
  float value = 0;
  int32_t time = 0;  // the bar's time
};

// The stops of the last bar of `set` and the `barsBack` bars before it (fewer when the set is
// shorter), oldest first. `veltrix2` is the set's Veltrix2 indicator.
std::vector<CSrStop> ReadSrStops(const CBarSet& set, const CIndicator& veltrix2, int barsBack);

// The levels of `stops` (oldest first), as the list shows them. Walking from the newest bar
// back, a run of equal stop values (lower or upper stops alike) of at least `degree` bars is one
// level with its length and the time of its oldest bar; a bar without a stop neither extends
// nor breaks a run. Levels are in descending order of price or of time; among equal keys the
// newer run comes first.
std::vector<CSrLevel> ComputeSrLevels(const std::vector<CSrStop>& stops, int degree, SrOrder order);

// Both steps with the window's settings (taken as given: the sliders keep them in range).
std::vector<CSrLevel> ComputeSrDistribution(const CBarSet& set, const CIndicator& veltrix2,
                                            const CSrSettings& settings);

// The list line of a level: "       %d\t\t%.4f\t\t%s" with the degree, the price and the time
// as "%m/%d/%y %H:%M" in local time.
std::string FormatSrLevel(const CSrLevel& level);

// What opening the window finds on a chart.
enum class SrSource {
  kNoRecord,    // no settings record is named "Veltrix2": the window does nothing
  kNotApplied,  // the record has no indicator: the window says kSrNoVeltrix2Text
  kFound,
};
struct CSrLookup {
  SrSource source = SrSource::kNoRecord;
  CIndicator* indicator = nullptr;  // when found; not owned
};
// Looks through the chart's settings records for the first whose kind name is exactly
// "Veltrix2".
CSrLookup FindSrIndicator(const CIndicatorSettingsTable& settings);
