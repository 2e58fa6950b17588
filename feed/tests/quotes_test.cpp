/*
 * Tests the quote code: turning integer prices into floats by base code, writing and reading
 * fixed-size quote records, converting a record's date and time to an instant, and applying
 * records from the three handlers to a symbol's bar sets. The handlers take only a symbol and a
 * record, so the tests observe their effect through a daily set and a 5-minute set made for "ES",
 * both starting empty and marked as loaded. CLrtDecoder turns a field-list payload into the same
 * record type that the other handlers take. Log captures check the lines written for rejected
 * input.
 */
#include "feed/quotes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "base/localtime.h"
#include "data/barset.h"
#include "data/tests/testsupport.h"
#include "feed/tests/feedtestsupport.h"

namespace {

using ::testing::HasSubstr;

// Each case pairs an integer price with the value it must decode to under one base code. The
// comparison is made in float, so the expected doubles are narrowed first.
TEST(QuoteBaseCodes, DecodeEveryKindOfCode) {
  struct Case {
    char code;
    int32_t v;
    double want;
  };
  const Case cases[] = {
      {'H', 12345, 1234.625},
      {'U', 101257, 101.8046875},
      {'U', 101250, 101.78125},
      {'G', 1212, 12.125},
      {'G', 1213, 12.13},
      {'T', 1217, 12.175},
      {'A', 3, 30000},
      {'e', 42, 42},
      {'F', 125, 14.5},
      {'J', 10115, 101.9375},
      {'K', 10131, 101.96875},
      {'L', 10163, 101.984375},
      {'M', 12345, 123.45},
      {'o', 12345, 1.2345},
      {'Q', 101127, 101.9921875},
      {'R', 101255, 101.99609375},
      {'S', 101100, 101.3125},
      {'V', 101640, 102.0},
      {'Z', 2000000000, 2.0},
      {'f', 7, 3.5},
      {'k', 32, 1.0},
      {'s', 1000, 3.125},
      {'h', -8, -1.0},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(DecodeBasePrice(static_cast<uint8_t>(c.code), c.v), static_cast<float>(c.want))
        << c.code << " " << c.v;
  }
}

// An unknown base code does not fail the call: the integer comes back unscaled and a log line is
// written.
TEST(QuoteBaseCodes, UnknownCodeIsLoggedAndGivesTheInteger) {
  CLogCapture log;
  EXPECT_EQ(DecodeBasePrice('t', 1234), 1234.0f);
  EXPECT_THAT(log.Text(), HasSubstr("Invalid Base Code"));
}

// Reading needs the full kQuoteRecordBytes; a buffer one byte shorter is refused.
TEST(QuoteRecords, ReadBackWhatWasWrittenAndRefuseShortPayloads) {
  CQuoteRecord q;
  q.presence = QP_LAST | QP_TOTALVOL | QP_UPDATE_TIME;
  q.last = 123456;
  q.totalVol = -7;
  q.base = 'H';
  q.year = 2024;
  q.month = 3;
  q.day = 4;
  q.status = QSOPEN;
  uint8_t bytes[kQuoteRecordBytes];
  WriteQuoteRecord(q, bytes);
  CQuoteRecord back;
  ASSERT_TRUE(ReadQuoteRecord(bytes, sizeof bytes, &back));
  EXPECT_EQ(back.presence, q.presence);
  EXPECT_EQ(back.last, 123456);
  EXPECT_EQ(back.totalVol, -7);
  EXPECT_EQ(back.base, 'H');
  EXPECT_EQ(back.year, 2024);
  EXPECT_EQ(back.status, QSOPEN);
  EXPECT_FALSE(ReadQuoteRecord(bytes, sizeof bytes - 1, &back));
}

// The date and time fields are read as UTC, so the instant is the same under every zone.
TEST(QuoteRecords, UpdateTimeIsAnInstantWhateverTheZone) {
  CQuoteRecord q;
  q.year = 2024;
  q.month = 7;
  q.day = 1;
  q.hour = 14;
  q.minute = 30;
  q.second = 5;
  for (const char* zone : {"America/New_York", "Asia/Kolkata", "Europe/London", "UTC"}) {
    CZoneScope scope(zone);
    EXPECT_EQ(QuoteTime(q), 1719844205) << zone;  // 2024-07-01 14:30:05 UTC
  }
}

// Quote handling, through the bar sets of one symbol.
class QuoteHandlerTest : public ::testing::Test {
 protected:
  // Daily and minute bar times in these tests are New York local times.
  CZoneScope m_zone{"America/New_York"};
  CCallLog m_calls;
  CRecordingHost m_host{&m_calls};
  std::unique_ptr<CBarSet> m_daily = MakeSet(BarInterval::Daily, 5, "ES");
  std::unique_ptr<CBarSet> m_minutes = MakeSet(BarInterval::Minutes, 5, "ES");

  void SetUp() override {
    m_daily->SetLoadComplete(true);
    m_minutes->SetLoadComplete(true);
  }

  // A record at 2024-03-04 15:31:10 UTC (10:31:10 in New York), market open.
  static CQuoteRecord Quote(char base) {
    CQuoteRecord q;
    q.presence = QP_LAST | QP_BID | QP_ASK | QP_HIGH | QP_LOW | QP_OPEN | QP_TRADEVOL |
                 QP_TOTALVOL | QP_UPDATE_TIME | QP_STATUS;
    q.base = static_cast<uint8_t>(base);
    q.year = 2024;
    q.month = 3;
    q.day = 4;
    q.hour = 15;
    q.minute = 31;
    q.second = 10;
    q.status = QSOPEN | QSREALTIMETRADEORBIDASK;
    q.tradeVol = 200;
    q.totalVol = 50000;
    return q;
  }
};

// The daily bar takes last, high, low and open, with the total volume; the minute bar takes last
// as its close, with the trade volume. Each case builds its own sets, so bars from the previous
// base code do not carry over.
TEST_F(QuoteHandlerTest, GeneralLongUpdatesTheDayAndAddsTheTrade) {
  struct Case {
    char base;
    int32_t last, high, low, open, bid, ask;
    float wantLast, wantHigh, wantLow, wantOpen;
  };
  const Case cases[] = {
      {'H', 12345, 12360, 12300, 12310, 12344, 12346, 1234.625f, 1236.0f, 1230.0f, 1231.0f},
      {'U', 101257, 102000, 101000, 101100, 101255, 101260, 101.8046875f, 102.0f, 101.0f,
       101.3125f},
      {'G', 1212, 1250, 1200, 1207, 1211, 1213, 12.125f, 12.5f, 12.0f, 12.075f},
  };
  for (const Case& c : cases) {
    auto daily = MakeSet(BarInterval::Daily, 5, "ES");
    auto minutes = MakeSet(BarInterval::Minutes, 5, "ES");
    daily->SetLoadComplete(true);
    minutes->SetLoadComplete(true);
    CQuoteRecord q = Quote(c.base);
    q.last = c.last;
    q.high = c.high;
    q.low = c.low;
    q.open = c.open;
    q.bid = c.bid;
    q.ask = c.ask;
    HandleGeneralLong("ES", q);
    ASSERT_EQ(daily->GetCount(), 1) << c.base;
    EXPECT_FLOAT_EQ(daily->GetBar(0).close, c.wantLast);
    EXPECT_FLOAT_EQ(daily->GetBar(0).high, c.wantHigh);
    EXPECT_FLOAT_EQ(daily->GetBar(0).low, c.wantLow);
    EXPECT_FLOAT_EQ(daily->GetBar(0).open, c.wantOpen);
    EXPECT_EQ(daily->GetBar(0).volume, 50000);
    EXPECT_EQ(daily->GetBar(0).time, Local(2024, 3, 4));
    ASSERT_EQ(minutes->GetCount(), 1) << c.base;
    EXPECT_FLOAT_EQ(minutes->GetBar(0).close, c.wantLast);
    EXPECT_EQ(minutes->GetBar(0).volume, 200);
    EXPECT_EQ(minutes->GetBar(0).time, Local(2024, 3, 4, 10, 30));
    EXPECT_FLOAT_EQ(minutes->GetBar(0).bid, DecodeBasePrice(c.base, c.bid));
  }
}

// GENERALLONG needs an ask, and both handlers need an update time. INTERNATIONALLONG without an
// ask still applies, with ask 0. With base 'M', 1000 becomes 10.0 and 999 becomes 9.99.
TEST_F(QuoteHandlerTest, RecordsWithoutPartsAreIgnoredOrPartlyApplied) {
  // GENERALLONG without Ask: nothing at all.
  CQuoteRecord noAsk = Quote('M');
  noAsk.presence &= ~QP_ASK;
  noAsk.last = 1000;
  HandleGeneralLong("ES", noAsk);
  EXPECT_EQ(m_daily->GetCount(), 0);
  EXPECT_EQ(m_minutes->GetCount(), 0);
  // No update time: nothing either.
  CQuoteRecord noTime = Quote('M');
  noTime.presence &= ~QP_UPDATE_TIME;
  noTime.last = 1000;
  HandleInternationalLong("ES", noTime);
  EXPECT_EQ(m_daily->GetCount(), 0);
  // INTERNATIONALLONG without Ask still updates, with ask 0.
  CQuoteRecord intl = noAsk;
  intl.bid = 999;
  HandleInternationalLong("ES", intl);
  ASSERT_EQ(m_daily->GetCount(), 1);
  EXPECT_FLOAT_EQ(m_daily->GetBar(0).close, 10.0f);
  ASSERT_EQ(m_minutes->GetCount(), 1);
  EXPECT_EQ(m_minutes->GetBar(0).ask, 0.0f);
  EXPECT_FLOAT_EQ(m_minutes->GetBar(0).bid, 9.99f);
}

// With the bid-and-ask-more-current flag and a nonzero trade volume, only the day is updated; with
// trade volume 0 the same record also adds a minute bar.
TEST_F(QuoteHandlerTest, WhenBidAndAskAreMoreCurrentTheTradeIsNotRepeated) {
  CQuoteRecord q = Quote('M');
  q.last = 1000;
  q.status |= QSBIDASKMORECURRENT;
  HandleGeneralLong("ES", q);
  EXPECT_EQ(m_daily->GetCount(), 1);
  EXPECT_EQ(m_minutes->GetCount(), 0);
  q.tradeVol = 0;  // no trade size: the record is a trade after all
  HandleGeneralLong("ES", q);
  EXPECT_EQ(m_minutes->GetCount(), 1);
}

TEST_F(QuoteHandlerTest, LrtRecordsUpdateTheDayButNeverAddATrade) {
  // An LRT payload: u16 field count, then per field u8 id, u8 kind, u16 size and the value.
  std::vector<uint8_t> payload = {0, 0};
  int count = 0;
  // Appends the id, the kind and the size (low byte, then high byte), then the value's bytes, and
  // counts the field.
  auto field = [&](uint8_t id, uint8_t kind, const void* value, uint16_t size) {
    payload.insert(payload.end(),
                   {id, kind, static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8)});
    const auto* bytes = static_cast<const uint8_t*>(value);
    payload.insert(payload.end(), bytes, bytes + size);
    ++count;
  };
  const int32_t time = 1709566270;  // 2024-03-04 15:31:10 UTC
  const int32_t last = 1212, high = 1250, low = 1200, open = 1207, volume = 7000, trade = 5;
  field(16, MDCAPI_LRT_TIME, &time, 4);
  field(19, MDCAPI_LRT_LONG, &last, 4);
  field(22, MDCAPI_LRT_LONG, &high, 4);
  field(23, MDCAPI_LRT_LONG, &low, 4);
  field(24, MDCAPI_LRT_LONG, &open, 4);
  field(28, MDCAPI_LRT_LONG, &trade, 4);
  field(29, MDCAPI_LRT_LONG, &volume, 4);
  field(36, MDCAPI_LRT_TEXT, "GG", 2);
  field(17, MDCAPI_LRT_TEXT, "OPEN", 4);
  // Nine fields fit in one byte, so only the low byte of the count is set.
  payload[0] = static_cast<uint8_t>(count);

  CLrtDecoder decoder;
  CQuoteRecord q;
  // The base 'G' comes from the text field with id 36, and hour 15 comes from the time field read
  // as UTC.
  ASSERT_TRUE(decoder.Decode(payload.data(), payload.size(), "ES", &q));
  EXPECT_EQ(q.base, 'G');
  EXPECT_EQ(q.hour, 15);
  HandleLrt("ES", q);
  ASSERT_EQ(m_daily->GetCount(), 1);
  EXPECT_FLOAT_EQ(m_daily->GetBar(0).close, 12.125f);
  EXPECT_FLOAT_EQ(m_daily->GetBar(0).high, 12.5f);
  EXPECT_EQ(m_daily->GetBar(0).volume, 7000);
  // An LRT record updates the daily close, high and volume, but the minute set stays empty.
  EXPECT_EQ(m_minutes->GetCount(), 0);

  CLogCapture log;
  // Removing the last byte cuts the final text field short, so Decode must refuse the payload and
  // log it.
  payload.pop_back();  // a field now runs past the end
  EXPECT_FALSE(decoder.Decode(payload.data(), payload.size(), "ES", &q));
  EXPECT_THAT(log.Text(), HasSubstr("process_lrt Error loading data into LRT!"));
}

TEST_F(QuoteHandlerTest, TradesOutOfSequenceAreLoggedAndChangeNoBar) {
  CLogCapture log;
  CQuoteRecord q = Quote('M');
  q.last = 1000;
  HandleGeneralLong("ES", q);
  ASSERT_EQ(m_minutes->GetCount(), 1);
  const CBar before = m_minutes->GetBar(0);
  // The original 10:31:10 trade made a 10:30 bar, so a trade at 10:20:10 is older than the newest
  // bar.
  q.minute = 20;  // 10:20 in New York, before the 10:30 bar
  q.last = 2000;
  HandleGeneralLong("ES", q);
  ASSERT_EQ(m_minutes->GetCount(), 1);
  EXPECT_EQ(m_minutes->GetBar(0).high, before.high);
  EXPECT_EQ(m_minutes->GetBar(0).volume, before.volume);
  EXPECT_THAT(log.Text(), HasSubstr("AddRealTimeTick: tick out of sequence: ES"));
}

TEST_F(QuoteHandlerTest, MissingHighLowOpenDoNotBecomeTheDaysRange) {
  CQuoteRecord q = Quote('M');
  q.presence &= ~(QP_HIGH | QP_LOW | QP_OPEN);
  q.last = 1000;
  HandleGeneralLong("ES", q);
  ASSERT_EQ(m_daily->GetCount(), 1);
  // Without high, low and open, all three equal the last price, 10.0.
  EXPECT_FLOAT_EQ(m_daily->GetBar(0).low, 10.0f);
  EXPECT_FLOAT_EQ(m_daily->GetBar(0).high, 10.0f);
  EXPECT_FLOAT_EQ(m_daily->GetBar(0).open, 10.0f);
}

}  // namespace

// A record with a negative total or trade volume is dropped whole, with one log line.
TEST_F(QuoteHandlerTest, RecordsWithNegativeVolumesAreDroppedAndLogged) {
  // The handler is a function pointer, so all three handlers share one case table; INT32_MIN tests
  // the most negative trade volume. Each case uses a fresh log capture and fresh sets, so a line
  // or a bar from one case cannot satisfy the next.
  struct Case {
    const char* name;
    void (*handle)(const std::string&, const CQuoteRecord&);
    int32_t tradeVol, totalVol;
  };
  const Case cases[] = {
      {"GENERALLONG total", HandleGeneralLong, 200, -50000},
      {"GENERALLONG trade", HandleGeneralLong, -200, 50000},
      {"INTERNATIONALLONG total", HandleInternationalLong, 200, -1},
      {"INTERNATIONALLONG trade", HandleInternationalLong, INT32_MIN, 50000},
      {"LRT total", HandleLrt, 200, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CLogCapture log;
    auto daily = MakeSet(BarInterval::Daily, 5, "ES");
    auto minutes = MakeSet(BarInterval::Minutes, 5, "ES");
    daily->SetLoadComplete(true);
    minutes->SetLoadComplete(true);
    CQuoteRecord q = Quote('M');
    q.last = 1000;
    q.tradeVol = c.tradeVol;
    q.totalVol = c.totalVol;
    c.handle("ES", q);
    EXPECT_EQ(daily->GetCount(), 0);
    EXPECT_EQ(minutes->GetCount(), 0);
    const std::string text = log.Text();
    EXPECT_NE(text.find("ES: record with a negative volume dropped"), std::string::npos) << text;
  }
}
