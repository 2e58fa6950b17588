// The binding of the primitives library, against the real built library and copies of it that
// lack exports (built by sigcalc/tests), with the real program log.
#include "indicators/primitives.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/tests/tempdir.h"
#include "data/tests/testsupport.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The texts of the log lines, without their time stamps.
std::vector<std::string> LogTexts(const std::string& log) {
  std::vector<std::string> texts;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const size_t stamp = line.find(" - ");
    texts.push_back(stamp == std::string::npos ? line : line.substr(stamp + 3));
  }
  return texts;
}

// The published table as raw bytes, to show that a failed attempt leaves it alone.
std::vector<unsigned char> TableBytes() {
  std::vector<unsigned char> bytes(sizeof(CPrimitiveTable));
  std::memcpy(bytes.data(), &Prims(), sizeof(CPrimitiveTable));
  return bytes;
}

class PrimitiveBindingTest : public ::testing::Test {
 protected:
  CRecordingPrompts m_prompts;
  CLogCapture m_log;
};

// Every entry of the bound table reaches the export of its own name: the arguments make each
// mirror pair give different results, so two crossed entries would show.
void ExpectTableCallsTheLibrary() {
  const CPrimitiveTable& p = Prims();
  EXPECT_FLOAT_EQ(p.KOVERAT(1, 3, 5, 4, 2, 1, 2), 2.5f);
  EXPECT_FLOAT_EQ(p.KOVEJES(1, 2, 2, 1, 0.5f, 1, 9, 0, 0), 2.0f);
  EXPECT_EQ(p.KOVEMAS101(10, 1, 1, 1, 0, 2, 1), 1);
  EXPECT_EQ(p.KOVEMAS102(10, 1, 1, 1, 0, 2, 1), 0);
  EXPECT_EQ(p.KOVECON131(0, 5, 4, 0, 0, 5), 1);
  EXPECT_EQ(p.KOVECON141(0, 5, 4, 0, 0, 5), 0);
  EXPECT_EQ(p.KOVECON132(5, 0, 1, 1, 1, 4, 2, 0, 0, 0, 0), 1);
  EXPECT_EQ(p.KOVECON142(5, 0, 1, 1, 1, 4, 2, 0, 0, 0, 0), 0);
  EXPECT_DOUBLE_EQ(p.BSTOP(2, 0, 1, 0.5, 100, 4), 94.0);
  EXPECT_DOUBLE_EQ(p.SSTOP(2, 0, 1, 0.5, 100, 4), 106.0);
  EXPECT_FLOAT_EQ(p.KOVEBS105(10, 0, 0, 0.5f, 1, 0, 5, 0), 9.0f);
  EXPECT_FLOAT_EQ(p.KOVESS105(10, 0, 0, 0.5f, 1, 0, 5, 0), 5.0f);
  EXPECT_FLOAT_EQ(p.KOVEBS0(100, 0, 0, 1, 0, 50, 5, 2, 3), 55.0f);
  EXPECT_FLOAT_EQ(p.KOVESS0(100, 0, 0, 1, 0, 50, 5, 2, 3), 50.0f);
  EXPECT_EQ(p.KOVESIG101(1, 1, 1, 0, 1, 1, 0), 1);
  EXPECT_EQ(p.KOVESIG102(1, 1, 1, 0, 2, 0, 1, 0, 1, 1), 1);
  EXPECT_EQ(p.KOVESIG103(1, 1, 1, 0, 2, 0, 1, 0, 1, 1), -1);
  EXPECT_FLOAT_EQ(p.KOVECM20(1, 2, 3, 4, 5), 39.0f);
  EXPECT_FLOAT_EQ(p.KOVECM21(1, 2, 3, 4, 5), -3.0f);
  EXPECT_FLOAT_EQ(p.KOVECM22(2, 4, 1, 1, 3, 1), 3.0f);
  EXPECT_FLOAT_EQ(p.KOVECM02(1, 2, 3, 4, 5, 6, 7), -102.0f);
  EXPECT_EQ(p.KOVECM07(3, 1, 2, 0, 0, 2, 0, 0, 0), 1);
  EXPECT_EQ(p.KOVECM08(3, 1, 2, 0, 0, 2, 0, 0, 0), 0);
  EXPECT_FLOAT_EQ(p.KOVECM111(1, 2, 0, 0, 1, 1, 0, 0), 2.0f);
  EXPECT_FLOAT_EQ(p.KOVECM121(1, 2, 0, 0, 1, 1, 0, 0), 1.0f);
  EXPECT_FLOAT_EQ(p.KOVEBENTRY(14, 2, 0, 1, 1, 1, 1, 1), static_cast<float>(14.0 / 3.0));
  EXPECT_FLOAT_EQ(p.KOVESENTRY(1, 1, 1, 1, 14, 2, 3, 1), 3.0f);
}

TEST_F(PrimitiveBindingTest, BindsFromTheProgramFolderAndCallsReachTheLibrary) {
  // The test program sits beside the built library, as the program does.
  ASSERT_TRUE(BindPrimitives());
  EXPECT_TRUE(PrimitivesBound());
  ExpectTableCallsTheLibrary();
  EXPECT_THAT(m_prompts.messages, IsEmpty());
  EXPECT_THAT(LogTexts(m_log.Text()), IsEmpty());

  // Asked again, it keeps what it has.
  const std::vector<unsigned char> before = TableBytes();
  EXPECT_TRUE(BindPrimitives());
  EXPECT_EQ(TableBytes(), before);
}

TEST_F(PrimitiveBindingTest, GoodLibraryByPathBindsAndStaysLoaded) {
  ASSERT_TRUE(BindPrimitives(SIGCALC_LIBRARY_PATH));
  EXPECT_TRUE(PrimitivesBound());
  ExpectTableCallsTheLibrary();
  EXPECT_THAT(m_prompts.messages, IsEmpty());
  void* stillLoaded = dlopen(SIGCALC_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(stillLoaded, nullptr);
  if (stillLoaded) dlclose(stillLoaded);
}

TEST_F(PrimitiveBindingTest, LackingAnUnboundExportStillBinds) {
  EXPECT_TRUE(BindPrimitives(SIGCALC_LACKING_KOVEVTD));
  EXPECT_TRUE(PrimitivesBound());
  EXPECT_THAT(m_prompts.messages, IsEmpty());
  EXPECT_THAT(LogTexts(m_log.Text()), IsEmpty());
}

struct CFailureCase {
  const char* what;
  std::string (*path)(const CTempDir& dir);
  const char* logLine;
};

const CFailureCase kFailures[] = {
    {"lacking only the last bound export",
     [](const CTempDir&) { return std::string(SIGCALC_LACKING_KOVESENTRY); },
     "unable to get function KOVESENTRY"},
    {"lacking two exports reports the first in binding order",
     [](const CTempDir&) { return std::string(SIGCALC_LACKING_KOVEJES_KOVECM07); },
     "unable to get function KOVEJES"},
    {"a missing file", [](const CTempDir& dir) { return dir.File("libsigcalc.so"); },
     "unable to load sigcalc.DLL"},
    {"a file that is no library",
     [](const CTempDir& dir) { return dir.Write("libsigcalc.so", "not a library\n"); },
     "unable to load sigcalc.DLL"},
};

TEST(PrimitiveBindingFailureTest, BrokenInstallationsFailWithOneLogLineAndOneMessage) {
  const CTempDir dir;
  for (const CFailureCase& failure : kFailures) {
    SCOPED_TRACE(failure.what);
    CRecordingPrompts prompts;
    CLogCapture log;
    EXPECT_FALSE(BindPrimitives(failure.path(dir)));
    EXPECT_THAT(LogTexts(log.Text()), ElementsAre(failure.logLine));
    EXPECT_THAT(prompts.messages, ElementsAre(kInstallationProblemText));
  }
}

TEST_F(PrimitiveBindingTest, FailedAttemptLeavesAnEarlierBindingAlone) {
  ASSERT_TRUE(BindPrimitives());
  const std::vector<unsigned char> before = TableBytes();
  // This copy has 26 of the 27 exports: all but the last would be filled before the failure.
  EXPECT_FALSE(BindPrimitives(SIGCALC_LACKING_KOVESENTRY));
  EXPECT_TRUE(PrimitivesBound());
  EXPECT_EQ(TableBytes(), before);
  ExpectTableCallsTheLibrary();
}

}  // namespace
