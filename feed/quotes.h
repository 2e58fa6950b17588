// Quote records from the data manager (GENERALLONG, INTERNATIONALLONG, LRT): the record layout as
// read, the price base codes, the LRT field decoding, and how one record becomes a daily-quote
// update and possibly a live trade for the bar sets. User-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "mdc/mdcapi.h"

// Presence bits of the first word.
inline constexpr uint32_t QP_LAST = 0x80000000;
inline constexpr uint32_t QP_BID = 0x40000000;
inline constexpr uint32_t QP_ASK = 0x20000000;
inline constexpr uint32_t QP_HIGH = 0x10000000;
inline constexpr uint32_t QP_LOW = 0x08000000;
inline constexpr uint32_t QP_OPEN = 0x04000000;
inline constexpr uint32_t QP_OPEN2 = 0x02000000;
inline constexpr uint32_t QP_PREV = 0x01000000;
inline constexpr uint32_t QP_CHANGE = 0x00800000;
inline constexpr uint32_t QP_UNDEFINED = 0x00400000;
inline constexpr uint32_t QP_TRADEVOL = 0x00200000;
inline constexpr uint32_t QP_TOTALVOL = 0x00100000;
inline constexpr uint32_t QP_OPENINTEREST = 0x00080000;
inline constexpr uint32_t QP_BIDSIZE = 0x00040000;
inline constexpr uint32_t QP_ASKSIZE = 0x00020000;
inline constexpr uint32_t QP_BIDEXG = 0x00010000;
inline constexpr uint32_t QP_ASKEXG = 0x00008000;
inline constexpr uint32_t QP_TRADEEXG = 0x00004000;
inline constexpr uint32_t QP_LISTEXG = 0x00002000;
inline constexpr uint32_t QP_BASE = 0x00001000;
inline constexpr uint32_t QP_BASEBIDASK = 0x00000800;
inline constexpr uint32_t QP_CATEGORY = 0x00000400;
inline constexpr uint32_t QP_UPDATE_TIME = 0x000003f0;  // second ... year of the update
inline constexpr uint32_t QP_TICKS = 0x00000008;
inline constexpr uint32_t QP_UPDOWNTICK = 0x00000004;
inline constexpr uint32_t QP_STATUS = 0x00000002;

// Status bits (byte 100).
inline constexpr uint8_t QSBIDASKMORECURRENT = 0x1;
inline constexpr uint8_t QSREALTIMETRADEORBIDASK = 0x2;
inline constexpr uint8_t QSOPEN = 0x4;

// The smallest payload that holds a whole record.
inline constexpr size_t kQuoteRecordBytes = 101;

struct CQuoteRecord {
  uint32_t presence = 0;
  uint32_t presence2 = 0;
  int32_t last = 0;
  int32_t bid = 0;
  int32_t ask = 0;
  int32_t high = 0;
  int32_t low = 0;
  int32_t open = 0;
  int32_t open2 = 0;
  int32_t prev = 0;
  int32_t change = 0;
  int32_t undefined = 0;
  int32_t tradeVol = 0;
  int32_t totalVol = 0;
  int32_t openInterest = 0;
  int32_t bidSize = 0;
  int32_t askSize = 0;
  uint8_t base = 0;
  uint8_t baseBidAsk = 0;
  uint8_t category = 0;
  uint8_t second = 0;
  uint8_t minute = 0;
  uint8_t hour = 0;
  uint8_t day = 0;
  uint8_t month = 0;  // 1-12
  uint16_t year = 0;
  uint16_t ticks = 0;
  uint8_t status = 0;
  // Present by its own bit or by the base bit.
  bool Has(uint32_t bit) const { return (presence & (bit | QP_BASE)) != 0; }
};

// Reads a GENERALLONG or INTERNATIONALLONG payload field by field; false when it is too short.
bool ReadQuoteRecord(const uint8_t* data, size_t size, CQuoteRecord* record);
// Writes the record in the same layout (kQuoteRecordBytes bytes), for tests and tools.
void WriteQuoteRecord(const CQuoteRecord& record, uint8_t* out);

// The price of the integer `v` under a base code. An unknown code logs "Invalid Base Code" and
// gives `v`.
float DecodeBasePrice(uint8_t code, int32_t v);

// The instant of the record's update time (UTC fields).
int32_t QuoteTime(const CQuoteRecord& record);

// Decodes LRT payloads into the record layout with the vendor's record reader.
class CLrtDecoder {
 public:
  CLrtDecoder() = default;
  CLrtDecoder(const CLrtDecoder&) = delete;
  CLrtDecoder& operator=(const CLrtDecoder&) = delete;
  ~CLrtDecoder();
  // False (logged) when the reader cannot be made or the payload not loaded.
  bool Decode(const uint8_t* data, size_t size, const std::string& symbol, CQuoteRecord* record);

 private:
  MdcLrtReader* m_reader = nullptr;
};

// The handlers: each record may update the daily bars of its symbol and add a live trade.
void HandleGeneralLong(const std::string& symbol, const CQuoteRecord& record);
void HandleInternationalLong(const std::string& symbol, const CQuoteRecord& record);
// LRT records never carry the status byte: daily-quote updates only.
void HandleLrt(const std::string& symbol, const CQuoteRecord& record);
