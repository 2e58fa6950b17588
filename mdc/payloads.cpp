/*
 * Writes and reads the little-endian byte layouts of the three answer packets and of quote
 * records. A single Layout table per answer type gives the offsets of the shared header fields:
 * MakePacket writes those into a zero-filled buffer, and each Make*Packet adds its start, end and
 * records. On the reading side, CheckAnswerPayload must accept a payload before ReadAnswerHeader
 * or a Read*Record call, because those readers do no bounds checks. Prices travel as integers
 * scaled by a base code, converted by EncodePrice and DecodeDecimalPrice.
 */
#include "mdc/payloads.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "mdc/mdcapi.h"
#include "mdc/wire.h"

namespace mdc {

namespace {

void PutText(uint8_t* p, size_t field, std::string_view text) {
  // At most field-1 bytes are copied, and the rest of the field is assumed already zero. In
  // MakePacket the whole buffer is zero-filled, so the text stays terminated.
  const size_t n = std::min(text.size(), field - 1);
  std::memcpy(p, text.data(), n);
}

std::string GetText(const uint8_t* p, size_t field) {
  const char* s = reinterpret_cast<const char*>(p);
  // strnlen stops at the field's end, so a field with no zero byte still yields at most `field`
  // characters.
  return std::string(s, strnlen(s, field));
}

// Offsets in bytes: header and record sizes, the symbol field's start and width, then where the
// count, last-packet flag and tag sit.
struct Layout {
  size_t header;
  size_t record;
  size_t symbolOffset;
  size_t symbolField;
  size_t count;
  size_t last;
  size_t tag;
};

// An unknown type returns false and leaves *l unset. MakePacket and ReadAnswerHeader ignore the
// result, so they must only get the three answer types.
bool LayoutOf(int32_t type, Layout* l) {
  switch (type) {
    case MDCAPI_NOTIFY_HIST_RESPONSE:
      *l = {kHistHeaderSize, kHistRecordSize, kHistSymbolOffset, kHistSymbolField, 12, 72, 76};
      return true;
    case MDCAPI_NOTIFY_BAR_RESPONSE:
      *l = {kBarHeaderSize, kBarRecordSize, 4, kBarSymbolField, 316, 312, 304};
      return true;
    case MDCAPI_NOTIFY_TIC_RESPONSE_EX:
      *l = {kTickHeaderSize, kTickRecordSize, 4, kTickSymbolField, 312, 308, 300};
      return true;
    default:
      return false;
  }
}

std::vector<uint8_t> MakePacket(int32_t type, const CAnswerHeader& h, size_t count) {
  Layout l;
  LayoutOf(type, &l);
  // Size is header plus records, and is written into the first four bytes. For example, a tick
  // packet with 2 records is 324 + 2*40 = 404 bytes.
  std::vector<uint8_t> p(l.header + count * l.record, 0);
  le::PutI32(p.data(), int32_t(p.size()));
  PutText(p.data() + l.symbolOffset, l.symbolField, h.symbol);
  le::PutI32(p.data() + l.count, int32_t(count));
  le::PutI32(p.data() + l.last, h.last);
  le::PutU16(p.data() + l.tag, h.tag);
  return p;
}

}  // namespace

std::vector<uint8_t> MakeHistPacket(const CAnswerHeader& h, const CHistRecord* records,
                                    size_t count) {
  std::vector<uint8_t> p = MakePacket(MDCAPI_NOTIFY_HIST_RESPONSE, h, count);
  le::PutI32(p.data() + 4, h.start);
  le::PutI32(p.data() + 8, h.end);
  uint8_t* r = p.data() + kHistHeaderSize;
  for (size_t i = 0; i < count; ++i, r += kHistRecordSize) {
    le::PutI32(r, records[i].time);
    le::PutF32(r + 4, records[i].high);
    le::PutF32(r + 8, records[i].low);
    le::PutF32(r + 12, records[i].open);
    le::PutF32(r + 16, records[i].close);
    le::PutI32(r + 20, records[i].volume);
  }
  return p;
}

std::vector<uint8_t> MakeBarPacket(const CAnswerHeader& h, int32_t minutes,
                                   const CBarRecord* records, size_t count) {
  std::vector<uint8_t> p = MakePacket(MDCAPI_NOTIFY_BAR_RESPONSE, h, count);
  le::PutI32(p.data() + 308, minutes);
  le::PutI32(p.data() + 320, h.start);
  le::PutI32(p.data() + 324, h.end);
  uint8_t* r = p.data() + kBarHeaderSize;
  for (size_t i = 0; i < count; ++i, r += kBarRecordSize) {
    le::PutI32(r, records[i].time);
    // The second field of a bar record is the bar length in seconds: 5 minutes gives 300. The
    // eight bytes after it stay zero.
    le::PutI32(r + 4, minutes * 60);
    le::PutF64(r + 16, records[i].open);
    le::PutF64(r + 24, records[i].high);
    le::PutF64(r + 32, records[i].low);
    le::PutF64(r + 40, records[i].close);
    le::PutI32(r + 48, records[i].volume);
  }
  return p;
}

std::vector<uint8_t> MakeTickPacket(const CAnswerHeader& h, const CTickRecord* records,
                                    size_t count) {
  std::vector<uint8_t> p = MakePacket(MDCAPI_NOTIFY_TIC_RESPONSE_EX, h, count);
  le::PutI32(p.data() + 316, h.start);
  le::PutI32(p.data() + 320, h.end);
  uint8_t* r = p.data() + kTickHeaderSize;
  for (size_t i = 0; i < count; ++i, r += kTickRecordSize) {
    le::PutI32(r, records[i].time);
    le::PutI32(r + 4, records[i].flags);
    le::PutF64(r + 8, records[i].price);
    le::PutI32(r + 16, records[i].volume);
    le::PutF64(r + 24, records[i].bid);
    le::PutF64(r + 32, records[i].ask);
  }
  return p;
}

bool CheckAnswerPayload(int32_t type, const uint8_t* data, size_t size, std::string* why) {
  Layout l;
  if (!LayoutOf(type, &l)) {
    *why = "not an answer type";
    return false;
  }
  if (size < l.header) {
    *why = "answer of " + std::to_string(size) + " bytes is shorter than its header";
    return false;
  }
  const int32_t count = le::GetI32(data + l.count);
  // Dividing the spare bytes by the record size avoids overflowing count*record. For example, a
  // 440-byte bar payload holds (440-328)/56 = 2 records, so a count of 3 is rejected.
  if (count < 0 || size_t(count) > (size - l.header) / l.record) {
    *why = "record count " + std::to_string(count) + " does not fit " + std::to_string(size) +
           " bytes";
    return false;
  }
  return true;
}

CAnswerHeader ReadAnswerHeader(int32_t type, const uint8_t* data) {
  Layout l;
  LayoutOf(type, &l);
  CAnswerHeader h;
  h.symbol = GetText(data + l.symbolOffset, l.symbolField);
  h.count = le::GetI32(data + l.count);
  h.last = le::GetI32(data + l.last);
  h.tag = le::GetU16(data + l.tag);
  return h;
}

CHistRecord ReadHistRecord(const uint8_t* data, size_t i) {
  const uint8_t* r = data + kHistHeaderSize + i * kHistRecordSize;
  return {le::GetI32(r),      le::GetF32(r + 4),  le::GetF32(r + 8),
          le::GetF32(r + 12), le::GetF32(r + 16), le::GetI32(r + 20)};
}

CBarRecord ReadBarRecord(const uint8_t* data, size_t i) {
  const uint8_t* r = data + kBarHeaderSize + i * kBarRecordSize;
  return {le::GetI32(r),      le::GetF64(r + 16), le::GetF64(r + 24),
          le::GetF64(r + 32), le::GetF64(r + 40), le::GetI32(r + 48)};
}

CTickRecord ReadTickRecord(const uint8_t* data, size_t i) {
  const uint8_t* r = data + kTickHeaderSize + i * kTickRecordSize;
  return {le::GetI32(r),      le::GetI32(r + 4),  le::GetF64(r + 8),
          le::GetI32(r + 16), le::GetF64(r + 24), le::GetF64(r + 32)};
}

std::vector<uint8_t> EncodeQuoteRecord(const MdcQuoteRecord& q) {
  std::vector<uint8_t> p(kQuoteRecordSize, 0);
  uint8_t* b = p.data();
  le::PutU32(b, q.presence);
  le::PutU32(b + 4, q.presence2);
  // The fifteen integers fill bytes 8 through 67 in this fixed order, which must match
  // DecodeQuoteRecord's pointer list.
  const int32_t ints[] = {q.last,     q.bid,      q.ask,          q.high,    q.low,
                          q.open,     q.open2,    q.prev,         q.change,  q.undefined,
                          q.tradeVol, q.totalVol, q.openInterest, q.bidSize, q.askSize};
  for (size_t i = 0; i < std::size(ints); ++i) le::PutI32(b + 8 + 4 * i, ints[i]);
  // Exchange codes are copied as four raw bytes with no terminator.
  std::memcpy(b + 68, q.bidExg, 4);
  std::memcpy(b + 72, q.askExg, 4);
  std::memcpy(b + 76, q.tradeExg, 4);
  std::memcpy(b + 80, q.listExg, 4);
  b[84] = uint8_t(q.base);
  b[85] = uint8_t(q.baseBidAsk);
  b[86] = q.category;
  b[87] = q.second;
  b[88] = q.minute;
  b[89] = q.hour;
  b[90] = q.day;
  b[91] = q.month;
  le::PutU16(b + 92, q.year);
  le::PutU16(b + 94, q.ticks);
  b[96] = uint8_t(q.upDownTick);
  std::memcpy(b + 97, q.status, 3);
  b[100] = q.statusBits;
  // Bytes 101-103 stay zero as padding.
  return p;
}

bool DecodeQuoteRecord(const uint8_t* b, size_t size, MdcQuoteRecord* q) {
  // Only the length is checked; every field is copied as it stands.
  if (size < kQuoteRecordSize) return false;
  q->presence = le::GetU32(b);
  q->presence2 = le::GetU32(b + 4);
  int32_t* ints[] = {&q->last,     &q->bid,      &q->ask,          &q->high,    &q->low,
                     &q->open,     &q->open2,    &q->prev,         &q->change,  &q->undefined,
                     &q->tradeVol, &q->totalVol, &q->openInterest, &q->bidSize, &q->askSize};
  for (size_t i = 0; i < std::size(ints); ++i) *ints[i] = le::GetI32(b + 8 + 4 * i);
  std::memcpy(q->bidExg, b + 68, 4);
  std::memcpy(q->askExg, b + 72, 4);
  std::memcpy(q->tradeExg, b + 76, 4);
  std::memcpy(q->listExg, b + 80, 4);
  q->base = char(b[84]);
  q->baseBidAsk = char(b[85]);
  q->category = b[86];
  q->second = b[87];
  q->minute = b[88];
  q->hour = b[89];
  q->day = b[90];
  q->month = b[91];
  q->year = le::GetU16(b + 92);
  q->ticks = le::GetU16(b + 94);
  q->upDownTick = char(b[96]);
  std::memcpy(q->status, b + 97, 3);
  q->statusBits = b[100];
  return true;
}

namespace {

double DecimalScale(char code) {
  switch (code) {
    case 'E':
      return 1;
    case 'I':
      return 0.1;
    case 'M':
      return 0.01;
    case 'N':
      return 0.001;
    case 'O':
      return 0.0001;
    case 'P':
      return 0.00001;
    // Any other code scales by 1, the same as 'E'.
    default:
      return 1;
  }
}

}  // namespace

int32_t EncodePrice(double price, char code) {
  // The price is divided by the scale and rounded to the nearest integer: 12.345 under 'N' gives
  // 12345. The result is then clamped, so 3e9 under 'E' becomes 2147483647.
  const double v = std::llround(price / DecimalScale(code));
  return int32_t(std::clamp(v, -2147483648.0, 2147483647.0));
}

double DecodeDecimalPrice(int32_t v, char code) {
  return v * DecimalScale(code);
}

}  // namespace mdc
