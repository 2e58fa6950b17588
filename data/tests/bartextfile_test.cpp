/*
 * Tests the bar text file reader and writer: how the interval is inferred, export round trips,
 * separators and line ends, bad or missing files, range, session and no-trading-day filtering,
 * overlong and junk lines, date-range scans, the import name limit and the reset of a file chart.
 * Each fixture installs a New York zone, a host that records its calls in m_calls, prompts that
 * keep every message, and a scratch folder. Every load goes through Load or LoadBarTextFile, and
 * the tests then read the returned set, status and counted lines. They also check the host calls
 * and prompt messages the load caused.
 */
#include "data/bartextfile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

#include "base/fileio.h"
#include "base/strprintf.h"
#include "data/calendar.h"
#include "data/tests/testsupport.h"

namespace {

using ::testing::ElementsAre;

class BarTextFileTest : public ::testing::Test {
 protected:
  CBarSetRequest Request(const std::string& path) { return WholeBarFileRequest(path); }

  // Writes `content` to bars.txt in the scratch folder and loads it as a whole-file request; open
  // and close are session minutes of the day, so 0 to 1439 keeps the whole day and 570 to 960 is
  // 09:30 to 16:00.
  CBarFileLoad Load(const std::string& content, int open = 0, int close = 1439) {
    return LoadBarTextFile(Request(m_dir.Write("bars.txt", content)), open, close);
  }

  // Declared first so it is built before the other members and torn down last, keeping Local() and
  // the loader in the same zone throughout.
  CZoneScope m_zone{"America/New_York"};
  CCallLog m_calls;
  // m_calls is declared above, so the log exists before the host writes to it and outlives it.
  CRecordingHost m_host{&m_calls};
  CRecordingPrompts m_prompts;
  CTempDir m_dir;
};

// Lines `step` seconds apart starting at `first`, in the export format.
std::string Lines(int32_t first, int step, int count) {
  // Bar i carries prices 10+i, 9+i, 11+i and 10.5+i, volume 100+i and time first + i*step, so
  // three lines with step 300 are stamped first, first+300 and first+600.
  std::string text;
  for (int i = 0; i < count; ++i) {
    AppendBarLine(&text,
                  MakeBar(10.0f + i, 9.0f + i, 11.0f + i, 10.5f + i, 100 + i, first + i * step));
    // CRLF line ends, as the export writes them.
    text += "\r\n";
  }
  return text;
}

TEST_F(BarTextFileTest, IntervalIsInferredFromTheFirstTwoLines) {
  struct Case {
    int step;
    const char* name;
  };
  // Seconds between the first two lines and the interval name that gap must give; 31 days still
  // counts as monthly, and gaps of 30 or 0 seconds fall back to one minute.
  const Case cases[] = {
      {300, "5 Minutes"},
      {60, "1 Minutes"},
      {3600, "60 Minutes"},
      {86400, "Daily"},
      {7 * 86400, "Weekly"},
      {31 * 86400, "Monthly"},
      {30, "1 Minutes"},  // under a minute apart:
                          // one minute, never zero
      {0, "1 Minutes"},
  };
  const int32_t first = Local(2001, 1, 2);
  for (const Case& c : cases) {
    const CBarFileLoad load = Load(Lines(first, c.step, 3));
    EXPECT_EQ(load.status, BarFileStatus::Ok);
    EXPECT_EQ(load.set->GetIntervalName(), c.name) << c.step;
    EXPECT_EQ(load.linesCounted, 3);
    // A load with no bad line is marked complete.
    EXPECT_TRUE(load.set->m_load_complete);
  }
}

TEST_F(BarTextFileTest, SubMinuteFileLoadsAsAOneMinuteSet) {
  // HHMMSS lines 20 seconds apart.
  const CBarFileLoad load = Load(
      "20010102 100000 1 2 0.5 1.5 10\n20010102 100020 1 2 0.5 1.5 10\n"
      "20010102 100040 1 2 0.5 1.5 10\n20010102 100100 1 2 0.5 1.5 10\n");
  ASSERT_EQ(load.set->GetInterval(), BarInterval::Minutes);
  EXPECT_EQ(load.set->m_interval_seconds, 60);
  EXPECT_EQ(load.set->GetIntervalName(), "1 Minutes");
  EXPECT_EQ(load.set->GetCount(), 4);
  // The set still accepts a noon bar of the same day under its whole-day session.
  EXPECT_TRUE(load.set->AcceptsBarTime(Local(2001, 1, 2, 12)));
}

TEST_F(BarTextFileTest, ExportLoadsBackUnchanged) {
  // 40 five-minute bars from 09:30.
  const CBarFileLoad first = Load(Lines(Local(2024, 3, 4, 9, 30), 300, 40));
  ASSERT_EQ(first.set->GetCount(), 40);
  const std::string out = m_dir.File("out.txt");
  ASSERT_TRUE(WriteBarExport(out, *first.set));
  const std::string text = ReadWholeFile(out).value();
  // rfind with position 0 only matches at the start, so this is a prefix check: the header, CRLF,
  // then the first bar's date and time.
  EXPECT_EQ(text.rfind(std::string(kBarFileHeader) + "\r\n20240304 0930", 0), 0u);

  const CBarFileLoad again = LoadBarTextFile(Request(out), 0, 1439);
  EXPECT_EQ(again.set->GetIntervalName(), "5 Minutes");
  ASSERT_EQ(again.set->GetCount(), 40);
  for (int i = 0; i < 40; ++i) {
    const CBar& a = first.set->GetBar(i);
    const CBar& b = again.set->GetBar(i);
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.open, b.open);
    EXPECT_EQ(a.high, b.high);
    EXPECT_EQ(a.low, b.low);
    EXPECT_EQ(a.close, b.close);
    EXPECT_EQ(a.volume, b.volume);
  }
  // Formatting the reloaded set gives the written file byte for byte, so nothing is lost in either
  // direction.
  EXPECT_EQ(FormatBarExport(*again.set, "\r\n"), text);
}

TEST_F(BarTextFileTest, ExportLineFormat) {
  std::string line;
  AppendBarLine(&line, MakeBar(1.5f, -2.25f, 12345.678f, 3, -42, Local(2002, 3, 15, 9, 5, 30)));
  // Date as YYYYMMDD and time as HHMM, dropping the 30 seconds; each price takes 10 columns with
  // three decimals and volume 10 columns, all right-aligned, and the three prices in the middle
  // appear in the order third, second, fourth of MakeBar's first four arguments.
  EXPECT_EQ(line, "20020315 0905     1.500 12345.678    -2.250     3.000       -42");
}

TEST_F(BarTextFileTest, CommaFileWithAHeaderOfWords) {
  // The header of words yields no bar; only the two numeric lines do.
  const CBarFileLoad load = Load(
      "Date,Time,Open,High,Low,Close,Volume\n"
      "20020315,0930,1.5,2,1,1.75,100\n"
      "20020315,0935,1.75,2.5,1.5,2,200\n");
  EXPECT_EQ(load.set->GetIntervalName(), "5 Minutes");
  ASSERT_EQ(load.set->GetCount(), 2);
  EXPECT_EQ(load.set->GetBar(1).high, 2.5f);
  EXPECT_EQ(load.set->GetBar(1).volume, 200);
}

TEST_F(BarTextFileTest, LineEndsSeparatorsAndAMissingLastLineEnd) {
  // CRLF with no final line end, then tab, semicolon and percent separators; each file holds three
  // lines five minutes apart.
  const char* const files[] = {
      "20020315 0930 1 2 0.5 1.5 100\r\n20020315 0935 1 2 0.5 1.5 100\r\n20020315 0940 1 2 0.5 1.5 "
      "100",
      "20020315\t0930\t1\t2\t0.5\t1.5\t100\n20020315\t0935\t1\t2\t0.5\t1."
      "5\t100\n20020315\t0940\t1\t2\t0.5\t1.5\t100\n",
      "20020315;0930;1;2;0.5;1.5;100\n20020315;0935;1;2;0.5;1.5;100\n20020315;0940;1;2;0.5;1.5;"
      "100\n",
      "20020315%0930%1%2%0.5%1.5%100\n20020315%0935%1%2%0.5%1.5%100\n20020315%0940%1%2%0.5%1.5%"
      "100\n",
  };
  for (const char* file : files) {
    const CBarFileLoad load = Load(file);
    EXPECT_EQ(load.status, BarFileStatus::Ok) << file;
    EXPECT_EQ(load.set->GetCount(), 3) << file;
    EXPECT_EQ(load.set->GetIntervalName(), "5 Minutes") << file;
  }
}

TEST_F(BarTextFileTest, BadLineStopsTheReadAndKeepsTheBarsBefore) {
  // The third line has month 13.
  const CBarFileLoad load = Load(
      "20020315 0930 1 2 0.5 1.5 100\n"
      "20020315 0935 1 2 0.5 1.5 100\n"
      "20021315 0940 1 2 0.5 1.5 100\n"
      "20020315 0945 1 2 0.5 1.5 100\n");
  EXPECT_EQ(load.status, BarFileStatus::BadLine);
  // The two bars before the bad line are kept, and the fourth line is never read.
  EXPECT_EQ(load.set->GetCount(), 2);
  EXPECT_FALSE(load.set->m_load_complete);
  EXPECT_THAT(m_prompts.messages, ElementsAre(kReadingFailedText));
  // No host call may start with "ready": an incomplete load posts no ready notice.
  for (const std::string& call : m_calls) EXPECT_EQ(call.rfind("ready", 0), std::string::npos);
}

TEST_F(BarTextFileTest, MissingFileGivesAnEmptySetAndItsMessage) {
  CBarSetRequest request = Request(m_dir.File("none.txt"));
  const CBarFileLoad load = LoadBarTextFile(request, 0, 1439);
  EXPECT_EQ(load.status, BarFileStatus::CannotOpen);
  EXPECT_EQ(load.set->GetCount(), 0);
  EXPECT_THAT(m_prompts.messages, ElementsAre(kFileCannotBeOpenedText));
  // Pointing the request at the folder itself.
  request.symbol = m_dir.Path();  // a folder is no bar file either
  EXPECT_EQ(LoadBarTextFile(request, 0, 1439).status, BarFileStatus::CannotOpen);
}

TEST_F(BarTextFileTest, CompleteLoadPostsTheReadyNoticeAndLogs) {
  CLogCapture log;
  const std::string path = m_dir.Write("bars.txt", Lines(Local(2024, 3, 4), 86400, 3));
  const CBarFileLoad load = LoadBarTextFile(Request(path), 0, 1439);
  // The ready notice carries the set's id and is the last host call.
  EXPECT_EQ(m_calls.back(), StrPrintf("ready %d", load.set->GetId()));
  const std::string text = log.Text();
  // Both log lines end in a newline; the second reports the bar total.
  EXPECT_NE(text.find("Getting from file: " + path + "\n"), std::string::npos);
  EXPECT_NE(text.find("Getting from file: OK, Total bars: 3\n"), std::string::npos);
}

TEST_F(BarTextFileTest, SingleLineStaysInTheProvisionalTickSet) {
  const CBarFileLoad load = Load("20020315 0930 1 2 0.5 1.5 100\n");
  // With one line there is no second time to infer from, so the set keeps its tick interval while
  // still being marked complete.
  EXPECT_EQ(load.set->GetInterval(), BarInterval::Ticks);
  EXPECT_EQ(load.set->GetCount(), 1);
  EXPECT_TRUE(load.set->m_load_complete);
}

TEST_F(BarTextFileTest, RangeDecidesWhichLinesCountAndTheInterval) {
  // Daily lines first, then 5-minute lines; a range starting at the minute lines infers minutes.
  std::string text = Lines(Local(2024, 2, 26), 86400, 5);
  text += Lines(Local(2024, 3, 4, 9, 30), 300, 10);
  CBarSetRequest request = Request(m_dir.Write("mixed.txt", text));
  request.start = Local(2024, 3, 4, 9);
  request.end = Local(2024, 3, 4, 10, 0);
  // Lines outside 09:00 to 10:00 are not counted, so the first two counted lines are 09:30 and
  // 09:35, giving 300 seconds; 10:05 to 10:15 are left out too.
  const CBarFileLoad load = LoadBarTextFile(request, 0, 1439);
  EXPECT_EQ(load.set->GetIntervalName(), "5 Minutes");
  EXPECT_EQ(load.set->GetCount(), 7);  // 09:30 to 10:00
  EXPECT_EQ(load.linesCounted, 7);
}

TEST_F(BarTextFileTest, SessionFiltersEveryBarIncludingTheFirst) {
  // 5-minute bars from 09:00 to 16:25; the chart trades 09:30 to 16:00.
  const CBarFileLoad load = Load(Lines(Local(2024, 3, 4, 9, 0), 300, 90), 570, 960);
  ASSERT_GT(load.set->GetCount(), 0);
  EXPECT_EQ(load.set->GetBar(0).time, Local(2024, 3, 4, 9, 30));
  EXPECT_EQ(load.set->GetBars().back().time, Local(2024, 3, 4, 15, 55));
  // Bars 09:30 through 15:55 are kept, (385 / 5) + 1 = 78, and the 16:00 bar is not.
  EXPECT_EQ(load.set->GetCount(), 78);
  // Unlike the range, the session filter still counts every line it drops.
  EXPECT_EQ(load.linesCounted, 90);
}

TEST_F(BarTextFileTest, NoTradingDaysAreLeftOut) {
  NoTradingDays().SetEntries({Local(2024, 3, 5)});
  const CBarFileLoad load = Load(Lines(Local(2024, 3, 4), 86400, 4));
  // The list is cleared right after the load so later tests see no listed days.
  NoTradingDays().SetEntries({});
  EXPECT_EQ(load.set->GetCount(), 3);
  EXPECT_EQ(load.linesCounted, 4);
}

TEST_F(BarTextFileTest, OverlongLinesAreReadInPieces) {
  const std::string bar = "20020315 0930 1 2 0.5 1.5 100";
  // 999 characters with the line end: read whole.
  std::string fits = bar + std::string(999 - bar.size() - 1, ' ') + "\n";
  ASSERT_EQ(fits.size(), 999u);
  // One more blank: the line end is left over as a piece too short to count.
  std::string over = bar + std::string(999 - bar.size(), ' ') + "\n";
  const CBarFileLoad a = Load(fits + "20020315 0935 1 2 0.5 1.5 100\n");
  EXPECT_EQ(a.status, BarFileStatus::Ok);
  EXPECT_EQ(a.set->GetCount(), 2);
  const CBarFileLoad b = Load(over + "20020315 0935 1 2 0.5 1.5 100\n");
  EXPECT_EQ(b.status, BarFileStatus::Ok);
  EXPECT_EQ(b.set->GetCount(), 2);
  // A long tail of junk becomes a line of its own, which is not a bar.
  const CBarFileLoad c = Load(bar + std::string(1200, 'x') + "\n");
  EXPECT_EQ(c.status, BarFileStatus::BadLine);
  EXPECT_EQ(c.set->GetCount(), 1);
}

TEST_F(BarTextFileTest, ShortLinesAndNulBytesAreSkipped) {
  // An empty line, a two-character line, a bare CRLF and six NUL bytes all lie between the two
  // bars; the length 7 keeps the NULs, which a plain C string would cut off.
  const std::string text = std::string("20020315 0930 1 2 0.5 1.5 100\n\n12\n\r\n") +
                           std::string("\0\0\0\0\0\0\n", 7) + "20020315 0935 1 2 0.5 1.5 100\n";
  const CBarFileLoad load = Load(text);
  EXPECT_EQ(load.status, BarFileStatus::Ok);
  EXPECT_EQ(load.set->GetCount(), 2);
}

TEST_F(BarTextFileTest, DateRangeScan) {
  const std::string path = m_dir.Write("bars.txt", Lines(Local(2024, 3, 4), 86400, 5));
  CDateRangeFields fields{Local(2024, 1, 1), Local(2024, 12, 31), 90};
  // With false, a range reaching past the file's dates is replaced by the file's first and last
  // dates and daysBack is kept.
  EXPECT_EQ(ScanBarFileDateRange(path, false, &fields), BarFileStatus::Ok);
  EXPECT_EQ(fields.firstDate, Local(2024, 3, 4));
  EXPECT_EQ(fields.lastDate, Local(2024, 3, 8));
  EXPECT_EQ(fields.daysBack, 90);

  fields = {Local(2024, 3, 5), Local(2024, 3, 6), 90};
  // With false, a range lying inside the file's dates is left as it is.
  ScanBarFileDateRange(path, false, &fields);  // already inside: unchanged
  EXPECT_EQ(fields.firstDate, Local(2024, 3, 5));
  EXPECT_EQ(fields.lastDate, Local(2024, 3, 6));

  // With true, the file's dates replace the range whatever it held, and daysBack is set to 0.
  ScanBarFileDateRange(path, true, &fields);
  EXPECT_EQ(fields.firstDate, Local(2024, 3, 4));
  EXPECT_EQ(fields.lastDate, Local(2024, 3, 8));
  EXPECT_EQ(fields.daysBack, 0);

  const CDateRangeFields before = fields;
  // The second line has day 99.
  m_dir.Write("bad.txt", "20020315 0930 1 2 3 4 5\n20020399 0930 1 2 3 4 5\n");
  EXPECT_EQ(ScanBarFileDateRange(m_dir.File("bad.txt"), true, &fields), BarFileStatus::BadLine);
  EXPECT_EQ(ScanBarFileDateRange(m_dir.File("none.txt"), true, &fields), BarFileStatus::CannotOpen);
  EXPECT_EQ(fields.firstDate, before.firstDate);
  EXPECT_EQ(fields.lastDate, before.lastDate);
  // Each failure shows its own message, in the order the scans ran.
  EXPECT_THAT(m_prompts.messages, ElementsAre(kReadingFailedText, kScanCannotOpenText));
}

TEST(BarTextImport, FileNamesUpToFortyCharactersFit) {
  const std::string forty(40, 'a');
  // Only the part after the last slash is measured; 40 characters fit and 41 do not.
  EXPECT_TRUE(ImportFileNameFits("/data/" + forty));
  EXPECT_TRUE(ImportFileNameFits(forty));
  EXPECT_FALSE(ImportFileNameFits("/data/" + forty + "b"));
  // Only the name counts, however long the folder.
  EXPECT_TRUE(ImportFileNameFits("/" + std::string(200, 'd') + "/spx.txt"));
}

TEST_F(BarTextFileTest, ResetOfAFileChartReadsTheFileAgain) {
  // The frame's record outlives the set, whose indicator writes to it when deleted.
  CCallLog frame;
  // An owner that reads a bar text file, recording its notices in frame.
  CRecordingOwner owner(&frame, true);
  const std::string path = m_dir.Write("bars.txt", Lines(Local(2024, 3, 4), 86400, 5));
  CBarFileLoad load = LoadBarTextFile(Request(path), 0, 1439);
  load.set->SetOwnerFrame(&owner);
  load.set->AttachIndicator(std::make_unique<CRecordingIndicator>(1, "A", &frame));
  // Both logs are cleared so only what the reset does is checked.
  frame.clear();
  m_calls.clear();

  NoTradingDays().SetEntries({Local(2024, 3, 6)});
  // The reset reads the file again while 03-06 is listed, so five daily lines give four bars.
  ResetAllBarSets();
  NoTradingDays().SetEntries({});
  EXPECT_EQ(load.set->GetIntervalName(), "Daily");
  EXPECT_EQ(load.set->GetCount(), 4);
  EXPECT_TRUE(load.set->m_load_complete);
  ASSERT_GE(frame.size(), 4u);
  // The indicator's results are cleared first and its update from bar 0 comes near the end, each
  // followed by an owner notice.
  EXPECT_EQ(frame[0], "A#1 clear");
  EXPECT_EQ(frame[1], "notify 3 0");
  EXPECT_EQ(frame[frame.size() - 2], "A#1 update 0");
  EXPECT_EQ(frame.back(), "notify 1 0");
  // The reset adds exactly one host call: the ready notice for this set.
  EXPECT_THAT(m_calls, ElementsAre(StrPrintf("ready %d", load.set->GetId())));
}

}  // namespace
