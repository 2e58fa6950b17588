/*
 * Converts a chart record (indicator settings, pane heights and one view request per pane) to a
 * byte string and parses it back. WriteChartRecord emits, in order, a fixed-size "#Splitter" text
 * block, a key/value map whose keys are prefixed by kind index (and by plot or parameter index), a
 * raw copy of the pane heights, and then for each pane a "#View" header block followed by its map
 * body. ReadChartRecord walks the same order on a copy of the caller's record, so the caller's
 * record changes only when every stage succeeds; otherwise the first failing stage is returned as
 * a ChartRecordStatus. NewChartRecord builds a fresh record, and ChartTitle derives a display
 * title from one.
 */
#include "chart/record/chartrecord.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "base/bytecodec.h"
#include "base/strprintf.h"
#include "chart/record/parammap.h"

namespace {

// The fields other installations read these texts into.
constexpr size_t kKindNameField = 52;
constexpr size_t kPlotNameField = 32;
constexpr size_t kParamTextField = 100;
constexpr size_t kOrderExecNameField = 20;
constexpr size_t kOrderExecAccountField = 50;
constexpr size_t kOrderExecSymbolField = 21;

// ---- the fixed text blocks ----

std::string Block(const std::string& text) {
  // Every header goes through FixedText with kChartRecordBlockSize, the same size the readers take
  // with in.Block, so writer and reader stay aligned block by block.
  CByteWriter out;
  out.FixedText(text, kChartRecordBlockSize);
  return out.TakeString();
}

// The words of a block's text (up to its first zero byte), split at blanks and line ends.
std::vector<std::string> Words(CByteReader& block) {
  std::string text;
  // The whole remaining block is handed over, so the words come only from this block and never run
  // into the data after it.
  block.FixedText(block.Remaining(), &text);
  std::vector<std::string> words;
  size_t at = 0;
  while ((at = text.find_first_not_of(" \t\r\n", at)) != std::string::npos) {
    // On the last word find_first_of returns npos, which min clamps to the text size; for "a b"
    // this gives "a" (0..1), then "b" (2..3).
    const size_t end = std::min(text.find_first_of(" \t\r\n", at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

template <typename T>
bool Number(std::string_view word, T* value) {
  // The parse succeeds only if the entire word is consumed, so "12x" and "" both fail; from_chars
  // also rejects a leading '+'.
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *value);
  return ec == std::errc() && end == word.data() + word.size();
}

// ---- the splitter map ----

std::string Key(int kind, const char* key) {
  // For example, Key(3, "NAME") gives "3NAME".
  return StrPrintf("%d%s", kind, key);
}
// For example, Key(3, 2, "PTNM") gives "3_2PTNM". The underscore separates the kind from the plot
// or parameter index.
std::string Key(int kind, int index, const char* key) {
  return StrPrintf("%d_%d%s", kind, index, key);
}

// Position i here must match position i in MoneyWord, because both loops pair key and field by
// index alone.
constexpr const char* kMoneyKeys[9] = {"MEB", "MSB", "MCPU", "MRI", "MRD",
                                       "MFI", "MFD", "MMG",  "MPR"};

int32_t* MoneyWord(CMoneyManagementBlock& mm, int i) {
  int32_t* words[9] = {&mm.m_mmEnabled, &mm.m_startBalance, &mm.m_sharesPerUnit,
                       &mm.m_rriMode,   &mm.m_rrdMode,      &mm.m_rriAmount,
                       &mm.m_rrdAmount, &mm.m_reserved7,    &mm.m_equityUsage};
  return words[i];
}

// The view ends at the first zero byte, or covers all `size` chars if none is present; it never
// reads past the array.
std::string_view ArrayText(const char* chars, size_t size) {
  return std::string_view(chars, std::find(chars, chars + size, '\0') - chars);
}

// The order-execution block under `prefix` ("OE" or "COE"); the custom copy stops before the
// real-time execution fields.
void WriteOrderExec(CParamMapWriter& out, int kind, const char* prefix, const OrderExecSettings& oe,
                    bool custom) {
  // For kind 1, prefix "COE" and name "TM" the key is "1COETM"; the empty name gives the enable
  // key "1COE".
  const auto key = [&](const char* name) {
    return Key(kind, (std::string(prefix) + name).c_str());
  };
  out.Int(key(""), oe.m_enabled);
  out.Byte(key("TM"), oe.m_flags);
  out.Byte(key("OT"), oe.m_limit);
  out.Float(key("BS"), oe.m_buySlippage);
  out.Float(key("SS"), oe.m_sellSlippage);
  out.Int(key("PST"), oe.m_positionKind);
  out.Long(key("PS"), oe.m_positionSize);
  out.Int(key("SSS"), oe.m_separateShortSell);
  out.Text(key("CN"), ArrayText(oe.m_clientName, sizeof oe.m_clientName));
  out.Text(key("AC"), ArrayText(oe.m_account, sizeof oe.m_account));
  out.Byte(key("TST"), oe.m_otherSymbol);
  out.Text(key("TAS"), ArrayText(oe.m_tradingSymbol, sizeof oe.m_tradingSymbol));
  // The writer and ReadOrderExec must stop at the same field, or the custom block would gain keys
  // that are never read.
  if (custom) return;
  out.Int(key("ENF"), oe.m_rtMode);
  out.Int(key("DM"), oe.m_damping);
  out.Int(key("DS"), oe.m_dampingSeconds);
  out.Float(key("DP"), oe.m_dampingPercent);
  out.Int(key("LT"), oe.m_longTrades);
  out.Int(key("ST"), oe.m_shortTrades);
}

void ReadOrderExec(const CParamMap& map, int kind, const char* prefix, OrderExecSettings* oe,
                   bool custom) {
  const auto key = [&](const char* name) {
    return Key(kind, (std::string(prefix) + name).c_str());
  };
  map.Int(key(""), &oe->m_enabled);
  map.Byte(key("TM"), &oe->m_flags);
  map.Byte(key("OT"), &oe->m_limit);
  map.Float(key("BS"), &oe->m_buySlippage);
  map.Float(key("SS"), &oe->m_sellSlippage);
  map.Int(key("PST"), &oe->m_positionKind);
  map.Int(key("PS"), &oe->m_positionSize);
  map.Int(key("SSS"), &oe->m_separateShortSell);
  // These static_asserts tie the char array sizes to the field lengths passed to Chars below, so
  // resizing an array without updating its constant fails to compile.
  static_assert(sizeof oe->m_clientName == kOrderExecNameField);
  static_assert(sizeof oe->m_account == kOrderExecAccountField);
  static_assert(sizeof oe->m_tradingSymbol == kOrderExecSymbolField);
  map.Chars(key("CN"), oe->m_clientName, kOrderExecNameField);
  map.Chars(key("AC"), oe->m_account, kOrderExecAccountField);
  map.Byte(key("TST"), &oe->m_otherSymbol);
  map.Chars(key("TAS"), oe->m_tradingSymbol, kOrderExecSymbolField);
  if (custom) return;
  map.Int(key("ENF"), &oe->m_rtMode);
  map.Int(key("DM"), &oe->m_damping);
  map.Int(key("DS"), &oe->m_dampingSeconds);
  map.Float(key("DP"), &oe->m_dampingPercent);
  map.Int(key("LT"), &oe->m_longTrades);
  map.Int(key("ST"), &oe->m_shortTrades);
}

// The same `lastPane` is written under each kind's "MVR" key, so every kind carries a copy of the
// record-wide value.
void WriteKind(CParamMapWriter& out, int u, const CIndicatorSettings& s, int32_t lastPane) {
  out.Int(Key(u, "MVR"), lastPane);
  out.Text(Key(u, "NAME"), s.m_name);
  out.Int(Key(u, "AO"), s.m_alert);
  out.Int(Key(u, "HA"), s.m_hasAlert);
  out.Int(Key(u, "IC"), s.m_inserted);
  out.Int(Key(u, "IU"), s.m_listed);
  for (int k = 0; k < kMaxIndicatorPlots; ++k) {
    // Plot flags are numbered from 1 ("HP1", "HP2", ...), while the per-plot keys below use
    // 0-based indexes.
    out.Int(Key(u, StrPrintf("HP%d", k + 1).c_str()), s.m_plotUsed[k]);
  }
  out.Int(Key(u, "DSB"), s.m_subgraphDefault);
  out.Int(Key(u, "CDSB"), s.m_subgraphCustom);
  out.Int(Key(u, "SB"), s.m_subgraph);
  out.Int(Key(u, "NP"), s.m_paramCount);
  // A local copy is taken because MoneyWord needs a non-const block and `s` is const here.
  CMoneyManagementBlock mm = s.m_format.mm;
  for (int i = 0; i < 9; ++i) out.Int(Key(u, kMoneyKeys[i]), *MoneyWord(mm, i));

  for (int k = 0; k < kMaxIndicatorPlots; ++k) {
    const CIndicatorPlot& p = s.m_plots[k];
    out.Text(Key(u, k, "PTNM"), p.m_name);
    out.Long(Key(u, k, "PTDC"), p.m_colourDefault);
    out.Int(Key(u, k, "PTDS"), p.m_styleDefault);
    out.Int(Key(u, k, "PTDW"), p.m_weightDefault);
    out.Long(Key(u, k, "PTCDC"), p.m_colourCustom);
    out.Int(Key(u, k, "PTCDS"), p.m_styleCustom);
    out.Int(Key(u, k, "PTCDW"), p.m_weightCustom);
    out.Long(Key(u, k, "PTCL"), p.m_colour);
    out.Int(Key(u, k, "PTSY"), p.m_style);
    out.Int(Key(u, k, "PTWT"), p.m_weight);
    out.Int(Key(u, k, "PT"), p.m_paintKind);
  }
  for (int j = 0; j < kMaxIndicatorParams; ++j) {
    const CIndicatorParam& d = s.m_paramsDefault[j];
    out.Text(Key(u, j, "DPSV"), d.m_text);
    out.Float(Key(u, j, "DPFV"), d.m_float);
    out.Int(Key(u, j, "DPIV"), d.m_int);
    // Bools are stored as byte 0 or 1; ReadParam treats any nonzero byte as true.
    out.Byte(Key(u, j, "DPBV"), d.m_bool ? 1 : 0);
    out.Int(Key(u, j, "DPTP"), d.m_kind);
    const CIndicatorParam& c = s.m_paramsCustom[j];
    out.Text(Key(u, j, "CDPSV"), c.m_text);
    out.Float(Key(u, j, "CDPFV"), c.m_float);
    out.Byte(Key(u, j, "CDPBV"), c.m_bool ? 1 : 0);
    out.Int(Key(u, j, "CDPIV"), c.m_int);
    out.Int(Key(u, j, "CDPTP"), c.m_kind);
    const CIndicatorParam& p = s.m_params[j];
    out.Text(Key(u, j, "PRNM"), p.m_name);
    out.Float(Key(u, j, "PRFV"), p.m_float);
    out.Byte(Key(u, j, "PRBV"), p.m_bool ? 1 : 0);
    out.Int(Key(u, j, "PRIV"), p.m_int);
    out.Int(Key(u, j, "PRTP"), p.m_kind);
  }
  WriteOrderExec(out, u, "OE", s.m_orderExec, false);
  WriteOrderExec(out, u, "COE", s.m_orderExecCustom, true);
}

// One parameter layer; `text` names the key of the text value, or of the parameter's key in
// the current layer, which stores its key instead of its text value.
void ReadParam(const CParamMap& map, int u, int j, const char* text, const char* flt,
               const char* flag, const char* integer, const char* kind, std::string* textField,
               CIndicatorParam* p) {
  // `textField` is passed apart from `p` because the current layer stores the name in m_name,
  // while the default and custom layers use m_text.
  map.Text(Key(u, j, text), textField, kParamTextField);
  map.Float(Key(u, j, flt), &p->m_float);
  // `b` starts from the current value and is copied back only when the key exists, so a missing
  // key leaves m_bool unchanged.
  uint8_t b = p->m_bool ? 1 : 0;
  if (map.Byte(Key(u, j, flag), &b)) p->m_bool = b != 0;
  map.Int(Key(u, j, integer), &p->m_int);
  map.Int(Key(u, j, kind), &p->m_kind);
}

// The keys under prefix `u` into `s`.
void ReadKind(const CParamMap& map, int u, CIndicatorSettings* s, int32_t* lastPane) {
  // Each kind read overwrites `lastPane`, so the last kind holding an "MVR" key decides its value.
  map.Int(Key(u, "MVR"), lastPane);
  map.Text(Key(u, "NAME"), &s->m_name, kKindNameField);
  map.Int(Key(u, "AO"), &s->m_alert);
  map.Int(Key(u, "HA"), &s->m_hasAlert);
  map.Int(Key(u, "IC"), &s->m_inserted);
  map.Int(Key(u, "IU"), &s->m_listed);
  for (int k = 0; k < kMaxIndicatorPlots; ++k) {
    map.Int(Key(u, StrPrintf("HP%d", k + 1).c_str()), &s->m_plotUsed[k]);
  }
  map.Int(Key(u, "DSB"), &s->m_subgraphDefault);
  map.Int(Key(u, "CDSB"), &s->m_subgraphCustom);
  map.Int(Key(u, "SB"), &s->m_subgraph);
  map.Int(Key(u, "NP"), &s->m_paramCount);
  for (int i = 0; i < 9; ++i) map.Int(Key(u, kMoneyKeys[i]), MoneyWord(s->m_format.mm, i));

  for (int k = 0; k < kMaxIndicatorPlots; ++k) {
    CIndicatorPlot& p = s->m_plots[k];
    map.Text(Key(u, k, "PTNM"), &p.m_name, kPlotNameField);
    // Colours are read as signed 32-bit and reinterpreted as unsigned, so a stored -1 becomes
    // 0xFFFFFFFF. The field is assigned only when the key is found.
    int32_t colour = int32_t(p.m_colourDefault);
    if (map.Int(Key(u, k, "PTDC"), &colour)) p.m_colourDefault = uint32_t(colour);
    map.Int(Key(u, k, "PTDS"), &p.m_styleDefault);
    map.Int(Key(u, k, "PTDW"), &p.m_weightDefault);
    colour = int32_t(p.m_colourCustom);
    if (map.Int(Key(u, k, "PTCDC"), &colour)) p.m_colourCustom = uint32_t(colour);
    map.Int(Key(u, k, "PTCDS"), &p.m_styleCustom);
    map.Int(Key(u, k, "PTCDW"), &p.m_weightCustom);
    colour = int32_t(p.m_colour);
    if (map.Int(Key(u, k, "PTCL"), &colour)) p.m_colour = uint32_t(colour);
    map.Int(Key(u, k, "PTSY"), &p.m_style);
    map.Int(Key(u, k, "PTWT"), &p.m_weight);
    map.Int(Key(u, k, "PT"), &p.m_paintKind);
  }
  for (int j = 0; j < kMaxIndicatorParams; ++j) {
    CIndicatorParam& d = s->m_paramsDefault[j];
    ReadParam(map, u, j, "DPSV", "DPFV", "DPBV", "DPIV", "DPTP", &d.m_text, &d);
    CIndicatorParam& c = s->m_paramsCustom[j];
    ReadParam(map, u, j, "CDPSV", "CDPFV", "CDPBV", "CDPIV", "CDPTP", &c.m_text, &c);
    CIndicatorParam& p = s->m_params[j];
    ReadParam(map, u, j, "PRNM", "PRFV", "PRBV", "PRIV", "PRTP", &p.m_name, &p);
  }
  ReadOrderExec(map, u, "OE", &s->m_orderExec, false);
  ReadOrderExec(map, u, "COE", &s->m_orderExecCustom, true);
}

// Valid panes are 0 through kChartPanes - 1.
bool IsPane(int32_t pane) {
  return pane >= 0 && pane < kChartPanes;
}

// Checked after both maps are read, because those reads can place any integer in these fields; a
// parameter count of exactly kMaxIndicatorParams is still accepted.
bool ValuesInRange(const CChartRecord& r) {
  if (!IsPane(r.m_lastVisiblePane)) return false;
  for (const CIndicatorSettings& s : r.m_indicatorSettings) {
    if (!IsPane(s.m_subgraph) || !IsPane(s.m_subgraphDefault) || !IsPane(s.m_subgraphCustom)) {
      return false;
    }
    if (s.m_paramCount < 0 || s.m_paramCount > kMaxIndicatorParams) return false;
  }
  return true;
}

// One view record: its header block and its body, read over a cleared request.
bool ReadView(CByteReader& in, CChartRequest* request) {
  // The header must read "#View <pane> Version <v> Length <n> TYPE <t>" with numeric values; pane
  // and version only need to parse, and their values are not compared with anything.
  CByteReader header = in.Block(kChartRecordBlockSize);
  const std::vector<std::string> w = Words(header);
  int32_t pane = 0, version = 0, length = 0, type = 0;
  if (!header.Ok() || w.size() < 8 || w[0] != "#View" || !Number(w[1], &pane) ||
      w[2] != "Version" || !Number(w[3], &version) || w[4] != "Length" || !Number(w[5], &length) ||
      w[6] != "TYPE" || !Number(w[7], &type) || length < 0) {
    return false;
  }
  // A negative length is rejected above before the cast to size_t; body.Ok() then fails when fewer
  // than `length` bytes remain.
  CByteReader body = in.Block(size_t(length));
  if (!body.Ok()) return false;
  // The view is decoded into a fresh request and moved into `*request` only on success, so a
  // failed read leaves the caller's view untouched.
  CChartRequest view;
  if (type == kViewTypeMap) {
    CParamMap map;
    if (!ReadParamMap(body, &map)) return false;
    ReadChartRequestMap(map, &view);
  } else if (type == kViewTypeBinary) {
    // At most 344 bytes are taken; a shorter image leaves the rest of the request cleared.
    CByteWriter image(kChartRequestSize);
    // `n` is the smaller of the body length and kChartRequestSize, which bounds the copy into
    // `image`.
    const size_t n = std::min(body.Remaining(), kChartRequestSize);
    const uint8_t* data = nullptr;
    body.View(n, &data);
    image.Bytes(data, n);
    CByteReader imageReader(image.Data());
    DecodeChartRequest(imageReader, &view);
  } else {
    return false;
  }
  *request = std::move(view);
  return true;
}

}  // namespace

// Copies each application settings entry into the matching slot, then clears the autoscan,
// order-execution enable and inserted flags. It also marks the entry as listed, drops the
// indicator pointer and replaces the format blocks with `defaultBlocks`.
CChartRecord NewChartRecord(const CIndicatorSettingsTable& appTable,
                            const CFormatBlocks& defaultBlocks, const CChartRequest& request) {
  CChartRecord record;
  for (size_t u = 0; u < appTable.size(); ++u) {
    CIndicatorSettings& s = record.m_indicatorSettings[u];
    s = appTable[u];
    s.m_autoscan = 0;
    s.m_listed = 1;
    s.m_indicator = nullptr;
    s.m_orderExec.m_enabled = 0;
    s.m_inserted = 0;
    s.m_format = defaultBlocks;
  }
  for (int pane = 0; pane < kChartPanes; ++pane) {
    record.m_views[pane] = request;
    // Every pane gets the same request, with m_row set to that pane's index.
    record.m_views[pane].m_row = pane;
  }
  return record;
}

// Returns the highest m_subgraph among inserted kinds, or 0 when none is inserted; non-inserted
// kinds are ignored whatever their subgraph.
int32_t LowestPaneInUse(const CIndicatorSettingsTable& settings) {
  int32_t pane = 0;
  for (const CIndicatorSettings& s : settings) {
    if (s.m_inserted != 0) pane = std::max(pane, s.m_subgraph);
  }
  return pane;
}

std::string WriteChartRecord(const CChartRecord& r) {
  const auto& h = r.m_paneHeights;
  // The line holds the pane count, a current/minimum pair for panes 0 to 3, and the map format
  // that ReadChartRecord checks as the tenth number.
  std::string out =
      Block(StrPrintf("#Splitter %d %d %d %d %d %d %d %d %d %d\n", kChartPanes, h[0].current,
                      h[0].minimum, h[1].current, h[1].minimum, h[2].current, h[2].minimum,
                      h[3].current, h[3].minimum, kChartMapFormat));
  CParamMapWriter splitter;
  for (int u = 0; u < int(r.m_indicatorSettings.size()); ++u) {
    WriteKind(splitter, u, r.m_indicatorSettings[u], r.m_lastVisiblePane);
  }
  // These two keys have no kind prefix, so they sit beside the per-kind keys in the same map.
  splitter.Int("LTP", r.m_calcValue);
  splitter.Int("NTS", r.m_contractSize);
  out += splitter.Finish();

  // Eight bytes per pane (two int32s); the reader skips them and keeps the heights from the
  // "#Splitter" line.
  CByteWriter heights;
  for (const CPaneHeight& pane : h) {
    heights.I32(pane.current);
    heights.I32(pane.minimum);
  }
  out += heights.TakeString();

  for (int pane = 0; pane < kChartPanes; ++pane) {
    CParamMapWriter view;
    WriteChartRequestMap(r.m_views[pane], view);
    const std::string map = view.Finish();
    // The newline before "Length" is harmless because Words splits on line ends as well as blanks.
    out += Block(StrPrintf("#View %d Version %d\n Length %zu TYPE %d", pane, kChartViewVersion,
                           map.size(), kViewTypeMap));
    out += map;
  }
  return out;
}

const char* ChartRecordStatusName(ChartRecordStatus status) {
  switch (status) {
    case ChartRecordStatus::kOk:
      return "ok";
    case ChartRecordStatus::kBadSplitterBlock:
      return "bad splitter block";
    case ChartRecordStatus::kBadSplitterMap:
      return "splitter map without end";
    case ChartRecordStatus::kBadValue:
      return "pane or parameter count out of range";
    case ChartRecordStatus::kShortPaneHeights:
      return "short pane heights";
    case ChartRecordStatus::kBadViewRecord:
      return "bad view record";
  }
  // Reached only for a value outside the listed enumerators.
  return "?";
}

ChartRecordStatus ReadChartRecord(std::string_view bytes, CChartRecord* record) {
  CByteReader in(bytes);
  // All reads go into this copy, so fields absent from the maps keep the caller's values, and
  // `*record` is replaced only at the end.
  CChartRecord r = *record;

  CByteReader splitterBlock = in.Block(kChartRecordBlockSize);
  const std::vector<std::string> w = Words(splitterBlock);
  // numbers[0] is the written pane count; it is parsed but not checked, while numbers[9] must
  // equal kChartMapFormat.
  int32_t numbers[10] = {};
  bool parsed = splitterBlock.Ok() && w.size() >= 11 && w[0] == "#Splitter";
  for (int i = 0; parsed && i < 10; ++i) parsed = Number(w[1 + i], &numbers[i]);
  if (!parsed || numbers[9] != kChartMapFormat) return ChartRecordStatus::kBadSplitterBlock;
  for (int pane = 0; pane < kChartPanes; ++pane) {
    // Pane p takes words 2+2p and 3+2p. For example, pane 1 uses numbers[3] (current) and
    // numbers[4] (minimum).
    r.m_paneHeights[pane] = {numbers[1 + 2 * pane], numbers[2 + 2 * pane]};
  }

  CParamMap splitter;
  if (!ReadParamMap(in, &splitter)) return ChartRecordStatus::kBadSplitterMap;
  for (int u = 0; u < int(r.m_indicatorSettings.size()); ++u) {
    std::string name;
    // Keys are still looked up under prefix `u`. When kind u is named kSecondTradeSignalName, its
    // values go into the kSecondTradeSignalKind slot and the loop ends, so later kinds are not
    // read.
    const bool secondTradeSignal =
        splitter.Text(Key(u, "NAME"), &name) && name == kSecondTradeSignalName;
    const int slot = secondTradeSignal ? kSecondTradeSignalKind : u;
    // Skips a kind when no key starts with its number, leaving that slot as it was in the copy.
    if (!splitter.HasPrefix(std::to_string(u))) continue;  // nothing stored for this kind
    ReadKind(splitter, u, &r.m_indicatorSettings[slot], &r.m_lastVisiblePane);
    if (secondTradeSignal) break;
  }
  splitter.Int("LTP", &r.m_calcValue);
  splitter.Int("NTS", &r.m_contractSize);
  if (!ValuesInRange(r)) return ChartRecordStatus::kBadValue;

  // The same heights as the "#Splitter" line, which is the one that counts.
  if (!in.Skip(kChartPanes * 8)) return ChartRecordStatus::kShortPaneHeights;

  for (int pane = 0; pane < kChartPanes; ++pane) {
    // Views are read in pane order, and the first bad one stops the read with the record
    // unchanged.
    if (!ReadView(in, &r.m_views[pane])) return ChartRecordStatus::kBadViewRecord;
  }
  *record = std::move(r);
  return ChartRecordStatus::kOk;
}

std::string ChartTitle(const CChartRecord& record) {
  // The title uses only pane 0's request.
  const CChartRequest& request = record.m_views[0];
  std::string title = request.m_symbol;
  const OrderExecSettings& oe = record.m_indicatorSettings[kTradeSignalKind].m_orderExec;
  // With a separate trading symbol, "ABC" becomes "ABC(OE:XYZ) " before the interval text is
  // added.
  if (oe.m_enabled != 0 && oe.m_otherSymbol == 1) {
    title += "(OE:";
    title += ArrayText(oe.m_tradingSymbol, sizeof oe.m_tradingSymbol);
    title += ") ";
  }
  // A File interval adds no interval text.
  switch (ChartInterval(request.m_interval)) {
    case ChartInterval::Minutes:
      title += StrPrintf(" %d Minute Interval", request.m_minutes);
      break;
    case ChartInterval::Daily:
      title += " Daily";
      break;
    case ChartInterval::Weekly:
      title += " Weekly";
      break;
    case ChartInterval::Monthly:
      title += " Monthly";
      break;
    case ChartInterval::Ticks:
      title += StrPrintf(" %d-Tick Bars", request.m_ticks);
      break;
    case ChartInterval::File:
      break;
  }
  if (request.m_autoscan != 0) title += " (Autoscan)";
  // The suffix is added once, as soon as any inserted kind has historical simulation enabled.
  for (const CIndicatorSettings& s : record.m_indicatorSettings) {
    if (s.m_inserted != 0 && s.m_format.hist.m_histEnabled != 0) {
      title += " (Historical Simulation)";
      break;
    }
  }
  return title;
}
