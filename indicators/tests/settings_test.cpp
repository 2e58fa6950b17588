/*
 * Checks the indicator settings table and the storage of the chart format. Each settings record
 * keeps three layers for parameters, pane, alert and plot styling: current, custom and factory
 * default. InitIndicatorDefaults fills all three from the kinds table and copies the given format
 * blocks into every row. SaveAsCustom fills the custom layer from a text of values and from the
 * current pane, alert and colours. ResetToFactory and ResetToCustom copy a layer back into the
 * current one. The chart format encodes to a fixed 596-byte image that is saved to and loaded from
 * a custom defaults file, with a prompt on each failure.
 */
#include "indicators/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "base/tests/tempdir.h"
#include "data/tests/testsupport.h"
#include "indicators/kinds.h"

namespace {

// Parameters match when kind, name and text form agree, and comparing through ToText covers every
// kind in one check.
bool SameParam(const CIndicatorParam& a, const CIndicatorParam& b) {
  return a.m_kind == b.m_kind && a.m_name == b.m_name && a.ToText() == b.ToText();
}

class IndicatorDefaults : public ::testing::Test {
 protected:
  // Each test starts from a freshly initialised table with empty format blocks.
  void SetUp() override { InitIndicatorDefaults(table, CFormatBlocks{}); }
  CIndicatorSettings& Kind(const char* name) { return table[FindIndicatorKind(name)]; }
  CIndicatorSettingsTable table;
};

// After initialisation every row is listed, not autoscanned and without an indicator, and its
// three layers agree.
TEST_F(IndicatorDefaults, ThreeLayersStartEqual) {
  for (int i = 0; i < kIndicatorKindCount; ++i) {
    const CIndicatorSettings& r = table[i];
    SCOPED_TRACE(r.m_name);
    EXPECT_EQ(r.m_name, IndicatorKind(i).name);
    EXPECT_EQ(r.m_listed, 1);
    EXPECT_EQ(r.m_autoscan, 0);
    EXPECT_EQ(r.m_indicator, nullptr);
    EXPECT_EQ(r.m_subgraph, r.m_subgraphCustom);
    EXPECT_EQ(r.m_subgraph, r.m_subgraphDefault);
    EXPECT_EQ(r.m_alert, r.m_alertDefault);
    EXPECT_EQ(r.m_alert, r.m_alertCustom);
    for (int p = 0; p < r.m_paramCount; ++p) {
      EXPECT_TRUE(SameParam(r.m_params[p], r.m_paramsDefault[p]));
      EXPECT_TRUE(SameParam(r.m_params[p], r.m_paramsCustom[p]));
    }
    for (const CIndicatorPlot& plot : r.m_plots) {
      EXPECT_EQ(plot.m_colour, plot.m_colourDefault);
      EXPECT_EQ(plot.m_colour, plot.m_colourCustom);
      EXPECT_EQ(plot.m_style, plot.m_styleDefault);
      EXPECT_EQ(plot.m_weight, plot.m_weightCustom);
    }
  }
}

TEST_F(IndicatorDefaults, FactoryRows) {
  struct Row {
    const char* kind;
    int paramCount;
    const char* firstParam;
    const char* firstValue;
    const char* plot1;
    int plotsUsed;
    int pane;
    int hasAlert;
    int alert;
  };
  // Each row gives the parameter count, the first parameter's name and text, the first plot's
  // name, how many of the four plot slots are used, the pane, and the alert flags. A kind with no
  // parameters shows an empty name and value.
  const Row rows[] = {
      {"VeltrixTS", 13, "RISK", "4", "Buy", 3, 0, 1, 1},
      {"Veltrix1", 2, "RISK", "3", "BarUp", 4, 0, 1, 0},
      {"Veltrix2", 2, "RISK", "3", "BuyStop2", 2, 0, 0, 0},
      {"Veltrix3", 3, "RISK", "3", "BuyStop3", 4, 0, 1, 0},
      {"Veltrixsig", 4, "RISK", "3", "BuyStop", 2, 0, 1, 0},
      {"Moving Average", 8, "Length1", "10", "MA1", 4, 0, 0, 0},
      {"Stochastic", 5, "FastKL", "8", "SlowK", 4, 1, 0, 0},
      {"Volume", 0, "", "", "Volume", 1, 1, 0, 0},
      {"Exponential Average", 1, "Length", "10", "XMA", 1, 0, 0, 0},
      {"MACD", 3, "FastXA", "12", "Zero Ref", 3, 1, 0, 0},
      {"PercentR", 3, "Length", "14", "%R", 3, 1, 0, 0},
      {"RSI", 3, "Length", "14", "RSI", 3, 1, 0, 0},
      {"Weighted Average", 1, "Length", "10", "WMA", 1, 0, 0, 0},
      {"Bollinger Bands", 5, "PriceType", "0", "LowerBand", 3, 0, 1, 0},
      {"Veltrix13", 3, "RISK", "4", "BarUP", 4, 0, 0, 0},
  };
  for (const Row& row : rows) {
    const CIndicatorSettings& r = Kind(row.kind);
    SCOPED_TRACE(row.kind);
    EXPECT_EQ(r.m_paramCount, row.paramCount);
    EXPECT_EQ(r.m_params[0].m_name, row.firstParam);
    EXPECT_EQ(r.m_params[0].ToText(), row.firstValue);
    EXPECT_EQ(r.m_plots[0].m_name, row.plot1);
    // Usage flags of the four plot slots are summed to count the slots in use.
    int used = r.m_plotUsed[0] + r.m_plotUsed[1] + r.m_plotUsed[2] + r.m_plotUsed[3];
    EXPECT_EQ(used, row.plotsUsed);
    EXPECT_EQ(r.m_subgraph, row.pane);
    EXPECT_EQ(r.m_hasAlert, row.hasAlert);
    EXPECT_EQ(r.m_alert, row.alert);
  }
  const CIndicatorSettings& ts = Kind("VeltrixTS");
  // The mode parameter of the trade-system row sits at kTsModeParamIndex.
  EXPECT_EQ(ts.m_params[kTsModeParamIndex].m_name, "TSMODE");
  EXPECT_EQ(ts.m_params[4].ToText(), "false");
  EXPECT_EQ(ts.m_params[7].ToText(), "50.0");
  EXPECT_EQ(ts.m_plots[2].m_colour, 0xFFFFFFu);
  EXPECT_EQ(ts.m_plots[2].m_weight, 1);
  const CIndicatorSettings& bb = Kind("Bollinger Bands");
  // This parameter is a float, so its negative default prints as "-2.0".
  EXPECT_EQ(bb.m_params[3].m_kind, INDPARAM_FLOAT);
  EXPECT_EQ(bb.m_params[3].ToText(), "-2.0");
  const CIndicatorSettings& v1 = Kind("Veltrix1");
  EXPECT_EQ(v1.m_plots[0].m_paintKind, 1);
  EXPECT_EQ(v1.m_plots[0].m_style, 3);
  EXPECT_EQ(v1.m_plots[2].m_colour, 0x00FFFFu);
  EXPECT_EQ(Kind("Moving Average").m_plots[2].m_colour, 0x008000u);
  EXPECT_EQ(Kind("Stochastic").m_plots[0].m_paintKind, 3);
}

TEST_F(IndicatorDefaults, BlocksAndInsertedFlag) {
  CIndicatorSettingsTable fresh;
  fresh[3].m_inserted = 1;
  fresh[3].m_alert = 1;
  CFormatBlocks blocks;
  blocks.mm.m_startBalance = 1234;
  blocks.hist.m_sampleDays = 9;
  // Initialisation resets the alert to its factory value but keeps the chart's insert mark. It
  // copies both format blocks into every row.
  InitIndicatorDefaults(fresh, blocks);
  EXPECT_EQ(fresh[3].m_inserted, 1) << "the insert mark is the chart's, not the defaults'";
  EXPECT_EQ(fresh[3].m_alert, 0);
  for (const CIndicatorSettings& r : fresh) {
    EXPECT_EQ(r.m_format.mm.m_startBalance, 1234);
    EXPECT_EQ(r.m_format.hist.m_sampleDays, 9);
  }
}

TEST_F(IndicatorDefaults, LayerOperations) {
  CIndicatorSettings& ma = Kind("Moving Average");
  ma.m_params[0].m_int = 50;
  ma.m_subgraph = 2;
  ma.m_plots[0].m_colour = 0x123456;
  ma.m_alert = 1;
  ma.m_orderExec.m_enabled = 1;

  // Fewer value lines than parameters change only the first ones; CR, LF and empty lines split.
  SaveAsCustom(ma, "20\r\n\r\n7\n", true);
  EXPECT_EQ(ma.m_paramsCustom[0].m_int, 20);
  EXPECT_EQ(ma.m_paramsCustom[1].m_int, 7);
  EXPECT_EQ(ma.m_paramsCustom[2].m_int, 0);
  EXPECT_EQ(ma.m_params[0].m_int, 50) << "saving custom leaves the current values";
  EXPECT_EQ(ma.m_subgraphCustom, 2);
  EXPECT_EQ(ma.m_alertCustom, 1);
  EXPECT_EQ(ma.m_plots[0].m_colourCustom, 0x123456u);

  // The factory reset restores parameters, pane and colours, and it clears the alert and order
  // execution.
  ResetToFactory(ma);
  EXPECT_EQ(ma.m_params[0].m_int, 10);
  EXPECT_EQ(ma.m_subgraph, 0);
  EXPECT_EQ(ma.m_plots[0].m_colour, 0x0000FFu);
  EXPECT_EQ(ma.m_alert, 0);
  EXPECT_EQ(ma.m_orderExec.m_enabled, 0);

  ma.m_alert = 1;
  ma.m_orderExec.m_enabled = 1;
  // The custom reset restores parameters, pane and colours from the custom layer, and it keeps the
  // current alert and order execution.
  ResetToCustom(ma);
  EXPECT_EQ(ma.m_params[0].m_int, 20);
  EXPECT_EQ(ma.m_params[1].m_int, 7);
  EXPECT_EQ(ma.m_subgraph, 2);
  EXPECT_EQ(ma.m_plots[0].m_colour, 0x123456u);
  EXPECT_EQ(ma.m_alert, 1) << "the custom reset leaves the current alert";
  EXPECT_EQ(ma.m_orderExec.m_enabled, 1);

  // Lines beyond the parameter count are ignored.
  CIndicatorSettings& xma = Kind("Exponential Average");
  // This kind has one parameter, so 6 and 7 are dropped and the second custom slot stays unnamed.
  SaveAsCustom(xma, "5\n6\n7\n", false);
  EXPECT_EQ(xma.m_paramsCustom[0].m_int, 5);
  EXPECT_EQ(xma.m_paramsCustom[1].m_name, "");

  CIndicatorSettings& ts = Kind("VeltrixTS");
  ts.m_orderExec.m_enabled = 1;
  ResetToFactory(ts);
  EXPECT_EQ(ts.m_orderExec.m_enabled, 0);
}

// Non-default values are set in the fields whose byte positions the layout test checks.
CChartFormat SampleFormat() {
  CChartFormat f;
  f.m_axisColour = 0x010203;
  f.m_showGrid = 1;
  f.m_labelFace = "DejaVu Sans";
  f.m_labelColour = 0xABCDEF;
  f.m_reserved = 9;
  f.m_statusFace = "Mono";
  f.m_barSpacing = 180;
  f.m_maxBarWidth = 1000;
  return f;
}

// Words are little-endian, so 0x010203 is stored as 03 02 01, and the grid flag is the ninth
// 4-byte word at byte 32. The label face is a NUL-terminated 256-byte field at 40, which puts the
// label size at 296. Bold, italic and colour follow, then the reserved word at 312. The status
// face is a second 256-byte field at 316. From 572 the bar spacing sits at +16, and the width 1000
// (0x03E8) is stored as E8 03 at +20.
TEST(ChartFormat, ImageLayout) {
  CChartFormat f = SampleFormat();
  auto image = EncodeChartFormat(f);
  ASSERT_EQ(image.size(), 596u);
  EXPECT_EQ(image[0], 0x03);
  EXPECT_EQ(image[1], 0x02);
  EXPECT_EQ(image[2], 0x01);
  EXPECT_EQ(image[32], 1) << "show grid is the ninth word";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[40])), "DejaVu Sans");
  EXPECT_EQ(image[40 + 11], 0);
  EXPECT_EQ(image[296], 8) << "label size follows the face field";
  EXPECT_EQ(image[312], 9) << "then bold, italic, colour and the reserved word";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[316])), "Mono");
  EXPECT_EQ(image[572 + 16], 180);
  EXPECT_EQ(image[572 + 20], 0xE8);
  EXPECT_EQ(image[572 + 21], 0x03);
  CChartFormat back;
  ASSERT_TRUE(DecodeChartFormat(image.data(), image.size(), &back));
  EXPECT_EQ(back, f);
  // Decoding needs the full 596 bytes and refuses 595.
  EXPECT_FALSE(DecodeChartFormat(image.data(), 595, &back));
}

TEST(ChartFormat, CustomDefaultsFile) {
  CTempDir dir;
  const std::string path = dir.Path() + "/CustomDefaults";
  CRecordingPrompts prompts;
  CChartFormat working;

  // With no file, loading returns false and leaves the working format alone. The reset also
  // prompts.
  EXPECT_FALSE(LoadCustomChartFormat(path, &working));
  EXPECT_EQ(working, CChartFormat{}) << "no file: the factory format stays";
  EXPECT_FALSE(ResetToCustomChartFormat(path, &working));
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0], "You do not have a Custom Defaults File.");

  ASSERT_TRUE(SaveCustomChartFormat(path, SampleFormat()));
  EXPECT_EQ(FileText(path).size(), 596u);
  ASSERT_TRUE(LoadCustomChartFormat(path, &working));
  EXPECT_EQ(working, SampleFormat());

  // A longer file gives its first record; a shorter one is refused and changes nothing.
  std::string bytes = FileText(path);
  // One extra trailing byte is ignored, and the first 596 bytes are read.
  PutFile(path, bytes + "x");
  working = CChartFormat{};
  EXPECT_TRUE(ResetToCustomChartFormat(path, &working));
  EXPECT_EQ(working, SampleFormat());
  // A 595-byte file is refused without touching the working format, and the reset reports a read
  // error.
  PutFile(path, bytes.substr(0, 595));
  working = CChartFormat{};
  EXPECT_FALSE(LoadCustomChartFormat(path, &working));
  EXPECT_FALSE(ResetToCustomChartFormat(path, &working));
  EXPECT_EQ(working, CChartFormat{});
  EXPECT_EQ(prompts.messages.back(), "System Error. Cannot read custom defaults file.");

  DeleteCustomChartFormat(path);
  // Deleting an absent file a second time shows no prompt or failure here.
  DeleteCustomChartFormat(path);
  EXPECT_FALSE(ResetToCustomChartFormat(path, &working));
  EXPECT_EQ(prompts.messages.back(), "You do not have a Custom Defaults File.");
}

TEST(ChartFormat, SaveIntoAFolderThatCannotBeWritten) {
  CRecordingPrompts prompts;
  // An unopenable path returns false and posts one prompt.
  EXPECT_FALSE(SaveCustomChartFormat("/nonexistent-folder/CustomDefaults", CChartFormat{}));
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0], "System Error. Cannot open file for custom defaults save.");
}

// A 300-character face is cut to 255 characters plus the NUL in its 256-byte field. The label size
// after it still decodes as its default 8, so the face does not run into the next field.
TEST(ChartFormat, LongFaceNameIsCutToItsField) {
  CChartFormat f;
  f.m_labelFace = std::string(300, 'A');
  auto image = EncodeChartFormat(f);
  CChartFormat back;
  ASSERT_TRUE(DecodeChartFormat(image.data(), image.size(), &back));
  EXPECT_EQ(back.m_labelFace, std::string(255, 'A'));
  EXPECT_EQ(back.m_labelSize, 8);
}

}  // namespace
