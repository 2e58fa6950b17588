// The info panel's text: a real chart (bars, the trade signal under the historical simulation,
// a moving average and the volume) read at one bar and compared with the text written by hand,
// and the number, colour and level rules on records made by hand.
#include "chart/info/infotext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/info/linecolours.h"
#include "chart/info/rtfhtml.h"
#include "data/barset.h"
#include "data/tests/testsupport.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"
#include "indicators/settings.h"
#include "tradesignal/tradesignal.h"

namespace {

constexpr int kMovingAverage = 5;
constexpr int kVolume = 7;

// The colour table every text starts with: the line colour list, white as grey and yellow as
// dark yellow.
const std::string kHeader =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\colortbl ;"
    "\\red0\\green255\\blue0;\\red204\\green204\\blue0;\\red255\\green0\\blue0;"
    "\\red255\\green0\\blue255;\\red128\\green128\\blue128;\\red0\\green255\\blue255;"
    "\\red0\\green0\\blue255;\\red2\\green119\\blue11;\\red128\\green0\\blue255;"
    "\\red254\\green115\\blue16;\\red0\\green0\\blue0;\\red0\\green255\\blue0;}";

class InfoChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PrimitivesBound() || BindPrimitives());
    InitIndicatorDefaults(m_settings, CFormatBlocks{});
    // Eight 5-minute bars of one morning.
    const float closes[8] = {10, 11, 12, 11.5f, 13, 12.5f, 14, 13.5f};
    m_set = MakeSet(BarInterval::Minutes, 5, "ACME");
    for (int i = 0; i < 8; ++i) {
      const float close = closes[i];
      m_set->InsertBar(MakeBar(close - 0.25f, close - 0.75f, close + 0.5f, close, 100 * (i + 1),
                               Local(2024, 3, 4, 9, 30 + 5 * i), close - 0.01f, close + 0.01f),
                       i);
    }
  }

  // Inserts kind `kind` into the chart as a chart window does: its record marked inserted and
  // its indicator made from the record and attached to the set.
  CIndicator* Insert(int kind) {
    CIndicatorSettings& record = m_settings[kind];
    record.m_inserted = 1;
    return MakeIndicatorFromSettings(record, kind, m_set.get());
  }

  CInfoChart Chart() const { return {"ACME", m_set.get(), &m_settings}; }

  CZoneScope m_zone{"America/New_York"};
  CIndicatorSettingsTable m_settings;
  std::unique_ptr<CBarSet> m_set;
};

TEST_F(InfoChartTest, TextOfABarWithTheTradeSignalAndTwoIndicators) {
  // The trade signal runs the historical simulation; one morning is too short for a
  // re-selection, so every bar has the TSPC and DEVIATION of the first window.
  CIndicatorSettings& signal = m_settings[kTradeSignalKindIndex];
  signal.m_format.hist.m_histEnabled = 1;
  signal.m_format.hist.m_firstTspc = 6;
  signal.m_format.hist.m_firstDeviation = 0.25f;
  ASSERT_NE(Insert(kTradeSignalKindIndex), nullptr);
  // A three-bar average drawn in orange; its other three plots are not drawn.
  m_settings[kMovingAverage].m_params[0] = CIndicatorParam("Length1", int32_t{3});
  m_settings[kMovingAverage].m_plots[0].m_colour = RgbColour(254, 115, 16);
  ASSERT_NE(Insert(kMovingAverage), nullptr);
  ASSERT_NE(Insert(kVolume), nullptr);

  // Bar 5: close 12.5 after 13, so the change is -0.5 in the down colour (plot 1 of Veltrix13,
  // red: number 3). The average of the closes 11.5, 13 and 12.5 is 12.333. The volume is a
  // figure, not a price. The longest of the counted lines are the date and the change line
  // (24 characters), so every line is padded to 26.
  const auto line = [](const std::string& text) {
    return text + std::string(26 - text.size(), ' ');
  };
  const std::string expected =
      kHeader + "\\b\\fs20 ACME\\b0\\fs16\\par\\par " + line("Date 03/04/2024 09:55:00") +
      "\\par " + line("Bar No. = 5") + "\\par " + line("\\b Close = 12.500\\b0 ") + "\\par " +
      line("Bid = 12.490") + "\\par " + line("Ask = 12.510") + "\\par " +
      line("Change = \\cf3 -0.500\\cf0") + "\\par " + line("Volume = 600") + "\\par " +
      line("High = 13.000") + "\\par " + line("Low = 11.750") + "\\par " + line("Open = 12.250") +
      "\\par\\b\\i VeltrixTS\\b0\\i0 "
      "\\par     TSPC = 6"
      "\\par     DEVIATION = 0.250000"
      "\\par\\b\\i Moving Average\\b0\\i0 "
      "\\par     \\cf10 MA1\\cf0  = \\cf10 12.333\\cf0 "
      "\\par\\b\\i Volume\\b0\\i0 "
      "\\par     \\cf3 Volume\\cf0  = \\cf3 600.000\\cf0 "
      "}";
  EXPECT_EQ(BuildInfoText(Chart(), 5), expected);
}

TEST_F(InfoChartTest, NewestBarShowsThePricesAtWhichTheSignalWouldChange) {
  auto* signal = dynamic_cast<CTradeSignalIndicator*>(Insert(kTradeSignalKindIndex));
  ASSERT_NE(signal, nullptr);
  const std::optional<CInfoBar> newest = CollectInfoBar(Chart(), 7);
  ASSERT_TRUE(newest);
  ASSERT_EQ(newest->indicators.size(), 1u);
  ASSERT_TRUE(newest->indicators[0].signal);
  EXPECT_EQ(newest->indicators[0].signal->buyChangePrice, signal->BuyChangePrice());
  EXPECT_EQ(newest->indicators[0].signal->sellChangePrice, signal->SellChangePrice());
  // Without the historical simulation no bar has a TSPC of its own.
  EXPECT_FALSE(newest->indicators[0].signal->tspc);
  // An older bar never shows them.
  const std::optional<CInfoBar> older = CollectInfoBar(Chart(), 6);
  ASSERT_TRUE(older);
  EXPECT_EQ(older->indicators[0].signal->buyChangePrice, 0);
  EXPECT_EQ(older->indicators[0].signal->sellChangePrice, 0);
  // A plain chart: the bar set's first bar has no change, shown in the down colour.
  EXPECT_THAT(BuildInfoText(Chart(), 0), ::testing::HasSubstr("\\par Change = \\cf3 0.000\\cf0"));
  EXPECT_EQ(BuildInfoText(Chart(), 8), "");
  EXPECT_EQ(BuildInfoText(Chart(), -1), "");
}

TEST_F(InfoChartTest, IndicatorsNotInsertedOrPlotsNotUsedAreLeftOut) {
  ASSERT_NE(Insert(kVolume), nullptr);
  m_settings[kVolume].m_plotUsed[0] = 0;
  // Made but no longer inserted: not shown.
  ASSERT_NE(Insert(kMovingAverage), nullptr);
  m_settings[kMovingAverage].m_inserted = 0;
  const std::string text = BuildInfoText(Chart(), 4);
  EXPECT_THAT(text, ::testing::EndsWith("\\par\\b\\i Volume\\b0\\i0 }"));
  EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("Moving Average")));
}

TEST_F(InfoChartTest, TheTextShowsAsHtmlWithNothingOfTheRichTextLeft) {
  ASSERT_NE(Insert(kTradeSignalKindIndex), nullptr);
  ASSERT_NE(Insert(kVolume), nullptr);
  const std::string html = RtfToHtml(BuildInfoText(Chart(), 7));
  EXPECT_THAT(html, ::testing::StartsWith("<div style=\"white-space:pre\"><span "
                                          "style=\"font-weight:bold;font-size:10pt\">ACME</span>"
                                          "<br><br><span style=\"font-size:8pt\">Date "
                                          "03/04/2024 10:05:00  </span><br>"));
  EXPECT_THAT(html, ::testing::HasSubstr("<span style=\"font-weight:bold;font-size:8pt\">Close = "
                                         "13.500</span>"));
  // The down colour (red) of the change.
  EXPECT_THAT(html, ::testing::HasSubstr("Change = </span><span "
                                         "style=\"color:#ff0000;font-size:8pt\">-0.500</span>"));
  EXPECT_THAT(html, ::testing::Not(::testing::HasSubstr("\\")));
  EXPECT_THAT(html, ::testing::Not(::testing::HasSubstr("{")));
}

// A record made by hand: one bar of `symbol` with every price `price` and the given low.
CInfoBar HandBar(const std::string& symbol, float price, float low) {
  CInfoBar info;
  info.symbol = symbol;
  info.index = 3;
  info.bar = MakeBar(price, low, price, price, 1000, 0, price, price);
  info.up = true;
  info.change = 0.5f;
  info.upColour = 7;
  info.downColour = 3;
  return info;
}

TEST(InfoText, PricesFollowTheLowAndTheTreasurySymbols) {
  const struct {
    const char* symbol;
    float price;
    float low;
    const char* close;
    const char* change;
  } cases[] = {
      {"ACME", 101.5f, 1.0f, "\\b Close = 101.500\\b0 ", "Change = \\cf7 +0.500\\cf0"},
      {"ACME", 0.75f, 0.5f, "\\b Close = 0.7500\\b0 ", "Change = \\cf7 +0.5000\\cf0"},
      {"ACME", 0.75f, 0.9999f, "\\b Close = 0.7500\\b0 ", "Change = \\cf7 +0.5000\\cf0"},
      // Points and 32nds: 101.5 is 101 16/32, 0.5 is 16/32.
      {"ZBH24", 101.5f, 100, "\\b Close = 101^16\\b0 ", "Change = \\cf7 +0^16\\cf0"},
      {"US", 99.25f, 99, "\\b Close = 99^08\\b0 ", "Change = \\cf7 +0^16\\cf0"},
      {"FVM4", 105.96875f, 105, "\\b Close = 105^31\\b0 ", "Change = \\cf7 +0^16\\cf0"},
      // Prices rounded to four decimals on arrival still find their 32nd.
      {"ZFM4", 105.2188f, 105, "\\b Close = 105^07\\b0 ", "Change = \\cf7 +0^16\\cf0"},
      // Quoted in halves of 32nds: three decimals.
      {"TYM4", 110.5f, 110, "\\b Close = 110^160\\b0 ", "Change = \\cf7 +0^160\\cf0"},
      {"ZNM4", 110.25f, 110, "\\b Close = 110^080\\b0 ", "Change = \\cf7 +0^160\\cf0"},
      // Only the first two letters count.
      {"AUS", 101.5f, 100, "\\b Close = 101.500\\b0 ", "Change = \\cf7 +0.500\\cf0"},
      {"Z", 101.5f, 100, "\\b Close = 101.500\\b0 ", "Change = \\cf7 +0.500\\cf0"},
  };
  for (const auto& c : cases) {
    const std::string text = FormatInfoText(HandBar(c.symbol, c.price, c.low));
    EXPECT_THAT(text, ::testing::HasSubstr(std::string("\\par ") + c.close)) << c.symbol;
    EXPECT_THAT(text, ::testing::HasSubstr(std::string("\\par ") + c.change)) << c.symbol;
  }
}

TEST(InfoText, TreasuryPricesAndPlainFiguresInIndicators) {
  CInfoBar info = HandBar("ZBM4", 101.5f, 100);
  info.up = false;
  info.change = -0.5f;
  info.indicators.push_back({"Veltrix2", true, {{"BuyStop2", 1, 100.25f}}, std::nullopt});
  info.indicators.push_back({"RSI", false, {{"RSI", 3, 55.25f}}, std::nullopt});
  const std::string text = FormatInfoText(info);
  EXPECT_THAT(text, ::testing::HasSubstr("\\par Change = \\cf3 -0^16\\cf0"));
  EXPECT_THAT(text, ::testing::HasSubstr("\\par     \\cf1 BuyStop2\\cf0  = \\cf1 100^08\\cf0 "));
  // An oscillator is not a price: 55.25 stays 55.250.
  EXPECT_THAT(text, ::testing::HasSubstr("\\par     \\cf3 RSI\\cf0  = \\cf3 55.250\\cf0 }"));
}

TEST(InfoText, TradeSignalLevelsAndChangePrices) {
  const struct {
    const char* symbol;
    CInfoSignal signal;
    const char* lines;
  } cases[] = {
      {"ACME",
       {4, 0.3f, "105.0000+", "102.5000-", 101.25f, 0},
       "\\par     TSPC = 4\\par     DEVIATION = 0.300000"
       "\\par\\cf7     TPLP\\cf0  = \\cf7 105.0000+\\cf0 "
       "\\par\\cf3     TEP\\cf0   = \\cf3 102.5000-\\cf0 "
       "\\par     Will change to \\cf7 BUY\\cf0  at = 101.2500}"},
      // A short: the floor below ("-", down colour), the trail above ("+", up colour) and the
      // adaptive trailing exit's "ATE" after the sign.
      {"ACME",
       {std::nullopt, 0, "95.0000-", "97.5000+ATE", 0, 98.125f},
       "\\par\\cf3     TPLP\\cf0  = \\cf3 95.0000-\\cf0 "
       "\\par\\cf7     TEP\\cf0   = \\cf7 97.5000+ATE\\cf0 "
       "\\par     Will change to \\cf3 SELL\\cf0  at = 98.1250}"},
      {"ZBM4",
       {std::nullopt, 0, "105.5000+", "102.2500-ATE", 101.5f, 98.75f},
       "\\par\\cf7     TPLP\\cf0  = \\cf7 105^16+\\cf0 "
       "\\par\\cf3     TEP\\cf0   = \\cf3 102^08-ATE\\cf0 "
       "\\par     Will change to \\cf7 BUY\\cf0  at = 101^16"
       "\\par     Will change to \\cf3 SELL\\cf0  at = 98^24}"},
      {"TYM4",
       {std::nullopt, 0, "", "110.5000-", 0, 0},
       "\\par\\cf3     TEP\\cf0   = \\cf3 110^160-\\cf0 }"},
  };
  for (const auto& c : cases) {
    CInfoBar info = HandBar(c.symbol, 100, 100);
    info.indicators.push_back({"TradeSignal", true, {}, c.signal});
    EXPECT_THAT(FormatInfoText(info),
                ::testing::EndsWith(std::string("\\par\\b\\i TradeSignal\\b0\\i0 ") + c.lines))
        << c.symbol << " " << c.signal.trailText;
  }
}

TEST(InfoText, NamesCannotBreakTheRichText) {
  CInfoBar info = HandBar("A{B}\\C", 10, 10);
  info.indicators.push_back({"Odd}", true, {{"x\\par", 0, 1}}, std::nullopt});
  const std::string text = FormatInfoText(info);
  EXPECT_THAT(text, ::testing::HasSubstr("\\b\\fs20 A\\{B\\}\\\\C\\b0"));
  EXPECT_THAT(text,
              ::testing::HasSubstr("\\par\\b\\i Odd\\}\\b0\\i0 \\par     \\cf0 x\\\\par\\cf0 "));
}

TEST(LineColours, NumbersArePositionsPlusOneAndZeroForOthers) {
  const struct {
    uint32_t colour;
    int number;
  } cases[] = {
      {RgbColour(0, 255, 0), 1},  // the first of the two greens
      {RgbColour(255, 255, 0), 2}, {RgbColour(255, 255, 255), 5}, {RgbColour(254, 115, 16), 10},
      {RgbColour(0, 0, 0), 11},    {RgbColour(0, 128, 0), 0},     {RgbColour(1, 255, 0), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(LineColourNumber(c.colour), c.number) << c.colour;
}

}  // namespace
