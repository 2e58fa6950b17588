/*
 * Turns data-manager quote records into daily-quote updates and live trades for the bar sets.
 * Fixed-layout payloads are read into a CQuoteRecord by ReadQuoteRecord, and WriteQuoteRecord
 * writes the same layout. LRT payloads are walked field by field through the vendor reader kept in
 * CLrtDecoder. Each of the three handlers checks that the record has an update time and the prices
 * it needs, and drops records with a negative volume. It then decodes integer prices with
 * DecodeBasePrice under the record's base code and calls DistributeQuote, which always sends the
 * daily quote and may also send a trade when the record has a status byte.
 */
#include "feed/quotes.h"

#include <cstring>
#include <ctime>
#include <initializer_list>

#include "base/bytecodec.h"
#include "base/log.h"
#include "base/strprintf.h"
#include "data/tickaggregation.h"

namespace {

// The integer fields from offset 8 on, in record order.
int32_t CQuoteRecord::*const kLongFields[] = {
    &CQuoteRecord::last,         &CQuoteRecord::bid,      &CQuoteRecord::ask,
    &CQuoteRecord::high,         &CQuoteRecord::low,      &CQuoteRecord::open,
    &CQuoteRecord::open2,        &CQuoteRecord::prev,     &CQuoteRecord::change,
    &CQuoteRecord::undefined,    &CQuoteRecord::tradeVol, &CQuoteRecord::totalVol,
    &CQuoteRecord::openInterest, &CQuoteRecord::bidSize,  &CQuoteRecord::askSize,
};

// The price of a field, or `missing` when the record lacks it.
float PriceOr(const CQuoteRecord& q, uint32_t bit, int32_t value, float missing) {
  // Has also counts the base bit, so a record with QP_BASE set decodes this field even when the
  // field's own bit is clear.
  return q.Has(bit) ? DecodeBasePrice(q.base, value) : missing;
}

// The common tail of the three handlers: the daily quote, then the trade when the record says
// it carries one.
void DistributeQuote(const std::string& symbol, const CQuoteRecord& q, int32_t time, float last,
                     float bid, float ask, int32_t missingTradeVolume, bool withStatus) {
  // The session counts as open only for records with a status byte whose status is marked present
  // and carries QSOPEN; LRT records pass withStatus false, so their session is always reported
  // closed.
  const bool sessionOpen = withStatus && (q.presence & QP_STATUS) && (q.status & QSOPEN);
  // A missing high, low or open goes on as 0, which the bar sets take as missing; a negative
  // stand-in would become the day's low.
  const float high = PriceOr(q, QP_HIGH, q.high, 0.0f);
  const float low = PriceOr(q, QP_LOW, q.low, 0.0f);
  const float open = PriceOr(q, QP_OPEN, q.open, 0.0f);
  // A missing total volume goes on as -1. A present negative total never gets here, because
  // NegativeVolume has already dropped the record.
  const int32_t totalVolume = q.Has(QP_TOTALVOL) ? q.totalVol : -1;
  DistributeDailyQuote(symbol, time, high, low, open, last, totalVolume, sessionOpen);
  // Records read without a status byte (LRT) stop after the daily quote.
  if (!withStatus) return;
  // The record's trade volume is used when either the trade-volume bit or the status bit is set;
  // otherwise missingTradeVolume is used, and every handler passes 0 for it.
  const int32_t tradeVolume =
      (q.presence & (QP_TRADEVOL | QP_STATUS)) ? q.tradeVol : missingTradeVolume;
  // A trade is sent when the status marks a real-time trade or bid/ask, unless a non-zero volume
  // comes with the bid/ask-more-current bit. With status 0x2 and volume 100 it is sent; with
  // status 0x3 and volume 100 it is not; with status 0x3 and volume 0 it is.
  if ((q.status & QSREALTIMETRADEORBIDASK) &&
      !(tradeVolume != 0 && (q.status & QSBIDASKMORECURRENT))) {
    // A last price that IsNearZeroPrice accepts sends no tick, even when the status asks for one.
    if (!IsNearZeroPrice(last)) DistributeRealTimeTick(symbol, time, tradeVolume, last, bid, ask);
  }
}

// A record whose volumes no bar may take: a total or trade volume that is present but negative.
// Logged and dropped whole. (A missing volume is passed on as -1 by the handlers themselves.)
bool NegativeVolume(const char* what, const std::string& symbol, const CQuoteRecord& q,
                    bool withStatus) {
  // Because Has accepts the base bit, a base-flagged record with a negative total is dropped even
  // when its total-volume bit is clear.
  const bool total = q.Has(QP_TOTALVOL) && q.totalVol < 0;
  // The trade volume is checked only where a status byte exists, with the same presence test that
  // DistributeQuote uses.
  const bool trade = withStatus && (q.presence & (QP_TRADEVOL | QP_STATUS)) && q.tradeVol < 0;
  if (!total && !trade) return false;
  LogPrintf("%s, %s: record with a negative volume dropped", what, EscapeControls(symbol).c_str());
  return true;
}

}  // namespace

// The reader is bounded to kQuoteRecordBytes, so bytes past the 101st are ignored. *q is changed
// only when every read succeeded.
bool ReadQuoteRecord(const uint8_t* data, size_t size, CQuoteRecord* q) {
  if (data == nullptr || size < kQuoteRecordBytes) return false;
  CByteReader r(data, kQuoteRecordBytes);
  CQuoteRecord out;
  r.U32(&out.presence);
  r.U32(&out.presence2);
  // Fifteen 4-byte integers fill offsets 8 to 67, in kLongFields order.
  for (int32_t CQuoteRecord::*field : kLongFields) r.I32(&(out.*field));
  // Offsets 68 to 83 are skipped. The eight single bytes sit at 84 to 91, the year at 92 and the
  // ticks at 94.
  r.Seek(84);
  for (uint8_t* byte : {&out.base, &out.baseBidAsk, &out.category, &out.second, &out.minute,
                        &out.hour, &out.day, &out.month}) {
    r.U8(byte);
  }
  r.U16(&out.year);
  r.U16(&out.ticks);
  // Bytes 96 to 99 are skipped, so the status byte at offset 100 is the last of the 101.
  r.Seek(100);
  r.U8(&out.status);
  // Any failed read rejects the whole record rather than keep part of it.
  if (!r.Ok()) return false;
  *q = out;
  return true;
}

// Mirrors ReadQuoteRecord field for field and offset for offset; out must hold at least
// kQuoteRecordBytes bytes.
void WriteQuoteRecord(const CQuoteRecord& q, uint8_t* out) {
  CByteWriter w(kQuoteRecordBytes);
  w.U32(q.presence);
  w.U32(q.presence2);
  for (int32_t CQuoteRecord::*field : kLongFields) w.I32(q.*field);
  w.Seek(84);
  for (uint8_t byte :
       {q.base, q.baseBidAsk, q.category, q.second, q.minute, q.hour, q.day, q.month}) {
    w.U8(byte);
  }
  w.U16(q.year);
  w.U16(q.ticks);
  w.Seek(100);
  w.U8(q.status);
  std::memcpy(out, w.Data().data(), kQuoteRecordBytes);
}

// Widening to int64 and double keeps the scaling from overflowing int32. Codes with digit groups
// split v by integer division and remainder: 'F' with v=1235 gives 123 + 5*0.5 = 125.5, and 'J'
// with v=1208 gives 12 + 8*0.0625 = 12.5.
float DecodeBasePrice(uint8_t code, int32_t value) {
  const int64_t v = value;
  const double d = static_cast<double>(v);
  switch (code) {
    case 'A':
    case 'a':
      return static_cast<float>(d * 10000);
    case 'B':
    case 'b':
      return static_cast<float>(d * 1000);
    case 'C':
    case 'c':
      return static_cast<float>(d * 100);
    case 'D':
    case 'd':
      return static_cast<float>(d * 10);
    case 'E':
    case 'e':
      return static_cast<float>(d);
    case 'F':
      return static_cast<float>(v / 10 + (v % 10) * 0.5);
    case 'G':
    // A last digit of 2 or 7 adds half a unit before scaling: v=1232 gives (1232 + 0.5) * 0.01 =
    // 12.325.
    case 'T': {
      const int64_t m = v % 10;
      return static_cast<float>((m == 2 || m == 7 ? d + 0.5 : d) * 0.01);
    }
    case 'H':
      return static_cast<float>(v / 10 + (v % 10) * 0.125);
    case 'I':
    case 'i':
      return static_cast<float>(d * 0.1);
    case 'J':
      return static_cast<float>(v / 100 + (v % 100) * 0.0625);
    case 'K':
      return static_cast<float>(v / 100 + (v % 100) * 0.03125);
    case 'L':
      return static_cast<float>(v / 100 + (v % 100) * 0.015625);
    case 'M':
    case 'm':
      return static_cast<float>(d * 0.01);
    case 'N':
    case 'n':
      return static_cast<float>(d * 0.001);
    case 'O':
    case 'o':
      return static_cast<float>(d * 0.0001);
    case 'P':
    case 'p':
      return static_cast<float>(d * 0.00001);
    case 'Q':
      return static_cast<float>(v / 1000 + (v % 1000) * 0.0078125);
    case 'R':
      return static_cast<float>(v / 1000 + (v % 1000) * 0.00390625);
    case 'S':
      return static_cast<float>(v / 1000 + (v % 1000) * 0.003125);
    // The last digit picks 0 to 3 steps of 0.0078125, and the two digits before it count steps of
    // 0.03125. For example, v=5127 gives 5 + 3*0.0078125 + 12*0.03125 = 5.3984375.
    case 'U': {
      const int64_t m = v % 10;
      const int q = m == 2 ? 1 : m == 5 ? 2 : m == 7 ? 3 : 0;
      return static_cast<float>(v / 1000 + q * 0.0078125 + ((v % 1000) / 10) * 0.03125);
    }
    case 'V':
      return static_cast<float>(v / 1000 + (v % 1000) * 0.0015625);
    case 'W':
    case 'w':
      return static_cast<float>(d * 0.000001);
    case 'X':
    case 'x':
      return static_cast<float>(d * 0.0000001);
    case 'Y':
    case 'y':
      return static_cast<float>(d * 0.00000001);
    case 'Z':
    case 'z':
      return static_cast<float>(d * 0.000000001);
    case 'f':
      return static_cast<float>(d * 0.5);
    case 'g':
      return static_cast<float>(d * 0.25);
    case 'h':
      return static_cast<float>(d * 0.125);
    case 'j':
      return static_cast<float>(d * 0.0625);
    case 'k':
      return static_cast<float>(d * 0.03125);
    case 'l':
      return static_cast<float>(d * 0.015625);
    case 'q':
      return static_cast<float>(d * 0.0078125);
    case 'r':
      return static_cast<float>(d * 0.00390625);
    case 's':
      return static_cast<float>(d * 0.003125);
    // An unknown code, including 0 when the record never set a base, logs and returns v unscaled.
    default:
      LogPrintf("Invalid Base Code");
      return static_cast<float>(d);
  }
}

int32_t QuoteTime(const CQuoteRecord& q) {
  // The update time is UTC; its instant does not depend on the machine's zone.
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, while the record's month runs 1 to 12, hence
  // both offsets.
  tm.tm_year = q.year - 1900;
  tm.tm_mon = q.month - 1;
  tm.tm_mday = q.day;
  tm.tm_hour = q.hour;
  tm.tm_min = q.minute;
  tm.tm_sec = q.second;
  return static_cast<int32_t>(timegm(&tm));
}

// Decode creates the vendor reader on first use and it is released only here; copying is deleted
// so it is destroyed once.
CLrtDecoder::~CLrtDecoder() {
  if (m_reader != nullptr) MdcLrtDestroy(m_reader);
}

// The same reader is reused for every payload. If creation fails, the next call tries again.
bool CLrtDecoder::Decode(const uint8_t* data, size_t size, const std::string& symbol,
                         CQuoteRecord* q) {
  if (m_reader == nullptr) m_reader = MdcLrtCreate();
  if (m_reader == nullptr) {
    LogPrintf("process_lrt Can't create LRT!");
    return false;
  }
  // A payload longer than INT32_MAX cannot be given to the loader's int32 length and is refused
  // before loading.
  if (size > static_cast<size_t>(INT32_MAX) ||
      MdcLrtLoad(m_reader, data, static_cast<int32_t>(size)) != MDCAPI_SUCCESS) {
    LogPrintf("process_lrt Error loading data into LRT!");
    return false;
  }
  *q = CQuoteRecord();
  // The record was cleared just above, so only fields found in this payload are set. The walk
  // stops after 200 fields with a log line, and the partial record is still returned as true.
  int fields = 0;
  for (int rc = MdcLrtFirstField(m_reader); rc == MDCAPI_SUCCESS; rc = MdcLrtNextField(m_reader)) {
    if (++fields > 200) {
      LogPrintf("process_lrt ProcessLRTStockRecord(): UpdateLRT error: nFields [%s]",
                EscapeControls(symbol).c_str());
      break;
    }
    const int32_t id = MdcLrtFieldId(m_reader);
    int32_t value = 0;
    uint8_t byte = 0;
    // One byte is kept back for the terminator. readText resets length before every call because
    // length comes back as the count read.
    char text[256];
    int32_t length = sizeof text - 1;
    // Marks presence only when the value was read. A null target records presence without storing
    // the value, and second selects presence2.
    auto readLong = [&](int32_t* into, uint32_t bit, bool second = false) {
      if (MdcLrtLongValue(m_reader, &value) != MDCAPI_SUCCESS) return;
      if (into != nullptr) *into = value;
      (second ? q->presence2 : q->presence) |= bit;
    };
    auto readText = [&]() {
      length = sizeof text - 1;
      if (MdcLrtTextValue(m_reader, text, &length) != MDCAPI_SUCCESS) return false;
      text[length] = '\0';
      return true;
    };
    // Ids not listed are skipped. Some ids, such as the status text, the exchange texts and the
    // up/down tick, only set their presence bit and keep no value.
    switch (id) {
      case 1:
        if (MdcLrtByteValue(m_reader, &byte) == MDCAPI_SUCCESS) {
          q->category = byte;
          q->presence |= QP_CATEGORY;
        }
        break;
      case 14:
      case 15:
        // The time is read only to confirm it is there. Id 14 sets bit 1 of presence2 and id 15
        // sets bit 2.
        if (MdcLrtTimeValue(m_reader, &value) == MDCAPI_SUCCESS) q->presence2 |= id == 14 ? 1 : 2;
        break;
      case 16:
        if (MdcLrtTimeValue(m_reader, &value) == MDCAPI_SUCCESS) {
          // The instant is split into UTC fields, so QuoteTime later rebuilds the same instant
          // with timegm.
          const time_t t = value;
          std::tm tm{};
          gmtime_r(&t, &tm);
          q->second = static_cast<uint8_t>(tm.tm_sec);
          q->minute = static_cast<uint8_t>(tm.tm_min);
          q->hour = static_cast<uint8_t>(tm.tm_hour);
          q->day = static_cast<uint8_t>(tm.tm_mday);
          q->month = static_cast<uint8_t>(tm.tm_mon + 1);
          q->year = static_cast<uint16_t>(tm.tm_year + 1900);
          q->presence |= QP_UPDATE_TIME;
        }
        break;
      case 17:
        if (readText()) q->presence |= QP_STATUS;
        break;
      case 19:
        readLong(&q->last, QP_LAST);
        break;
      case 20:
        readLong(&q->bid, QP_BID);
        break;
      case 21:
        readLong(&q->ask, QP_ASK);
        break;
      case 22:
        readLong(&q->high, QP_HIGH);
        break;
      case 23:
        readLong(&q->low, QP_LOW);
        break;
      case 24:
        readLong(&q->open, QP_OPEN);
        break;
      case 25:
        readLong(&q->prev, QP_PREV);
        break;
      case 26:
        readLong(&q->change, QP_CHANGE);
        break;
      case 27:
        readLong(&q->undefined, QP_UNDEFINED);
        break;
      case 28:
        readLong(&q->tradeVol, QP_TRADEVOL);
        break;
      case 29:
        readLong(&q->totalVol, QP_TOTALVOL);
        break;
      case 30:
        readLong(&q->bidSize, QP_BIDSIZE);
        break;
      case 31:
        readLong(&q->askSize, QP_ASKSIZE);
        break;
      case 32:
        if (readText()) q->presence |= QP_BIDEXG;
        break;
      case 33:
        if (readText()) q->presence |= QP_ASKEXG;
        break;
      case 34:
        if (readText()) q->presence |= QP_TRADEEXG;
        break;
      case 35:
        if (readText()) q->presence |= QP_LISTEXG;
        break;
      case 36:
        // Both base codes come from one text of at least two characters. A shorter text leaves
        // QP_BASE clear and base at 0, so prices later decode unscaled with a logged warning.
        if (readText() && length >= 2) {
          q->base = static_cast<uint8_t>(text[0]);
          q->baseBidAsk = static_cast<uint8_t>(text[1]);
          q->presence |= QP_BASE | QP_BASEBIDASK;
        }
        break;
      case 39: {
        int32_t ticks = 0;
        // Read into a 32-bit temporary and kept as its low 16 bits, the width of the record's
        // ticks field.
        readLong(&ticks, QP_TICKS);
        q->ticks = static_cast<uint16_t>(ticks);
        break;
      }
      case 40:
        if (readText()) q->presence |= QP_UPDOWNTICK;
        break;
      case 43:
      case 44:
      case 45:
      case 46:
      case 47:
        // Ids 43 to 47 set presence2 bits 1u << 3 through 1u << 7, that is 8 to 128, and keep no
        // value.
        readLong(nullptr, 1u << (id - 40), true);
        break;
      case 48:
        // Id 48 sets presence2 bit 0x100 and keeps no value.
        if (MdcLrtByteValue(m_reader, &byte) == MDCAPI_SUCCESS) q->presence2 |= 0x100;
        break;
      default:
        break;
    }
  }
  return true;
}

// The log line is written for every record, including ones skipped below. This handler needs the
// update time plus last, bid and ask, each by its own bit or the base bit.
void HandleGeneralLong(const std::string& symbol, const CQuoteRecord& q) {
  LogPrintf("MDCAPI_DM_GENERALLONG, %s", EscapeControls(symbol).c_str());
  // QP_UPDATE_TIME spans six bits, and any one of them set is enough to go on.
  if (!(q.presence & QP_UPDATE_TIME)) return;
  if (!q.Has(QP_BID) || !q.Has(QP_ASK) || !q.Has(QP_LAST)) return;
  if (NegativeVolume("MDCAPI_DM_GENERALLONG", symbol, q, true)) return;
  const float bid = DecodeBasePrice(q.base, q.bid);
  const float ask = DecodeBasePrice(q.base, q.ask);
  const float last = DecodeBasePrice(q.base, q.last);
  DistributeQuote(symbol, q, QuoteTime(q), last, bid, ask, 0, true);
}

// Unlike GENERALLONG, a missing bid or ask goes on as 0; only the last price is required.
void HandleInternationalLong(const std::string& symbol, const CQuoteRecord& q) {
  if (!(q.presence & QP_UPDATE_TIME)) return;
  const float bid = PriceOr(q, QP_BID, q.bid, 0.0f);
  const float ask = PriceOr(q, QP_ASK, q.ask, 0.0f);
  if (!q.Has(QP_LAST)) return;
  if (NegativeVolume("MDCAPI_DM_INTERNATIONALLONG", symbol, q, true)) return;
  // A trade without a size counts as one, as in GENERALLONG records; a negative stand-in would
  // take volume away from the bar.
  DistributeQuote(symbol, q, QuoteTime(q), DecodeBasePrice(q.base, q.last), bid, ask, 0, true);
}

// LRT records pass withStatus false, so NegativeVolume checks only the total volume and
// DistributeQuote never sends a trade.
void HandleLrt(const std::string& symbol, const CQuoteRecord& q) {
  LogPrintf("MDCAPI_DM_LRT, %s", EscapeControls(symbol).c_str());
  if (!(q.presence & QP_UPDATE_TIME)) return;
  const float bid = PriceOr(q, QP_BID, q.bid, 0.0f);
  const float ask = PriceOr(q, QP_ASK, q.ask, 0.0f);
  if (!q.Has(QP_LAST)) return;
  if (NegativeVolume("MDCAPI_DM_LRT", symbol, q, false)) return;
  DistributeQuote(symbol, q, QuoteTime(q), DecodeBasePrice(q.base, q.last), bid, ask, 0, false);
}
