/*
 * Tests the workspace file format end to end: decoding a hand-assembled file, byte-exact encoding,
 * round trips, the chart limit, refusal of damaged input, file writing, name from path, the
 * message table and the text description. A file is a 10-byte padded tag and a 255-byte header
 * block. Each chart then has a 255-byte #Frame block giving the record length, eleven placement
 * words, and the chart record. The file ends with a 255-byte #End block. HandWorkspace builds this
 * layout from helpers rather than the encoder, so decoding it checks the layout independently of
 * EncodeWorkspace.
 */
#include "workspace/workspacefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/localtime.h"
#include "base/tests/tempdir.h"
#include "chart/record/tests/recordsupport.h"
#include "data/tests/testsupport.h"

namespace {

// Concatenates each word as Le32 writes it. Eleven words make one placement, matching the eleven
// fields of the CWindowPlacement values compared below.
std::string Placement(const std::vector<int32_t>& words) {
  std::string out;
  for (int32_t w : words) out += Le32(w);
  return out;
}

// Two charts written from the layout alone: ACME daily with the trade signal, ZEPH 5-minute with
// RSI in pane 1.
std::string HandWorkspace() {
  // The first argument carries indicator lines prefixed by slot number (0 here, 11 for RSI) and
  // the second the request lines. The second record also passes a #Splitter line, and its pane 0
  // reads back as {250, 20}.
  const std::string daily = HandRecord(
      "0NAME=VeltrixTS\n0IC=1\n0SB=0\n0MVR=0\n0_0PRNM=RISK\n0_0PRIV=5\n0_0PRTP=4\n",
      "SMB=ACME\nMR=1\nIM=5\nTBC=500\nLD=1711670399\nFD=1704189600\nFDR=0\nOH=9\nOM=30\nCH=16\n"
      "CM=0\nHR=0\nIFT=0\nID=1\n");
  const std::string minutes = HandRecord(
      "11NAME=RSI\n11IC=1\n11SB=1\n11MVR=1\n11NP=3\n11_0PRNM=Length\n11_0PRIV=9\n11_0PRTP=4\n",
      "SMB=ZEPH\nMR=0\nIM=5\nLD=1711670399\nFD=1711339200\nHR=1\nCS=255\nID=2\n",
      "#Splitter 4 250 20 150 20 0 0 0 0 1\n");
  // Every block is padded to its fixed size. The frame line carries the record's exact byte count,
  // which tells the decoder where the record ends and the next block begins.
  std::string file = Pad("V.67", 10);
  file += Pad("#Workspace\n#Name Hand\n", 255);
  file += Pad("#Frame " + std::to_string(daily.size()) + "\n", 255);
  // The second chart's placement differs in every field that is checked, so swapping the two
  // placements would be caught.
  file += Placement({44, 0, 1, -1, -1, -1, -1, 0, 0, 640, 400});
  file += daily;
  file += Pad("#Frame " + std::to_string(minutes.size()) + "\n", 255);
  file += Placement({44, 0, 3, -1, -1, -8, -8, 20, 30, 660, 430});
  file += minutes;
  file += Pad("#End\n", 255);
  return file;
}

TEST(WorkspaceFile, HandWrittenFileReadsIntoTheRightRecords) {
  const CWorkspaceRead read = DecodeWorkspace(HandWorkspace(), BlankChartRecord());
  ASSERT_TRUE(read.Ok()) << read.detail;
  ASSERT_EQ(read.workspace.charts.size(), 2u);
  // The header's name is not decoded. ReadWorkspaceFile sets the name from the file path instead,
  // as the atomic-write test shows.
  EXPECT_EQ(read.workspace.name, "");  // the header's name is not read back

  const CWorkspaceChart& daily = read.workspace.charts[0];
  EXPECT_EQ(daily.placement, (CWindowPlacement{44, 0, 1, -1, -1, -1, -1, 0, 0, 640, 400}));
  EXPECT_EQ(daily.record.m_views[0].m_symbol, "ACME");
  EXPECT_EQ(daily.record.m_views[0].m_interval, int32_t(ChartInterval::Daily));
  EXPECT_EQ(daily.record.m_views[0].m_firstDate, 1704189600);
  EXPECT_EQ(daily.record.m_views[0].m_openHour, 9);
  EXPECT_EQ(daily.record.m_views[0].m_chartId, 1);
  EXPECT_EQ(daily.record.m_indicatorSettings[0].m_inserted, 1);
  EXPECT_EQ(daily.record.m_indicatorSettings[0].m_params[0].m_int, 5);
  // The first record has no #Splitter line, yet its pane 0 still reads {300, 20}.
  EXPECT_EQ(daily.record.m_paneHeights[0], (CPaneHeight{300, 20}));
  EXPECT_EQ(ChartTitle(daily.record), "ACME Daily");

  const CWorkspaceChart& minutes = read.workspace.charts[1];
  EXPECT_EQ(minutes.placement.showState, 3);
  EXPECT_EQ(minutes.placement.right, 660);
  EXPECT_EQ(minutes.record.m_lastVisiblePane, 1);
  EXPECT_EQ(minutes.record.m_paneHeights[0], (CPaneHeight{250, 20}));
  EXPECT_EQ(minutes.record.m_views[3].m_symbol, "ZEPH");
  EXPECT_EQ(minutes.record.m_views[3].m_row, 3);
  EXPECT_EQ(minutes.record.m_views[0].m_barColour, 255u);
  // Indicator slot 11 takes the 11-prefixed lines: the pane from 11SB=1, and the parameter name
  // and value from 11_0PRNM and 11_0PRIV.
  EXPECT_EQ(minutes.record.m_indicatorSettings[11].m_subgraph, 1);
  EXPECT_EQ(minutes.record.m_indicatorSettings[11].m_params[0].m_name, "Length");
  EXPECT_EQ(minutes.record.m_indicatorSettings[11].m_params[0].m_int, 9);
  // Slot 0 stays uninserted in the second chart because its record carries no 0-prefixed lines.
  EXPECT_EQ(minutes.record.m_indicatorSettings[0].m_inserted, 0);
  EXPECT_EQ(ChartTitle(minutes.record), "ZEPH 5 Minute Interval");
}

// Compares the whole encoded file with the layout built by hand around WriteChartRecord's bytes.
// Any change to the tag, block size, block order, padding or placement encoding fails here.
TEST(WorkspaceFile, WriterMakesTheLayoutByteForByte) {
  CWorkspaceFile workspace;
  workspace.name = "Mine";
  CWorkspaceChart chart;
  chart.record = EveryFieldRecord(2);
  chart.placement = {44, 2, 1, -1, -1, -1, -1, 5, 6, 705, 406};
  workspace.charts.push_back(chart);
  const std::string file = EncodeWorkspace(workspace);
  const std::string record = WriteChartRecord(chart.record);

  std::string expected = Pad("V.67", 10) + Pad("#Workspace\n#Name Mine\n", 255) +
                         Pad("#Frame " + std::to_string(record.size()) + "\n", 255) +
                         Placement({44, 2, 1, -1, -1, -1, -1, 5, 6, 705, 406}) + record +
                         Pad("#End\n", 255);
  EXPECT_EQ(file, expected);
}

// Fills the workspace to kMaxWorkspaceCharts with records that set every field. DumpRecord then
// compares the records in full, not just selected fields.
TEST(WorkspaceFile, RoundTripKeepsEveryField) {
  CWorkspaceFile workspace;
  workspace.name = "Round";
  for (int i = 0; i < kMaxWorkspaceCharts; ++i) {
    CWorkspaceChart chart;
    chart.record = EveryFieldRecord(10 + i);
    // The placement values vary with i, so a placement written to or read from the wrong chart is
    // caught.
    chart.placement = {44, i, 1 + i % 3, -1 - i, -2, -3, -4, 10 * i, 20 * i, 500 + i, 400 + i};
    workspace.charts.push_back(chart);
  }
  const CWorkspaceRead read = DecodeWorkspace(EncodeWorkspace(workspace), BlankChartRecord());
  ASSERT_TRUE(read.Ok()) << read.detail;
  ASSERT_EQ(read.workspace.charts.size(), workspace.charts.size());
  for (size_t i = 0; i < workspace.charts.size(); ++i) {
    EXPECT_EQ(read.workspace.charts[i].placement, workspace.charts[i].placement);
    EXPECT_EQ(DumpRecord(read.workspace.charts[i].record), DumpRecord(workspace.charts[i].record))
        << "chart " << i;
  }
}

// Twelve charts are given and chart 1 is autoscan. The writer skips S1 and stops after ten, so S0
// and S2..S10 are written and S11 is dropped; slot 9 holds S10.
TEST(WorkspaceFile, AutoscanChartsAndChartsBeyondTenAreNotWritten) {
  CWorkspaceFile workspace;
  for (int i = 0; i < 12; ++i) {
    CWorkspaceChart chart;
    chart.record = BlankChartRecord();
    chart.record.m_views[0].m_symbol = "S" + std::to_string(i);
    chart.record.m_views[0].m_autoscan = i == 1 ? 1 : 0;
    workspace.charts.push_back(chart);
  }
  const CWorkspaceRead read = DecodeWorkspace(EncodeWorkspace(workspace), BlankChartRecord());
  ASSERT_TRUE(read.Ok()) << read.detail;
  ASSERT_EQ(read.workspace.charts.size(), 10u);
  EXPECT_EQ(read.workspace.charts[0].record.m_views[0].m_symbol, "S0");
  EXPECT_EQ(read.workspace.charts[1].record.m_views[0].m_symbol, "S2");
  EXPECT_EQ(read.workspace.charts[9].record.m_views[0].m_symbol, "S10");
}

TEST(WorkspaceFile, EmptyWorkspaceAndTrailingBytes) {
  // With no charts the file is only the tag, header and end block: 10 + 255 + 255 = 520 bytes. An
  // empty name still writes "#Name ".
  const std::string empty = Pad("V.67", 10) + Pad("#Workspace\n#Name \n", 255) + Pad("#End\n", 255);
  EXPECT_EQ(EncodeWorkspace(CWorkspaceFile{}), empty);
  EXPECT_TRUE(DecodeWorkspace(empty, BlankChartRecord()).Ok());
  // What follows the end block is not read; a tag of which only four characters count.
  const std::string relaxed = "V.67xxxxxx" + empty.substr(10) + "trailing";
  const CWorkspaceRead read = DecodeWorkspace(relaxed, BlankChartRecord());
  EXPECT_TRUE(read.Ok()) << read.detail;
  EXPECT_TRUE(read.workspace.charts.empty());
}

// Replaces the first `from` in `text` with `to`, keeping the length of a fixed block.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  // A pattern that is not found fails the test, instead of quietly running the case on the
  // unchanged good file.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(WorkspaceFile, DamagedAndForeignFilesGiveTheMessageAndNothingElse) {
  const std::string good = HandWorkspace();
  // The first frame block starts after the 10-byte tag and the 255-byte header, at offset 265.
  const size_t frame1 = 10 + 255;
  const std::string firstFrame = good.substr(frame1, 255);
  // Eleven charts exceed the limit of ten. The decoder reports this as kNoEndBlock rather than a
  // separate count status.
  const std::string eleven = [] {
    std::string file = Pad("V.67", 10) + Pad("#Workspace\n", 255);
    const std::string record = HandRecord("", "SMB=X\n");
    for (int i = 0; i < 11; ++i) {
      file += Pad("#Frame " + std::to_string(record.size()) + "\n", 255) +
              Placement({44, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1}) + record;
    }
    return file + Pad("#End\n", 255);
  }();
  struct Case {
    const char* what;
    std::string bytes;
    WorkspaceReadStatus status;
  };
  // The large number that still fits 64 bits parses but the file is far shorter, giving
  // kShortFrame. One beyond 64 bits fails to parse, giving kBadFrameBlock. "pane out of range"
  // moves RSI to pane 9.
  const Case cases[] = {
      {"empty file", "", WorkspaceReadStatus::kForeignTag},
      {"other version", Replace(good, "V.67", "V.66"), WorkspaceReadStatus::kForeignTag},
      {"lower case tag", Replace(good, "V.67", "v.67"), WorkspaceReadStatus::kForeignTag},
      {"bar text file", "Date     Time     Open      High      Low       Close      Volume\n",
       WorkspaceReadStatus::kForeignTag},
      {"tag only", good.substr(0, 10), WorkspaceReadStatus::kShortHeader},
      {"frame without length", Replace(good, firstFrame, Pad("#Frame\n", 255)),
       WorkspaceReadStatus::kBadFrameBlock},
      {"negative frame length", Replace(good, firstFrame, Pad("#Frame -12\n", 255)),
       WorkspaceReadStatus::kBadFrameBlock},
      {"frame length with junk", Replace(good, firstFrame, Pad("#Frame 12x\n", 255)),
       WorkspaceReadStatus::kBadFrameBlock},
      {"absurd frame length", Replace(good, firstFrame, Pad("#Frame 9223372036854775807\n", 255)),
       WorkspaceReadStatus::kShortFrame},
      {"frame length beyond 64 bits",
       Replace(good, firstFrame, Pad("#Frame 99999999999999999999999\n", 255)),
       WorkspaceReadStatus::kBadFrameBlock},
      {"frame length one short", Replace(good, firstFrame, Pad("#Frame 100\n", 255)),
       WorkspaceReadStatus::kBadChartRecord},
      {"unknown block", Replace(good, firstFrame, Pad("#Window 12\n", 255)),
       WorkspaceReadStatus::kBadFrameBlock},
      {"absurd view length", Replace(good, "Length 1", "Length 9"),
       WorkspaceReadStatus::kBadChartRecord},
      {"pane out of range", Replace(good, "11SB=1", "11SB=9"),
       WorkspaceReadStatus::kBadChartRecord},
      {"no end block", good.substr(0, good.size() - 255), WorkspaceReadStatus::kNoEndBlock},
      {"end block cut", good.substr(0, good.size() - 1), WorkspaceReadStatus::kNoEndBlock},
      {"eleven charts", eleven, WorkspaceReadStatus::kNoEndBlock},
  };
  const CChartRecord blank = BlankChartRecord();
  // Every failure has its own status and detail, but all of them show the same user message, code
  // 30014, and return no partial charts.
  for (const Case& c : cases) {
    const CWorkspaceRead read = DecodeWorkspace(c.bytes, blank);
    EXPECT_EQ(read.status, c.status) << c.what << ": " << read.detail;
    EXPECT_TRUE(read.workspace.charts.empty()) << c.what;
    EXPECT_STREQ(read.MessageText(),
                 "This file can not be opened, it may have unrecognized format.");
    EXPECT_EQ(int(read.Message()), 30014);
  }
}

TEST(WorkspaceFile, EveryCutOfAGoodFileIsRefused) {
  const std::string good = HandWorkspace();
  const CChartRecord blank = BlankChartRecord();
  // Every prefix from 0 bytes up to one byte short of the whole file must be refused. Only the
  // complete file, checked after the loop, decodes.
  for (size_t n = 0; n < good.size(); ++n) {
    // A copy of exactly n bytes, so a read past them is caught by the sanitizers.
    const std::string cut = good.substr(0, n);
    const CWorkspaceRead read = DecodeWorkspace(cut, blank);
    ASSERT_FALSE(read.Ok()) << n;
    ASSERT_TRUE(read.workspace.charts.empty()) << n;
  }
  EXPECT_TRUE(DecodeWorkspace(good, blank).Ok());
}

// The file is written and read back. Its name comes from the file name, "Trading Week", not from
// the "Inside" stored in the workspace.
TEST(WorkspaceFile, FilesAreWrittenAtomicallyAndNamedAfterThemselves) {
  CTempDir dir;
  CWorkspaceFile workspace;
  workspace.name = "Inside";
  CWorkspaceChart chart;
  chart.record = EveryFieldRecord(5);
  workspace.charts.push_back(chart);
  const std::string path = dir.File("Trading Week.aws");
  ASSERT_EQ(WriteWorkspaceFile(path, workspace), WorkspaceWriteStatus::kOk);
  const CWorkspaceRead read = ReadWorkspaceFile(path, BlankChartRecord());
  ASSERT_TRUE(read.Ok()) << read.detail;
  EXPECT_EQ(read.workspace.name, "Trading Week");
  EXPECT_EQ(DumpRecord(read.workspace.charts[0].record), DumpRecord(chart.record));

  // A path that does not exist gives kCannotOpen, distinct from the format failures above.
  EXPECT_EQ(ReadWorkspaceFile(dir.File("missing.aws"), BlankChartRecord()).status,
            WorkspaceReadStatus::kCannotOpen);
  // A folder that cannot be written keeps the old file.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0500), 0);
  if (::access(dir.Path().c_str(), W_OK) != 0) {  // root writes anyway
    EXPECT_EQ(WriteWorkspaceFile(path, CWorkspaceFile{}), WorkspaceWriteStatus::kCannotWrite);
  }
  ::chmod(dir.Path().c_str(), 0700);
  EXPECT_EQ(ReadWorkspaceFile(path, BlankChartRecord()).workspace.charts.size(), 1u);
  // A path through a folder that does not exist fails with kCannotWrite rather than creating the
  // folders.
  EXPECT_EQ(WriteWorkspaceFile(dir.File("no/such/folder.aws"), workspace),
            WorkspaceWriteStatus::kCannotWrite);
}

TEST(WorkspaceFile, NameFromPath) {
  // The name is the last path component with a trailing .aws removed. A component where .aws is
  // not at the end, or that has no extension, is kept whole.
  EXPECT_EQ(WorkspaceNameFromPath("/home/u/workspaces/Week.aws"), "Week");
  EXPECT_EQ(WorkspaceNameFromPath("Week.aws"), "Week");
  EXPECT_EQ(WorkspaceNameFromPath("/x/my.aws.bak"), "my.aws.bak");
  EXPECT_EQ(WorkspaceNameFromPath("/x/plain"), "plain");
}

TEST(WorkspaceMessages, TableTexts) {
  EXPECT_STREQ(WorkspaceMessageText(WorkspaceMessage::kTooManyCharts),
               "Too many symbol windows in workspace");
  EXPECT_STREQ(WorkspaceMessageText(WorkspaceMessage::kAllWorkspacesInUse),
               "Please delete or close a screen workspace.  All screen workspace areas are in "
               "use.");
  EXPECT_STREQ(WorkspaceMessageText(WorkspaceMessage::kAlreadyOpen),
               "You have attempted to open a workspace that is already open. Resubmit open "
               "request.");
  // Every code in 30000..30014 has a non-empty text, and 30015, just past the table, gives an
  // empty string.
  for (int code = 30000; code <= 30014; ++code) {
    EXPECT_STRNE(WorkspaceMessageText(WorkspaceMessage(code)), "") << code;
  }
  EXPECT_STREQ(WorkspaceMessageText(WorkspaceMessage(30015)), "");
}

class DescribeTest : public ::testing::Test {
 protected:
  // Pins the time zone, so the local-time dates in the expected text come out the same on any
  // machine.
  CZoneScope m_zone{"America/New_York"};
};

TEST_F(DescribeTest, PrintsEachChartWithItsRequestAndIndicators) {
  CWorkspaceRead read = DecodeWorkspace(HandWorkspace(), BlankChartRecord());
  ASSERT_TRUE(read.Ok()) << read.detail;
  read.workspace.name = "Hand";
  // The filter, date mode 1 (days back) and 90 days set on chart 1 exercise the branches of
  // FilterText and DateModeText that the hand file leaves unused.
  read.workspace.charts[1].record.m_views[0].m_filterChart = 1;
  read.workspace.charts[1].record.m_views[0].m_dateMode = 1;
  read.workspace.charts[1].record.m_views[0].m_daysBack = 90;
  // Chart 1's request has no OH, OM, CH or CM lines, so its session prints as 00:00-00:00. Its
  // filter line shows chart id 2 as the source.
  EXPECT_EQ(DescribeWorkspace(read.workspace),
            "workspace: Hand\n"
            "charts: 2\n"
            "chart 0: ACME Daily\n"
            "  symbol: ACME\n"
            "  interval: Daily\n"
            "  minutes: 5\n"
            "  ticks: 500\n"
            "  first date: 2024-01-02 05:00:00\n"
            "  last date: 2024-03-28 19:59:59\n"
            "  date range: first date\n"
            "  session: 09:30-16:00\n"
            "  style: OHLC Bar\n"
            "  file path: \n"
            "  filter chart: no\n"
            "  chart id: 1\n"
            "  window: show 1, 0,0-640,400\n"
            "  last used pane: 0\n"
            "  indicator VeltrixTS: pane 0 RISK=5 MONYRISK=2.0 DEVIATION=0.0 TSMODE=2 "
            "ENTERBARCLOSE=false NthBar=3 ProfitLevel=5.0 Trailing=50.0 ExitMA1=5 ExitMA2=9 "
            "ContractSize=1 PointValues=1.0 CostPerTrade=0.0\n"
            "chart 1: ZEPH 5 Minute Interval\n"
            "  symbol: ZEPH\n"
            "  interval: Minutes\n"
            "  minutes: 5\n"
            "  ticks: 0\n"
            "  first date: 2024-03-25 00:00:00\n"
            "  last date: 2024-03-28 19:59:59\n"
            "  date range: days back (90 days)\n"
            "  session: 00:00-00:00\n"
            "  style: Candlestick\n"
            "  file path: \n"
            "  filter chart: yes, type NTZ, source chart 2\n"
            "  chart id: 2\n"
            "  window: show 3, 20,30-660,430\n"
            "  last used pane: 1\n"
            "  indicator RSI: pane 1 Length=9 BuyZone=20 SellZone=80\n");
}

}  // namespace
