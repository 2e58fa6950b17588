// Runs the real veltrix-cli program on real files and checks what it prints and returns.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/fileio.h"
#include "data/tests/testsupport.h"

namespace {

struct CRun {
  int status = -1;
  std::string out;
  std::string err;
};

class CliTest : public ::testing::Test {
 protected:
  // Runs veltrix-cli with `args` (already quoted for the shell) in New York time.
  CRun Run(const std::string& args) {
    const std::string outPath = m_dir.File("stdout");
    const std::string errPath = m_dir.File("stderr");
    const std::string command = std::string("TZ=America/New_York ") + VELTRIX_CLI + " " + args +
                                " >" + outPath + " 2>" + errPath;
    CRun run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadWholeFile(outPath).value_or("");
    run.err = ReadWholeFile(errPath).value_or("");
    return run;
  }

  std::string Sample(const char* name) { return std::string(VELTRIX_SAMPLES) + "/" + name; }

  CTempDir m_dir;
};

int CountLines(const std::string& text) {
  int lines = 0;
  for (const char c : text) lines += c == '\n';
  return lines;
}

TEST_F(CliTest, BarsPrintsIntervalCountAndExportLines) {
  const CRun run = Run("bars " + Sample("5min.txt"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.rfind("Interval: 5 Minutes\nBars: 780\n20240304 0930   249.955", 0), 0u);
  EXPECT_EQ(CountLines(run.out), 782);

  const CRun daily = Run("bars " + Sample("daily.txt"));
  EXPECT_EQ(daily.out.rfind("Interval: Daily\nBars: 500\n", 0), 0u);
  const CRun comma = Run("bars " + Sample("5min_comma.txt"));
  EXPECT_EQ(comma.out.rfind("Interval: 5 Minutes\nBars: 780\n", 0), 0u);
}

TEST_F(CliTest, ExportWritesTheFileInsteadOfPrinting) {
  const std::string out = m_dir.File("out.txt");
  const CRun run = Run("bars " + Sample("daily.txt") + " --export " + out);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Interval: Daily\nBars: 500\n");
  // The sample was written in the export format, so the export reproduces it byte for byte.
  EXPECT_EQ(ReadWholeFile(out).value(), ReadWholeFile(Sample("daily.txt")).value());
}

TEST_F(CliTest, RangeSessionAndMinutesOptions) {
  const CRun day = Run("bars " + Sample("5min.txt") + " --from 20240305 --to 20240305");
  EXPECT_EQ(day.out.rfind("Interval: 5 Minutes\nBars: 78\n20240305 0930", 0), 0u);

  const CRun session = Run("bars " + Sample("5min.txt") + " --session 1000-1200 --to 20240304");
  EXPECT_EQ(session.out.rfind("Interval: 5 Minutes\nBars: 24\n20240304 1000", 0), 0u);

  // A one-minute file drops its 23:59 bars; the first line too, whatever --minutes the
  // provisional read used.
  const std::string path = m_dir.Write("late.txt",
                                       "20240304 2359 1 2 0.5 1.5 10\n"
                                       "20240305 0000 1 2 0.5 1.5 10\n"
                                       "20240305 0001 1 2 0.5 1.5 10\n");
  EXPECT_EQ(Run("bars " + path).out.rfind("Interval: 1 Minutes\nBars: 2\n", 0), 0u);
  EXPECT_EQ(Run("bars " + path + " --minutes 1").out.rfind("Interval: 1 Minutes\nBars: 2\n", 0),
            0u);
}

TEST_F(CliTest, BadFilesReportTheMessageAndStatusOne) {
  const std::string bad = m_dir.Write("bad.txt",
                                      "20020315 0930 1 2 0.5 1.5 100\n"
                                      "20020315 0935 1 2 0.5 1.5 100\n"
                                      "20020399 0940 1 2 0.5 1.5 100\n");
  const CRun run = Run("bars " + bad);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Reading file failed. This file may have wrong format.\n");
  EXPECT_EQ(run.out,
            "Interval: 5 Minutes\nBars: 2\n"
            "20020315 0930     1.000     2.000     0.500     1.500       100\n"
            "20020315 0935     1.000     2.000     0.500     1.500       100\n");

  const CRun missing = Run("bars " + m_dir.File("none.txt"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "File can not be opened!\n");
  EXPECT_EQ(missing.out, "Interval: 0-Tick Bars\nBars: 0\n");

  const CRun unwritable =
      Run("bars " + Sample("daily.txt") + " --export " + m_dir.File("no/such/folder.txt"));
  EXPECT_EQ(unwritable.status, 1);
}

TEST_F(CliTest, UsageErrorsGiveStatusTwo) {
  const char* const cases[] = {
      "",
      "nonsense",
      "bars",
      "bars FILE --from 2024",
      "bars FILE --to 20241399",
      "bars FILE --session 0930",
      "bars FILE --session 2500-1600",
      "bars FILE --minutes 0",
      "bars FILE --minutes x",
      "bars FILE --export",
      "bars FILE --what",
  };
  for (const char* args : cases) {
    const CRun run = Run(args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_NE(run.err, "") << args;
    EXPECT_EQ(run.out, "") << args;
  }
}

}  // namespace

namespace {

// Five daily bars closing at 1 to 5.
const char* const kFiveDays =
    "20240304 0000 1 1.5 0.5 1 100\n"
    "20240305 0000 2 2.5 1.5 2 200\n"
    "20240306 0000 3 3.5 2.5 3 300\n"
    "20240307 0000 4 4.5 3.5 4 400\n"
    "20240308 0000 5 5.5 4.5 5 500\n";

TEST_F(CliTest, IndicatorPrintsPlotsWhereTheyAreDrawn) {
  const std::string path = m_dir.Write("five.txt", kFiveDays);
  const CRun run = Run("indicator " + path + " --kind 'Moving Average' --param Length1=3");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "date,time,open,high,low,close,volume,MA1,MA2,MA3,MA4\n"
            "20240304,000000,1,1.5,0.5,1,100,,,,\n"
            "20240305,000000,2,2.5,1.5,2,200,,,,\n"
            "20240306,000000,3,3.5,2.5,3,300,2,,,\n"
            "20240307,000000,4,4.5,3.5,4,400,3,,,\n"
            "20240308,000000,5,5.5,4.5,5,500,4,,,\n");

  const CRun volume = Run("indicator " + path + " --kind Volume --from 20240307");
  EXPECT_EQ(volume.out,
            "date,time,open,high,low,close,volume,Volume\n"
            "20240307,000000,4,4.5,3.5,4,400,400\n"
            "20240308,000000,5,5.5,4.5,5,500,500\n");
}

TEST_F(CliTest, IndicatorColumnsFollowTheKind) {
  const std::string path = m_dir.Write("five.txt", kFiveDays);
  const struct {
    const char* kind;
    const char* header;
  } cases[] = {
      {"Veltrix1", "date,time,open,high,low,close,volume,BarUp,BarDN,STCBuy,STCSell\n"},
      {"Veltrix2", "date,time,open,high,low,close,volume,BuyStop2,SellStop2\n"},
      {"MACD", "date,time,open,high,low,close,volume,Zero Ref,MACD,MACDAvg\n"},
      {"Bollinger Bands", "date,time,open,high,low,close,volume,LowerBand,UpperBand,MidLine\n"},
      {"Support/Resistance", "date,time,open,high,low,close,volume,Support,Resistance\n"},
  };
  for (const auto& c : cases) {
    const CRun run = Run("indicator " + path + " --kind '" + c.kind + "'");
    EXPECT_EQ(run.status, 0) << c.kind << ": " << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), c.header);
    EXPECT_EQ(CountLines(run.out), 6) << c.kind;
  }
}

TEST_F(CliTest, IndicatorRefusesUnknownKindsAndKeys) {
  const std::string path = m_dir.Write("five.txt", kFiveDays);
  const CRun kind = Run("indicator " + path + " --kind 'moving average'");
  EXPECT_EQ(kind.status, 2);
  EXPECT_EQ(kind.out, "");
  EXPECT_EQ(kind.err, "Internal error:\nUnhandled indicator moving average\n");

  const CRun key = Run("indicator " + path + " --kind RSI --param length=5");
  EXPECT_EQ(key.status, 2);
  EXPECT_EQ(key.out, "");
  EXPECT_THAT(key.err, ::testing::HasSubstr("length"));

  EXPECT_EQ(Run("indicator " + path).status, 2) << "--kind is required";
  EXPECT_EQ(Run("indicator " + path + " --kind RSI --param Length").status, 2);
  EXPECT_EQ(Run("indicator " + path + " --kind RSI --bogus 1").status, 2);
}

}  // namespace
