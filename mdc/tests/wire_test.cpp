/*
 * Tests of the wire layer: host:port parsing, cutting a byte stream into frames, bounds-checked
 * body reads, the clock frame, the answer packets, the quote and LRT records, and the C reader of
 * LRT payloads. Most tests build bytes with the program's own writers. They then check each field
 * at its byte offset, or read the bytes back. Finally they feed cut or altered copies and expect
 * them to be refused.
 */
#include "mdc/wire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "mdc/mdcapi.h"
#include "mdc/mdcdm.h"
#include "mdc/net.h"
#include "mdc/payloads.h"

using namespace mdc;  // NOLINT: the stand-in under test

TEST(HostPort, ParsesTheFormsAndRefusesBadOnes) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    int port;
  };
  // A bare host and a bare IPv6 address take the default port of 27500, while an IPv6 address
  // needs brackets to carry a port. These are refused: an empty port, a port of 70000, trailing
  // junk after the digits, an empty host and an unclosed bracket.
  const Case cases[] = {
      {"localhost", true, "localhost", 27500},
      {"127.0.0.1:4000", true, "127.0.0.1", 4000},
      {"[::1]:5000", true, "::1", 5000},
      {"::1", true, "::1", 27500},
      {"host:", false, "", 0},
      {"host:70000", false, "", 0},
      {"host:12x", false, "", 0},
      {":80", false, "", 0},
      {"[::1", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto hp = ParseHostPort(c.text, 27500);
    ASSERT_EQ(hp.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(hp->host, c.host);
    EXPECT_EQ(hp->port, c.port);
  }
}

TEST(FrameSplitter, CutsFramesAcrossChunksAndRefusesBadHeaders) {
  // One status frame is 8 header bytes plus a 4-byte body, 12 bytes in all, so the two copies back
  // to back make 24.
  CWireWriter w(kFrameStatus);
  w.I32(2);
  std::vector<uint8_t> frame = w.Finish();
  std::vector<uint8_t> two = frame;
  two.insert(two.end(), frame.begin(), frame.end());

  CFrameSplitter s;
  uint16_t type;
  const uint8_t* body;
  size_t size;
  s.Append(two.data(), 5);  // a header cut in the middle
  // Five of the eight header bytes give no frame yet, and no error either.
  EXPECT_EQ(s.Next(&type, &body, &size), CFrameSplitter::Result::kNone);
  // The remaining 19 bytes complete both frames, which come out in order; a drained splitter
  // reports kNone again.
  s.Append(two.data() + 5, two.size() - 5);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(s.Next(&type, &body, &size), CFrameSplitter::Result::kFrame);
    EXPECT_EQ(type, kFrameStatus);
    ASSERT_EQ(size, 4u);
    EXPECT_EQ(le::GetI32(body), 2);
  }
  EXPECT_EQ(s.Next(&type, &body, &size), CFrameSplitter::Result::kNone);

  // A header alone that announces one byte more than kMaxFrameBody is refused before any body
  // arrives, with a reason that mentions the size.
  uint8_t huge[8] = {};
  le::PutU32(huge, kMaxFrameBody + 1);
  CFrameSplitter big;
  big.Append(huge, sizeof huge);
  EXPECT_EQ(big.Next(&type, &body, &size), CFrameSplitter::Result::kBad);
  EXPECT_NE(big.BadReason().find("larger"), std::string::npos);

  // Body length 0 and type 64, but the u16 after the type, which the header keeps at zero, is set
  // to 1.
  uint8_t reserved[8] = {0, 0, 0, 0, 64, 0, 1, 0};
  CFrameSplitter odd;
  odd.Append(reserved, sizeof reserved);
  EXPECT_EQ(odd.Next(&type, &body, &size), CFrameSplitter::Result::kBad);
}

TEST(WireReader, NeverReadsPastTheBody) {
  CWireWriter w(kFrameMessage);
  w.I32(7);
  w.Str("IBM");
  std::vector<uint8_t> frame = w.Finish();
  // The body is a 4-byte int, a 2-byte string length and 3 bytes of text, 9 bytes in all, so every
  // shorter view must leave the reader failed.
  const uint8_t* body = frame.data() + kFrameHeaderSize;
  const size_t size = frame.size() - kFrameHeaderSize;
  for (size_t cut = 0; cut < size; ++cut) {
    CWireReader r(body, cut);
    int32_t v;
    std::string s;
    r.I32(&v);
    r.Str(&s);
    EXPECT_FALSE(r.Ok()) << "cut " << cut;
  }
  // A string length beyond the frame.
  uint8_t bad[4] = {0xff, 0x00, 'A', 'B'};
  // The length 0x00ff reads as 255 in little-endian order, which is within kMaxWireString, yet
  // only 2 bytes follow it.
  CWireReader r(bad, sizeof bad);
  std::string s;
  EXPECT_FALSE(r.Str(&s));
  // A blob length beyond the frame.
  uint8_t blob[6] = {0x10, 0, 0, 0, 1, 2};
  // A u32 length of 16 with only 2 bytes after it.
  CWireReader rb(blob, sizeof blob);
  const uint8_t* data;
  uint32_t n;
  EXPECT_FALSE(rb.Blob(&data, &n));
}

// The replay's clock: three little-endian ints after the header, the twelve bytes the library
// hands on; a body cut short or with bytes to spare is no clock.
TEST(ClockFrame, LayoutAndLengthChecks) {
  const CClockFrame sent{1711459799, 120, 1711483200};
  const std::vector<uint8_t> frame = WriteClockFrame(sent);
  // The frame is the header plus exactly MDCAPI_SERVER_CLOCK_SIZE bytes, the body that is passed
  // on unchanged.
  ASSERT_EQ(frame.size(), kFrameHeaderSize + size_t(MDCAPI_SERVER_CLOCK_SIZE));
  // Bytes 4 and 5 of the header hold the frame type, low byte first.
  EXPECT_EQ(frame[4] | frame[5] << 8, kFrameClock);
  const uint8_t* body = frame.data() + kFrameHeaderSize;
  EXPECT_EQ(body[0] | body[1] << 8 | body[2] << 16 | uint32_t(body[3]) << 24, 1711459799u);
  // Byte 4 of the body is the low byte of speed, which is 120.
  EXPECT_EQ(body[4], 120);
  CClockFrame read;
  ASSERT_TRUE(ReadClockFrame(body, MDCAPI_SERVER_CLOCK_SIZE, &read));
  EXPECT_EQ(read.time, sent.time);
  EXPECT_EQ(read.speed, sent.speed);
  EXPECT_EQ(read.end, sent.end);
  // Each shorter body fails, and the longer one below fails too, because the reader must end
  // exactly at the body's end.
  for (size_t cut = 0; cut < size_t(MDCAPI_SERVER_CLOCK_SIZE); ++cut) {
    EXPECT_FALSE(ReadClockFrame(body, cut, &read)) << "cut " << cut;
  }
  std::vector<uint8_t> longer(body, body + MDCAPI_SERVER_CLOCK_SIZE);
  longer.push_back(0);
  EXPECT_FALSE(ReadClockFrame(longer.data(), longer.size(), &read));
}

// The answer layouts at the offsets the feed reads them.
TEST(AnswerPayloads, LayoutsAndCountChecks) {
  CAnswerHeader h;
  h.symbol = "MSFT";
  h.tag = 4242;
  h.last = 1;
  const CHistRecord hist[2] = {{100, 12.5f, 10.25f, 11, 12, 3000}, {200, 13, 11, 12, 12.75f, 40}};
  std::vector<uint8_t> p = MakeHistPacket(h, hist, 2);
  // A hist packet is a 100-byte header plus 24 bytes per record, so two records give 148 bytes.
  // The header holds the count at 12, the symbol at 20, the last flag at 72 and the u16 tag at 76.
  ASSERT_EQ(p.size(), 100u + 2 * 24);
  EXPECT_EQ(le::GetI32(p.data() + 12), 2);
  EXPECT_STREQ(reinterpret_cast<const char*>(p.data() + 20), "MSFT");
  EXPECT_EQ(le::GetI32(p.data() + 72), 1);
  EXPECT_EQ(le::GetU16(p.data() + 76), 4242);
  // The second record: time at 0, four floats at 4 to 16, and volume at 20.
  const uint8_t* r1 = p.data() + 100 + 24;
  EXPECT_EQ(le::GetI32(r1), 200);
  EXPECT_EQ(le::GetF32(r1 + 4), 13.0f);
  EXPECT_EQ(le::GetF32(r1 + 8), 11.0f);
  EXPECT_EQ(le::GetF32(r1 + 12), 12.0f);
  EXPECT_EQ(le::GetF32(r1 + 16), 12.75f);
  EXPECT_EQ(le::GetI32(r1 + 20), 40);

  const CBarRecord bar = {300, 1.5, 2.5, 1.25, 2.0, 77};
  p = MakeBarPacket(h, 5, &bar, 1);
  // A bar packet is a 328-byte header plus 56 bytes per record. The tag is at 304, the last flag
  // at 312 and the count at 316. Record fields start at 328: the time, doubles from 16 to 40, and
  // an int at 48.
  ASSERT_EQ(p.size(), 328u + 56);
  EXPECT_STREQ(reinterpret_cast<const char*>(p.data() + 4), "MSFT");
  EXPECT_EQ(le::GetU16(p.data() + 304), 4242);
  EXPECT_EQ(le::GetI32(p.data() + 312), 1);
  EXPECT_EQ(le::GetI32(p.data() + 316), 1);
  EXPECT_EQ(le::GetI32(p.data() + 328), 300);
  EXPECT_EQ(le::GetF64(p.data() + 328 + 16), 1.5);
  EXPECT_EQ(le::GetF64(p.data() + 328 + 24), 2.5);
  EXPECT_EQ(le::GetF64(p.data() + 328 + 32), 1.25);
  EXPECT_EQ(le::GetF64(p.data() + 328 + 40), 2.0);
  EXPECT_EQ(le::GetI32(p.data() + 328 + 48), 77);

  const CTickRecord tick = {400, kTickFlagTrade, 9.75, 300, 9.74, 9.76};
  h.last = 0;
  p = MakeTickPacket(h, &tick, 1);
  // A tick packet is a 324-byte header plus 40 bytes per record. The tag is at 300, the last flag
  // at 308 (0 here) and the count at 312.
  ASSERT_EQ(p.size(), 324u + 40);
  EXPECT_EQ(le::GetU16(p.data() + 300), 4242);
  EXPECT_EQ(le::GetI32(p.data() + 308), 0);
  EXPECT_EQ(le::GetI32(p.data() + 312), 1);
  EXPECT_EQ(le::GetI32(p.data() + 324), 400);
  EXPECT_EQ(le::GetI32(p.data() + 324 + 4), 1);
  EXPECT_EQ(le::GetF64(p.data() + 324 + 8), 9.75);
  EXPECT_EQ(le::GetI32(p.data() + 324 + 16), 300);

  // Counts that do not fit the payload are caught for every layout.
  struct Bad {
    int32_t type;
    size_t header;
    size_t countAt;
    size_t record;
  };
  for (const Bad& b : {Bad{MDCAPI_NOTIFY_HIST_RESPONSE, 100, 12, 24},
                       Bad{MDCAPI_NOTIFY_BAR_RESPONSE, 328, 316, 56},
                       Bad{MDCAPI_NOTIFY_TIC_RESPONSE_EX, 324, 312, 40}}) {
    SCOPED_TRACE(b.type);
    // Each payload has room for exactly two records. A count of 2 passes, 3 needs bytes that are
    // not there, -1 is negative and 0x7fffffff is far past the end. A length one byte short of the
    // header fails whatever the count.
    std::vector<uint8_t> payload(b.header + 2 * b.record, 0);
    std::string why;
    le::PutI32(payload.data() + b.countAt, 2);
    EXPECT_TRUE(CheckAnswerPayload(b.type, payload.data(), payload.size(), &why));
    le::PutI32(payload.data() + b.countAt, 3);
    EXPECT_FALSE(CheckAnswerPayload(b.type, payload.data(), payload.size(), &why));
    le::PutI32(payload.data() + b.countAt, -1);
    EXPECT_FALSE(CheckAnswerPayload(b.type, payload.data(), payload.size(), &why));
    le::PutI32(payload.data() + b.countAt, 0x7fffffff);
    EXPECT_FALSE(CheckAnswerPayload(b.type, payload.data(), payload.size(), &why));
    EXPECT_FALSE(CheckAnswerPayload(b.type, payload.data(), b.header - 1, &why));
  }
}

TEST(QuoteRecords, FieldsSitAtTheirOffsets) {
  CLiveQuote q;
  q.symbol = "IBM";
  q.time = 1700000000;  // 2023-11-14 22:13:20 UTC
  q.trade = true;
  q.sessionOpen = true;
  q.last = 123.456;
  q.bid = 123.45;
  q.ask = 123.46;
  q.open = 120;
  q.high = 125;
  q.low = 119.5;
  q.prev = 121;
  q.tradeVolume = 300;
  q.totalVolume = 123456;
  q.trades = 77;
  const std::vector<uint8_t> b = QuoteRecordOf(q);
  ASSERT_EQ(b.size(), kQuoteRecordSize);
  // The u32 at offset 0 is a presence mask, and every field set above must have its bit.
  const uint32_t presence = le::GetU32(b.data());
  for (uint32_t bit : {kQLast, kQBid, kQAsk, kQHigh, kQLow, kQOpen, kQTradeVol, kQTotalVol, kQBase,
                       kQUpdateTime, kQStatus}) {
    EXPECT_EQ(presence & bit, bit) << std::hex << bit;
  }
  // Byte 84 is the price base. At 'N' every price below is scaled the same way, so 125 becomes
  // 125000 and 119.5 becomes 119500.
  EXPECT_EQ(b[84], 'N');
  EXPECT_EQ(le::GetI32(b.data() + 8), 123456);   // Last at N: v * 0.001
  EXPECT_EQ(le::GetI32(b.data() + 12), 123450);  // Bid
  EXPECT_EQ(le::GetI32(b.data() + 16), 123460);  // Ask
  EXPECT_EQ(le::GetI32(b.data() + 20), 125000);  // High
  EXPECT_EQ(le::GetI32(b.data() + 24), 119500);  // Low
  EXPECT_EQ(le::GetI32(b.data() + 28), 120000);  // Open
  EXPECT_EQ(le::GetI32(b.data() + 48), 300);     // TradeVol
  EXPECT_EQ(le::GetI32(b.data() + 52), 123456);  // TotalVol
  EXPECT_EQ(b[87], 20);                          // second
  EXPECT_EQ(b[88], 13);                          // minute
  EXPECT_EQ(b[89], 22);                          // hour, UTC
  EXPECT_EQ(b[90], 14);                          // day
  EXPECT_EQ(b[91], 11);                          // month 1-12
  EXPECT_EQ(le::GetU16(b.data() + 92), 2023);
  EXPECT_EQ(le::GetU16(b.data() + 94), 77);
  // The status byte at 100 combines the realtime-trade flag and the open flag, for a trade in an
  // open session.
  EXPECT_EQ(b[100], QSREALTIMETRADEORBIDASK | QSOPEN);

  q.trade = false;
  q.sessionOpen = false;
  q.last = 9.8765;
  // Trade, session and price change together. The trade-volume bit drops, the base becomes 'O',
  // 9.8765 is held as 98765 with four decimals, and the status byte clears.
  const std::vector<uint8_t> s = QuoteRecordOf(q);
  EXPECT_EQ(le::GetU32(s.data()) & kQTradeVol, 0u);
  EXPECT_EQ(s[84], 'O');
  EXPECT_EQ(le::GetI32(s.data() + 8), 98765);
  EXPECT_EQ(s[100], 0);
  // A symbol with a suffix after a dot counts as international; a trailing dot with nothing after
  // it does not.
  EXPECT_TRUE(IsInternational("BMW.DE"));
  EXPECT_FALSE(IsInternational("IBM"));
  EXPECT_FALSE(IsInternational("ODD."));
}

TEST(LrtReader, WalksFieldsAndRefusesMalformedPayloads) {
  CLiveQuote q;
  q.symbol = "IBM";
  q.time = 1700000000;
  q.last = 150.25;
  q.prev = 150;
  q.trades = 5;
  const std::vector<uint8_t> payload = LrtRecordOf(q);
  // The reader comes from the C API and is released with MdcLrtDestroy at the end.
  MdcLrtReader* reader = MdcLrtCreate();
  ASSERT_NE(reader, nullptr);
  ASSERT_EQ(MdcLrtLoad(reader, payload.data(), int32_t(payload.size())), MDCAPI_SUCCESS);
  int fields = 0;
  bool sawSymbol = false, sawLast = false, sawTime = false, sawBase = false;
  // Iteration runs FirstField, then NextField, until a code other than MDCAPI_SUCCESS.
  for (int rc = MdcLrtFirstField(reader); rc == MDCAPI_SUCCESS; rc = MdcLrtNextField(reader)) {
    ++fields;
    switch (MdcLrtFieldId(reader)) {
      case kLrtSymbol: {
        char text[8];
        int32_t len = sizeof text;
        ASSERT_EQ(MdcLrtTextValue(reader, text, &len), MDCAPI_SUCCESS);
        EXPECT_STREQ(text, "IBM");
        int32_t small = 2;
        // A buffer of 2 is too small for the three letters; the call reports 3 back through the
        // length.
        EXPECT_EQ(MdcLrtTextValue(reader, text, &small), MDCAPI_ERR_BUFFER_TOO_SMALL);
        EXPECT_EQ(small, 3);
        int32_t wrong;
        // Asking a text field for a long is refused by its kind.
        EXPECT_EQ(MdcLrtLongValue(reader, &wrong), MDCAPI_ERR_WRONG_KIND);
        sawSymbol = true;
        break;
      }
      case kLrtLast: {
        int32_t v = 0;
        ASSERT_EQ(MdcLrtLongValue(reader, &v), MDCAPI_SUCCESS);
        EXPECT_EQ(v, 150250);
        sawLast = true;
        break;
      }
      case kLrtUpdateTime: {
        int32_t t = 0;
        ASSERT_EQ(MdcLrtTimeValue(reader, &t), MDCAPI_SUCCESS);
        EXPECT_EQ(t, 1700000000);
        sawTime = true;
        break;
      }
      case kLrtBase: {
        char base[3];
        int32_t len = sizeof base;
        ASSERT_EQ(MdcLrtTextValue(reader, base, &len), MDCAPI_SUCCESS);
        EXPECT_EQ(len, 2);
        EXPECT_EQ(base[0], 'N');
        sawBase = true;
        break;
      }
    }
  }
  EXPECT_TRUE(sawSymbol && sawLast && sawTime && sawBase);
  EXPECT_GT(fields, 10);
  // Past the last field, NextField keeps returning MDCAPI_ERR_NO_MESSAGE and FieldId gives -1.
  EXPECT_EQ(MdcLrtNextField(reader), MDCAPI_ERR_NO_MESSAGE);
  EXPECT_EQ(MdcLrtFieldId(reader), -1);

  // Every cut of the payload, a field of a wrong size and a count beyond the fields fail.
  for (size_t cut = 0; cut < payload.size(); ++cut) {
    EXPECT_EQ(MdcLrtLoad(reader, payload.data(), int32_t(cut)), MDCAPI_ERR_FAILED) << cut;
    // A failed load leaves the reader with no fields, not with the payload loaded before it.
    EXPECT_EQ(MdcLrtFirstField(reader), MDCAPI_ERR_NO_MESSAGE);
  }
  // Count 1, id 19, kind long, size 2 and two value bytes: a long must be 4 bytes.
  const uint8_t longOfTwo[] = {1, 0, 19, MDCAPI_LRT_LONG, 2, 0, 1, 2};
  EXPECT_EQ(MdcLrtLoad(reader, longOfTwo, sizeof longOfTwo), MDCAPI_ERR_FAILED);
  // The same shape with kind 9, which has no size rule.
  const uint8_t unknownKind[] = {1, 0, 19, 9, 1, 0, 1};
  EXPECT_EQ(MdcLrtLoad(reader, unknownKind, sizeof unknownKind), MDCAPI_ERR_FAILED);
  // Count 0 followed by one stray byte: the payload must end where its fields end.
  const uint8_t trailing[] = {0, 0, 1};
  EXPECT_EQ(MdcLrtLoad(reader, trailing, sizeof trailing), MDCAPI_ERR_FAILED);
  // More than 200 fields load: the reader of the records decides what to do with them.
  CLrtWriter many;
  // 250 one-byte fields, all with id 1.
  for (int i = 0; i < 250; ++i) many.Byte(1, uint8_t(i));
  const std::vector<uint8_t> big = many.Finish();
  EXPECT_EQ(MdcLrtLoad(reader, big.data(), int32_t(big.size())), MDCAPI_SUCCESS);
  MdcLrtDestroy(reader);
}

// The change (last - previous) of prices at the ends of the encoded range is kept to the range,
// in the quote record and in the LRT record alike.
TEST(QuoteRecords, ChangeOfExtremePricesIsClampedNotWrapped) {
  struct Case {
    double last, prev;
    int32_t change;
  };
  // 3e6 - (-3e6) = 6e6, which in thousandths is 6e9, beyond int32, so the change pins at
  // INT32_MAX. The reverse case pins at INT32_MIN, and 0.25 gives 250.
  const Case cases[] = {
      {3e6, -3e6, INT32_MAX},
      {-3e6, 3e6, INT32_MIN},
      {3e6, 0, INT32_MAX},
      {150.25, 150, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    CLiveQuote q;
    q.symbol = "IBM";
    q.time = 1700000000;
    q.last = c.last;
    q.prev = c.prev;
    const std::vector<uint8_t> record = QuoteRecordOf(q);
    // In the quote record the change is the i32 at offset 40.
    EXPECT_EQ(le::GetI32(record.data() + 40), c.change);
    const std::vector<uint8_t> lrt = LrtRecordOf(q);
    std::vector<LrtField> fields;
    ASSERT_TRUE(ParseLrtPayload(lrt, &fields));
    // In the LRT record the change field is found by its id and read at the offset the parser
    // recorded.
    const auto change = std::find_if(fields.begin(), fields.end(),
                                     [](const LrtField& f) { return f.id == kLrtChange; });
    ASSERT_NE(change, fields.end());
    EXPECT_EQ(le::GetI32(lrt.data() + change->offset), c.change);
  }
}
