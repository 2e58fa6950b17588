// The chart record: everything a chart window remembers (its own copy of the fifteen indicator
// settings records, the lowest pane in use, the pane heights, the two money-management values
// and the request of each of its four views), and its text serialization inside workspace
// files:
//
//   255-byte block "#Splitter ROWS H0 M0 H1 M1 H2 M2 H3 M3 FORMAT\n" (rows 4, map format 1)
//   the splitter parameter map
//   four times the current and the minimum height of a pane, little-endian int32
//   four times: 255-byte block "#View PANE Version 1\n Length N TYPE T", then N bytes: the
//               view's parameter map (type 1) or its 344-byte request image (type 0)
//
// The windows fill a record from a chart and build a chart from one; this code only converts.
// Plain data and pure functions; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "chart/record/chartrequest.h"
#include "indicators/settings.h"

class CByteReader;

inline constexpr int kChartPanes = 4;
inline constexpr size_t kChartRecordBlockSize = 255;
inline constexpr int kChartMapFormat = 1;
inline constexpr int kChartViewVersion = 1;
inline constexpr int32_t kViewTypeBinary = 0;
inline constexpr int32_t kViewTypeMap = 1;
// The second trade signal kind: a record naming it is read into its own slot and ends the list.
inline constexpr int kSecondTradeSignalKind = 14;
inline constexpr const char* kSecondTradeSignalName = "Veltrix13";
inline constexpr int kTradeSignalKind = 0;

struct CPaneHeight {
  int32_t current = 0;
  int32_t minimum = 0;
  bool operator==(const CPaneHeight&) const = default;
};

struct CChartRecord {
  CIndicatorSettingsTable m_indicatorSettings;  // in kind-index order
  int32_t m_lastVisiblePane = 0;                // the largest pane of an inserted indicator
  std::array<CPaneHeight, kChartPanes> m_paneHeights;
  int32_t m_contractSize = 0;                      // "NTS"
  int32_t m_calcValue = 0;                         // "LTP"
  std::array<CChartRequest, kChartPanes> m_views;  // pane 0 drives the data request
};

// A new chart's record: each settings record copied from the application's table with the
// alert kept, the autoscan flag and the indicator pointer cleared, listed set, order execution
// switched off and nothing inserted; the money-management and historical-simulation blocks come
// from `defaultBlocks`. Each view's request is `request` with its row set to the pane.
CChartRecord NewChartRecord(const CIndicatorSettingsTable& appTable,
                            const CFormatBlocks& defaultBlocks, const CChartRequest& request);

// The largest pane among the inserted indicators, 0 when none is inserted.
int32_t LowestPaneInUse(const CIndicatorSettingsTable& settings);

// The record as the workspace file holds it.
std::string WriteChartRecord(const CChartRecord& record);

enum class ChartRecordStatus {
  kOk,
  kBadSplitterBlock,  // no "#Splitter" line with its ten numbers, or a map format other than 1
  kBadSplitterMap,    // the splitter map has no end inside the record
  kBadValue,          // a pane number or parameter count out of range
  kShortPaneHeights,  // the record ends inside the pane heights
  kBadViewRecord,     // a view header that does not parse, or a length beyond the record
};
// A short lower-case description for the log.
const char* ChartRecordStatusName(ChartRecordStatus status);

// Reads a record over `*record`, which holds what a new chart holds: keys the record lacks keep
// those values. Nothing is read beyond `bytes`. On any failure `*record` is left as it was.
// The stored values are taken as they stand; PrepareLoadedRequest moves the dates to today.
ChartRecordStatus ReadChartRecord(std::string_view bytes, CChartRecord* record);

// The title a chart gets when it is created or loaded: the symbol, "(OE:SYMBOL) " when the
// trade signal's order execution trades another symbol, the interval (" 5 Minute Interval",
// " Daily", " Weekly", " Monthly", " 500-Tick Bars", nothing for a file chart), then
// " (Autoscan)" and " (Historical Simulation)" where they apply.
std::string ChartTitle(const CChartRecord& record);
