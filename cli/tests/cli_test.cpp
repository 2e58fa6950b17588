// Runs the real veltrix-cli program on real files and checks what it prints and returns.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "data/tests/testsupport.h"

namespace {

// One run's exit status and the full text of its standard output and standard error; status stays
// -1 when the program did not exit normally.
struct CRun {
  int status = -1;
  std::string out;
  std::string err;
};

class CliTest : public ::testing::Test {
 protected:
  // Runs veltrix-cli with `args` (already quoted for the shell) on a machine set to
  // `machineZone`: far from New York unless told, since the results are the market's anyway.
  CRun Run(const std::string& args, const std::string& machineZone = "Asia/Tokyo") {
    // Both streams go to files in the test's temporary folder and each run overwrites them, so a
    // test reads a run's output right after it.
    const std::string outPath = m_dir.File("stdout");
    const std::string errPath = m_dir.File("stderr");
    // The zone is written as a TZ=... prefix of the shell command; a caller can append further
    // assignments after the zone, as "UTC VELTRIX_MARKET_TZ=Asia/Tokyo" does.
    const std::string command =
        "TZ=" + machineZone + " " + VELTRIX_CLI + " " + args + " >" + outPath + " 2>" + errPath;
    CRun run;
    const int raw = std::system(command.c_str());
    // system returns a wait status; a run ended by a signal gives -1.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // A missing output file reads as empty text.
    run.out = ReadWholeFile(outPath).value_or("");
    run.err = ReadWholeFile(errPath).value_or("");
    return run;
  }

  // The shared sample files, under the folder VELTRIX_SAMPLES names.
  std::string Sample(const char* name) { return std::string(VELTRIX_SAMPLES) + "/" + name; }

  // Each test gets its own folder, holding the output files of Run and anything the test writes.
  CTempDir m_dir;
};

int CountLines(const std::string& text) {
  int lines = 0;
  // Counts '\n' characters, so a last line without a line end is not counted.
  for (const char c : text) lines += c == '\n';
  return lines;
}

TEST_F(CliTest, BarsPrintsIntervalCountAndExportLines) {
  const CRun run = Run("bars " + Sample("5min.txt"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // rfind(..., 0) == 0 checks that the output starts with the interval, the bar count and the
  // first bar line.
  EXPECT_EQ(run.out.rfind("Interval: 5 Minutes\nBars: 780\n20240304 0930   249.955", 0), 0u);
  // The 780 bar lines plus the two head lines.
  EXPECT_EQ(CountLines(run.out), 782);

  const CRun daily = Run("bars " + Sample("daily.txt"));
  EXPECT_EQ(daily.out.rfind("Interval: Daily\nBars: 500\n", 0), 0u);
  // The comma-separated sample reads to the same interval and count.
  const CRun comma = Run("bars " + Sample("5min_comma.txt"));
  EXPECT_EQ(comma.out.rfind("Interval: 5 Minutes\nBars: 780\n", 0), 0u);
}

TEST_F(CliTest, ExportWritesTheFileInsteadOfPrinting) {
  const std::string out = m_dir.File("out.txt");
  // With --export the bars go to the file and standard output keeps only the two head lines.
  const CRun run = Run("bars " + Sample("daily.txt") + " --export " + out);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Interval: Daily\nBars: 500\n");
  // The sample was written in the export format, so the export reproduces it byte for byte.
  EXPECT_EQ(ReadWholeFile(out).value(), ReadWholeFile(Sample("daily.txt")).value());
}

TEST_F(CliTest, RangeSessionAndMinutesOptions) {
  // One day of the 5-minute sample is 78 bars, 09:30 to 15:55.
  const CRun day = Run("bars " + Sample("5min.txt") + " --from 20240305 --to 20240305");
  EXPECT_EQ(day.out.rfind("Interval: 5 Minutes\nBars: 78\n20240305 0930", 0), 0u);

  // 10:00 to 11:55 in 5-minute steps on one day gives 24 bars.
  const CRun session = Run("bars " + Sample("5min.txt") + " --session 1000-1200 --to 20240304");
  EXPECT_EQ(session.out.rfind("Interval: 5 Minutes\nBars: 24\n20240304 1000", 0), 0u);

  // A one-minute file drops its 23:59 bars; the first line too, whatever --minutes the
  // provisional read used.
  const std::string path = m_dir.Write("late.txt",
                                       "20240304 2359 1 2 0.5 1.5 10\n"
                                       "20240305 0000 1 2 0.5 1.5 10\n"
                                       "20240305 0001 1 2 0.5 1.5 10\n");
  // Of the three one-minute lines the 23:59 one is dropped, leaving 2 bars with or without
  // --minutes.
  EXPECT_EQ(Run("bars " + path).out.rfind("Interval: 1 Minutes\nBars: 2\n", 0), 0u);
  EXPECT_EQ(Run("bars " + path + " --minutes 1").out.rfind("Interval: 1 Minutes\nBars: 2\n", 0),
            0u);
}

// The third line's date cannot exist, so reading stops there: status 1, the format message, and
// the two bars read before it still printed.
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

  // A missing file prints nothing and names the path and the system's reason.
  const CRun missing = Run("bars " + m_dir.File("none.txt"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "veltrix-cli bars: cannot open " + m_dir.File("none.txt") +
                             ": No such file or directory\n");
  EXPECT_EQ(missing.out, "");

  // A path inside a folder that does not exist cannot be written, giving status 1.
  const CRun unwritable =
      Run("bars " + Sample("daily.txt") + " --export " + m_dir.File("no/such/folder.txt"));
  EXPECT_EQ(unwritable.status, 1);
}

TEST_F(CliTest, UsageErrorsGiveStatusTwo) {
  // FILE stays literal here: each case is refused during parsing, before any file is opened.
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
    // Each case must give status 2, some complaint and nothing on standard output.
    const CRun run = Run(args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_NE(run.err, "") << args;
    EXPECT_EQ(run.out, "") << args;
  }
}

// The commands the program's help lists, read from its "Subcommands:" section.
std::vector<std::string> ListedCommands(const std::string& help) {
  // Takes the lines after the heading; each command line starts with exactly two spaces and its
  // name runs to the next space. A line with a third leading space, a line without the two spaces,
  // or a line of two characters or fewer ends the list.
  std::vector<std::string> commands;
  size_t at = help.find("\nSubcommands:\n");
  if (at == std::string::npos) return commands;
  // The length of "\nSubcommands:\n", so `at` starts on the first command line.
  at += 14;
  for (size_t end; (end = help.find('\n', at)) != std::string::npos && end > at + 2; at = end + 1) {
    const std::string line = help.substr(at, end - at);
    if (line.rfind("  ", 0) != 0 || line[2] == ' ') break;
    commands.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  return commands;
}

TEST_F(CliTest, HelpAndVersionGoToStandardOutputWithStatusZero) {
  const CRun help = Run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_THAT(help.out, ::testing::HasSubstr("Usage: veltrix-cli [OPTIONS] SUBCOMMAND"));
  const std::vector<std::string> commands = ListedCommands(help.out);
  for (const char* command :
       {"bars", "indicator", "report", "scan-tspc", "scan-deviation", "mini-report", "histsim"}) {
    EXPECT_THAT(commands, ::testing::Contains(command));
  }
  // Every listed command has its own help, whatever else the command line holds.
  for (const std::string& command : commands) {
    // Help wins over the rest of the line: even after a path and an unknown option, --help prints
    // the command's usage with status 0.
    for (const char* tail : {" --help", " -h", " FILE --bogus --help"}) {
      const CRun run = Run(command + tail);
      EXPECT_EQ(run.status, 0) << command << tail;
      EXPECT_EQ(run.err, "") << command << tail;
      EXPECT_THAT(run.out, ::testing::HasSubstr("Usage: veltrix-cli " + command + " [OPTIONS]"))
          << command << tail;
    }
  }

  const CRun version = Run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.err, "");
  // Three dot-separated numbers and a line end, nothing more.
  EXPECT_THAT(version.out, ::testing::MatchesRegex("veltrix-cli [0-9]+\\.[0-9]+\\.[0-9]+\n"));

  // Without a command the help goes where errors go, and it is a usage error.
  const CRun bare = Run("");
  EXPECT_EQ(bare.status, 2);
  EXPECT_EQ(bare.out, "");
  // The bare run's standard error holds exactly what --help prints.
  EXPECT_EQ(bare.err, help.out);
}

TEST_F(CliTest, UsageErrorsNameTheCommandAndTheFault) {
  const std::string file = Sample("daily.txt");
  // The expected start of standard error for each case; a bare prefix only checks that the
  // complaint names its command.
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"nonsense", "veltrix-cli: unknown command nonsense\n"},
      {"--bogus", "veltrix-cli: "},
      {"bars", "veltrix-cli bars: FILE is required\n"},
      {"bars FILE extra", "veltrix-cli bars: "},
      {"bars FILE --export", "veltrix-cli bars: --export"},
      {"bars FILE --minutes 0", "veltrix-cli bars: --minutes takes a number of minutes from 1 "},
      {"indicator FILE", "veltrix-cli indicator: --kind is required\n"},
      {"report FILE --view both",
       "veltrix-cli report: --view takes all, long or short, not both\n"},
      {"report FILE --export trades", "veltrix-cli report: --export needs a type and a file\n"},
      {"report FILE --param RISK=x", "veltrix-cli report: VeltrixTS parameter RISK takes a whole "},
      {"scan-tspc FILE --mode best", "veltrix-cli scan-tspc: --mode takes profit, quenmark or exp"},
      {"scan-deviation FILE --start 0 --end 1", "veltrix-cli scan-deviation: --step is required\n"},
      {"mini-report FILE --threads 2", "veltrix-cli mini-report: "},
      {"histsim FILE --hist algorithm=5", "veltrix-cli histsim: --hist algorithm needs a whole "},
      {"sr-distribution FILE --by volume",
       "veltrix-cli sr-distribution: --by takes price or time, not volume\n"},
      {"sr-distribution FILE --bars-back 49",
       "veltrix-cli sr-distribution: --bars-back takes a whole number from 50 to 200: 49\n"},
      {"sr-distribution FILE --degree 6",
       "veltrix-cli sr-distribution: --degree takes a whole number from 1 to 5: 6\n"},
      {"sr-distribution FILE --param DEVIATION=1", "veltrix-cli sr-distribution: "},
  };
  for (const auto& c : cases) {
    std::string args = c.args;
    // Only the first "FILE" is replaced with the daily sample, so these runs get past the file and
    // reach each command's own checks.
    if (const size_t at = args.find("FILE"); at != std::string::npos) args.replace(at, 4, file);
    const CRun run = Run(args);
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_EQ(run.out, "") << c.args;
    EXPECT_THAT(run.err, ::testing::StartsWith(c.message)) << c.args;
  }
}

// Options come before or after FILE; one given twice counts as the last, and repeated settings
// apply in the order given.
TEST_F(CliTest, OptionsReadTheSameInAnyOrder) {
  // Each pair must print the same non-empty output. The pairs cover options before or after FILE,
  // a repeated option keeping its last value, --param=KEY=VALUE, and --export given twice keeping
  // its last pair.
  const std::string file = Sample("daily.txt");
  const struct {
    std::string args;
    std::string same;
  } cases[] = {
      {"report --param TSMODE=6 " + file, "report " + file + " --param TSMODE=6"},
      {"report --view short " + file + " --view long", "report " + file + " --view long"},
      {"report " + file + " --param TSMODE=6 --param TSMODE=10 --param NthBar=5",
       "report " + file + " --param TSMODE=10 --param NthBar=5"},
      {"report " + file + " --param=RISK=2", "report " + file + " --param RISK=2"},
      {"report " + file + " --export ntz - --export trades -",
       "report " + file + " --export trades -"},
      {"report --export trades - " + file, "report " + file + " --export trades -"},
      {"bars --to 20200630 --from 20200101 " + file,
       "bars " + file + " --from 20200101 --to 20200630"},
      {"indicator --kind 'Moving Average' " + file + " --param Length1=3 --param Length2=7",
       "indicator " + file + " --param Length2=7 --kind 'Moving Average' --param Length1=3"},
  };
  for (const auto& c : cases) {
    const CRun run = Run(c.args);
    EXPECT_EQ(run.status, 0) << c.args << ": " << run.err;
    EXPECT_NE(run.out, "") << c.args;
    EXPECT_EQ(run.out, Run(c.same).out) << c.args;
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

// With Length1=3 the average needs three closes: the third bar shows (1+2+3)/3 = 2, then come 3
// and 4. The first two bars leave MA1 empty, and MA2 to MA4 stay empty throughout.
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

  // --from 20240307 keeps the last two of the five days.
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
    // Only the header line is compared; the count below checks one line per bar plus the header.
    EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), c.header);
    EXPECT_EQ(CountLines(run.out), 6) << c.kind;
  }
}

TEST_F(CliTest, IndicatorRefusesUnknownKindsAndKeys) {
  const std::string path = m_dir.Write("five.txt", kFiveDays);
  // Kind names are matched without regard to case; an unknown one is refused with the list of
  // the kinds there are.
  const CRun exact = Run("indicator " + path + " --kind 'Moving Average'");
  // Lower case must print exactly what the exact spelling prints.
  const CRun lower = Run("indicator " + path + " --kind 'moving average'");
  EXPECT_EQ(lower.status, 0) << lower.err;
  EXPECT_EQ(lower.out, exact.out);
  // Mixed case is accepted too.
  EXPECT_EQ(Run("indicator " + path + " --kind support/RESISTANCE").status, 0);
  const CRun kind = Run("indicator " + path + " --kind 'Moving Avg'");
  EXPECT_EQ(kind.status, 2);
  EXPECT_EQ(kind.out, "");
  EXPECT_THAT(kind.err, ::testing::StartsWith("veltrix-cli indicator: unknown indicator kind "
                                              "\"Moving Avg\"; the kinds are VeltrixTS, "));
  EXPECT_THAT(kind.err, ::testing::HasSubstr(", Moving Average, "));
  EXPECT_THAT(kind.err, ::testing::EndsWith(", Support/Resistance\n"));

  // Keys are matched by exact case: "length" is refused where RSI's key is Length.
  const CRun key = Run("indicator " + path + " --kind RSI --param length=5");
  EXPECT_EQ(key.status, 2);
  EXPECT_EQ(key.out, "");
  EXPECT_THAT(key.err, ::testing::HasSubstr("length"));

  EXPECT_EQ(Run("indicator " + path).status, 2) << "--kind is required";
  // A --param without '=' is a usage error.
  EXPECT_EQ(Run("indicator " + path + " --kind RSI --param Length").status, 2);
  EXPECT_EQ(Run("indicator " + path + " --kind RSI --bogus 1").status, 2);
}

}  // namespace

namespace {

// Splits on CR LF and fails the test when any text follows the last CR LF, so every line must end
// with both characters.
std::vector<std::string> SplitCrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "text after the last CR LF";
  return lines;
}

TEST_F(CliTest, ReportPrintsTheSummaryTextWithItsLineEnds) {
  const CRun run = Run("report " + Sample("5min.txt"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = SplitCrLfLines(run.out);
  // The summary has 19 lines: the sixth is empty, the seventh holds the trade count and the last
  // the signal accuracy.
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_THAT(lines[0],
              ::testing::StartsWith(Sample("5min.txt") + " 5 Minutes  From 03/04/24 to "));
  EXPECT_THAT(lines[1], ::testing::StartsWith("Total Profit All Trades \t"));
  EXPECT_THAT(lines[1], ::testing::EndsWith("  MaxDD"));
  EXPECT_EQ(lines[5], "");
  EXPECT_THAT(lines[6], ::testing::MatchesRegex("Total Trades\t\t[0-9]+"));
  EXPECT_THAT(lines[18], ::testing::MatchesRegex(
                             "Real Time Signal Accuracy: [0-9]+\\.[0-9]% \\([0-9]+ of [0-9]+\\)"));

  // The long view keeps only long trades, so the short side has none.
  const CRun longs = Run("report " + Sample("5min.txt") + " --view long");
  ASSERT_EQ(longs.status, 0);
  EXPECT_THAT(longs.out, ::testing::HasSubstr("Total Trades Short\t0\r\n"));
  // A range covers fewer bars and so fewer trades than the whole file.
  const CRun part = Run("report " + Sample("5min.txt") + " --range 0:199");
  ASSERT_EQ(part.status, 0);
  // Compares the Total Trades line of bars 0 to 199 with the whole file's.
  EXPECT_NE(SplitCrLfLines(part.out)[6], lines[6]);
  // Parameters and money-management words change the result.
  const CRun tighter = Run("report " + Sample("5min.txt") + " --param RISK=1 --param TSMODE=66");
  ASSERT_EQ(tighter.status, 0);
  EXPECT_NE(tighter.out, run.out);
  const CRun managed = Run("report " + Sample("5min.txt") +
                           " --mm MEB=1 --mm MSB=10000 --mm MRI=4 --mm MFI=1 --mm MRD=3");
  ASSERT_EQ(managed.status, 0);
  // Money management changes values but keeps the summary at 19 lines.
  EXPECT_EQ(SplitCrLfLines(managed.out).size(), 19u);
}

TEST_F(CliTest, ReportExportsGoToTheFileOrStandardOutput) {
  const std::string file = Sample("5min.txt");
  const CRun summary = Run("report " + file);
  // Equity line: one line per (step + 1)-th bar of the 780.
  const CRun equity = Run("report " + file + " --export equity - --step 4");
  ASSERT_EQ(equity.status, 0);
  // The export to "-" follows the summary, so standard output starts with exactly what the plain
  // run prints.
  ASSERT_EQ(equity.out.rfind(summary.out, 0), 0u);
  const std::string equityLines = equity.out.substr(summary.out.size());
  EXPECT_EQ(CountLines(equityLines), 156);
  EXPECT_THAT(equityLines, ::testing::StartsWith("240304\t\t"));

  const CRun ntz = Run("report " + file + " --export ntz " + m_dir.File("ntz.txt"));
  ASSERT_EQ(ntz.status, 0);
  // An export to a file leaves standard output as the plain summary.
  EXPECT_EQ(ntz.out, summary.out);
  const std::string ntzText = ReadWholeFile(m_dir.File("ntz.txt")).value_or("");
  // The ntz export has one line per bar.
  EXPECT_EQ(CountLines(ntzText), 780);
  EXPECT_THAT(ntzText, ::testing::StartsWith("20240304\t093000\t"));

  const CRun trades = Run("report " + file + " --export trades -");
  ASSERT_EQ(trades.status, 0);
  EXPECT_THAT(
      trades.out.substr(summary.out.size()),
      ::testing::MatchesRegex("1\t03/04/24 [0-9:]+\t(Buy|Sell)\t[0-9]+\\.[0-9]{4}\t(.|\n)*"));
  const CRun text = Run("report " + file + " --export summary -");
  ASSERT_EQ(text.status, 0);
  // The summary export starts with its TSPC line, right after the printed summary.
  EXPECT_THAT(text.out.substr(summary.out.size()), ::testing::StartsWith("TSPC:\t4\n"));
  EXPECT_THAT(text.out, ::testing::HasSubstr("Performance Summary: All Trades"));

  const CRun unwritable = Run("report " + file + " --export trades " + m_dir.File("no/dir/x"));
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err, "");
}

TEST_F(CliTest, ReportWithoutTradesSaysSoAndSucceeds) {
  // Flat bars never reverse the signal, so no trade is made.
  std::string flat;
  // 28 days, 20240201 to 20240228, with every price at 10.
  for (int day = 1; day <= 28; ++day) {
    char line[64];
    std::snprintf(line, sizeof line, "202402%02d 0000 10 10 10 10 100\n", day);
    flat += line;
  }
  PutFile(m_dir.File("flat.txt"), flat);
  const CRun run = Run("report " + m_dir.File("flat.txt") + " --export trades -");
  EXPECT_EQ(run.status, 0);
  // With no trades nothing is printed, not even the export asked for, and the status is still 0.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "No Trades Resulted\n");
}

TEST_F(CliTest, ReportUsageErrorsGiveStatusTwo) {
  const std::string file = Sample("5min.txt");
  // "--range 0:780" reaches past the 780 bars, "--mm MSB=99999999999" overflows int32, "--export
  // trades" lacks its file and "--step -1" is below 0.
  const char* const cases[] = {
      "--param NOSUCH=1", "--param RISK", "--mm MXX=1",  "--mm MSB=ten",  "--mm MSB=99999999999",
      "--view both",      "--range 5",    "--range 9:3", "--range 0:780", "--export pdf out",
      "--export trades",  "--step -1",    "--what",
  };
  for (const char* args : cases) {
    const CRun run = Run("report " + file + " " + args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_NE(run.err, "") << args;
    EXPECT_EQ(run.out, "") << args;
  }
}

// A parameter's value is read by the parameter's type: a flag takes 1/0 or true/false, a number
// must parse whole; anything else is refused rather than quietly leaving the factory value.
TEST_F(CliTest, ParameterValuesFollowTheirType) {
  const std::string file = Sample("daily.txt");
  const std::string factory = Run("report " + file).out;
  const std::string entering = Run("report " + file + " --param ENTERBARCLOSE=true").out;
  // The flag cases below mean something only if ENTERBARCLOSE changes the report on this sample.
  ASSERT_NE(factory, entering) << "the flag must change the report for these cases to show";
  const struct {
    const char* value;
    bool on;
  } flags[] = {
      {"1", true},  {"true", true},   {"TRUE", true},   {"True", true},
      {"0", false}, {"false", false}, {"FALSE", false},
  };
  // Each accepted spelling must give exactly the report of its truth value.
  for (const auto& c : flags) {
    const CRun run = Run("report " + file + " --param ENTERBARCLOSE=" + c.value);
    EXPECT_EQ(run.status, 0) << c.value << ": " << run.err;
    EXPECT_EQ(run.out, c.on ? entering : factory) << c.value;
  }
  // Numbers of each type, written the ways a user may write them, against the canonical text.
  const struct {
    const char* given;
    const char* canonical;
  } numbers[] = {
      {"RISK=+2", "RISK=2"},
      {"RISK=02", "RISK=2"},
      {"DEVIATION=.5", "DEVIATION=0.5"},
      {"DEVIATION=5e-1", "DEVIATION=0.5"},
      {"MONYRISK=3", "MONYRISK=3.0"},
  };
  // Each spelling must give the same report as its canonical form; a value read any other way
  // would show as a difference.
  for (const auto& c : numbers) {
    const CRun given = Run("report " + file + " --param " + c.given);
    EXPECT_EQ(given.status, 0) << c.given << ": " << given.err;
    EXPECT_EQ(given.out, Run("report " + file + " --param " + c.canonical).out) << c.given;
  }

  const char* const refused[] = {
      "report FILE --param ENTERBARCLOSE=yes",
      "report FILE --param ENTERBARCLOSE=2",
      "report FILE --param ENTERBARCLOSE=",
      "report FILE --param ENTERBARCLOSE=01x",
      "report FILE --param RISK=four",
      "report FILE --param RISK=4x",
      "report FILE --param RISK=2.5",
      "report FILE --param RISK=",
      "report FILE --param RISK=99999999999",
      "report FILE --param DEVIATION=abc",
      "report FILE --param DEVIATION=0.5.1",
      "report FILE --param DEVIATION=nan",
      "report FILE --param DEVIATION=inf",
      "report FILE --param MONYRISK=1e99",
      "indicator FILE --kind 'Moving Average' --param Length1=ten",
      "indicator FILE --kind 'Bollinger Bands' --param NumDevsUp=2,5",
      "scan-tspc FILE --param ENTERBARCLOSE=on",
      "mini-report FILE --param NthBar=3.0",
      "histsim FILE --param CostPerTrade=x",
  };
  for (const char* command : refused) {
    std::string args = command;
    // Every case holds FILE, so find cannot miss here.
    args.replace(args.find("FILE"), 4, file);
    const CRun run = Run(args);
    EXPECT_EQ(run.status, 2) << command;
    EXPECT_EQ(run.out, "") << command;
    // The message names the offending setting.
    const std::string setting = std::string(command).substr(std::string(command).rfind(' ') + 1);
    // The setting is the last word, and both its key and its value must appear in the complaint;
    // for "ENTERBARCLOSE=" the value is empty, so the value check always passes.
    EXPECT_THAT(run.err, ::testing::HasSubstr(setting.substr(setting.find('=') + 1))) << command;
    EXPECT_THAT(run.err, ::testing::HasSubstr(setting.substr(0, setting.find('=')))) << command;
  }
}

}  // namespace

namespace {

TEST_F(CliTest, OptimizeUsageErrorsGiveStatusTwo) {
  const std::string file = Sample("5min.txt");
  // Every case must fail in parsing with status 2, some complaint and nothing printed; "histsim
  // FILE --partial 1" shows that histsim takes no --partial.
  const char* const cases[] = {
      "scan-tspc",
      "scan-tspc FILE --what",
      "scan-tspc FILE --mode best",
      "scan-tspc FILE --mode",
      "scan-tspc FILE --partial 0",
      "scan-tspc FILE --partial 6",
      "scan-tspc FILE --partial x",
      "scan-tspc FILE --threads -1",
      "scan-tspc FILE --threads two",
      "scan-tspc FILE --param NOSUCH=1",
      "scan-tspc FILE --param RISK",
      "scan-deviation FILE",
      "scan-deviation FILE --start 0 --end 1",
      "scan-deviation FILE --start 0 --step 0.1",
      "scan-deviation FILE --start 0 --end 1 --step 0",
      "scan-deviation FILE --start 0 --end 1 --step 11",
      "scan-deviation FILE --start 0 --end 1 --step 0.0000001",
      "scan-deviation FILE --start x --end 1 --step 0.1",
      "scan-deviation FILE --start 0 --end nan --step 0.1",
      "scan-deviation FILE --start 1 --end 0 --step 0.1",
      "scan-deviation FILE --start 0 --end 1 --step 0.1 --threads -2",
      "scan-deviation FILE --start 0 --end 1 --step 0.1 --best-deviation",
      "mini-report FILE --threads 2",
      "mini-report FILE --param NOSUCH=1",
      "histsim FILE --hist nosuch=1",
      "histsim FILE --hist m_sampleDays=1",
      "histsim FILE --hist algorithm=5",
      "histsim FILE --hist scanMode=3",
      "histsim FILE --hist scanLong=2",
      "histsim FILE --hist firstTspc=11",
      "histsim FILE --hist sampleDays=five",
      "histsim FILE --hist firstDeviation=x",
      "histsim FILE --hist sampleDays",
      "histsim FILE --threads -1",
      "histsim FILE --bars",
      "histsim FILE --partial 1",
  };
  for (const char* command : cases) {
    std::string args = command;
    if (const size_t at = args.find("FILE"); at != std::string::npos) args.replace(at, 4, file);
    const CRun run = Run(args);
    EXPECT_EQ(run.status, 2) << command;
    EXPECT_NE(run.err, "") << command;
    EXPECT_EQ(run.out, "") << command;
  }
}

}  // namespace

namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// Each search's first line names what it maximised and which trades it counted.
TEST_F(CliTest, ScanTspcHeadsTheBestSummaryWithItsCriterion) {
  const std::string file = Sample("5min.txt");
  const struct {
    const char* args;
    const char* criterion;
  } cases[] = {
      {"", "Best Profit \\(All Trades\\)"},
      {" --long", "Best Profit\\(Long Trades Only\\)"},
      {" --mode quenmark --short", "est Quenmark Index \\(Short Trades Only\\)"},
      {" --mode exp --long --short", "Best EXP Index \\(All Trades\\)"},
  };
  for (const auto& c : cases) {
    // --partial 1 keeps each scan short. The first line must match whole: the criterion, the TSPC
    // found, and then either one trailing space or the deviation text.
    const CRun run = Run("scan-tspc " + file + " --partial 1" + c.args);
    ASSERT_EQ(run.status, 0) << c.args << ": " << run.err;
    EXPECT_EQ(run.err, "") << c.args;
    const std::vector<std::string> lines = SplitCrLfLines(run.out);
    ASSERT_GE(lines.size(), 2u) << c.args;
    // The factory TSPC is 4, so the partial scan tries 3 to 5 at the current DEVIATION.
    EXPECT_THAT(lines[0],
                MatchesRegex(std::string(c.criterion) + " TSPC=[345]( |  Deviatin=0\\.00)"));
    EXPECT_THAT(lines[1], StartsWith(file + " 5 Minutes  From 03/04/24 to ")) << c.args;
  }
}

TEST_F(CliTest, SearchesGiveTheSameResultWhateverTheThreadCount) {
  const std::string file = Sample("5min.txt");
  const std::string scan = "scan-tspc " + file + " --best-deviation --partial 1 --threads ";
  const CRun one = Run(scan + "1");
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_THAT(one.out, StartsWith("Best Profit (All Trades) TSPC="));
  // One and two threads must print the same bytes; so must the histsim runs below.
  EXPECT_EQ(Run(scan + "2").out, one.out);

  const std::string hist = "histsim " + file +
                           " --hist scanLong=1 --hist scanShort=1 --hist sampleDays=3 --bars - "
                           "--threads ";
  const CRun histOne = Run(hist + "1");
  ASSERT_EQ(histOne.status, 0) << histOne.err;
  // With --bars -, the per-bar CSV follows the report on standard output.
  EXPECT_THAT(histOne.out, HasSubstr("\ndate,time,tspc,deviation,position,entry,exit,codes\n"));
  EXPECT_EQ(Run(hist + "2").out, histOne.out);
}

TEST_F(CliTest, BestIntervalNeedsAFiveMinuteFile) {
  // The 5-minute sample meets the interval scan's condition; the daily one is refused below.
  const CRun run = Run("scan-tspc " + Sample("5min.txt") + " --best-interval --partial 1");
  ASSERT_EQ(run.status, 0) << run.err;
  // The question before the scan is answered with its first button, Yes, and shown.
  EXPECT_THAT(run.err, HasSubstr("Proceed & wait?"));
  // The closing remark has no line end of its own.
  EXPECT_THAT(run.out, MatchesRegex("Best Profit \\(All Trades\\) TSPC=[345]  Best Interval = "
                                    "(5|10|15|20|25|30|40|50|60) minutes\r\n" +
                                    Sample("5min.txt") +
                                    " [0-9]+ minutes\r\n"
                                    "Total Profit All Trades .*"
                                    "Chart remains at 5 minute interval. "
                                    "(TradeSignal on chart optimized for\r\n.*)?"));
}

TEST_F(CliTest, RefusedScansSayWhyAndGiveStatusOne) {
  const std::string file = Sample("5min.txt");
  // The parameter the refusal cases below add; with it scan-tspc and scan-deviation refuse to run.
  const char* const kAutoCalibration = " --param TSMODE=131074";
  const char* const kRefused =
      "You may not request this service with Historical Simulation or Auto Calibration "
      "Enabled\n";
  const struct {
    std::string args;
    std::string err;
  } cases[] = {
      {"scan-tspc " + Sample("daily.txt") + " --best-interval --partial 1",
       "You must have a 5 minute chart in focus in order to optimize intervals\n"},
      {"scan-tspc " + file + kAutoCalibration, kRefused},
      {"scan-deviation " + file + " --start 0 --end 1 --step 0.5" + kAutoCalibration, kRefused},
  };
  // A refused scan gives status 1, with only the message on standard error.
  for (const auto& c : cases) {
    const CRun run = Run(c.args);
    EXPECT_EQ(run.status, 1) << c.args;
    EXPECT_EQ(run.out, "") << c.args;
    EXPECT_EQ(run.err, c.err) << c.args;
  }
}

TEST_F(CliTest, ScanDeviationAndMiniReportPrintTheirHeads) {
  const std::string file = Sample("5min.txt");
  // A range from -0.5 to 1.3 in steps of 0.1; the head gives the accuracy, the DEVIATION found and
  // then the report's first line.
  const CRun scan = Run("scan-deviation " + file + " --start -0.5 --end 1.3 --step 0.1");
  ASSERT_EQ(scan.status, 0) << scan.err;
  EXPECT_EQ(scan.err, "");
  const std::vector<std::string> lines = SplitCrLfLines(scan.out);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_THAT(lines[0], MatchesRegex("Real time Signal Accuracy: [0-9]+\\.[0-9]%  "));
  EXPECT_THAT(lines[1], MatchesRegex("Optimized DEVIATION = -?[0-9]\\.[0-9]+  "));
  EXPECT_THAT(lines[2], StartsWith(file + " 5 Minutes  From 03/"));

  // The mini report opens with the profits line for the parameters and the exits in force.
  const CRun mini = Run("mini-report " + file + " --param TSMODE=68");
  ASSERT_EQ(mini.status, 0) << mini.err;
  const std::vector<std::string> report = SplitCrLfLines(mini.out);
  ASSERT_GE(report.size(), 3u);
  EXPECT_THAT(report[0], StartsWith("Profits for Params = 4, "));
  EXPECT_EQ(report[1], "Exits: Nth Bar, Veltrix Stops");
}

TEST_F(CliTest, HistsimBarsHaveOneLinePerBarWithTheParametersInForce) {
  const std::string bars = m_dir.File("bars.csv");
  const CRun run = Run("histsim " + Sample("5min.txt") +
                       " --hist scanLong=1 --hist scanShort=1 --hist sampleDays=2 --hist "
                       "algorithm=3 --bars " +
                       bars);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, StartsWith(Sample("5min.txt") + " 5 Minutes  From 03/04/24 to "));
  const std::string csv = ReadWholeFile(bars).value_or("");
  // The header and one line per bar of the 780.
  ASSERT_EQ(CountLines(csv), 781);
  EXPECT_THAT(csv, StartsWith("date,time,tspc,deviation,position,entry,exit,codes\n"
                              "20240304,0930,4,0.00,"));
  // Every bar line: its date and time, the TSPC and DEVIATION of its snapshot (both or neither),
  // the position code, the prices of an entry and an exit, and the exit codes.
  std::vector<std::string> lines;
  // Collects the lines after the header, each without its line end.
  for (size_t start = csv.find('\n') + 1, end; (end = csv.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(csv.substr(start, end - start));
  }
  int withParameters = 0;
  for (const std::string& line : lines) {
    std::vector<std::string> f;
    // Splits on every comma and keeps empty fields, so a line of 8 fields has 7 commas.
    for (size_t start = 0;;) {
      const size_t comma = line.find(',', start);
      f.push_back(line.substr(start, comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    ASSERT_EQ(f.size(), 8u) << line;
    EXPECT_THAT(f[0], MatchesRegex("202403[0-9]{2}")) << line;
    EXPECT_THAT(f[1], MatchesRegex("[0-9]{4}")) << line;
    // TSPC and DEVIATION are either both present or both empty.
    EXPECT_EQ(f[2].empty(), f[3].empty()) << line;
    if (!f[2].empty()) {
      ++withParameters;
      EXPECT_THAT(f[2], MatchesRegex("[0-9]|10")) << line;
      EXPECT_THAT(f[3], MatchesRegex("-?[0-9]\\.[0-9]{2}")) << line;
    }
    EXPECT_THAT(f[4], MatchesRegex("-?[0-9]+")) << line;
    EXPECT_THAT(f[5], MatchesRegex("([0-9]+\\.[0-9]{4})?")) << line;
    EXPECT_THAT(f[6], MatchesRegex("([0-9]+\\.[0-9]{4})?")) << line;
    EXPECT_THAT(f[7], MatchesRegex("[A-Z]*")) << line;
  }
  // After a whole run every bar has its snapshot, and each re-selection closed the day with RC.
  EXPECT_EQ(withParameters, 780);
  // At least one 15:55 bar carries an exit price and the code RC.
  EXPECT_THAT(csv, ::testing::ContainsRegex(
                       ",1555,[0-9]+,-?[0-9]\\.[0-9]{2},-?[0-9]+,[0-9.]*,[0-9.]+,RC\n"));
}

}  // namespace

namespace {

struct CTerminalRun {
  int status = -1;  // the exit status, -1 when a signal ended the program
  bool interrupted = false;
  std::string terminal;  // what the program wrote on its standard error
};

// Runs veltrix-cli with standard error on a pseudo-terminal, as a user at a terminal sees it,
// and standard output in `outPath`; sends SIGINT, as Ctrl+C does, once `trigger` was shown.
CTerminalRun RunOnTerminal(std::vector<std::string> args, const std::string& outPath,
                           const std::string& trigger) {
  // Failures before the fork leave status at -1 and add a test failure.
  CTerminalRun run;
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return run;
  }
  // args is this function's own copy, so argv points into writable strings that live until execv.
  args.insert(args.begin(), VELTRIX_CLI);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  // In the child: New York time, standard output to the file, standard error to the terminal's
  // slave side, and exit status 127 if execv fails.
  if (pid == 0) {
    setenv("TZ", "America/New_York", 1);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    close(master);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent closes its copy of the slave, so reading the master ends once the child has closed
  // the terminal.
  close(slave);
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    // Waits up to 60 seconds for each piece; a silent minute ends the reading.
    if (poll(&ready, 1, 60000) <= 0) break;
    char buffer[512];
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;  // the program closed the terminal
    run.terminal.append(buffer, static_cast<size_t>(got));
    // SIGINT is sent only once, on the first read after which the collected text holds the
    // trigger.
    if (!run.interrupted && run.terminal.find(trigger) != std::string::npos) {
      run.interrupted = kill(pid, SIGINT) == 0;
    }
  }
  close(master);
  int raw = 0;
  waitpid(pid, &raw, 0);
  // Matches CTerminalRun::status: -1 when a signal ended the program.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

// A 5-minute file of `days` weekdays, 09:30 to 15:55, on a fixed random walk: long enough
// that a search is still running when the test reacts to its first progress line.
std::string LongFiveMinuteText(int days) {
  std::string text;
  // A fixed seed and a fixed update make the walk the same on every run.
  uint64_t state = 20240304;
  double price = 100;
  // For each day the start moves whole weeks per five days plus one day within the week, so day 5
  // is seven days after day 0 and weekends are skipped.
  for (int day = 0; day < days; ++day) {
    // Weekdays from Monday 2023-01-02, five a week.
    const int32_t midnight = 1672635600 + (day / 5 * 7 + day % 5) * 86400;
    for (int bar = 0; bar < 78; ++bar) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      const double open = price;
      // Moves the price by a small random fraction centred on zero.
      price *= 1.0 + (static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5) * 0.004;
      const int minute = 9 * 60 + 30 + 5 * bar;
      const time_t t = midnight;
      char date[16];
      std::strftime(date, sizeof date, "%Y%m%d", std::gmtime(&t));
      char line[96];
      // High and low lie 0.1% beyond the larger and the smaller of open and close, so each bar is
      // consistent; volume is 1000 plus the bar's index.
      std::snprintf(line, sizeof line, "%s %02d%02d %.3f %.3f %.3f %.3f %d\n", date, minute / 60,
                    minute % 60, open, std::max(open, price) * 1.001, std::min(open, price) * 0.999,
                    price, 1000 + bar);
      text += line;
    }
  }
  return text;
}

// Checks that SIGINT ends a scan with status 1 and no result, and the simulation with status 1 but
// its report so far.
TEST_F(CliTest, InterruptStopsAScanAndTheSimulation) {
  const std::string out = m_dir.File("out");
  // 150 days of 78 bars each: 11700 bars.
  const std::string file = m_dir.Write("long.txt", LongFiveMinuteText(150));
  // Run without a terminal first: it must finish and show no progress.
  const CRun whole = Run("scan-tspc " + file + " --partial 1 --threads 1");
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(whole.err, "") << "no progress when standard error is not a terminal";

  const CTerminalRun scan = RunOnTerminal({"scan-tspc", file, "--best-deviation", "--threads", "1"},
                                          out, "Scan Progress ");
  ASSERT_TRUE(scan.interrupted) << scan.terminal;
  EXPECT_EQ(scan.status, 1) << scan.terminal;
  EXPECT_THAT(scan.terminal, ::testing::MatchesRegex("\rScan Progress [0-9]+%.*"));
  EXPECT_THAT(scan.terminal, ::testing::EndsWith("Procedure canceled\r\n"));
  // A canceled scan writes nothing on standard output.
  EXPECT_EQ(ReadWholeFile(out).value_or("?"), "");

  // Triggers at 10%, once the simulation has covered part of the file.
  const CTerminalRun hist =
      RunOnTerminal({"histsim", file, "--hist", "scanLong=1", "--hist", "scanShort=1", "--hist",
                     "algorithm=3", "--threads", "1"},
                    out, "Simulation Progress 10%");
  ASSERT_TRUE(hist.interrupted) << hist.terminal;
  EXPECT_EQ(hist.status, 1) << hist.terminal;
  EXPECT_THAT(hist.terminal, ::testing::StartsWith("\r" + file + " Simulation Progress "));
  // What the simulation reached is still reported (a tenth of the file holds trades; stopped at
  // 0% it would rightly say "No Trades Resulted").
  EXPECT_THAT(ReadWholeFile(out).value_or(""), ::testing::StartsWith(file + " 5 Minutes  From "))
      << hist.terminal;
  EXPECT_THAT(hist.terminal, ::testing::EndsWith("Procedure canceled\r\n"));
}

}  // namespace

namespace {

// Bar files are read in the market zone, so whatever zone the machine is set to, every command
// prints what it prints in New York; the market zone itself moves the file's times.
TEST_F(CliTest, ResultsAreTheMarketsWhateverZoneTheMachineIsIn) {
  const std::string commands[] = {
      "bars " + Sample("5min.txt"),
      "report " + Sample("daily.txt"),
      "report " + Sample("5min.txt") + " --param TSMODE=514 --export trades -",
      "scan-tspc " + Sample("daily.txt") + " --threads 1",
      "histsim " + Sample("5min.txt") + " --hist scanLong=1 --hist scanShort=1 --threads 1",
      "workspace " + Sample("workspaces/Sample.aws"),
  };
  const char* machineZones[] = {"UTC", "Europe/Berlin", "Asia/Tokyo", "Asia/Kolkata",
                                "America/Los_Angeles"};
  for (const std::string& command : commands) {
    // New York's output is the reference for each machine zone.
    const CRun newYork = Run(command, "America/New_York");
    ASSERT_EQ(newYork.status, 0) << command << "\n" << newYork.err;
    for (const char* zone : machineZones) {
      const CRun run = Run(command, zone);
      EXPECT_EQ(run.status, 0) << command << " in " << zone;
      EXPECT_EQ(run.out, newYork.out) << command << " in " << zone;
    }
  }
}

// Checks --market-tz and VELTRIX_MARKET_TZ: the option and the variable choose the same zone, and
// an unknown zone is a usage error.
TEST_F(CliTest, MarketZoneOptionChoosesTheZoneOrRefusesAnUnknownOne) {
  // A workspace keeps its charts' dates as moments; they print as Tokyo's dates and times.
  const std::string sample = Sample("workspaces/Sample.aws");
  const CRun newYork = Run("workspace " + sample, "UTC");
  const CRun tokyo = Run("--market-tz Asia/Tokyo workspace " + sample, "UTC");
  ASSERT_EQ(tokyo.status, 0) << tokyo.err;
  EXPECT_NE(tokyo.out, newYork.out);
  // The variable, appended after TZ, chooses the same zone as the option.
  EXPECT_EQ(tokyo.out, Run("workspace " + sample, "UTC VELTRIX_MARKET_TZ=Asia/Tokyo").out);
  // The option may follow the command.
  EXPECT_EQ(Run("bars " + Sample("daily.txt") + " --market-tz Europe/Berlin").status, 0);
  // "local" keeps the machine's zone.
  EXPECT_EQ(Run("--market-tz local workspace " + sample, "Asia/Tokyo").out, tokyo.out);
  EXPECT_EQ(Run("workspace " + sample, "Asia/Tokyo VELTRIX_MARKET_TZ=local").out, tokyo.out);
  // Names that are no zone, among them a relative path and one with a trailing slash, are usage
  // errors with nothing printed.
  for (const char* bad : {"Nowhere/City", "../../etc/passwd", "America/New_York/"}) {
    const CRun run = Run(std::string("--market-tz ") + bad + " bars " + Sample("daily.txt"));
    EXPECT_EQ(run.status, 2) << bad;
    EXPECT_THAT(run.err, ::testing::HasSubstr("Unknown market time zone")) << bad;
    EXPECT_EQ(run.out, "") << bad;
  }
  // An unknown zone from the environment is refused too and named in the message.
  const CRun fromEnvironment =
      Run("bars " + Sample("daily.txt"), "UTC VELTRIX_MARKET_TZ=Mars/Olympus");
  EXPECT_EQ(fromEnvironment.status, 2);
  EXPECT_THAT(fromEnvironment.err, ::testing::HasSubstr("Mars/Olympus"));
}

TEST_F(CliTest, WorkspacePrintsItsChartsAndWritesThemBackUnchanged) {
  const std::string sample = Sample("workspaces/Sample.aws");
  // A path given where a command belongs.
  const CRun run = Run(sample);
  EXPECT_EQ(run.status, 2);  // a file is not a command

  const CRun shown = Run("workspace " + sample);
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_THAT(shown.out, ::testing::HasSubstr("chart 0: ACME Daily\n"));
  EXPECT_THAT(shown.out, ::testing::HasSubstr("chart 1: ACME 5 Minute Interval\n"));
  EXPECT_THAT(shown.out, ::testing::HasSubstr("indicator RSI: pane 1 Length=14"));

  // Written back through the program's writer, the file is the same bytes and reads the same.
  const std::string copy = m_dir.File("copy.aws");
  const CRun written = Run("workspace " + sample + " --write " + copy);
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, shown.out);
  // The copy must be byte for byte the sample.
  EXPECT_EQ(ReadWholeFile(copy), ReadWholeFile(sample));
  // A workspace is named after its file; the rest reads the same.
  const std::string copied = Run("workspace " + copy).out;
  // Compared from the first line end on, since the first line names the file.
  EXPECT_EQ(copied.substr(copied.find('\n')), shown.out.substr(shown.out.find('\n')));
}

TEST_F(CliTest, UnreadableWorkspacesGiveTheMessageAndStatusOne) {
  const std::string good = ReadWholeFile(Sample("workspaces/Sample.aws")).value_or("");
  ASSERT_GT(good.size(), 400u);
  // An empty file, a file with different first four bytes, the first half of the sample, and a
  // line of bar text.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty.aws", ""},
      {"foreign.aws", "V.66" + good.substr(4)},
      {"cut.aws", good.substr(0, good.size() / 2)},
      {"text.aws", "20240102 0930 1 2 0.5 1.5 100\n"},
  };
  for (const auto& c : cases) {
    const CRun run = Run("workspace " + m_dir.Write(c.name, c.bytes));
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_THAT(run.err, ::testing::HasSubstr("format")) << c.name;
  }
  const CRun missing = Run("workspace " + m_dir.File("none.aws"));
  EXPECT_EQ(missing.status, 1);
  // A file that will not read is never written.
  const std::string out = m_dir.File("out.aws");
  // The bad file is refused before --write writes, so out.aws never appears.
  EXPECT_EQ(Run("workspace " + m_dir.Write("bad.aws", "junk") + " --write " + out).status, 1);
  EXPECT_FALSE(ReadWholeFile(out).has_value());
}

}  // namespace

namespace {

// The list lines of an sr-distribution run: the lines after the two slider values and the
// headings.
std::vector<std::string> LevelLines(const std::string& out) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(out.substr(start, end - start));
  }
  // Three lines or fewer leave no levels.
  return lines.size() > 3 ? std::vector<std::string>(lines.begin() + 3, lines.end())
                          : std::vector<std::string>();
}

int LineDegree(const std::string& line) {
  // atoi skips the leading spaces and reads the degree column, stopping at the tab.
  return std::atoi(line.c_str());
}

TEST_F(CliTest, SrDistributionPrintsTheListAsTheWindowShowsIt) {
  const std::string file = Sample("daily.txt");
  const CRun run = Run("sr-distribution " + file);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.rfind("Bars Back: 50\nDegree: 1\nDegree\t\tPrice\t\tTime Stamp\n", 0), 0u);
  const std::vector<std::string> byPrice = LevelLines(run.out);
  ASSERT_GT(byPrice.size(), 2u);
  int bars = 0;
  for (const std::string& line : byPrice) {
    EXPECT_THAT(line, ::testing::MatchesRegex(
                          "       [0-9]+\t\t[0-9]+\\.[0-9]{4}\t\t[0-9]{2}/[0-9]{2}/[0-9]{2} "
                          "00:00"));
    // Sums the degree column, the number of bars each level covers.
    bars += LineDegree(line);
  }
  // The last bar and the fifty before it: at most 51 bars with a stop.
  EXPECT_LE(bars, 51);
  EXPECT_GT(bars, 25);

  // By time: the same lines in another order.
  const CRun byTime = Run("sr-distribution " + file + " --by time");
  ASSERT_EQ(byTime.status, 0) << byTime.err;
  std::vector<std::string> sortedPrice = byPrice;
  std::vector<std::string> sortedTime = LevelLines(byTime.out);
  // The two orders must differ yet hold the same lines.
  EXPECT_NE(sortedTime, byPrice);
  std::sort(sortedPrice.begin(), sortedPrice.end());
  std::sort(sortedTime.begin(), sortedTime.end());
  EXPECT_EQ(sortedTime, sortedPrice);

  // A higher degree keeps only the longer runs, whole.
  const CRun degree = Run("sr-distribution " + file + " --degree 3");
  EXPECT_EQ(degree.out.rfind("Bars Back: 50\nDegree: 3\n", 0), 0u);
  std::vector<std::string> longRuns;
  for (const std::string& line : byPrice) {
    // The degree-3 list must be exactly the by-price lines of degree 3 or more, in the same order.
    if (LineDegree(line) >= 3) longRuns.push_back(line);
  }
  EXPECT_EQ(LevelLines(degree.out), longRuns);

  // More bars back, more bars; the parameters reach Veltrix2.
  const CRun far = Run("sr-distribution " + file + " --bars-back 200");
  EXPECT_EQ(far.out.rfind("Bars Back: 200\n", 0), 0u);
  // A wider window lists more levels.
  EXPECT_GT(LevelLines(far.out).size(), byPrice.size());
  EXPECT_NE(Run("sr-distribution " + file + " --param RISK=8 --param MONYRISK=1").out, run.out);

  // A file that will not read says why and lists nothing.
  const CRun missing = Run("sr-distribution " + m_dir.File("none.txt"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "veltrix-cli sr-distribution: cannot open " + m_dir.File("none.txt") +
                             ": No such file or directory\n");
}

}  // namespace

namespace {

// The last day of the daily sample.
constexpr const char* kDailyLastDate = "20241202";

std::string Fixture(const char* name) {
  // Files from the CLI's own test data folder, apart from the shared samples.
  return std::string(VELTRIX_CLI_TESTDATA) + "/" + name;
}

// A port on 127.0.0.1 that nothing listens on: bound once to learn a free one, then let go.
int UnusedLocalPort() {
  // Binding port 0 lets the system pick a free port, which getsockname reads back; closing the
  // socket leaves nothing listening there. Any failed step gives -1.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  close(fd);
  return ntohs(address.sin_port);
}

// A file that cannot be opened leaves standard output empty and names itself and the reason on
// standard error, whichever command reads it.
TEST_F(CliTest, FilesThatWillNotOpenAreNamedWithTheReason) {
  const std::string missing = m_dir.File("none.txt");
  const std::string folder = m_dir.File("folder.txt");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const char* const commands[] = {
      "bars",        "indicator --kind RSI", "report",          "scan-tspc --threads 1",
      "mini-report", "histsim --threads 1",  "sr-distribution",
  };
  struct CFile {
    std::string path;
    const char* reason;
  };
  const CFile files[] = {{missing, "No such file or directory"}, {folder, "Is a directory"}};
  for (const char* command : commands) {
    // The command word, which the expected message names.
    const std::string name = std::string(command).substr(0, std::string(command).find(' '));
    for (const CFile& file : files) {
      SCOPED_TRACE(std::string(command) + " " + file.path);
      const std::string words(command);
      const size_t blank = words.find(' ');
      // Puts the path right after the command word and before the command's options.
      const std::string args = blank == std::string::npos
                                   ? words + " " + file.path
                                   : words.substr(0, blank) + " " + file.path + words.substr(blank);
      const CRun run = Run(args);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      // Each command must name itself, the path and the reason the system gives.
      EXPECT_THAT(run.err, ::testing::HasSubstr("veltrix-cli " + name + ": cannot open " +
                                                file.path + ": " + file.reason + "\n"));
    }
  }
}

// The values the parameter and money-management dialogs refuse are refused here too, with the
// status of a usage error and nothing on standard output; the values next to them are taken.
TEST_F(CliTest, ValuesTheDialogsRefuseGiveStatusTwo) {
  const std::string bars = Sample("daily.txt");
  struct CCase {
    std::string args;
    int status;
    const char* named;  // what the complaint names
  };
  // The cases with status 0 are values right next to the refused ones, and these must run.
  const CCase cases[] = {
      {"indicator " + bars + " --kind 'Moving Average' --param Length1=-3", 2, "Length1"},
      {"indicator " + bars + " --kind 'Moving Average' --param Length1=0", 2, "Length1"},
      {"indicator " + bars + " --kind 'Moving Average' --param Length2=-1", 2, "Length2"},
      {"indicator " + bars + " --kind RSI --param Length=0", 2, "Length"},
      {"indicator " + bars + " --kind MACD --param SlowXA=-26", 2, "SlowXA"},
      {"indicator " + bars + " --kind Stochastic --param FastKL=0", 2, "FastKL"},
      {"report " + bars + " --mm MEB=-1", 2, "MEB"},
      {"report " + bars + " --mm MEB=2", 2, "MEB"},
      {"report " + bars + " --mm MRI=0", 2, "MRI"},
      {"report " + bars + " --mm MRD=5", 2, "MRD"},
      {"report " + bars + " --mm MCPU=0", 2, "MCPU"},
      {"report " + bars + " --mm MSB=-100", 2, "MSB"},
      {"report " + bars + " --mm MPR=-1", 2, "MPR"},
      {"indicator " + bars + " --kind 'Moving Average' --param Length1=1", 0, ""},
      {"indicator " + bars + " --kind 'Moving Average' --param Length2=0", 0, ""},
      {"report " + bars + " --mm MEB=1 --mm MRI=4 --mm MRD=1 --mm MCPU=1", 0, ""},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.args);
    const CRun run = Run(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 2) {
      EXPECT_EQ(run.out, "");
      EXPECT_THAT(run.err, ::testing::HasSubstr(c.named));
    } else {
      EXPECT_NE(run.out, "");
    }
  }
}

// Autoscan fails when it could scan no symbol at all, and refuses a list that is not text
// rather than read its bytes as symbols.
TEST_F(CliTest, AutoscanFailsWhenNothingCouldBeScanned) {
#ifndef VELTRIX_CLI_HAS_FEED
  // Skipped in builds without the feed commands.
  GTEST_SKIP() << "this build has no feed commands";
#endif
  const std::string folder = m_dir.File("bars");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  // Two symbols with CR LF line ends, neither with a bar file in the folder.
  const std::string list = m_dir.Write("two.lst", "NOSUCH\r\nNOTHERE\r\n");
  const CRun refused = Run("autoscan " + list + " --data " + folder);
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.out, ::testing::HasSubstr("refused: NOSUCH "));
  EXPECT_THAT(refused.out, ::testing::HasSubstr("refused: NOTHERE "));
  EXPECT_THAT(refused.err, ::testing::HasSubstr("every symbol was refused"));

  // One symbol with bars is a scan, whatever became of the others.
  const std::string daily = *ReadWholeFile(Sample("daily.txt"));
  // Gives ACME a bar file in the data folder.
  m_dir.Write("bars/ACME.txt", daily);
  // --last-date is the daily sample's last day.
  const CRun some = Run("autoscan " + m_dir.Write("some.lst", "ACME\r\nNOSUCH\r\n") + " --data " +
                        folder + " --last-date " + kDailyLastDate);
  EXPECT_EQ(some.status, 0) << some.err;
  EXPECT_THAT(some.out, ::testing::HasSubstr("refused: NOSUCH "));
  EXPECT_THAT(some.out, ::testing::Not(::testing::HasSubstr("refused: ACME ")));

  // The literal is split so the hex escape ends before the next letter, itself a hex digit; the
  // explicit length 14 keeps the embedded NUL bytes.
  const std::string binary = m_dir.Write("bin.lst", std::string("\x7f"
                                                                "ELF\x02\x01\x01\0\0ACME\n",
                                                                14));
  const CRun notText = Run("autoscan " + binary + " --data " + folder);
  EXPECT_EQ(notText.status, 1);
  EXPECT_EQ(notText.out, "");
  EXPECT_EQ(notText.err, "veltrix-cli autoscan: " + binary + " does not hold text\n");
}

// With no server on its port, the feed says so at once: the connection was refused.
TEST_F(CliTest, FeedWithoutAServerSaysTheConnectionWasRefused) {
#ifndef VELTRIX_CLI_HAS_FEED
  GTEST_SKIP() << "this build has no feed commands";
#endif
  const int port = UnusedLocalPort();
  ASSERT_GT(port, 0);
  const std::string address = "127.0.0.1:" + std::to_string(port);
  // A refused connection must be reported within 10 seconds of the start.
  const time_t start = time(nullptr);
  const CRun run = Run("feed ACME --server " + address);
  EXPECT_LE(time(nullptr) - start, 10);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "veltrix-cli feed: cannot connect to " + address + ": Connection refused\n");
}

// A half-size trailing exit on a day's last bar: half the trade leaves at the trailing level
// (here the bar's open), the rest at the close by the end of the day, as two trades.
TEST_F(CliTest, HalfSizeExitOnADaysLastBarSplitsTheTrade) {
  const CRun run = Run("report " + Fixture("halfsize-dayend-5min.txt") +
                       " --param TSMODE=1570 --param ProfitLevel=0.3 --export trades -");
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> split;
  size_t at = 0;
  // Collects each line holding the 15:55 time, from the line end before the match to the next one;
  // at += 1 moves the search past the match.
  while ((at = run.out.find("02/15/24 15:55", at)) != std::string::npos) {
    const size_t begin = run.out.rfind('\n', at) + 1;
    split.push_back(run.out.substr(begin, run.out.find('\n', at) - begin));
    at += 1;
  }
  // Two trades, both entered at 15:20: split[0] leaves by the trailing exit, IT at 90.2100, and
  // split[1] leaves at the day's end, ED at 90.1470.
  ASSERT_EQ(split.size(), 2u) << run.out;
  EXPECT_THAT(split[0], ::testing::HasSubstr("02/15/24 15:20"));
  EXPECT_THAT(split[0], ::testing::HasSubstr("90.2100"));
  EXPECT_THAT(split[0], ::testing::HasSubstr("IT"));
  EXPECT_THAT(split[1], ::testing::HasSubstr("02/15/24 15:20"));
  EXPECT_THAT(split[1], ::testing::HasSubstr("90.1470"));
  EXPECT_THAT(split[1], ::testing::HasSubstr("ED"));
  // The two exit codes never share one line.
  EXPECT_THAT(run.out, ::testing::Not(::testing::HasSubstr("ITED")));
}

// A re-entry that the end of the day closes on its own bar is a signal entry of the Real Time
// Signal Accuracy (here the re-entry of 02/07/24 15:55).
TEST_F(CliTest, ReentryClosedByTheDaysEndIsASignalEntry) {
  const CRun run =
      Run("report " + Fixture("reentry-ed-5min.txt") + " --param TSMODE=578 --param MONYRISK=0.7");
  ASSERT_EQ(run.status, 0) << run.err;
  // The accuracy line must count this re-entry among its signal entries, giving 77 of 137.
  EXPECT_THAT(run.out, ::testing::HasSubstr("(77 of 137)"));
}

}  // namespace
