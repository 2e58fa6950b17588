// The per-kind settings records (factory, custom and current layers of parameters, plot
// formats, pane and alert), the application's table of them, and the application-wide chart
// format with its "CustomDefaults" file. User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "indicators/blocks.h"
#include "indicators/indicator.h"

// One plot format: factory, custom and current colour, style and weight.
struct CIndicatorPlot {
  std::string m_name;
  uint32_t m_colourDefault = 0;
  int32_t m_styleDefault = 0;
  int32_t m_weightDefault = 0;
  uint32_t m_colourCustom = 0;
  int32_t m_styleCustom = 0;
  int32_t m_weightCustom = 0;
  uint32_t m_colour = 0;
  int32_t m_style = 0;
  int32_t m_weight = 0;
  int32_t m_paintKind = 0;
};

inline constexpr int kMaxIndicatorParams = 13;
inline constexpr int kMaxIndicatorPlots = 4;

struct CIndicatorSettings {
  std::string m_name;
  int32_t m_alert = 0;
  int32_t m_alertDefault = 0;
  int32_t m_alertCustom = 0;
  int32_t m_hasAlert = 0;
  int32_t m_autoscan = 0;
  int32_t m_inserted = 0;
  int32_t m_listed = 0;
  int32_t m_plotUsed[kMaxIndicatorPlots] = {0, 0, 0, 0};
  CIndicatorPlot m_plots[kMaxIndicatorPlots];
  int32_t m_subgraphDefault = 0;
  int32_t m_subgraphCustom = 0;
  int32_t m_subgraph = 0;
  int32_t m_paramCount = 0;
  CIndicatorParam m_params[kMaxIndicatorParams];
  CIndicatorParam m_paramsDefault[kMaxIndicatorParams];
  CIndicatorParam m_paramsCustom[kMaxIndicatorParams];
  CIndicator* m_indicator = nullptr;  // not owned: the bar set owns it
  OrderExecSettings m_orderExec;
  OrderExecSettings m_orderExecCustom;
  CFormatBlocks m_format;
};

using CIndicatorSettingsTable = std::array<CIndicatorSettings, 15>;

// Fills the table with every kind's factory values in all three layers; `defaultBlocks` are the
// application's default money-management and historical-simulation blocks. The caller then
// overlays the saved indicator formats.
void InitIndicatorDefaults(CIndicatorSettingsTable& table, const CFormatBlocks& defaultBlocks);

// The pieces of a value text of the format dialog, one value per line: "\n" and "\r" both end
// a line, empty lines are skipped.
std::vector<std::string> SplitValueLines(const std::string& text);

// The format dialog's three default buttons, on one record.
void ResetToFactory(CIndicatorSettings& record);
// `valueLines`: one value per line ("\n" and "\r" both separate, empty lines skipped) for the
// custom parameters in order; `alertChecked` becomes the custom alert.
void SaveAsCustom(CIndicatorSettings& record, const std::string& valueLines, bool alertChecked);
void ResetToCustom(CIndicatorSettings& record);

// The application-wide chart appearance.
struct CChartFormat {
  uint32_t m_axisColour = 0xE6E6E6;
  int32_t m_axisColourIndex = 6;
  uint32_t m_splitterColour = 0x0000FF;
  int32_t m_splitterColourIndex = 11;
  uint32_t m_gridColour = 0x666666;
  int32_t m_gridColourIndex = 8;
  uint32_t m_backgroundColour = 0x000000;
  int32_t m_backgroundColourIndex = 0;
  int32_t m_showGrid = 0;
  int32_t m_showStatusLine = 1;
  std::string m_labelFace = "Verdana";
  int32_t m_labelSize = 8;
  int32_t m_labelBold = 0;
  int32_t m_labelItalic = 0;
  uint32_t m_labelColour = 0xC0C0C0;
  int32_t m_reserved = 7;
  std::string m_statusFace = "Verdana";
  int32_t m_statusSize = 8;
  int32_t m_statusBold = 0;
  int32_t m_statusItalic = 0;
  uint32_t m_statusColour = 0xFFFFFF;
  int32_t m_barSpacing = 40;
  int32_t m_maxBarWidth = 0;

  bool operator==(const CChartFormat&) const = default;
};

inline constexpr const char* kCustomDefaultsFileName = "CustomDefaults";
inline constexpr size_t kCustomDefaultsSize = 596;
inline constexpr const char* kCustomDefaultsOpenFailedText =
    "System Error. Cannot open file for custom defaults save.";
inline constexpr const char* kCustomDefaultsShortWriteText =
    "System Error. Cannot save custom defaults file.  Check disk space.";
inline constexpr const char* kNoCustomDefaultsText = "You do not have a Custom Defaults File.";
inline constexpr const char* kCustomDefaultsReadFailedText =
    "System Error. Cannot read custom defaults file.";

// The 596-byte image of a format, and back (false unless `size` is at least 596).
std::array<uint8_t, kCustomDefaultsSize> EncodeChartFormat(const CChartFormat& format);
bool DecodeChartFormat(const uint8_t* data, size_t size, CChartFormat* format);

// Start-up: true when a whole record was read from `path` into `*format`; otherwise `*format`
// is left as it is (the caller keeps the factory format).
bool LoadCustomChartFormat(const std::string& path, CChartFormat* format);
// "Save As Custom Defaults": writes `format` to `path`; reports a failure through the prompts.
bool SaveCustomChartFormat(const std::string& path, const CChartFormat& format);
// "Reset to Custom Defaults": reads `path` into `*format`, reporting a missing or short file.
bool ResetToCustomChartFormat(const std::string& path, CChartFormat* format);
// "Delete Custom Defaults": removes the file; nothing is reported.
void DeleteCustomChartFormat(const std::string& path);
