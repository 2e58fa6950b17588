/*
 * Keeps the per-kind indicator settings records and the chart format file. InitIndicatorDefaults
 * fills each record from the kind table, giving parameters, alert, plots and pane a live value
 * plus a factory copy and a custom copy. ResetToFactory and ResetToCustom copy a stored set back
 * into the live one, and SaveAsCustom stores the live plots and pane, together with the dialog's
 * value lines, as the custom set. The chart format is one fixed-size record written field by
 * field; loading refuses a file shorter than that record, and saving replaces the file whole.
 */
#include "indicators/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/bytecodec.h"
#include "base/fileio.h"
#include "base/prompts.h"
#include "indicators/kinds.h"

// Splits on both '\n' and '\r' and drops empty pieces, so "3\r\n\r\n14" gives {"3", "14"}. A blank
// line therefore holds no position, and the values after it move up one place.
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

namespace {

// Each face name sits in a 256-byte field, cut to fit and ended by a zero byte.
constexpr size_t kFaceFieldSize = 256;

// Reads up to one record's worth of the file; an error when it cannot be opened.
bool ReadChartFormatFile(const std::string& path, std::vector<uint8_t>* bytes) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  // At most one record is read: a longer file is cut to it, and a shorter one gives fewer bytes,
  // which DecodeChartFormat then refuses. A read error also just gives fewer bytes, not false.
  bytes->resize(kCustomDefaultsSize);
  size_t got = std::fread(bytes->data(), 1, kCustomDefaultsSize, file);
  bytes->resize(got);
  std::fclose(file);
  return true;
}

}  // namespace

// Works in three passes. The first clears every record in the table. The second fills records 0 to
// kIndicatorKindCount-1 from the kinds, so the table must hold at least that many. The third
// copies the live plots and pane into their custom and default copies, so all three start equal.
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
      // A null name marks a plot slot the kind lacks; that slot stays unused and keeps its cleared
      // name.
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
  // Every plot slot is copied, unused ones included, so reset and save later loop over all slots
  // without checking m_plotUsed.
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
  // The loop is bounded by both the record's count and the array size, so a count above
  // kMaxIndicatorParams cannot run past the arrays.
  for (int i = 0; i < record.m_paramCount && i < kMaxIndicatorParams; ++i) {
    record.m_params[i] = record.m_paramsDefault[i];
  }
  record.m_alert = record.m_alertDefault;
  // A factory reset also turns order execution off. ResetToCustom leaves it as it is, and it
  // leaves the alert as it is too.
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
  // Only as many custom values are set as there are lines, capped at the parameter count. For
  // example, with 4 parameters and 2 lines, custom values 0 and 1 are set from the text, while 2
  // and 3 keep their earlier values. Extra lines are ignored.
  int count = std::min<int>(static_cast<int>(lines.size()),
                            std::min(record.m_paramCount, kMaxIndicatorParams));
  for (int i = 0; i < count; ++i) record.m_paramsCustom[i].SetFromText(lines[i]);
  record.m_subgraphCustom = record.m_subgraph;
  // The custom alert comes from the dialog's check box, not from m_alert.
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

// The field order here is the file layout, and DecodeChartFormat must read the fields in exactly
// the same order. The image starts zero-filled, so any bytes past the written fields are zero.
std::array<uint8_t, kCustomDefaultsSize> EncodeChartFormat(const CChartFormat& f) {
  CByteWriter out;
  out.U32(f.m_axisColour);
  out.I32(f.m_axisColourIndex);
  out.U32(f.m_splitterColour);
  out.I32(f.m_splitterColourIndex);
  out.U32(f.m_gridColour);
  out.I32(f.m_gridColourIndex);
  out.U32(f.m_backgroundColour);
  out.I32(f.m_backgroundColourIndex);
  out.I32(f.m_showGrid);
  out.I32(f.m_showStatusLine);
  out.FixedText(f.m_labelFace, kFaceFieldSize);
  out.I32(f.m_labelSize);
  out.I32(f.m_labelBold);
  out.I32(f.m_labelItalic);
  out.U32(f.m_labelColour);
  out.I32(f.m_reserved);
  out.FixedText(f.m_statusFace, kFaceFieldSize);
  out.I32(f.m_statusSize);
  out.I32(f.m_statusBold);
  out.I32(f.m_statusItalic);
  out.U32(f.m_statusColour);
  out.I32(f.m_barSpacing);
  out.I32(f.m_maxBarWidth);
  std::array<uint8_t, kCustomDefaultsSize> image{};
  std::memcpy(image.data(), out.Data().data(), std::min(out.Size(), image.size()));
  return image;
}

bool DecodeChartFormat(const uint8_t* data, size_t size, CChartFormat* format) {
  // Shorter input is refused. Longer input is accepted, but the reader sees only the first
  // kCustomDefaultsSize bytes.
  if (size < kCustomDefaultsSize) return false;
  CByteReader in(data, kCustomDefaultsSize);
  CChartFormat f;
  in.U32(&f.m_axisColour);
  in.I32(&f.m_axisColourIndex);
  in.U32(&f.m_splitterColour);
  in.I32(&f.m_splitterColourIndex);
  in.U32(&f.m_gridColour);
  in.I32(&f.m_gridColourIndex);
  in.U32(&f.m_backgroundColour);
  in.I32(&f.m_backgroundColourIndex);
  in.I32(&f.m_showGrid);
  in.I32(&f.m_showStatusLine);
  in.FixedText(kFaceFieldSize, &f.m_labelFace);
  in.I32(&f.m_labelSize);
  in.I32(&f.m_labelBold);
  in.I32(&f.m_labelItalic);
  in.U32(&f.m_labelColour);
  in.I32(&f.m_reserved);
  in.FixedText(kFaceFieldSize, &f.m_statusFace);
  in.I32(&f.m_statusSize);
  in.I32(&f.m_statusBold);
  in.I32(&f.m_statusItalic);
  in.U32(&f.m_statusColour);
  in.I32(&f.m_barSpacing);
  in.I32(&f.m_maxBarWidth);
  // The result is written only after every field has been read, so a failed decode leaves the
  // caller's format unchanged.
  if (!in.Ok()) return false;
  *format = f;
  return true;
}

// Reports failure silently, whereas ResetToCustomChartFormat shows a message that tells a missing
// file apart from an unreadable one.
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
  // The result of remove is ignored, so a file that is already missing is not treated as an error.
  std::remove(path.c_str());
}
