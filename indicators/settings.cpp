#include "indicators/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/fileio.h"
#include "base/prompts.h"
#include "indicators/kinds.h"

namespace {

// The pieces of a multi-line value text: "\n" and "\r" both end a line, empty lines are skipped.
std::vector<std::string> SplitValueLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n' || c == '\r') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void PutWord(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
  at[2] = static_cast<uint8_t>(value >> 16);
  at[3] = static_cast<uint8_t>(value >> 24);
}

uint32_t GetWord(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

constexpr size_t kFaceFieldSize = 256;

// A face name and its terminating zero in a 256-byte field; a longer name is cut to fit.
void PutFace(uint8_t* at, const std::string& face) {
  size_t n = std::min(face.size(), kFaceFieldSize - 1);
  std::memcpy(at, face.data(), n);
  std::memset(at + n, 0, kFaceFieldSize - n);
}

std::string GetFace(const uint8_t* at) {
  size_t n = 0;
  while (n < kFaceFieldSize && at[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(at), n);
}

// Reads up to one record's worth of the file; an error when it cannot be opened.
bool ReadChartFormatFile(const std::string& path, std::vector<uint8_t>* bytes) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  bytes->resize(kCustomDefaultsSize);
  size_t got = std::fread(bytes->data(), 1, kCustomDefaultsSize, file);
  bytes->resize(got);
  std::fclose(file);
  return true;
}

}  // namespace

void InitIndicatorDefaults(CIndicatorSettingsTable& table, const CFormatBlocks& defaultBlocks) {
  for (CIndicatorSettings& record : table) {
    record.m_indicator = nullptr;
    record.m_alert = record.m_alertDefault = record.m_alertCustom = 0;
    record.m_hasAlert = record.m_autoscan = record.m_listed = 0;
    record.m_subgraph = record.m_subgraphDefault = 0;
    record.m_orderExec.m_enabled = 0;
    for (int k = 0; k < kMaxIndicatorPlots; ++k) {
      record.m_plotUsed[k] = 0;
      record.m_plots[k].m_name.clear();
    }
    for (CIndicatorParam& param : record.m_params) param.m_name.clear();
    record.m_format = defaultBlocks;
  }
  for (int index = 0; index < kIndicatorKindCount; ++index) {
    const CIndicatorKind& kind = IndicatorKind(index);
    CIndicatorSettings& record = table[index];
    record.m_name = kind.name;
    record.m_paramCount = kind.paramCount;
    for (int i = 0; i < kind.paramCount; ++i) {
      CIndicatorParam param = ParamFromDefault(kind.params[i]);
      record.m_params[i] = param;
      record.m_paramsDefault[i] = param;
      record.m_paramsCustom[i] = param;
    }
    if (kind.hasAlert) {
      record.m_hasAlert = 1;
      int32_t on = kind.alertOn ? 1 : 0;
      record.m_alert = record.m_alertDefault = record.m_alertCustom = on;
    }
    record.m_listed = 1;
    for (int k = 0; k < kMaxIndicatorPlots; ++k) {
      const CPlotDefault& plot = kind.plots[k];
      if (!plot.name) continue;
      record.m_plotUsed[k] = 1;
      record.m_plots[k].m_name = plot.name;
      record.m_plots[k].m_colour = plot.colour;
      record.m_plots[k].m_style = plot.style;
      record.m_plots[k].m_weight = plot.weight;
      record.m_plots[k].m_paintKind = plot.paintKind;
    }
    record.m_subgraph = kind.pane;
  }
  for (CIndicatorSettings& record : table) {
    for (CIndicatorPlot& plot : record.m_plots) {
      plot.m_colourCustom = plot.m_colour;
      plot.m_styleCustom = plot.m_style;
      plot.m_weightCustom = plot.m_weight;
      plot.m_colourDefault = plot.m_colourCustom;
      plot.m_styleDefault = plot.m_styleCustom;
      plot.m_weightDefault = plot.m_weightCustom;
    }
    record.m_subgraphCustom = record.m_subgraph;
    record.m_subgraphDefault = record.m_subgraphCustom;
    record.m_format = defaultBlocks;
  }
}

void ResetToFactory(CIndicatorSettings& record) {
  for (int i = 0; i < record.m_paramCount && i < kMaxIndicatorParams; ++i) {
    record.m_params[i] = record.m_paramsDefault[i];
  }
  record.m_alert = record.m_alertDefault;
  record.m_orderExec.m_enabled = 0;
  record.m_subgraph = record.m_subgraphDefault;
  for (CIndicatorPlot& plot : record.m_plots) {
    plot.m_colour = plot.m_colourDefault;
    plot.m_style = plot.m_styleDefault;
    plot.m_weight = plot.m_weightDefault;
  }
}

void SaveAsCustom(CIndicatorSettings& record, const std::string& valueLines, bool alertChecked) {
  std::vector<std::string> lines = SplitValueLines(valueLines);
  int count = std::min<int>(static_cast<int>(lines.size()),
                            std::min(record.m_paramCount, kMaxIndicatorParams));
  for (int i = 0; i < count; ++i) record.m_paramsCustom[i].SetFromText(lines[i]);
  record.m_subgraphCustom = record.m_subgraph;
  record.m_alertCustom = alertChecked ? 1 : 0;
  for (CIndicatorPlot& plot : record.m_plots) {
    plot.m_colourCustom = plot.m_colour;
    plot.m_styleCustom = plot.m_style;
    plot.m_weightCustom = plot.m_weight;
  }
}

void ResetToCustom(CIndicatorSettings& record) {
  for (int i = 0; i < record.m_paramCount && i < kMaxIndicatorParams; ++i) {
    record.m_params[i] = record.m_paramsCustom[i];
  }
  record.m_subgraph = record.m_subgraphCustom;
  for (CIndicatorPlot& plot : record.m_plots) {
    plot.m_colour = plot.m_colourCustom;
    plot.m_style = plot.m_styleCustom;
    plot.m_weight = plot.m_weightCustom;
  }
}

std::array<uint8_t, kCustomDefaultsSize> EncodeChartFormat(const CChartFormat& f) {
  std::array<uint8_t, kCustomDefaultsSize> image{};
  uint8_t* p = image.data();
  const uint32_t head[10] = {f.m_axisColour,
                             static_cast<uint32_t>(f.m_axisColourIndex),
                             f.m_splitterColour,
                             static_cast<uint32_t>(f.m_splitterColourIndex),
                             f.m_gridColour,
                             static_cast<uint32_t>(f.m_gridColourIndex),
                             f.m_backgroundColour,
                             static_cast<uint32_t>(f.m_backgroundColourIndex),
                             static_cast<uint32_t>(f.m_showGrid),
                             static_cast<uint32_t>(f.m_showStatusLine)};
  for (uint32_t word : head) {
    PutWord(p, word);
    p += 4;
  }
  PutFace(p, f.m_labelFace);
  p += kFaceFieldSize;
  const uint32_t label[5] = {
      static_cast<uint32_t>(f.m_labelSize), static_cast<uint32_t>(f.m_labelBold),
      static_cast<uint32_t>(f.m_labelItalic), f.m_labelColour, static_cast<uint32_t>(f.m_reserved)};
  for (uint32_t word : label) {
    PutWord(p, word);
    p += 4;
  }
  PutFace(p, f.m_statusFace);
  p += kFaceFieldSize;
  const uint32_t status[6] = {
      static_cast<uint32_t>(f.m_statusSize),   static_cast<uint32_t>(f.m_statusBold),
      static_cast<uint32_t>(f.m_statusItalic), f.m_statusColour,
      static_cast<uint32_t>(f.m_barSpacing),   static_cast<uint32_t>(f.m_maxBarWidth)};
  for (uint32_t word : status) {
    PutWord(p, word);
    p += 4;
  }
  return image;
}

bool DecodeChartFormat(const uint8_t* data, size_t size, CChartFormat* format) {
  if (size < kCustomDefaultsSize) return false;
  CChartFormat f;
  const uint8_t* p = data;
  auto word = [&p]() {
    uint32_t value = GetWord(p);
    p += 4;
    return value;
  };
  auto sword = [&word]() { return static_cast<int32_t>(word()); };
  f.m_axisColour = word();
  f.m_axisColourIndex = sword();
  f.m_splitterColour = word();
  f.m_splitterColourIndex = sword();
  f.m_gridColour = word();
  f.m_gridColourIndex = sword();
  f.m_backgroundColour = word();
  f.m_backgroundColourIndex = sword();
  f.m_showGrid = sword();
  f.m_showStatusLine = sword();
  f.m_labelFace = GetFace(p);
  p += kFaceFieldSize;
  f.m_labelSize = sword();
  f.m_labelBold = sword();
  f.m_labelItalic = sword();
  f.m_labelColour = word();
  f.m_reserved = sword();
  f.m_statusFace = GetFace(p);
  p += kFaceFieldSize;
  f.m_statusSize = sword();
  f.m_statusBold = sword();
  f.m_statusItalic = sword();
  f.m_statusColour = word();
  f.m_barSpacing = sword();
  f.m_maxBarWidth = sword();
  *format = f;
  return true;
}

bool LoadCustomChartFormat(const std::string& path, CChartFormat* format) {
  std::vector<uint8_t> bytes;
  if (!ReadChartFormatFile(path, &bytes)) return false;
  return DecodeChartFormat(bytes.data(), bytes.size(), format);
}

bool SaveCustomChartFormat(const std::string& path, const CChartFormat& format) {
  std::array<uint8_t, kCustomDefaultsSize> image = EncodeChartFormat(format);
  // The whole record replaces the old file at once, so a failed write never leaves a short
  // file that the next start would refuse.
  CAtomicFile file;
  if (!file.Open(path)) {
    UserPrompts().ShowMessage(kCustomDefaultsOpenFailedText);
    return false;
  }
  if (!file.Write(std::string_view(reinterpret_cast<const char*>(image.data()), image.size())) ||
      !file.Commit()) {
    UserPrompts().ShowMessage(kCustomDefaultsShortWriteText);
    return false;
  }
  return true;
}

bool ResetToCustomChartFormat(const std::string& path, CChartFormat* format) {
  std::vector<uint8_t> bytes;
  if (!ReadChartFormatFile(path, &bytes)) {
    UserPrompts().ShowMessage(kNoCustomDefaultsText);
    return false;
  }
  if (!DecodeChartFormat(bytes.data(), bytes.size(), format)) {
    UserPrompts().ShowMessage(kCustomDefaultsReadFailedText);
    return false;
  }
  return true;
}

void DeleteCustomChartFormat(const std::string& path) {
  std::remove(path.c_str());
}
