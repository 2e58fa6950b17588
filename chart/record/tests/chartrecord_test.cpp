/*
 * Tests the chart record code from the bottom up. It covers parameter map writing and parsing, the
 * 344-byte request image and its view map, and the defaults and date rules of requests. It then
 * runs whole records through WriteChartRecord and ReadChartRecord, and checks titles and new-chart
 * records. Records are built with the support helpers (HandRecord, Pad, Le32, EveryFieldRecord,
 * BlankChartRecord), and whole records are compared through their DumpRecord text. Cases that
 * depend on time zones run under a fixture that restores the market zone after each case.
 */
#include "chart/record/chartrecord.h"

#include <gtest/gtest.h>

#include <string>

#include "base/bytecodec.h"
#include "base/localtime.h"
#include "chart/record/chartrequest.h"
#include "chart/record/parammap.h"
#include "chart/record/tests/recordsupport.h"

namespace {

// ---- parameter maps ----

TEST(ParamMap, WritesEachKindOfValueAndEscapesEquals) {
  // Each writer method is used once, so the expected text below shows every format in a single
  // string.
  CParamMapWriter out;
  out.Int("I", -7);
  out.Long("L", 1700000000);
  out.Float("F", 2.5f);
  out.Byte("B", 255);
  out.Text("T", "a=b=c");
  out.Text("N", "first line\nsecond line");
  // 2.5f is written with six decimals as "2.500000", and each '=' in "a=b=c" becomes the escape
  // byte. Only "first line" of the two-line text survives, and the marker follows the last line
  // feed directly.
  EXPECT_EQ(out.Finish(),
            "I=-7\nL=1700000000\nF=2.500000\nB=255\nT=a\xBD"
            "b\xBD"
            "c\nN=first line\n"
            "ENDOFMAPPARALIST");
}

TEST(ParamMap, ReadsBackAndLeavesMissingKeysAlone) {
  // The input mixes every special case: "JUNK LINE" has no '=' and is skipped, "BAD=x" parses to
  // 0, the second "I" line is ignored, "BIG" is clamped, and "B=257" keeps only its low byte, so
  // 257 & 0xFF = 1.
  const CParamMap map = CParamMap::Parse(
      "I=-7\nF=2.500000\nB=257\nT=a\xBD"
      "b\nJUNK LINE\nBAD=x\nI=99\nBIG=99999999999\n");
  // Each output starts from a distinct value, so a getter that wrongly writes, or wrongly skips,
  // would show.
  int32_t i = 1, missing = 42, bad = 5, big = 0;
  float f = 0;
  uint8_t b = 0;
  std::string t, cut;
  EXPECT_TRUE(map.Int("I", &i));
  EXPECT_EQ(i, -7);  // of two lines with one key the first counts
  EXPECT_FALSE(map.Int("MISSING", &missing));
  EXPECT_EQ(missing, 42);
  EXPECT_TRUE(map.Int("BAD", &bad));
  EXPECT_EQ(bad, 0);
  EXPECT_TRUE(map.Int("BIG", &big));
  EXPECT_EQ(big, INT32_MAX);
  EXPECT_TRUE(map.Float("F", &f));
  EXPECT_EQ(f, 2.5f);
  EXPECT_TRUE(map.Byte("B", &b));
  EXPECT_EQ(b, 1);
  EXPECT_TRUE(map.Text("T", &t));
  EXPECT_EQ(t, "a=b");
  // A field size of 3 keeps 3 − 1 = 2 characters of "a=b", so the result is "a=".
  EXPECT_TRUE(map.Text("T", &cut, 3));
  EXPECT_EQ(cut, "a=");
  EXPECT_FALSE(map.Has("JUNK LINE"));
}

TEST(ParamMap, KeysAndValuesAreCutTo999Characters) {
  CParamMapWriter out;
  // The 2000-character value is cut by the writer, and parsing the text without its marker yields
  // exactly 999 characters.
  out.Text("K", std::string(2000, 'v'));
  const std::string text = out.Finish();
  std::string value;
  CParamMap::Parse(text.substr(0, text.size() - kParamMapEnd.size())).Text("K", &value);
  EXPECT_EQ(value, std::string(999, 'v'));
}

TEST(ParamMap, ReaderStopsBehindTheMarkerAndRefusesAMapWithoutOne) {
  // 4 bytes of map text, the 16-byte marker and 4 trailing bytes; after the read only "rest"
  // remains.
  const std::string bytes = "A=1\nENDOFMAPPARALISTrest";
  CByteReader in(bytes);
  CParamMap map;
  ASSERT_TRUE(ReadParamMap(in, &map));
  EXPECT_EQ(in.Remaining(), 4u);
  // The map text alone, a marker one character short, and empty input each lack a complete marker.
  // Each must fail the reader and leave the one-key map that is passed in unchanged.
  for (const std::string cut : {"A=1\n", "A=1\nENDOFMAPPARALIS", ""}) {
    CByteReader short_(cut);
    CParamMap untouched = map;
    EXPECT_FALSE(ReadParamMap(short_, &untouched)) << cut;
    EXPECT_FALSE(short_.Ok());
    EXPECT_EQ(untouched.Size(), 1u);
  }
}

// ---- the chart request ----

TEST(ChartRequest, BinaryLayoutFieldByField) {
  std::string image;
  // Row 2 and column 0 come first, then the 52-byte symbol field.
  for (int32_t v : {2, 0}) image += Le32(v);
  image += Pad("ACME", 52);
  // The 21 four-byte values, in encoding order from minutes to filter type. The pair 3 and 730
  // matches days-back entry 3 of the list. 12, 1, 77, 1 and 0 are scroll position, autoscan,
  // identity, Filter Chart flag and filter type.
  for (int32_t v : {15,       500, 1711670399, 1, 0,   9,  30, 16, 0, 1, 1704189600,
                    0x00FF00, 2,   1,          3, 730, 12, 1,  77, 1, 0}) {
    image += Le32(v);
  }
  image += Pad("/data/acme.txt", 200);
  // 8 + 52 + 21 × 4 + 200 = 344, so the image has exactly the size of the binary layout.
  ASSERT_EQ(image.size(), kChartRequestSize);

  CByteReader in(image);
  CChartRequest r;
  ASSERT_TRUE(DecodeChartRequest(in, &r));
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(r.m_row, 2);
  EXPECT_EQ(r.m_symbol, "ACME");
  EXPECT_EQ(r.m_minutes, 15);
  EXPECT_EQ(r.m_ticks, 500);
  EXPECT_EQ(r.m_lastDate, 1711670399);
  EXPECT_EQ(r.m_dateMode, 1);
  EXPECT_EQ(r.m_interval, 0);
  EXPECT_EQ(r.m_openHour, 9);
  EXPECT_EQ(r.m_openMinute, 30);
  EXPECT_EQ(r.m_closeHour, 16);
  EXPECT_EQ(r.m_closeMinute, 0);
  EXPECT_EQ(r.m_style, 1);
  EXPECT_EQ(r.m_firstDate, 1704189600);
  EXPECT_EQ(r.m_barColour, 0x00FF00u);
  EXPECT_EQ(r.m_barWeight, 2);
  EXPECT_EQ(r.m_weightIndex, 1);
  EXPECT_EQ(r.m_daysBackIndex, 3);
  EXPECT_EQ(r.m_daysBack, 730);
  EXPECT_EQ(r.m_scrollPosition, 12);
  EXPECT_EQ(r.m_autoscan, 1);
  EXPECT_EQ(r.m_chartId, 77);
  EXPECT_EQ(r.m_filterChart, 1);
  EXPECT_EQ(r.m_filterType, 0);
  EXPECT_EQ(r.m_filePath, "/data/acme.txt");

  CByteWriter out;
  EncodeChartRequest(r, out);
  // Re-encoding the decoded request reproduces the image byte for byte, which checks field order
  // and padding together.
  EXPECT_EQ(out.TakeString(), image);

  // 343 bytes are one short of a full image: decoding must fail and leave a default request as it
  // was.
  CByteReader shortIn(std::string_view(image).substr(0, kChartRequestSize - 1));
  CChartRequest untouched;
  EXPECT_FALSE(DecodeChartRequest(shortIn, &untouched));
  EXPECT_EQ(untouched, CChartRequest{});
}

TEST(ChartRequest, TextsLongerThanTheirFieldsAreCut) {
  CChartRequest r;
  // 60 and 250 characters exceed the 52- and 200-byte fields, so 51 and 199 characters should
  // survive.
  r.m_symbol = std::string(60, 'S');
  r.m_filePath = std::string(250, 'p');
  CByteWriter out;
  EncodeChartRequest(r, out);
  ASSERT_EQ(out.Size(), kChartRequestSize);
  CByteReader in(out.Data());
  CChartRequest binary;
  ASSERT_TRUE(DecodeChartRequest(in, &binary));
  EXPECT_EQ(binary.m_symbol, std::string(51, 'S'));
  EXPECT_EQ(binary.m_filePath, std::string(199, 'p'));

  // A map another program wrote with longer texts reads into the same fields.
  CChartRequest mapped;
  // The parser keeps up to 999 characters, so here the cut comes from the field sizes that
  // ReadChartRequestMap passes to Text.
  ReadChartRequestMap(CParamMap::Parse("SMB=" + r.m_symbol + "\nFP=" + r.m_filePath + "\n"),
                      &mapped);
  EXPECT_EQ(mapped.m_symbol, binary.m_symbol);
  EXPECT_EQ(mapped.m_filePath, binary.m_filePath);
}

TEST(ChartRequest, NewChartDefaults) {
  // With this now, the first date must be 1710000000 − 1209600 = 1708790400.
  const int64_t now = 1710000000;
  const CSymbolWindowFormat f = InitialSymbolWindowFormat(now);
  EXPECT_EQ(f.request.m_symbol, "");
  EXPECT_EQ(f.request.m_minutes, 5);
  EXPECT_EQ(f.request.m_ticks, 500);
  EXPECT_EQ(f.request.m_lastDate, now);
  EXPECT_EQ(f.request.m_firstDate, now - 14 * 86400);
  EXPECT_EQ(f.request.m_interval, int32_t(ChartInterval::Minutes));
  EXPECT_EQ(f.request.m_dateMode, int32_t(ChartDateMode::FirstDate));
  EXPECT_EQ(f.request.m_style, int32_t(ChartStyle::OhlcBar));
  // The close time is compared as minutes of the day: 23 × 60 + 59 = 1439.
  EXPECT_EQ(f.request.m_closeHour * 60 + f.request.m_closeMinute, 23 * 60 + 59);
  EXPECT_EQ(f.request.m_barColour, 0x00FF00u);
  EXPECT_EQ(f.request.m_barWeight, 2);
  EXPECT_EQ(f.request.m_weightIndex, 1);
  EXPECT_EQ(f.request.m_daysBack, 90);
  EXPECT_EQ(f.colourIndex, 0);
}

// Each case sets a market zone of its own; the program's market zone comes back afterwards.
class ZoneTest : public ::testing::Test {
 protected:
  void TearDown() override { UseMarketTimeZone(m_marketZone); }
  // Read when each case's fixture is constructed, before the case changes the zone, so TearDown
  // restores the zone that was in effect beforehand.
  const std::string m_marketZone = MarketTimeZoneName();
};

// The exchange session is offered in market time, so it reads 09:30-16:00 in any market zone
// and in every season (it was once converted from Eastern time to the machine's zone).
TEST_F(ZoneTest, InsertSymbolOffersTheExchangeSessionInMarketTime) {
  struct Case {
    const char* zone;
    int64_t now;
  };
  // Zones with different offsets and seasons. Because the session is copied unconverted, each case
  // must still show 09:30–16:00.
  const Case cases[] = {
      {"America/New_York", 1705330800},  // 15 Jan 2024
      {"America/New_York", 1710244800},  // 12 Mar 2024: New York on daylight time, London not
      {"Europe/London", 1710244800},     {"Asia/Tokyo", 1705330800},
      {"Asia/Kolkata", 1720000000},      {"UTC", 1720000000},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(UseMarketTimeZone(c.zone), MarketZoneStatus::kOk) << c.zone;
    // Built a day before `now`, so the last date must be replaced rather than left as it happened
    // to be.
    CSymbolWindowFormat last = InitialSymbolWindowFormat(c.now - 86400);
    last.request.m_symbol = "ACME";
    // Interval, Filter Chart flag and identity are set away from their reset values, while symbol,
    // style and colour index must come through unchanged.
    last.request.m_interval = int32_t(ChartInterval::Weekly);
    last.request.m_filterChart = 1;
    last.request.m_chartId = 8;
    last.request.m_style = int32_t(ChartStyle::LineOnClose);
    last.colourIndex = 4;
    const CSymbolWindowFormat f = InsertSymbolFormat(last, c.now);
    EXPECT_EQ(f.request.m_symbol, "ACME");
    EXPECT_EQ(f.request.m_style, int32_t(ChartStyle::LineOnClose));
    EXPECT_EQ(f.colourIndex, 4);
    EXPECT_EQ(f.request.m_lastDate, c.now);
    EXPECT_EQ(f.request.m_interval, int32_t(ChartInterval::Minutes));
    EXPECT_EQ(f.request.m_filterChart, 0);
    EXPECT_EQ(f.request.m_chartId, 0);
    const CSessionTimes session{f.request.m_openHour, f.request.m_openMinute,
                                f.request.m_closeHour, f.request.m_closeMinute};
    EXPECT_EQ(session, (CSessionTimes{9, 30, 16, 0})) << c.zone << " " << c.now;
  }
}

// A chart of a bar file starts at market midnight of its first day, so a file whose bars are
// stamped 00:00 keeps its first bar; the feed's charts keep their 05:00 start.
TEST_F(ZoneTest, FirstDateOfAFileChartIsMarketMidnight) {
  for (const char* zone : {"America/New_York", "UTC", "Asia/Tokyo", "Australia/Adelaide"}) {
    ASSERT_EQ(UseMarketTimeZone(zone), MarketZoneStatus::kOk);
    // Noon is used so the calendar day stays the same in every zone tested.
    const int64_t noon = *MakeLocalTime(2023, 1, 3, 12, 0, 0);
    CChartRequest file;
    file.m_interval = int32_t(ChartInterval::File);
    CChartRequest filter = file;
    // Same File interval with the Filter Chart flag set, which must take the 05:00 branch.
    filter.m_filterChart = 1;
    CChartRequest daily;
    // A feed chart with Daily interval takes the 05:00 start as well.
    daily.m_interval = int32_t(ChartInterval::Daily);
    EXPECT_EQ(FirstDateOfDay(file, noon), *MakeLocalTime(2023, 1, 3, 0, 0, 0)) << zone;
    EXPECT_EQ(FirstDateOfDay(filter, noon), *MakeLocalTime(2023, 1, 3, 5, 0, 0)) << zone;
    EXPECT_EQ(FirstDateOfDay(daily, noon), *MakeLocalTime(2023, 1, 3, 5, 0, 0)) << zone;
  }
}

TEST_F(ZoneTest, LoadedRequestEndsTodayKeepingItsSpan) {
  SetLocalTimeZone("America/New_York");
  const int64_t friday = *MakeLocalTime(2024, 3, 29, 10, 0, 0);
  const int32_t fridayEnd = int32_t(*MakeLocalTime(2024, 3, 29, 23, 59, 59));
  const int32_t mondayEnd = int32_t(*MakeLocalTime(2024, 3, 25, 23, 59, 59));
  const int32_t firstDate = int32_t(*MakeLocalTime(2024, 3, 1, 5, 0, 0));
  struct Case {
    const char* what;
    int32_t interval;
    int32_t lastDate;
    int32_t expectedFirst;
    int32_t expectedLast;
  };
  // Friday 10:00 is more than a day after Monday's 23:59:59, so the first case shifts the first
  // date by the Monday-to-Friday gap and keeps the span. Friday's own 23:59:59 lies within 86400 s
  // of 10:00, so the second case keeps its first date. The file chart keeps both stored dates.
  const Case cases[] = {
      {"saved Monday", 1, mondayEnd, int32_t(friday - (mondayEnd - firstDate)), fridayEnd},
      {"saved today", 1, fridayEnd, firstDate, fridayEnd},
      {"file chart", 5, mondayEnd, firstDate, mondayEnd},
  };
  for (const Case& c : cases) {
    CChartRequest r;
    r.m_interval = c.interval;
    r.m_lastDate = c.lastDate;
    r.m_firstDate = firstDate;
    r.m_scrollPosition = 40;
    r.m_autoscan = 1;
    PrepareLoadedRequest(&r, friday);
    EXPECT_EQ(r.m_firstDate, c.expectedFirst) << c.what;
    EXPECT_EQ(r.m_lastDate, c.expectedLast) << c.what;
    // Scroll position and autoscan must be cleared in every case, the file chart included.
    EXPECT_EQ(r.m_scrollPosition, 0);
    EXPECT_EQ(r.m_autoscan, 0);
  }
}

// ---- the chart record ----

TEST(ChartRecord, RoundTripKeepsEveryStoredField) {
  // Every field is set, and the dump comparison shows any field that the write and read pair
  // loses.
  const CChartRecord written = EveryFieldRecord(1);
  CChartRecord read = BlankChartRecord();
  ASSERT_EQ(ReadChartRecord(WriteChartRecord(written), &read), ChartRecordStatus::kOk);
  EXPECT_EQ(DumpRecord(read), DumpRecord(written));
}

TEST(ChartRecord, HandWrittenRecordFillsItsFields) {
  // Splitter keys are prefixed with the kind index, as "11_0PRNM" for parameter 0 of kind 11 and
  // "11_1PTCL" for plot 1. The escaped order-execution symbol must read back as "ACM=X", and the
  // view map is shared by all four panes.
  const std::string record = HandRecord(
      "2NAME=Veltrix2\n2IC=1\n2SB=0\n11IC=1\n11SB=1\n0MVR=1\n11_0PRNM=Length\n11_0PRIV=21\n"
      "11_0PRTP=4\n11_1PTCL=255\n0OE=1\n0OETST=1\n0OETAS=ACM\xBDX\n0COEAC=12345\nNTS=3\nLTP=9\n",
      "SMB=ACME\nMR=1\nIM=5\nLD=1711670399\nFD=1704189600\nOH=9\nOM=30\nCH=16\nCM=0\nHR=1\n"
      "IFT=0\nID=4\n");
  CChartRecord r = BlankChartRecord();
  const CChartRecord blank = r;
  ASSERT_EQ(ReadChartRecord(record, &r), ChartRecordStatus::kOk);
  EXPECT_EQ(r.m_paneHeights[0], (CPaneHeight{300, 20}));
  EXPECT_EQ(r.m_paneHeights[1], (CPaneHeight{120, 20}));
  EXPECT_EQ(r.m_lastVisiblePane, 1);
  EXPECT_EQ(r.m_contractSize, 3);
  EXPECT_EQ(r.m_calcValue, 9);
  EXPECT_EQ(r.m_indicatorSettings[2].m_inserted, 1);
  EXPECT_EQ(r.m_indicatorSettings[11].m_inserted, 1);
  EXPECT_EQ(r.m_indicatorSettings[11].m_subgraph, 1);
  EXPECT_EQ(r.m_indicatorSettings[11].m_params[0].m_name, "Length");
  EXPECT_EQ(r.m_indicatorSettings[11].m_params[0].m_int, 21);
  EXPECT_EQ(r.m_indicatorSettings[11].m_plots[1].m_colour, 255u);
  // Keys the record lacks keep what a new chart holds.
  EXPECT_EQ(r.m_indicatorSettings[11].m_paramCount, blank.m_indicatorSettings[11].m_paramCount);
  EXPECT_EQ(r.m_indicatorSettings[11].m_plots[0].m_colour,
            blank.m_indicatorSettings[11].m_plots[0].m_colour);
  const OrderExecSettings& oe = r.m_indicatorSettings[0].m_orderExec;
  EXPECT_EQ(oe.m_enabled, 1);
  EXPECT_STREQ(oe.m_tradingSymbol, "ACM=X");
  EXPECT_STREQ(r.m_indicatorSettings[0].m_orderExecCustom.m_account, "12345");
  for (int pane = 0; pane < 4; ++pane) {
    const CChartRequest& v = r.m_views[pane];
    EXPECT_EQ(v.m_row, pane);
    EXPECT_EQ(v.m_symbol, "ACME");
    EXPECT_EQ(v.m_interval, int32_t(ChartInterval::Daily));
    EXPECT_EQ(v.m_lastDate, 1711670399);
    EXPECT_EQ(v.m_firstDate, 1704189600);
    EXPECT_EQ(v.m_style, int32_t(ChartStyle::Candlestick));
    EXPECT_EQ(v.m_chartId, 4);
    EXPECT_EQ(v.m_ticks, 0);  // a view starts cleared
  }
  // Two spaces appear because the order-execution part ends in a space and the interval text
  // begins with one.
  EXPECT_EQ(ChartTitle(r), "ACME(OE:ACM=X)  Daily");
}

TEST(ChartRecord, SecondTradeSignalNamedEarlierEndsTheList) {
  // Kind 9 carries the second trade signal's name. Its lines go into slot 14 and stop the list, so
  // kind 10's lines and "14_0PRIV=55" are not applied: slot 14 keeps 6 from kind 9's parameter.
  const std::string record = HandRecord(
      "8NAME=MACD\n9NAME=Veltrix13\n9_0PRNM=RISK\n9_0PRIV=6\n10NAME=Other\n"
      "10_0PRIV=99\n14_0PRIV=55\n",
      "SMB=X\n");
  CChartRecord r = BlankChartRecord();
  const CChartRecord blank = r;
  ASSERT_EQ(ReadChartRecord(record, &r), ChartRecordStatus::kOk);
  EXPECT_EQ(r.m_indicatorSettings[14].m_name, "Veltrix13");
  EXPECT_EQ(r.m_indicatorSettings[14].m_params[0].m_int, 6);
  EXPECT_EQ(r.m_indicatorSettings[9].m_name, blank.m_indicatorSettings[9].m_name);
  EXPECT_EQ(r.m_indicatorSettings[10].m_name, blank.m_indicatorSettings[10].m_name);
  EXPECT_EQ(r.m_indicatorSettings[10].m_params[0].m_int,
            blank.m_indicatorSettings[10].m_params[0].m_int);
}

TEST(ChartRecord, BinaryViewRecordIsTaken) {
  CChartRequest request;
  request.m_symbol = "BIN";
  request.m_minutes = 30;
  CByteWriter image;
  EncodeChartRequest(request, image);
  const std::string bytes = image.TakeString();
  std::string record = HandRecord("", "SMB=MAP\n");
  // Pane 0's view record replaced by a binary one.
  const size_t view0 = 255 + std::string("ENDOFMAPPARALIST").size() + 32;
  // Pane 0's map-type view: its 255-byte header plus "ROW=0", the symbol line and the marker.
  const size_t oldLength = 255 + std::string("ROW=0\nSMB=MAP\nENDOFMAPPARALIST").size();
  // The replacement is a type-0 header declaring 344 bytes, followed by the image itself.
  record.replace(view0, oldLength, Pad("#View 0 Version 1\n Length 344 TYPE 0", 255) + bytes);
  CChartRecord r = BlankChartRecord();
  ASSERT_EQ(ReadChartRecord(record, &r), ChartRecordStatus::kOk);
  EXPECT_EQ(r.m_views[0].m_symbol, "BIN");
  EXPECT_EQ(r.m_views[0].m_minutes, 30);
  // Panes 1 to 3 still read their maps, so a binary view and map views can mix within one record.
  EXPECT_EQ(r.m_views[1].m_symbol, "MAP");
}

TEST(ChartRecord, DamagedRecordsLeaveTheRecordAlone) {
  const std::string good = HandRecord("0NAME=VeltrixTS\n", "SMB=X\n");
  struct Case {
    const char* what;
    std::string bytes;
    ChartRecordStatus status;
  };
  // One case for each failing status. The "short pane heights" cut is 255 + 32 + 6 bytes: the
  // 255-byte block, the 32-byte splitter map ("0NAME=VeltrixTS\n" and the marker), then only 6 of
  // the 32 pane-height bytes. A view length of 10 is shorter than the 16-byte marker, so that map
  // cannot end inside its length.
  const Case cases[] = {
      {"empty", "", ChartRecordStatus::kBadSplitterBlock},
      {"no splitter line", HandRecord("", "", "#Splotter 4 1 1 1 1 1 1 1 1 1\n"),
       ChartRecordStatus::kBadSplitterBlock},
      {"nine numbers", HandRecord("", "", "#Splitter 4 1 1 1 1 1 1 1 1\n"),
       ChartRecordStatus::kBadSplitterBlock},
      {"map format 0", HandRecord("", "", "#Splitter 4 1 1 1 1 1 1 1 1 0\n"),
       ChartRecordStatus::kBadSplitterBlock},
      {"splitter map without end", Pad("#Splitter 4 1 1 1 1 1 1 1 1 1\n", 255) + "0IC=1\n",
       ChartRecordStatus::kBadSplitterMap},
      {"pane 4", HandRecord("3SB=4\n", ""), ChartRecordStatus::kBadValue},
      {"lowest pane -1", HandRecord("0MVR=-1\n", ""), ChartRecordStatus::kBadValue},
      {"14 parameters", HandRecord("5NP=14\n", ""), ChartRecordStatus::kBadValue},
      {"short pane heights", good.substr(0, 255 + 32 + 6), ChartRecordStatus::kShortPaneHeights},
      {"view length past the end",
       Pad("#Splitter 4 1 1 1 1 1 1 1 1 1\n", 255) + "ENDOFMAPPARALIST" + std::string(32, '\0') +
           Pad("#View 0 Version 1\n Length 2000000000 TYPE 1", 255) + "ENDOFMAPPARALIST",
       ChartRecordStatus::kBadViewRecord},
      {"negative view length",
       Pad("#Splitter 4 1 1 1 1 1 1 1 1 1\n", 255) + "ENDOFMAPPARALIST" + std::string(32, '\0') +
           Pad("#View 0 Version 1\n Length -16 TYPE 1", 255) + "ENDOFMAPPARALIST",
       ChartRecordStatus::kBadViewRecord},
      {"view type 7",
       Pad("#Splitter 4 1 1 1 1 1 1 1 1 1\n", 255) + "ENDOFMAPPARALIST" + std::string(32, '\0') +
           Pad("#View 0 Version 1\n Length 16 TYPE 7", 255) + "ENDOFMAPPARALIST",
       ChartRecordStatus::kBadViewRecord},
      {"view map ending outside its length",
       Pad("#Splitter 4 1 1 1 1 1 1 1 1 1\n", 255) + "ENDOFMAPPARALIST" + std::string(32, '\0') +
           Pad("#View 0 Version 1\n Length 10 TYPE 1", 255) + "ENDOFMAPPARALIST",
       ChartRecordStatus::kBadViewRecord},
      {"three views", good.substr(0, good.rfind("#View 3")), ChartRecordStatus::kBadViewRecord},
  };
  // A fully set record is the starting point, so any partial write before a failure would show in
  // the dump.
  const CChartRecord blank = EveryFieldRecord(3);
  for (const Case& c : cases) {
    CChartRecord r = blank;
    EXPECT_EQ(ReadChartRecord(c.bytes, &r), c.status) << c.what;
    EXPECT_EQ(DumpRecord(r), DumpRecord(blank)) << c.what;
  }
  // Every cut of a good record is refused.
  for (size_t n = 0; n < good.size(); ++n) {
    CChartRecord r = blank;
    EXPECT_NE(ReadChartRecord(std::string_view(good).substr(0, n), &r), ChartRecordStatus::kOk)
        << n;
  }
}

TEST(ChartRecord, Titles) {
  struct Case {
    int32_t interval;
    int32_t autoscan;
    bool histSim;
    bool otherSymbol;
    const char* title;
  };
  // The minute case takes 15 from m_minutes and the tick case takes 200 from m_ticks. The file
  // interval adds nothing after the symbol.
  const Case cases[] = {
      {0, 0, false, false, "ACME 15 Minute Interval"},
      {1, 0, false, false, "ACME Daily"},
      {2, 0, false, false, "ACME Weekly"},
      {3, 0, false, false, "ACME Monthly"},
      {4, 0, false, false, "ACME 200-Tick Bars"},
      {5, 0, false, false, "ACME"},
      {1, 1, false, false, "ACME Daily (Autoscan)"},
      {1, 0, true, false, "ACME Daily (Historical Simulation)"},
      {1, 0, false, true, "ACME(OE:ACX)  Daily"},
  };
  for (const Case& c : cases) {
    CChartRecord r = BlankChartRecord();
    r.m_views[0].m_symbol = "ACME";
    r.m_views[0].m_interval = c.interval;
    r.m_views[0].m_minutes = 15;
    r.m_views[0].m_ticks = 200;
    r.m_views[0].m_autoscan = c.autoscan;
    r.m_indicatorSettings[3].m_inserted = 1;
    r.m_indicatorSettings[3].m_format.hist.m_histEnabled = c.histSim ? 1 : 0;
    // Historical simulation of an indicator that is not inserted does not count.
    r.m_indicatorSettings[4].m_format.hist.m_histEnabled = 1;
    OrderExecSettings& oe = r.m_indicatorSettings[0].m_orderExec;
    oe.m_enabled = c.otherSymbol ? 1 : 0;
    // Trading another symbol is set in every case, but the title shows it only when order
    // execution is enabled.
    oe.m_otherSymbol = 1;
    SetChars(oe.m_tradingSymbol, sizeof oe.m_tradingSymbol, "ACX");
    EXPECT_EQ(ChartTitle(r), c.title);
  }
}

TEST(ChartRecord, NewChartRecordFollowsTheApplicationTable) {
  CIndicatorSettingsTable table;
  InitIndicatorDefaults(table, CFormatBlocks{});
  // Inserted, autoscan and alert are all set in the application table, so the expectations show
  // which of them the new chart clears.
  table[11].m_inserted = 1;
  table[11].m_autoscan = 1;
  table[11].m_alert = 1;
  table[0].m_orderExec.m_enabled = 1;
  CFormatBlocks blocks;
  // The money-management start balance from the blocks should appear in kind 5's format.
  blocks.mm.m_startBalance = 25000;
  CChartRequest request;
  request.m_symbol = "ACME";
  const CChartRecord r = NewChartRecord(table, blocks, request);
  EXPECT_EQ(r.m_indicatorSettings[11].m_inserted, 0);
  EXPECT_EQ(r.m_indicatorSettings[11].m_autoscan, 0);
  EXPECT_EQ(r.m_indicatorSettings[11].m_alert, 1);
  EXPECT_EQ(r.m_indicatorSettings[0].m_orderExec.m_enabled, 0);
  EXPECT_EQ(r.m_indicatorSettings[5].m_format.mm.m_startBalance, 25000);
  for (int pane = 0; pane < 4; ++pane) {
    EXPECT_EQ(r.m_views[pane].m_row, pane);
    EXPECT_EQ(r.m_views[pane].m_symbol, "ACME");
  }
  // Nothing in a new chart is inserted, so the lowest pane in use is 0.
  EXPECT_EQ(LowestPaneInUse(r.m_indicatorSettings), 0);
}

}  // namespace
