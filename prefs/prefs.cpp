/*
 * Reads and writes the preference files kept in the home directory. There are three kinds: a
 * fixed-size binary image of fifteen indicator records closed by an end tag and a check byte, two
 * small binary files of money-management and historical-simulation words, and two line-based lists
 * of paths. Each binary format has an Encode function that writes at fixed offsets through
 * CByteWriter and a Decode function that validates before it changes the caller's data, so a
 * refused file leaves memory as it was. Read functions open the file, pass its content to the
 * decoder and log a refusal, and Write functions send the image through CAtomicFile. Encode and
 * Decode of a format must keep the same offsets and order.
 */
#include "prefs/prefs.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "base/bytecodec.h"
#include "base/fileio.h"
#include "base/log.h"

namespace {

// ---- fields of a fixed image, through the one little-endian codec ----

// The text of a fixed character array (which need not hold a terminator).
std::string_view ArrayText(const char* chars, size_t size) {
  // strnlen stops at size, so an array with no zero byte gives all size characters.
  return std::string_view(chars, ::strnlen(chars, size));
}

// The text of a field: up to its first zero byte, at most the field size minus one, the
// longest text a writer stores in it. The whole field is consumed.
std::string ReadText(CByteReader& r, size_t fieldSize) {
  std::string text;
  r.FixedText(fieldSize, &text);
  // A 32-byte plot name holding 32 non-zero characters comes back as its first 31.
  if (text.size() > fieldSize - 1) text.resize(fieldSize - 1);
  return text;
}
void ReadArrayText(CByteReader& r, char* chars, size_t size) {
  const std::string text = ReadText(r, size);
  // Zeroing first leaves no old bytes behind. The text is at most size - 1 long, so the last byte
  // stays zero and the array is always terminated.
  std::memset(chars, 0, size);
  std::memcpy(chars, text.data(), text.size());
}
int32_t ReadI32(CByteReader& r) {
  // The zero start is what is returned if the reader does not store a value.
  int32_t value = 0;
  r.I32(&value);
  return value;
}
uint32_t ReadU32(CByteReader& r) {
  uint32_t value = 0;
  r.U32(&value);
  return value;
}
float ReadF32(CByteReader& r) {
  float value = 0;
  r.F32(&value);
  return value;
}
uint8_t ReadU8(CByteReader& r) {
  uint8_t value = 0;
  r.U8(&value);
  return value;
}

// ---- the common header ----

void WriteHeader(CByteWriter& w, const char* tag) {
  w.Seek(0);
  w.FixedText(tag, kPrefsHeaderSize);
}
// True when the image holds a whole header whose text up to its first zero byte is "V.67".
bool HasVersionHeader(std::string_view bytes) {
  if (bytes.size() < kPrefsHeaderSize) return false;
  const std::string_view header = bytes.substr(0, kPrefsHeaderSize);
  // find gives npos when there is no zero byte, and substr then keeps the whole header.
  return header.substr(0, header.find('\0')) == kPrefsVersionTag;
}

std::string PathIn(const std::string& homeDir, const char* fileName) {
  // An empty home directory gives the bare file name. "/home/u" becomes "/home/u/<name>", and
  // "/home/u/" gets no second slash.
  if (homeDir.empty()) return fileName;
  if (homeDir.back() == '/') return homeDir + fileName;
  return homeDir + "/" + fileName;
}

CPrefsWriteResult WriteImage(const std::string& path, std::string_view image,
                             const char* failedText) {
  CAtomicFile file;
  // Short-circuit order: Write runs only after Open succeeds, and Commit only after Write
  // succeeds.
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
// The words from 72 to 88 hold four plot-used flags. Plot k's 72 bytes start at 88 + 72k: a
// 32-byte name and ten 4-byte words. 88 + 4 × 72 = 376 is where the subgraph words begin.
constexpr size_t kRecPlotName = 88;  // + 72 k
constexpr size_t kRecPlotNameSize = 32;
constexpr size_t kRecPlotValues = 120;  // + 72 k
constexpr size_t kRecPlotStride = 72;
constexpr size_t kRecSubgraphDefault = 376;
constexpr size_t kRecSubgraphCustom = 380;
constexpr size_t kRecSubgraph = 384;
constexpr size_t kRecParamCount = 388;
// Three layers of parameters follow each other: 392 + 13 × 216 = 3200 and 3200 + 2808 = 6008, so
// each layer has room for thirteen parameters.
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
// A parameter is laid out as text 0–99, key 100–199, kind at 200, a one-byte flag at 204, a float
// at 208 and an int at 212, 216 bytes in all.
constexpr size_t kParKey = 100;
constexpr size_t kParKeySize = 100;
constexpr size_t kParKind = 200;
constexpr size_t kParFlag = 204;
constexpr size_t kParFloat = 208;
constexpr size_t kParInt = 212;

// The records start straight after the header.
constexpr size_t kRecordsAt = kPrefsHeaderSize;
constexpr size_t kEndTagAt = kRecordsAt + 15 * kIndicatorRecordSize;  // 138370
constexpr size_t kEndTagSize = 10;
constexpr size_t kCheckByteAt = kEndTagAt + kEndTagSize;  // 138380
// Ties the fixed size to the layout: fifteen records, a 10-byte end tag, then a single check byte
// as the last byte.
static_assert(kCheckByteAt + 1 == kIndicatorFormatsSize);
static_assert(std::tuple_size_v<CIndicatorSettingsTable> == 15);

// The order-execution block: 144 bytes.
constexpr size_t kOeClientName = 28;
constexpr size_t kOeAccount = 48;
constexpr size_t kOeTradingSymbol = 99;

void WriteOrderExec(CByteWriter& w, size_t at, const OrderExecSettings& oe) {
  // Each Seek skips a gap. After the two bytes at 4 and 5, bytes 6 and 7 stay zero, and the
  // block's last six words end at 120 + 24 = 144.
  w.Seek(at);
  w.I32(oe.m_enabled);
  w.U8(oe.m_flags);
  w.U8(oe.m_limit);
  w.Seek(at + 8);
  w.F32(oe.m_buySlippage);
  w.F32(oe.m_sellSlippage);
  w.I32(oe.m_positionKind);
  w.I32(oe.m_positionSize);
  w.I32(oe.m_separateShortSell);
  w.Seek(at + kOeClientName);
  // ArrayText is used because the array may fill its whole size with no terminator. The field is
  // exactly the array's size.
  w.FixedText(ArrayText(oe.m_clientName, sizeof oe.m_clientName), sizeof oe.m_clientName);
  w.Seek(at + kOeAccount);
  w.FixedText(ArrayText(oe.m_account, sizeof oe.m_account), sizeof oe.m_account);
  w.Seek(at + 98);
  w.U8(oe.m_otherSymbol);
  w.Seek(at + kOeTradingSymbol);
  w.FixedText(ArrayText(oe.m_tradingSymbol, sizeof oe.m_tradingSymbol), sizeof oe.m_tradingSymbol);
  w.Seek(at + 120);
  w.I32(oe.m_rtMode);
  w.I32(oe.m_damping);
  w.I32(oe.m_dampingSeconds);
  w.F32(oe.m_dampingPercent);
  w.I32(oe.m_longTrades);
  w.I32(oe.m_shortTrades);
}

void ReadOrderExec(CByteReader& r, size_t at, OrderExecSettings* oe) {
  // Mirrors WriteOrderExec offset for offset, so the two must be changed together.
  r.Seek(at);
  oe->m_enabled = ReadI32(r);
  oe->m_flags = ReadU8(r);
  oe->m_limit = ReadU8(r);
  r.Seek(at + 8);
  oe->m_buySlippage = ReadF32(r);
  oe->m_sellSlippage = ReadF32(r);
  oe->m_positionKind = ReadI32(r);
  oe->m_positionSize = ReadI32(r);
  oe->m_separateShortSell = ReadI32(r);
  r.Seek(at + kOeClientName);
  ReadArrayText(r, oe->m_clientName, sizeof oe->m_clientName);
  r.Seek(at + kOeAccount);
  ReadArrayText(r, oe->m_account, sizeof oe->m_account);
  r.Seek(at + 98);
  oe->m_otherSymbol = ReadU8(r);
  r.Seek(at + kOeTradingSymbol);
  ReadArrayText(r, oe->m_tradingSymbol, sizeof oe->m_tradingSymbol);
  r.Seek(at + 120);
  oe->m_rtMode = ReadI32(r);
  oe->m_damping = ReadI32(r);
  oe->m_dampingSeconds = ReadI32(r);
  oe->m_dampingPercent = ReadF32(r);
  oe->m_longTrades = ReadI32(r);
  oe->m_shortTrades = ReadI32(r);
}

// One parameter; the factory and custom layers leave the key field empty.
void WriteParam(CByteWriter& w, size_t at, const CIndicatorParam& param, bool withKey) {
  w.Seek(at + kParText);
  w.FixedText(param.m_text, kParTextSize);
  // The key follows the text directly at offset 100, so no Seek is needed.
  if (withKey) w.FixedText(param.m_name, kParKeySize);
  w.Seek(at + kParKind);
  w.I32(param.m_kind);
  // One byte for the flag. The seek to 208 leaves 205 to 207 zero.
  w.U8(param.m_bool ? 1 : 0);
  w.Seek(at + kParFloat);
  w.F32(param.m_float);
  w.I32(param.m_int);
}

void ReadParam(CByteReader& r, size_t at, CIndicatorParam* param, bool withKey) {
  r.Seek(at + kParText);
  param->m_text = ReadText(r, kParTextSize);
  // Layers read without the key keep whatever m_name already held.
  if (withKey) param->m_name = ReadText(r, kParKeySize);
  r.Seek(at + kParKind);
  param->m_kind = ReadI32(r);
  param->m_bool = ReadU8(r) != 0;
  r.Seek(at + kParFloat);
  param->m_float = ReadF32(r);
  param->m_int = ReadI32(r);
}

void WriteRecord(CByteWriter& w, size_t at, const CIndicatorSettings& rec) {
  w.Seek(at + kRecName);
  // The name and the five words after it are written in sequence: alert at 52 up to listed at 68,
  // then the plot-used flags from 72.
  w.FixedText(rec.m_name, kRecNameSize);
  w.I32(rec.m_alert);
  w.I32(rec.m_hasAlert);
  w.I32(rec.m_autoscan);
  w.I32(rec.m_inserted);
  w.I32(rec.m_listed);
  for (int k = 0; k < kMaxIndicatorPlots; ++k) w.I32(rec.m_plotUsed[k]);
  for (int k = 0; k < kMaxIndicatorPlots; ++k) {
    const CIndicatorPlot& plot = rec.m_plots[k];
    w.Seek(at + kRecPlotName + kRecPlotStride * k);
    w.FixedText(plot.m_name, kRecPlotNameSize);
    w.U32(plot.m_colourDefault);
    w.I32(plot.m_styleDefault);
    w.I32(plot.m_weightDefault);
    w.U32(plot.m_colourCustom);
    w.I32(plot.m_styleCustom);
    w.I32(plot.m_weightCustom);
    w.U32(plot.m_colour);
    w.I32(plot.m_style);
    w.I32(plot.m_weight);
    w.I32(plot.m_paintKind);
  }
  w.Seek(at + kRecSubgraphDefault);
  w.I32(rec.m_subgraphDefault);
  w.I32(rec.m_subgraphCustom);
  w.I32(rec.m_subgraph);
  w.I32(rec.m_paramCount);
  for (int j = 0; j < kMaxIndicatorParams; ++j) {
    // Parameter j of all three layers is written in one pass, each at its own region, with the key
    // only in the first.
    WriteParam(w, at + kRecParams + kRecParamStride * j, rec.m_params[j], true);
    WriteParam(w, at + kRecParamsDefault + kRecParamStride * j, rec.m_paramsDefault[j], false);
    WriteParam(w, at + kRecParamsCustom + kRecParamStride * j, rec.m_paramsCustom[j], false);
  }
  w.Seek(at + kRecAlertCustom);
  w.I32(rec.m_alertCustom);
  WriteOrderExec(w, at + kRecOrderExec, rec.m_orderExec);
  WriteOrderExec(w, at + kRecOrderExecCustom, rec.m_orderExecCustom);
}

void ReadRecord(CByteReader& r, size_t at, CIndicatorSettings* rec) {
  // Reading starts at the alert word. The name at offset 0 is not read, so rec->m_name keeps what
  // it held.
  r.Seek(at + kRecAlert);
  rec->m_alert = ReadI32(r);
  rec->m_hasAlert = ReadI32(r);
  rec->m_autoscan = ReadI32(r);
  rec->m_inserted = ReadI32(r);
  rec->m_listed = ReadI32(r);
  for (int k = 0; k < kMaxIndicatorPlots; ++k) rec->m_plotUsed[k] = ReadI32(r);
  for (int k = 0; k < kMaxIndicatorPlots; ++k) {
    CIndicatorPlot& plot = rec->m_plots[k];
    r.Seek(at + kRecPlotName + kRecPlotStride * k);
    plot.m_name = ReadText(r, kRecPlotNameSize);
    plot.m_colourDefault = ReadU32(r);
    plot.m_styleDefault = ReadI32(r);
    plot.m_weightDefault = ReadI32(r);
    plot.m_colourCustom = ReadU32(r);
    plot.m_styleCustom = ReadI32(r);
    plot.m_weightCustom = ReadI32(r);
    plot.m_colour = ReadU32(r);
    plot.m_style = ReadI32(r);
    plot.m_weight = ReadI32(r);
    plot.m_paintKind = ReadI32(r);
  }
  r.Seek(at + kRecSubgraphDefault);
  rec->m_subgraphDefault = ReadI32(r);
  rec->m_subgraphCustom = ReadI32(r);
  rec->m_subgraph = ReadI32(r);
  rec->m_paramCount = ReadI32(r);
  for (int j = 0; j < kMaxIndicatorParams; ++j) {
    ReadParam(r, at + kRecParams + kRecParamStride * j, &rec->m_params[j], true);
    ReadParam(r, at + kRecParamsDefault + kRecParamStride * j, &rec->m_paramsDefault[j], false);
    ReadParam(r, at + kRecParamsCustom + kRecParamStride * j, &rec->m_paramsCustom[j], false);
  }
  r.Seek(at + kRecAlertCustom);
  rec->m_alertCustom = ReadI32(r);
  ReadOrderExec(r, at + kRecOrderExec, &rec->m_orderExec);
  ReadOrderExec(r, at + kRecOrderExecCustom, &rec->m_orderExecCustom);
  // The indicator pointer is not part of the image and is set to null on every read.
  rec->m_indicator = nullptr;
}

// Every chart loops over the first m_paramCount parameters and draws into the pane numbers, so
// a record outside their ranges would reach past the arrays and panes: such a file is damaged.
bool RecordInRange(CByteReader& r, size_t at) {
  r.Seek(at + kRecSubgraphDefault);
  int32_t panes[3] = {};
  // The three pane words at 376, 380 and 384 are followed by the parameter count at 388.
  for (int32_t& pane : panes) pane = ReadI32(r);
  const int32_t count = ReadI32(r);
  // Ok() catches reads that ran past the end. A count below 0 or above kMaxIndicatorParams is
  // refused.
  if (!r.Ok() || count < 0 || count > kMaxIndicatorParams) return false;
  for (const int32_t pane : panes) {
    // Pane numbers 0 to 3 pass, and 4 or -1 marks the file as damaged.
    if (pane < 0 || pane > 3) return false;
  }
  return true;
}

uint8_t ExclusiveOr(std::string_view bytes) {
  // Eight bytes at a time, then folded: the same result as byte by byte.
  uint64_t wide = 0;
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t word;
    // memcpy avoids an unaligned load. XOR works lane by lane, so folding the eight byte lanes at
    // the end equals XOR over every byte. For 11 bytes, one word is combined and the last three
    // bytes are folded in one by one.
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
  // Each value takes four bytes. The custom words run from 10 to 38 and the default words from 42
  // to 74, then the last four alternate custom and default.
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
  // The header is checked before the size, so a file of the wrong kind reports a bad header even
  // when it is also short.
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
  // A missing file is returned without a log line, and the decoder never runs.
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
  // Stops after max lines or at the end of the bytes. Empty lines in the middle still count as
  // lines.
  while (lines.size() < max && at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    // A last line without a line feed runs to the end.
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // kMaxListPathLength caps each line. The rest of a long line is dropped because the search
    // continues from its line feed.
    lines.emplace_back(line.substr(0, kMaxListPathLength));
    // After a final line feed, at equals the size and the loop ends, so "a\n" gives one line and
    // "a\r\nb" gives "a" and "b".
    at = end + 1;
  }
  return lines;
}

bool Storable(const std::string& path) {
  // A path holding a line break would split into two lines when read back, so it is not stored.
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
  // Reached only for values outside the enumerators.
  return "unknown";
}

std::string EncodeIndicatorFormats(const CIndicatorSettingsTable& table) {
  // The bytes not written (unused and not significant ones) stay zero.
  CByteWriter w(kIndicatorFormatsSize);
  WriteHeader(w, kPrefsVersionTag);
  for (size_t i = 0; i < table.size(); ++i) {
    WriteRecord(w, kRecordsAt + i * kIndicatorRecordSize, table[i]);
  }
  w.Seek(kEndTagAt);
  w.FixedText(kPrefsEndTag, kEndTagSize);
  std::string image = w.TakeString();
  // The check byte is the XOR of everything before it, so the whole image XORs to zero. If the
  // first 138380 bytes XOR to 7, the byte is 7.
  image[kCheckByteAt] =
      static_cast<char>(ExclusiveOr(std::string_view(image).substr(0, kCheckByteAt)));
  return image;
}

PrefsReadStatus DecodeIndicatorFormats(std::string_view bytes, CIndicatorSettingsTable* table) {
  // Runs over all the bytes, including any past the fixed size. Empty input XORs to 0 and is then
  // refused by the header check.
  if (ExclusiveOr(bytes) != 0) return PrefsReadStatus::kBadCheckByte;
  if (!HasVersionHeader(bytes)) return PrefsReadStatus::kBadHeader;
  if (bytes.size() < kEndTagAt + kEndTagSize) return PrefsReadStatus::kShort;
  if (bytes.substr(kEndTagAt, kEndTagSize) != std::string_view(kPrefsEndTag, kEndTagSize)) {
    return PrefsReadStatus::kNoEndMarker;
  }
  CByteReader r(bytes);
  // Every record is validated before any is read, so a bad record 14 leaves all fifteen table
  // entries untouched.
  for (size_t i = 0; i < table->size(); ++i) {
    if (!RecordInRange(r, kRecordsAt + i * kIndicatorRecordSize)) {
      return PrefsReadStatus::kBadValue;
    }
  }
  for (size_t i = 0; i < table->size(); ++i) {
    ReadRecord(r, kRecordsAt + i * kIndicatorRecordSize, &(*table)[i]);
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
  CByteWriter w(kMoneyManagementFormatsSize);
  WriteHeader(w, kPrefsVersionTag);
  w.Seek(kMmCustomAt);
  ForEachMoneyWord(blocks.m_custom.mm, [&](int32_t word) { w.I32(word); });
  w.Seek(kMmDefaultAt);
  ForEachMoneyWord(blocks.m_default.mm, [&](int32_t word) { w.I32(word); });
  return w.TakeString();
}

PrefsReadStatus DecodeMoneyManagementFormats(std::string_view bytes, CAppFormatBlocks* blocks) {
  const PrefsReadStatus status = CheckSmallFile(bytes, kMoneyManagementFormatsSize);
  if (status != PrefsReadStatus::kLoaded) return status;
  CByteReader r(bytes);
  r.Seek(kMmCustomAt);
  ForEachMoneyWord(blocks->m_custom.mm, [&](int32_t& word) { word = ReadI32(r); });
  r.Seek(kMmDefaultAt);
  ForEachMoneyWord(blocks->m_default.mm, [&](int32_t& word) { word = ReadI32(r); });
  return PrefsReadStatus::kLoaded;
}

std::string EncodeHistSimFormats(const CAppFormatBlocks& blocks) {
  // A run never starts with historical simulation switched on: the switch is stored as 0.
  CAppFormatBlocks stored = blocks;
  // Only the copy is changed, so the caller's blocks keep their switch.
  stored.m_custom.hist.m_histEnabled = 0;
  stored.m_default.hist.m_histEnabled = 0;
  CByteWriter w(kHistSimFormatsSize);
  WriteHeader(w, kPrefsVersionTag);
  ForEachHistSimValue(stored, [&](size_t at, const auto& value) {
    w.Seek(at);
    // decay_t strips const and reference, so a const float& selects F32 and every other value is
    // written as I32.
    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, float>) {
      w.F32(value);
    } else {
      w.I32(value);
    }
  });
  return w.TakeString();
}

PrefsReadStatus DecodeHistSimFormats(std::string_view bytes, CAppFormatBlocks* blocks) {
  const PrefsReadStatus status = CheckSmallFile(bytes, kHistSimFormatsSize);
  if (status != PrefsReadStatus::kLoaded) return status;
  CByteReader r(bytes);
  ForEachHistSimValue(*blocks, [&](size_t at, auto& value) {
    r.Seek(at);
    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, float>) {
      value = ReadF32(r);
    } else {
      value = ReadI32(r);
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
  CByteReader r(bytes);
  int32_t count = 0;
  // The first four bytes hold the count. A file too short for it, or a count of zero or less,
  // gives an empty list.
  if (!r.I32(&count) || count <= 0) return {};
  // The count also caps the lines: a count of 3 with five stored lines gives the first three, and
  // the cap is never above kRecentFileSlots.
  return SplitLines(bytes.substr(4), std::min(count, kRecentFileSlots));
}

std::array<std::string, kLastSessionSlots> DecodeLastSession(std::string_view bytes) {
  std::array<std::string, kLastSessionSlots> slots;
  std::vector<std::string> lines = SplitLines(bytes, kLastSessionSlots);
  // Slots past the lines read stay empty strings.
  for (size_t i = 0; i < lines.size(); ++i) slots[i] = std::move(lines[i]);
  return slots;
}

std::vector<std::string> ReadRecentFiles(const std::string& homeDir) {
  CMappedFile file;
  // A missing file gives an empty list.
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
    // Skipped paths do not count, so the stored count equals the number of lines written, at most
    // kRecentFileSlots.
    if (count == kRecentFileSlots) break;
    if (!Storable(path)) continue;
    lines += path;
    lines += '\n';
    ++count;
  }
  CByteWriter w;
  // The count comes first and the lines follow, the layout DecodeRecentFiles expects.
  w.I32(count);
  w.Bytes(lines.data(), lines.size());
  const std::string image = w.TakeString();
  return WriteImage(PathIn(homeDir, kRecentFilesFileName), image, kWriteRecentFilesFailedText);
}

CPrefsWriteResult WriteLastSession(const std::string& homeDir,
                                   const std::vector<std::string>& paths) {
  std::string image;
  // No count and no cap here: every storable path is written, and reading keeps at most
  // kLastSessionSlots.
  for (const std::string& path : paths) {
    if (!Storable(path)) continue;
    image += path;
    image += '\n';
  }
  return WriteImage(PathIn(homeDir, kLastSessionFileName), image, kWriteLastSessionFailedText);
}
