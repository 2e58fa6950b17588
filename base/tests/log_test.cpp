// The program log: choosing which numbered file to (re)create, the line form, flushing, the
// guard against a second writer, and LogPrintf on the process-wide log.
#include "base/log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/localtime.h"
#include "base/tests/tempdir.h"

namespace {

// True when `line` is one log line of `text` stamped with a time in [before, after].
bool IsStampedLine(const std::string& line, const std::string& text, std::time_t before,
                   std::time_t after) {
  // Tries every whole second from before to after inclusive, because the stamp may come from any
  // second the Write spanned. For example, before 100 and after 101 tries the stamps for 100 and
  // 101. The newline must end the line, so a line with extra text does not match.
  for (std::time_t t = before; t <= after; ++t) {
    if (line == LogTimeStamp(static_cast<long>(t)) + text + "\n") return true;
  }
  return false;
}

class LogTest : public ::testing::Test {
 protected:
  // Every test writes into this folder; an empty path means mkdtemp failed, and errno says why.
  // The ASSERT stops the test before it touches a bad path.
  void SetUp() override { ASSERT_FALSE(m_folder.Path().empty()) << std::strerror(errno); }
  // A new folder for each test, removed with its contents when the fixture is destroyed.
  CTempDir m_folder;
};

// --- ChooseLogFileName ---

struct LogFileAge {
  // The file's bare name inside the scratch folder.
  const char* name;
  // Seconds and nanoseconds are set as both the access time and the modification time of the file.
  time_t seconds;
  long nanoseconds;
};

struct ChooseCase {
  const char* what;
  std::vector<LogFileAge> files;
  // The maxFiles argument passed to ChooseLogFileName; every case uses 3.
  int maxFiles;
  // The bare file name expected back, not a path.
  const char* expected;
};

class ChooseLogFileNameTest : public LogTest, public ::testing::WithParamInterface<ChooseCase> {};

TEST_P(ChooseLogFileNameTest, PicksNextNumberOrOldest) {
  const ChooseCase& c = GetParam();
  for (const LogFileAge& file : c.files) {
    const std::string path = m_folder.File(file.name);
    PutFile(path, "log text\n");
    // Both entries of the pair are the same, so access and modification times agree whichever one
    // ChooseLogFileName reads.
    const timespec times[2] = {{file.seconds, file.nanoseconds}, {file.seconds, file.nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << std::strerror(errno);
  }
  // Only the prefix "VX" and the folder are passed; the answer depends on the names and times
  // created above.
  EXPECT_EQ(ChooseLogFileName("VX", c.maxFiles, m_folder.Path()), c.expected);
}

// The lambda names each instance after its `what`, so those strings must stay unique and usable as
// test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseLogFileNameTest,
    ::testing::Values(
        ChooseCase{"NoFiles", {}, 3, "VX1.log"},
        ChooseCase{"TwoPresent", {{"VX1.log", 2000, 0}, {"VX2.log", 1000, 0}}, 3, "VX3.log"},
        // The count, not the highest number, picks the next name: 3 is overwritten.
        ChooseCase{"GapInNumbers", {{"VX1.log", 1000, 0}, {"VX3.log", 2000, 0}}, 3, "VX3.log"},
        ChooseCase{"ThreeOldestSecond",
                   {{"VX1.log", 3000, 0}, {"VX2.log", 1000, 0}, {"VX3.log", 2000, 0}},
                   3,
                   "VX2.log"},
        ChooseCase{"ThreeOldestLast",
                   {{"VX1.log", 3000, 0}, {"VX2.log", 2000, 0}, {"VX3.log", 1000, 0}},
                   3,
                   "VX3.log"},
        ChooseCase{"EqualTimesFirstByName",
                   {{"VX3.log", 1000, 0}, {"VX2.log", 1000, 0}, {"VX1.log", 1000, 0}},
                   3,
                   "VX1.log"},
        ChooseCase{"TieAmongOldest",
                   {{"VX1.log", 3000, 0}, {"VX2.log", 1000, 0}, {"VX3.log", 1000, 0}},
                   3,
                   "VX2.log"},
        ChooseCase{"NanosecondsDecide",
                   {{"VX1.log", 1000, 500}, {"VX2.log", 1000, 200}, {"VX3.log", 1000, 900}},
                   3,
                   "VX2.log"},
        ChooseCase{"SecondsBeforeNanoseconds",
                   {{"VX1.log", 1001, 0}, {"VX2.log", 1000, 999999999}, {"VX3.log", 1002, 0}},
                   3,
                   "VX2.log"},
        ChooseCase{"MoreThanMaximum",
                   {{"VX1.log", 4000, 0},
                    {"VX2.log", 3000, 0},
                    {"VX3.log", 2000, 0},
                    {"VX4.log", 1000, 0}},
                   3,
                   "VX4.log"},
        // Any name of the form VX*.log counts, whatever follows the prefix.
        ChooseCase{"AnyNameWithPrefixAndSuffix",
                   {{"VX1.log", 3000, 0}, {"VXold.log", 1000, 0}, {"VX2.log", 2000, 0}},
                   3,
                   "VXold.log"},
        // Older files of other names must neither be counted nor chosen.
        ChooseCase{"OtherFilesIgnored",
                   {{"VX1.log", 3000, 0},
                    {"VX1.txt", 1, 0},
                    {"vx2.log", 1, 0},
                    {"AVX3.log", 1, 0},
                    {"VX2.log.bak", 1, 0},
                    {"VX2.lo", 1, 0}},
                   3,
                   "VX2.log"}),
    [](const ::testing::TestParamInfo<ChooseCase>& info) { return info.param.what; });

// A folder that does not exist is treated like an empty one.
TEST_F(LogTest, ChooseLogFileNameInMissingFolderStartsAtOne) {
  EXPECT_EQ(ChooseLogFileName("VX", 3, m_folder.File("missing")), "VX1.log");
}

// --- CLogFile ---

TEST_F(LogTest, OpenTruncatesAndEveryLineIsStampedAndFlushed) {
  const std::string path = m_folder.File("VX1.log");
  // Earlier content, so the check after Open shows that Open truncates.
  PutFile(path, "a previous run's lines\n");
  CLogFile log;
  ASSERT_TRUE(log.Open(path));
  EXPECT_TRUE(log.IsOpen());
  EXPECT_EQ(FileText(path), "");

  // The texts cover an empty line, a percent sign and a tab that must pass through unchanged, and
  // a 2000-character line.
  const std::string texts[] = {"Loading DLLs", "", "100% done\twith a tab", std::string(2000, 'x')};
  std::string expected;
  for (const std::string& text : texts) {
    const std::time_t before = std::time(nullptr);
    log.Write(text);
    const std::time_t after = std::time(nullptr);
    // Read back while the log is still open: the line must already be on disk.
    const std::string content = FileText(path);
    // Each Write only appends: everything already read must still be a prefix of the file.
    ASSERT_EQ(content.compare(0, expected.size(), expected), 0);
    // What follows that prefix is the one new line, stamp included.
    const std::string line = content.substr(expected.size());
    EXPECT_TRUE(IsStampedLine(line, text, before, after)) << line;
    expected = content;
  }
  log.Close();
  EXPECT_FALSE(log.IsOpen());
  // A Write after Close must leave the file exactly as it was.
  log.Write("after close");
  EXPECT_EQ(FileText(path), expected);
}

TEST_F(LogTest, SecondWriterIsRefusedWhileFirstHoldsTheFile) {
  const std::string path = m_folder.File("VX2.log");
  CLogFile first;
  ASSERT_TRUE(first.Open(path));
  first.Write("first instance");
  const std::string held = FileText(path);

  CLogFile second;
  // The second Open on a held path fails and leaves the object closed.
  EXPECT_FALSE(second.Open(path));
  EXPECT_FALSE(second.IsOpen());
  // The refused writer must not have emptied the holder's file, and the holder goes on.
  EXPECT_EQ(FileText(path), held);
  first.Write("still writing");
  EXPECT_NE(FileText(path).find("still writing\n"), std::string::npos);

  first.Close();
  // Once the holder closes, the same object can open the file, and this Open truncates it like any
  // other.
  EXPECT_TRUE(second.Open(path));
  EXPECT_EQ(FileText(path), "");
}

TEST_F(LogTest, DestroyingTheLogLetsAnotherWriterIn) {
  const std::string path = m_folder.File("VX3.log");
  {
    // Going out of scope without Close must release the file.
    CLogFile first;
    ASSERT_TRUE(first.Open(path));
  }
  CLogFile second;
  EXPECT_TRUE(second.Open(path));
}

TEST_F(LogTest, ReopeningReleasesThePreviousFile) {
  CLogFile log;
  ASSERT_TRUE(log.Open(m_folder.File("VX1.log")));
  // Opening a second path releases the first: `other` can then take VX1.log, while VX2.log is
  // still held by `log`.
  ASSERT_TRUE(log.Open(m_folder.File("VX2.log")));
  CLogFile other;
  EXPECT_TRUE(other.Open(m_folder.File("VX1.log")));
  // A temporary CLogFile is enough to test that VX2.log is still held.
  EXPECT_FALSE(CLogFile().Open(m_folder.File("VX2.log")));
}

TEST_F(LogTest, OpenFailsInMissingFolder) {
  CLogFile log;
  // Open does not create missing folders, as the exists check confirms.
  EXPECT_FALSE(log.Open(m_folder.File("missing/VX1.log")));
  EXPECT_FALSE(log.IsOpen());
  EXPECT_FALSE(std::filesystem::exists(m_folder.File("missing")));
}

// --- LogPrintf on the program log ---

// Closes the program log however the test ends, so no other test finds it open.
struct ProgramLogCloser {
  // ProgramLog() is process-wide, so an early ASSERT return must still close it.
  ~ProgramLogCloser() { ProgramLog().Close(); }
};

TEST_F(LogTest, LogPrintfWritesOneFormattedLineOnlyWhileProgramLogIsOpen) {
  ProgramLogCloser closer;
  ASSERT_FALSE(ProgramLog().IsOpen());
  // Called while the program log is closed; the final check shows it wrote nothing.
  LogPrintf("nowhere to go %d", 1);

  const std::string path = m_folder.File("VX1.log");
  ASSERT_TRUE(ProgramLog().Open(path));
  // What the two LogPrintf calls below must write.
  const std::string texts[] = {"Bar set workspace Index: ES --- 3",
                               "Getting from file: " + std::string(600, 'p')};
  // before and after bracket both calls, so each stamp must fall within them.
  const std::time_t before = std::time(nullptr);
  LogPrintf("Bar set workspace Index: %s --- %d", "ES", 3);
  // Longer than any small formatting buffer.
  LogPrintf("Getting from file: %s", std::string(600, 'p').c_str());
  const std::time_t after = std::time(nullptr);
  // Closed before reading, so the later LogPrintf must not appear.
  ProgramLog().Close();
  LogPrintf("after close %d", 2);

  const std::string content = FileText(path);
  size_t pos = 0;
  for (const std::string& text : texts) {
    // Cuts the content at each newline in turn; each piece must be one stamped line, in call
    // order.
    const size_t end = content.find('\n', pos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_TRUE(IsStampedLine(content.substr(pos, end + 1 - pos), text, before, after))
        << content.substr(pos, end + 1 - pos);
    pos = end + 1;
  }
  // Only the two lines: neither the call before Open nor the one after Close wrote anything.
  EXPECT_EQ(pos, content.size()) << "extra text: " << content.substr(pos);
}

// --- LogTimeStamp ---

TEST(LogTimeStampTest, IsLocalTimeInLogForm) {
  std::optional<std::string> saved;
  // Saves TZ so it can be restored at the end; saved stays empty when TZ was unset.
  if (const char* tz = std::getenv("TZ")) saved = tz;
  SetLocalTimeZone("America/New_York");
  // 2024-03-10 07:00:00 UTC, the first second of daylight saving time.
  EXPECT_EQ(LogTimeStamp(1710054000L), "10 Mar 24 03:00:00 - ");
  // One second earlier is still standard time: 01:59:59, with the hour from 02:00 skipped.
  EXPECT_EQ(LogTimeStamp(1710053999L), "10 Mar 24 01:59:59 - ");
  SetLocalTimeZone("UTC");
  // The epoch in UTC shows the form: two-digit day, month abbreviation, two-digit year, time, then
  // " - ".
  EXPECT_EQ(LogTimeStamp(0L), "01 Jan 70 00:00:00 - ");
  // Passes nullptr when TZ was unset at the start.
  SetLocalTimeZone(saved ? saved->c_str() : nullptr);
}

}  // namespace
