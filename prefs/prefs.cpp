#include "prefs/prefs.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "base/fileio.h"
#include "base/log.h"

namespace {

// ---- little-endian fields of a fixed image ----

void PutU32(std::string& image, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) image[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
void PutI32(std::string& image, size_t at, int32_t value) {
  PutU32(image, at, static_cast<uint32_t>(value));
}
void PutFloat(std::string& image, size_t at, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  PutU32(image, at, bits);
}
void PutByte(std::string& image, size_t at, uint8_t value) {
  image[at] = static_cast<char>(value);
}
// A zero-terminated text cut to the field size minus one; the rest of the field stays zero.
void PutText(std::string& image, size_t at, size_t fieldSize, std::string_view text) {
  const size_t n = std::min(text.size(), fieldSize - 1);
  std::memcpy(&image[at], text.data(), n);
}
// The text of a fixed character array (which need not hold a terminator).
std::string_view ArrayText(const char* chars, size_t size) {
  return std::string_view(chars, ::strnlen(chars, size));
}

uint32_t GetU32(std::string_view image, size_t at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    value |= static_cast<uint32_t>(static_cast<uint8_t>(image[at + i])) << (8 * i);
  }
  return value;
}
int32_t GetI32(std::string_view image, size_t at) {
  return static_cast<int32_t>(GetU32(image, at));
}
float GetFloat(std::string_view image, size_t at) {
  const uint32_t bits = GetU32(image, at);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
uint8_t GetByte(std::string_view image, size_t at) {
  return static_cast<uint8_t>(image[at]);
}
// The text of a field: up to its first zero byte, at most the field size minus one, the
// longest text a writer stores in it.
std::string GetText(std::string_view image, size_t at, size_t fieldSize) {
  const std::string_view field = image.substr(at, fieldSize - 1);
  return std::string(field.substr(0, std::min(field.find('\0'), field.size())));
}
void GetArrayText(std::string_view image, size_t at, char* chars, size_t size) {
  const std::string text = GetText(image, at, size);
  std::memset(chars, 0, size);
  std::memcpy(chars, text.data(), text.size());
}

// ---- the common header ----

void PutHeader(std::string& image, const char* tag) {
  std::memset(&image[0], 0, kPrefsHeaderSize);
  PutText(image, 0, kPrefsHeaderSize, tag);
}
// True when the image holds a whole header whose text up to its first zero byte is "V.67".
bool HasVersionHeader(std::string_view bytes) {
  if (bytes.size() < kPrefsHeaderSize) return false;
  const std::string_view header = bytes.substr(0, kPrefsHeaderSize);
  return header.substr(0, header.find('\0')) == kPrefsVersionTag;
}

std::string PathIn(const std::string& homeDir, const char* fileName) {
  if (homeDir.empty()) return fileName;
  if (homeDir.back() == '/') return homeDir + fileName;
  return homeDir + "/" + fileName;
}

CPrefsWriteResult WriteImage(const std::string& path, std::string_view image,
                             const char* failedText) {
  CAtomicFile file;
  if (file.Open(path) && file.Write(image) && file.Commit()) return {};
  LogPrintf("Cannot write %s: %s", path.c_str(), file.Error().c_str());
  return {failedText};
}

// ---- indformats.pref ----

// Offsets inside one indicator record.
constexpr size_t kRecName = 0;
constexpr size_t kRecNameSize = 52;
constexpr size_t kRecAlert = 52;
constexpr size_t kRecHasAlert = 56;
constexpr size_t kRecAutoscan = 60;
constexpr size_t kRecInserted = 64;
constexpr size_t kRecListed = 68;
constexpr size_t kRecPlotUsed = 72;
constexpr size_t kRecPlotName = 88;  // + 72 k
constexpr size_t kRecPlotNameSize = 32;
constexpr size_t kRecPlotValues = 120;  // + 72 k
constexpr size_t kRecPlotStride = 72;
constexpr size_t kRecSubgraphDefault = 376;
constexpr size_t kRecSubgraphCustom = 380;
constexpr size_t kRecSubgraph = 384;
constexpr size_t kRecParamCount = 388;
constexpr size_t kRecParams = 392;
constexpr size_t kRecParamsDefault = 3200;
constexpr size_t kRecParamsCustom = 6008;
constexpr size_t kRecParamStride = 216;
constexpr size_t kRecAlertCustom = 8828;
constexpr size_t kRecOrderExec = 8832;
constexpr size_t kRecOrderExecCustom = 8976;

// Offsets inside one parameter.
constexpr size_t kParText = 0;
constexpr size_t kParTextSize = 100;
constexpr size_t kParKey = 100;
constexpr size_t kParKeySize = 100;
constexpr size_t kParKind = 200;
constexpr size_t kParFlag = 204;
constexpr size_t kParFloat = 208;
constexpr size_t kParInt = 212;

constexpr size_t kRecordsAt = kPrefsHeaderSize;
constexpr size_t kEndTagAt = kRecordsAt + 15 * kIndicatorRecordSize;  // 138370
constexpr size_t kEndTagSize = 10;
constexpr size_t kCheckByteAt = kEndTagAt + kEndTagSize;  // 138380
static_assert(kCheckByteAt + 1 == kIndicatorFormatsSize);
static_assert(std::tuple_size_v<CIndicatorSettingsTable> == 15);

// The order-execution block: 144 bytes.
constexpr size_t kOeClientName = 28;
constexpr size_t kOeAccount = 48;
constexpr size_t kOeTradingSymbol = 99;

void PutOrderExec(std::string& image, size_t at, const OrderExecSettings& oe) {
  PutI32(image, at + 0, oe.m_enabled);
  PutByte(image, at + 4, oe.m_flags);
  PutByte(image, at + 5, oe.m_limit);
  PutFloat(image, at + 8, oe.m_buySlippage);
  PutFloat(image, at + 12, oe.m_sellSlippage);
  PutI32(image, at + 16, oe.m_positionKind);
  PutI32(image, at + 20, oe.m_positionSize);
  PutI32(image, at + 24, oe.m_separateShortSell);
  PutText(image, at + kOeClientName, sizeof oe.m_clientName,
          ArrayText(oe.m_clientName, sizeof oe.m_clientName));
  PutText(image, at + kOeAccount, sizeof oe.m_account,
          ArrayText(oe.m_account, sizeof oe.m_account));
  PutByte(image, at + 98, oe.m_otherSymbol);
  PutText(image, at + kOeTradingSymbol, sizeof oe.m_tradingSymbol,
          ArrayText(oe.m_tradingSymbol, sizeof oe.m_tradingSymbol));
  PutI32(image, at + 120, oe.m_rtMode);
  PutI32(image, at + 124, oe.m_damping);
  PutI32(image, at + 128, oe.m_dampingSeconds);
  PutFloat(image, at + 132, oe.m_dampingPercent);
  PutI32(image, at + 136, oe.m_longTrades);
  PutI32(image, at + 140, oe.m_shortTrades);
}

void GetOrderExec(std::string_view image, size_t at, OrderExecSettings* oe) {
  oe->m_enabled = GetI32(image, at + 0);
  oe->m_flags = GetByte(image, at + 4);
  oe->m_limit = GetByte(image, at + 5);
  oe->m_buySlippage = GetFloat(image, at + 8);
  oe->m_sellSlippage = GetFloat(image, at + 12);
  oe->m_positionKind = GetI32(image, at + 16);
  oe->m_positionSize = GetI32(image, at + 20);
  oe->m_separateShortSell = GetI32(image, at + 24);
  GetArrayText(image, at + kOeClientName, oe->m_clientName, sizeof oe->m_clientName);
  GetArrayText(image, at + kOeAccount, oe->m_account, sizeof oe->m_account);
  oe->m_otherSymbol = GetByte(image, at + 98);
  GetArrayText(image, at + kOeTradingSymbol, oe->m_tradingSymbol, sizeof oe->m_tradingSymbol);
  oe->m_rtMode = GetI32(image, at + 120);
  oe->m_damping = GetI32(image, at + 124);
  oe->m_dampingSeconds = GetI32(image, at + 128);
  oe->m_dampingPercent = GetFloat(image, at + 132);
  oe->m_longTrades = GetI32(image, at + 136);
  oe->m_shortTrades = GetI32(image, at + 140);
}

// One parameter; the factory and custom layers leave the key field empty.
void PutParam(std::string& image, size_t at, const CIndicatorParam& param, bool withKey) {
  PutText(image, at + kParText, kParTextSize, param.m_text);
  if (withKey) PutText(image, at + kParKey, kParKeySize, param.m_name);
  PutI32(image, at + kParKind, param.m_kind);
  PutByte(image, at + kParFlag, param.m_bool ? 1 : 0);
  PutFloat(image, at + kParFloat, param.m_float);
  PutI32(image, at + kParInt, param.m_int);
}

void GetParam(std::string_view image, size_t at, CIndicatorParam* param, bool withKey) {
  param->m_text = GetText(image, at + kParText, kParTextSize);
  if (withKey) param->m_name = GetText(image, at + kParKey, kParKeySize);
  param->m_kind = GetI32(image, at + kParKind);
  param->m_bool = GetByte(image, at + kParFlag) != 0;
  param->m_float = GetFloat(image, at + kParFloat);
  param->m_int = GetI32(image, at + kParInt);
}

void PutRecord(std::string& image, size_t at, const CIndicatorSettings& r) {
  PutText(image, at + kRecName, kRecNameSize, r.m_name);
  PutI32(image, at + kRecAlert, r.m_alert);
  PutI32(image, at + kRecHasAlert, r.m_hasAlert);
  PutI32(image, at + kRecAutoscan, r.m_autoscan);
  PutI32(image, at + kRecInserted, r.m_inserted);
  PutI32(image, at + kRecListed, r.m_listed);
  for (int k = 0; k < kMaxIndicatorPlots; ++k) {
    PutI32(image, at + kRecPlotUsed + 4 * k, r.m_plotUsed[k]);
    const CIndicatorPlot& plot = r.m_plots[k];
    PutText(image, at + kRecPlotName + kRecPlotStride * k, kRecPlotNameSize, plot.m_name);
    const size_t v = at + kRecPlotValues + kRecPlotStride * k;
    PutU32(image, v + 0, plot.m_colourDefault);
    PutI32(image, v + 4, plot.m_styleDefault);
    PutI32(image, v + 8, plot.m_weightDefault);
    PutU32(image, v + 12, plot.m_colourCustom);
    PutI32(image, v + 16, plot.m_styleCustom);
    PutI32(image, v + 20, plot.m_weightCustom);
    PutU32(image, v + 24, plot.m_colour);
    PutI32(image, v + 28, plot.m_style);
    PutI32(image, v + 32, plot.m_weight);
    PutI32(image, v + 36, plot.m_paintKind);
  }
  PutI32(image, at + kRecSubgraphDefault, r.m_subgraphDefault);
  PutI32(image, at + kRecSubgraphCustom, r.m_subgraphCustom);
  PutI32(image, at + kRecSubgraph, r.m_subgraph);
  PutI32(image, at + kRecParamCount, r.m_paramCount);
  for (int j = 0; j < kMaxIndicatorParams; ++j) {
    PutParam(image, at + kRecParams + kRecParamStride * j, r.m_params[j], true);
    PutParam(image, at + kRecParamsDefault + kRecParamStride * j, r.m_paramsDefault[j], false);
    PutParam(image, at + kRecParamsCustom + kRecParamStride * j, r.m_paramsCustom[j], false);
  }
  PutI32(image, at + kRecAlertCustom, r.m_alertCustom);
  PutOrderExec(image, at + kRecOrderExec, r.m_orderExec);
  PutOrderExec(image, at + kRecOrderExecCustom, r.m_orderExecCustom);
}

void GetRecord(std::string_view image, size_t at, CIndicatorSettings* r) {
  r->m_alert = GetI32(image, at + kRecAlert);
  r->m_alertCustom = GetI32(image, at + kRecAlertCustom);
  r->m_hasAlert = GetI32(image, at + kRecHasAlert);
  r->m_autoscan = GetI32(image, at + kRecAutoscan);
  r->m_inserted = GetI32(image, at + kRecInserted);
  r->m_listed = GetI32(image, at + kRecListed);
  for (int k = 0; k < kMaxIndicatorPlots; ++k) {
    r->m_plotUsed[k] = GetI32(image, at + kRecPlotUsed + 4 * k);
    CIndicatorPlot& plot = r->m_plots[k];
    plot.m_name = GetText(image, at + kRecPlotName + kRecPlotStride * k, kRecPlotNameSize);
    const size_t v = at + kRecPlotValues + kRecPlotStride * k;
    plot.m_colourDefault = GetU32(image, v + 0);
    plot.m_styleDefault = GetI32(image, v + 4);
    plot.m_weightDefault = GetI32(image, v + 8);
    plot.m_colourCustom = GetU32(image, v + 12);
    plot.m_styleCustom = GetI32(image, v + 16);
    plot.m_weightCustom = GetI32(image, v + 20);
    plot.m_colour = GetU32(image, v + 24);
    plot.m_style = GetI32(image, v + 28);
    plot.m_weight = GetI32(image, v + 32);
    plot.m_paintKind = GetI32(image, v + 36);
  }
  r->m_subgraphDefault = GetI32(image, at + kRecSubgraphDefault);
  r->m_subgraphCustom = GetI32(image, at + kRecSubgraphCustom);
  r->m_subgraph = GetI32(image, at + kRecSubgraph);
  r->m_paramCount = GetI32(image, at + kRecParamCount);
  for (int j = 0; j < kMaxIndicatorParams; ++j) {
    GetParam(image, at + kRecParams + kRecParamStride * j, &r->m_params[j], true);
    GetParam(image, at + kRecParamsDefault + kRecParamStride * j, &r->m_paramsDefault[j], false);
    GetParam(image, at + kRecParamsCustom + kRecParamStride * j, &r->m_paramsCustom[j], false);
  }
  GetOrderExec(image, at + kRecOrderExec, &r->m_orderExec);
  GetOrderExec(image, at + kRecOrderExecCustom, &r->m_orderExecCustom);
  r->m_indicator = nullptr;
}

// Every chart loops over the first m_paramCount parameters and draws into the pane numbers, so
// a record outside their ranges would reach past the arrays and panes: such a file is damaged.
bool RecordInRange(std::string_view image, size_t at) {
  const int32_t count = GetI32(image, at + kRecParamCount);
  if (count < 0 || count > kMaxIndicatorParams) return false;
  for (size_t pane : {kRecSubgraphDefault, kRecSubgraphCustom, kRecSubgraph}) {
    const int32_t value = GetI32(image, at + pane);
    if (value < 0 || value > 3) return false;
  }
  return true;
}

uint8_t ExclusiveOr(std::string_view bytes) {
  // Eight bytes at a time, then folded: the same result as byte by byte.
  uint64_t wide = 0;
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    wide ^= word;
  }
  uint8_t x = 0;
  for (int b = 0; b < 8; ++b) x ^= static_cast<uint8_t>(wide >> (8 * b));
  for (; i < bytes.size(); ++i) x ^= static_cast<uint8_t>(bytes[i]);
  return x;
}

// ---- mmgmt.pref and hft.pref ----

constexpr size_t kMmCustomAt = 10;
constexpr size_t kMmDefaultAt = 46;

// Calls `fn(word)` for the nine words of a money-management block in their stored order.
template <class Block, class Fn>
void ForEachMoneyWord(Block& b, Fn fn) {
  fn(b.m_mmEnabled);
  fn(b.m_startBalance);
  fn(b.m_sharesPerUnit);
  fn(b.m_rriMode);
  fn(b.m_rrdMode);
  fn(b.m_rriAmount);
  fn(b.m_rrdAmount);
  fn(b.m_reserved7);
  fn(b.m_equityUsage);
}

// Calls `fn(offset, word)` for each value of hft.pref in file order (words of both types).
template <class Blocks, class Fn>
void ForEachHistSimValue(Blocks& blocks, Fn fn) {
  auto& c = blocks.m_custom.hist;
  auto& d = blocks.m_default.hist;
  fn(size_t{10}, c.m_histEnabled);
  fn(size_t{14}, c.m_sampleDays);
  fn(size_t{18}, c.m_reselectDays);
  fn(size_t{22}, c.m_word4);
  fn(size_t{26}, c.m_firstTspc);
  fn(size_t{30}, c.m_word8);
  fn(size_t{34}, c.m_word9);
  fn(size_t{38}, c.m_algorithm);
  fn(size_t{42}, d.m_histEnabled);
  fn(size_t{46}, d.m_sampleDays);
  fn(size_t{50}, d.m_reselectDays);
  fn(size_t{54}, d.m_word4);
  fn(size_t{58}, d.m_firstTspc);
  fn(size_t{62}, d.m_word8);
  fn(size_t{66}, d.m_word9);
  fn(size_t{70}, d.m_algorithm);
  fn(size_t{74}, d.m_scanMode);
  fn(size_t{78}, c.m_firstDeviation);
  fn(size_t{82}, d.m_firstDeviation);
  fn(size_t{86}, c.m_word10);
  fn(size_t{90}, d.m_word10);
}

// The checks both small files share: a whole "V.67" header, then every word present.
PrefsReadStatus CheckSmallFile(std::string_view bytes, size_t fullSize) {
  if (!HasVersionHeader(bytes)) return PrefsReadStatus::kBadHeader;
  // A file cut short would put zeros into the words it lacks (no shares per unit, no sample
  // days): it is ignored whole instead and the blocks in memory stay.
  if (bytes.size() < fullSize) return PrefsReadStatus::kShort;
  return PrefsReadStatus::kLoaded;
}

// Reads a preference file and hands its bytes to `decode`, logging a refusal.
template <class Decode>
PrefsReadStatus ReadPrefsFile(const std::string& path, Decode decode) {
  CMappedFile file;
  if (!file.Open(path)) return PrefsReadStatus::kMissing;
  const PrefsReadStatus status = decode(file.Content());
  if (status != PrefsReadStatus::kLoaded) {
    LogPrintf("Ignored %s: %s", path.c_str(), PrefsReadStatusName(status));
  }
  return status;
}

// ---- mru.pref and files.pref ----

// Splits `bytes` into at most `max` lines (line feed ends a line; a carriage return before it
// is dropped; a last line without a line feed counts when it is not empty). Lines longer than
// a path can be are cut and the rest skipped.
std::vector<std::string> SplitLines(std::string_view bytes, size_t max) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (lines.size() < max && at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line.substr(0, kMaxListPathLength));
    at = end + 1;
  }
  return lines;
}

bool Storable(const std::string& path) {
  return path.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

const char* PrefsReadStatusName(PrefsReadStatus status) {
  switch (status) {
    case PrefsReadStatus::kLoaded:
      return "loaded";
    case PrefsReadStatus::kMissing:
      return "missing";
    case PrefsReadStatus::kBadHeader:
      return "bad header";
    case PrefsReadStatus::kShort:
      return "short";
    case PrefsReadStatus::kBadCheckByte:
      return "bad check byte";
    case PrefsReadStatus::kNoEndMarker:
      return "no end marker";
    case PrefsReadStatus::kBadValue:
      return "value out of range";
  }
  return "unknown";
}

std::string EncodeIndicatorFormats(const CIndicatorSettingsTable& table) {
  std::string image(kIndicatorFormatsSize, '\0');
  PutHeader(image, kPrefsVersionTag);
  for (size_t i = 0; i < table.size(); ++i) {
    PutRecord(image, kRecordsAt + i * kIndicatorRecordSize, table[i]);
  }
  PutText(image, kEndTagAt, kEndTagSize, kPrefsEndTag);
  image[kCheckByteAt] =
      static_cast<char>(ExclusiveOr(std::string_view(image).substr(0, kCheckByteAt)));
  return image;
}

PrefsReadStatus DecodeIndicatorFormats(std::string_view bytes, CIndicatorSettingsTable* table) {
  if (ExclusiveOr(bytes) != 0) return PrefsReadStatus::kBadCheckByte;
  if (!HasVersionHeader(bytes)) return PrefsReadStatus::kBadHeader;
  if (bytes.size() < kEndTagAt + kEndTagSize) return PrefsReadStatus::kShort;
  if (bytes.substr(kEndTagAt, kEndTagSize) != std::string_view(kPrefsEndTag, kEndTagSize)) {
    return PrefsReadStatus::kNoEndMarker;
  }
  for (size_t i = 0; i < table->size(); ++i) {
    if (!RecordInRange(bytes, kRecordsAt + i * kIndicatorRecordSize)) {
      return PrefsReadStatus::kBadValue;
    }
  }
  for (size_t i = 0; i < table->size(); ++i) {
    GetRecord(bytes, kRecordsAt + i * kIndicatorRecordSize, &(*table)[i]);
  }
  return PrefsReadStatus::kLoaded;
}

PrefsReadStatus ReadIndicatorFormats(const std::string& homeDir, CIndicatorSettingsTable* table) {
  return ReadPrefsFile(PathIn(homeDir, kIndicatorFormatsFileName), [table](std::string_view bytes) {
    return DecodeIndicatorFormats(bytes, table);
  });
}

CPrefsWriteResult WriteIndicatorFormats(const std::string& homeDir,
                                        const CIndicatorSettingsTable& table) {
  return WriteImage(PathIn(homeDir, kIndicatorFormatsFileName), EncodeIndicatorFormats(table),
                    kWriteIndicatorFormatsFailedText);
}

std::string EncodeMoneyManagementFormats(const CAppFormatBlocks& blocks) {
  std::string image(kMoneyManagementFormatsSize, '\0');
  PutHeader(image, kPrefsVersionTag);
  size_t at = kMmCustomAt;
  ForEachMoneyWord(blocks.m_custom.mm, [&](int32_t word) {
    PutI32(image, at, word);
    at += 4;
  });
  at = kMmDefaultAt;
  ForEachMoneyWord(blocks.m_default.mm, [&](int32_t word) {
    PutI32(image, at, word);
    at += 4;
  });
  return image;
}

PrefsReadStatus DecodeMoneyManagementFormats(std::string_view bytes, CAppFormatBlocks* blocks) {
  const PrefsReadStatus status = CheckSmallFile(bytes, kMoneyManagementFormatsSize);
  if (status != PrefsReadStatus::kLoaded) return status;
  size_t at = kMmCustomAt;
  ForEachMoneyWord(blocks->m_custom.mm, [&](int32_t& word) {
    word = GetI32(bytes, at);
    at += 4;
  });
  at = kMmDefaultAt;
  ForEachMoneyWord(blocks->m_default.mm, [&](int32_t& word) {
    word = GetI32(bytes, at);
    at += 4;
  });
  return PrefsReadStatus::kLoaded;
}

std::string EncodeHistSimFormats(const CAppFormatBlocks& blocks) {
  // A run never starts with historical simulation switched on: the switch is stored as 0.
  CAppFormatBlocks stored = blocks;
  stored.m_custom.hist.m_histEnabled = 0;
  stored.m_default.hist.m_histEnabled = 0;
  std::string image(kHistSimFormatsSize, '\0');
  PutHeader(image, kPrefsVersionTag);
  ForEachHistSimValue(stored, [&](size_t at, const auto& value) {
    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, float>) {
      PutFloat(image, at, value);
    } else {
      PutI32(image, at, value);
    }
  });
  return image;
}

PrefsReadStatus DecodeHistSimFormats(std::string_view bytes, CAppFormatBlocks* blocks) {
  const PrefsReadStatus status = CheckSmallFile(bytes, kHistSimFormatsSize);
  if (status != PrefsReadStatus::kLoaded) return status;
  ForEachHistSimValue(*blocks, [&](size_t at, auto& value) {
    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, float>) {
      value = GetFloat(bytes, at);
    } else {
      value = GetI32(bytes, at);
    }
  });
  return PrefsReadStatus::kLoaded;
}

PrefsReadStatus ReadMoneyManagementFormats(const std::string& homeDir, CAppFormatBlocks* blocks) {
  return ReadPrefsFile(
      PathIn(homeDir, kMoneyManagementFormatsFileName),
      [blocks](std::string_view bytes) { return DecodeMoneyManagementFormats(bytes, blocks); });
}

PrefsReadStatus ReadHistSimFormats(const std::string& homeDir, CAppFormatBlocks* blocks) {
  return ReadPrefsFile(PathIn(homeDir, kHistSimFormatsFileName), [blocks](std::string_view bytes) {
    return DecodeHistSimFormats(bytes, blocks);
  });
}

CPrefsWriteResult WriteMoneyManagementFormats(const std::string& homeDir,
                                              const CAppFormatBlocks& blocks) {
  return WriteImage(PathIn(homeDir, kMoneyManagementFormatsFileName),
                    EncodeMoneyManagementFormats(blocks), kWriteMoneyManagementFormatsFailedText);
}

CPrefsWriteResult WriteHistSimFormats(const std::string& homeDir, const CAppFormatBlocks& blocks) {
  return WriteImage(PathIn(homeDir, kHistSimFormatsFileName), EncodeHistSimFormats(blocks),
                    kWriteHistSimFormatsFailedText);
}

std::vector<std::string> DecodeRecentFiles(std::string_view bytes) {
  if (bytes.size() < 4) return {};
  const int32_t count = GetI32(bytes, 0);
  if (count <= 0) return {};
  return SplitLines(bytes.substr(4), std::min(count, kRecentFileSlots));
}

std::array<std::string, kLastSessionSlots> DecodeLastSession(std::string_view bytes) {
  std::array<std::string, kLastSessionSlots> slots;
  std::vector<std::string> lines = SplitLines(bytes, kLastSessionSlots);
  for (size_t i = 0; i < lines.size(); ++i) slots[i] = std::move(lines[i]);
  return slots;
}

std::vector<std::string> ReadRecentFiles(const std::string& homeDir) {
  CMappedFile file;
  if (!file.Open(PathIn(homeDir, kRecentFilesFileName))) return {};
  return DecodeRecentFiles(file.Content());
}

std::array<std::string, kLastSessionSlots> ReadLastSession(const std::string& homeDir) {
  CMappedFile file;
  if (!file.Open(PathIn(homeDir, kLastSessionFileName))) return {};
  return DecodeLastSession(file.Content());
}

CPrefsWriteResult WriteRecentFiles(const std::string& homeDir,
                                   const std::vector<std::string>& paths) {
  std::string lines;
  int32_t count = 0;
  for (const std::string& path : paths) {
    if (count == kRecentFileSlots) break;
    if (!Storable(path)) continue;
    lines += path;
    lines += '\n';
    ++count;
  }
  std::string image(4, '\0');
  PutI32(image, 0, count);
  image += lines;
  return WriteImage(PathIn(homeDir, kRecentFilesFileName), image, kWriteRecentFilesFailedText);
}

CPrefsWriteResult WriteLastSession(const std::string& homeDir,
                                   const std::vector<std::string>& paths) {
  std::string image;
  for (const std::string& path : paths) {
    if (!Storable(path)) continue;
    image += path;
    image += '\n';
  }
  return WriteImage(PathIn(homeDir, kLastSessionFileName), image, kWriteLastSessionFailedText);
}
