// The byte layouts of the vendor's answer packets (bar, tick and history responses) and quote
// records, written field by field in little-endian order, with the checks that a reader needs
// before it trusts a record count. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mdc {

// History response (type 3): count at 12, symbol at 20, last-packet flag at 72, tag at 76.
inline constexpr size_t kHistHeaderSize = 100;
inline constexpr size_t kHistRecordSize = 24;
inline constexpr size_t kHistSymbolOffset = 20;
inline constexpr size_t kHistSymbolField = 52;  // up to the last-packet flag
// Bar response (type 7): symbol at 4, tag at 304, last-packet flag at 312, count at 316.
inline constexpr size_t kBarHeaderSize = 328;
inline constexpr size_t kBarRecordSize = 56;
inline constexpr size_t kBarSymbolField = 300;
// Tick response (type 6): symbol at 4, tag at 300, last-packet flag at 308, count at 312.
inline constexpr size_t kTickHeaderSize = 324;
inline constexpr size_t kTickRecordSize = 40;
inline constexpr size_t kTickSymbolField = 296;
// Tick record flags.
inline constexpr int32_t kTickFlagTrade = 0x1;
inline constexpr int32_t kTickFlagBidAsk = 0x2;

struct CHistRecord {
  int32_t time = 0;  // local midnight of the day
  float high = 0;
  float low = 0;
  float open = 0;
  float close = 0;
  int32_t volume = 0;
};

struct CBarRecord {
  int32_t time = 0;  // start of the bar's slot
  double open = 0;
  double high = 0;
  double low = 0;
  double close = 0;
  int32_t volume = 0;
};

struct CTickRecord {
  int32_t time = 0;
  int32_t flags = 0;
  double price = 0;
  int32_t volume = 0;
  double bid = 0;  // at +24
  double ask = 0;  // at +32
};

// What every answer packet carries besides its records.
struct CAnswerHeader {
  std::string symbol;
  int32_t count = 0;
  int32_t last = 0;
  uint16_t tag = 0;
  int32_t start = 0;
  int32_t end = 0;
};

std::vector<uint8_t> MakeHistPacket(const CAnswerHeader& header, const CHistRecord* records,
                                    size_t count);
std::vector<uint8_t> MakeBarPacket(const CAnswerHeader& header, int32_t minutes,
                                   const CBarRecord* records, size_t count);
std::vector<uint8_t> MakeTickPacket(const CAnswerHeader& header, const CTickRecord* records,
                                    size_t count);

// True when `data` holds the header of an answer of `type` (3, 6 or 7) with a record count
// that is not negative and whose records all lie inside the payload; otherwise `why` says what
// is wrong.
bool CheckAnswerPayload(int32_t type, const uint8_t* data, size_t size, std::string* why);
// Reads the header of a checked answer payload.
CAnswerHeader ReadAnswerHeader(int32_t type, const uint8_t* data);
// Record i of a checked payload.
CHistRecord ReadHistRecord(const uint8_t* data, size_t i);
CBarRecord ReadBarRecord(const uint8_t* data, size_t i);
CTickRecord ReadTickRecord(const uint8_t* data, size_t i);

// ---- quote records (types 19 and 23) ----
inline constexpr size_t kQuoteRecordSize = 104;  // the status byte at 100, then padding

// Presence bits of the first word.
inline constexpr uint32_t kQLast = 0x80000000u;
inline constexpr uint32_t kQBid = 0x40000000u;
inline constexpr uint32_t kQAsk = 0x20000000u;
inline constexpr uint32_t kQHigh = 0x10000000u;
inline constexpr uint32_t kQLow = 0x08000000u;
inline constexpr uint32_t kQOpen = 0x04000000u;
inline constexpr uint32_t kQOpen2 = 0x02000000u;
inline constexpr uint32_t kQPrev = 0x01000000u;
inline constexpr uint32_t kQChange = 0x00800000u;
inline constexpr uint32_t kQUndefined = 0x00400000u;
inline constexpr uint32_t kQTradeVol = 0x00200000u;
inline constexpr uint32_t kQTotalVol = 0x00100000u;
inline constexpr uint32_t kQOpenInterest = 0x00080000u;
inline constexpr uint32_t kQBidSize = 0x00040000u;
inline constexpr uint32_t kQAskSize = 0x00020000u;
inline constexpr uint32_t kQBidExg = 0x00010000u;
inline constexpr uint32_t kQAskExg = 0x00008000u;
inline constexpr uint32_t kQTradeExg = 0x00004000u;
inline constexpr uint32_t kQListExg = 0x00002000u;
inline constexpr uint32_t kQBase = 0x00001000u;
inline constexpr uint32_t kQBaseBidAsk = 0x00000800u;
inline constexpr uint32_t kQCategory = 0x00000400u;
inline constexpr uint32_t kQYear = 0x00000200u;
inline constexpr uint32_t kQMonth = 0x00000100u;
inline constexpr uint32_t kQDay = 0x00000080u;
inline constexpr uint32_t kQHour = 0x00000040u;
inline constexpr uint32_t kQMinute = 0x00000020u;
inline constexpr uint32_t kQSecond = 0x00000010u;
inline constexpr uint32_t kQTicks = 0x00000008u;
inline constexpr uint32_t kQUpDownTick = 0x00000004u;
inline constexpr uint32_t kQStatus = 0x00000002u;
inline constexpr uint32_t kQUpdateTime = 0x000003f0u;
// Status bits (byte 100).
inline constexpr uint8_t QSBIDASKMORECURRENT = 0x1;
inline constexpr uint8_t QSREALTIMETRADEORBIDASK = 0x2;
inline constexpr uint8_t QSOPEN = 0x4;

// The vendor's quote record as the data manager writes it. (The program reads these bytes into a
// record of its own, CQuoteRecord of the feed.)
struct MdcQuoteRecord {
  uint32_t presence = 0;
  uint32_t presence2 = 0;
  int32_t last = 0, bid = 0, ask = 0, high = 0, low = 0, open = 0, open2 = 0, prev = 0;
  int32_t change = 0, undefined = 0, tradeVol = 0, totalVol = 0, openInterest = 0;
  int32_t bidSize = 0, askSize = 0;
  char bidExg[4] = {}, askExg[4] = {}, tradeExg[4] = {}, listExg[4] = {};
  char base = 0;
  char baseBidAsk = 0;
  uint8_t category = 0;
  uint8_t second = 0, minute = 0, hour = 0, day = 0, month = 0;
  uint16_t year = 0;
  uint16_t ticks = 0;
  char upDownTick = 0;
  char status[3] = {};
  uint8_t statusBits = 0;
};

std::vector<uint8_t> EncodeQuoteRecord(const MdcQuoteRecord& q);
// False when the payload is shorter than kQuoteRecordSize.
bool DecodeQuoteRecord(const uint8_t* data, size_t size, MdcQuoteRecord* q);

// LRT field ids.
enum LrtFieldId : int {
  kLrtCategory = 1,
  kLrtSymbol = 13,
  kLrtUpdateTime = 16,
  kLrtStatus = 17,
  kLrtLast = 19,
  kLrtBid = 20,
  kLrtAsk = 21,
  kLrtHigh = 22,
  kLrtLow = 23,
  kLrtOpen = 24,
  kLrtPrev = 25,
  kLrtChange = 26,
  kLrtTradeVol = 28,
  kLrtTotalVol = 29,
  kLrtBidSize = 30,
  kLrtAskSize = 31,
  kLrtBidExg = 32,
  kLrtAskExg = 33,
  kLrtTradeExg = 34,
  kLrtListExg = 35,
  kLrtBase = 36,
  kLrtTicks = 39,
  kLrtUpDownTick = 40,
};

// The integer that stands for `price` under a decimal price base code ('E', 'I', 'M', 'N',
// 'O', 'P'), and the price it stands for.
int32_t EncodePrice(double price, char code);
double DecodeDecimalPrice(int32_t v, char code);

}  // namespace mdc
