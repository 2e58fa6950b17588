/*
 * Tests the autoscan setup helpers. A new setup records its start date. ChooseScanInterval
 * switches between daily and weekly durations, which ScanOptionsOf turns into a day count. Two
 * checkers each report the first failing condition in a fixed order. CheckScanRun may also rewrite
 * the list file name, so every case checks the name left behind as well as the result.
 */
#include "scan/autoscansetup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "base/tests/tempdir.h"
#include "indicators/kinds.h"

namespace {

TEST(AutoscanSetup, DailyAndWeeklySwitchTheDuration) {
  CAutoscanSetup setup = NewAutoscanSetup(1700000000);
  EXPECT_EQ(setup.m_lastDate, 1700000000);
  ChooseScanInterval(&setup, true);
  EXPECT_EQ(setup.m_weekly, 1);
  EXPECT_EQ(setup.m_durationText, "1 year");
  // A weekly interval shown as "1 year" becomes 366 days in the scan options.
  EXPECT_EQ(ScanOptionsOf(setup, false).days, 366);
  ChooseScanInterval(&setup, false);
  EXPECT_EQ(setup.m_durationText, "90 days");
  // With daily chosen, duration index 6 gives 3653 days, and a real-time setup asks to keep the
  // feed live.
  setup.m_durationIndex = 6;
  setup.m_realTime = true;
  // The second argument is the Auto Select flag, which is carried into the options unchanged; the
  // end date comes from m_endTime.
  const CScanOptions options = ScanOptionsOf(setup, true);
  EXPECT_EQ(options.days, 3653);
  EXPECT_FALSE(options.weekly);
  EXPECT_TRUE(options.keepLive);
  EXPECT_TRUE(options.autoSelect);
  EXPECT_EQ(options.lastDate, setup.m_endTime);
}

TEST(AutoscanSetup, TheSetupRunButtonChecksInOrder) {
  const struct {
    const char* name;
    bool checked;
    const char* symbols;
    const char* message;
  } cases[] = {
      {"   ", false, "", kScanEnterFilenameText},
      {"9spx", false, "", "Filename must start with a letter"},
      {".lst", true, "IBM", "Filename must start with a letter"},
      {"spx", false, "IBM", kScanCheckIndicatorText},
      {"spx", true, "", kScanNeedSymbolText},
      {"spx", true, "empty list", kScanNeedSymbolText},
      {"spx", true, "IBM", ""},
  };
  // Each row fails only at its own step, which proves the order: blank name, then first letter,
  // then an indicator chosen, then symbols. ".lst" fails on its leading dot even though everything
  // else is set, and the text "empty list" counts as no symbol.
  for (const auto& c : cases) {
    EXPECT_STREQ(CheckSetupRun(c.name, c.checked, c.symbols), c.message) << c.name;
  }
}

TEST(AutoscanSetup, TheRunCommandChecksInOrder) {
  CTempDir dir;
  dir.Write("scan.lst", "IBM\r\n");
  dir.Write("scan.txt", "IBM\r\n");
  CIndicatorSettingsTable none;
  InitIndicatorDefaults(none, CFormatBlocks{});
  CIndicatorSettingsTable chosen = none;
  chosen[1].m_autoscan = 1;

  const struct {
    std::string file;
    bool kinds;
    const char* symbols;
    ScanRunCheck check;
    std::string fileAfter;
  } cases[] = {
      {"", true, "IBM", ScanRunCheck::kNoFileName, ""},
      {"9scan", true, "IBM", ScanRunCheck::kIllegalName, "9scan"},
      {dir.File("scan.txt"), true, "IBM", ScanRunCheck::kIllegalExtension, dir.File("scan.txt")},
      {dir.File("scan.LST"), true, "IBM", ScanRunCheck::kIllegalExtension, dir.File("scan.LST")},
      {dir.File("scan"), false, "IBM", ScanRunCheck::kNoIndicators, dir.File("scan.lst")},
      {dir.File("other"), true, "IBM", ScanRunCheck::kCannotOpenList, dir.File("other.lst")},
      {dir.File("scan"), true, "", ScanRunCheck::kNoSymbols, dir.File("scan.lst")},
      {dir.File("scan"), true, "IBM", ScanRunCheck::kOk, dir.File("scan.lst")},
      {dir.File("scan.lst"), true, "IBM", ScanRunCheck::kOk, dir.File("scan.lst")},
  };
  // Each case starts from a fresh setup. Names with no extension gain ".lst" before the indicator,
  // open and symbol checks run, so those rows end with ".lst". Names rejected earlier are left as
  // typed, and an upper-case ".LST" counts as a wrong extension. "other" fails to open because
  // only scan.lst exists.
  for (const auto& c : cases) {
    CAutoscanSetup setup;
    setup.m_listFile = c.file;
    setup.m_symbols = c.symbols;
    EXPECT_EQ(CheckScanRun(&setup, c.kinds ? chosen : none), c.check) << c.file;
    EXPECT_EQ(setup.m_listFile, c.fileAfter);
  }
  EXPECT_STREQ(ScanRunMessage(ScanRunCheck::kIllegalExtension), kScanIllegalExtensionText);
  // A missing name maps to an empty message, so no message is shown for it.
  EXPECT_STREQ(ScanRunMessage(ScanRunCheck::kNoFileName), "");

  // A dot in a folder's name is not the file's extension.
  CTempDir outer;
  // Only the last path part may supply an extension: "my.lists/tech" still gets ".lst" and passes.
  const std::string dotted = outer.Path() + "/my.lists";
  ASSERT_EQ(mkdir(dotted.c_str(), 0755), 0);
  PutFile(dotted + "/tech.lst", "IBM");
  CAutoscanSetup setup;
  setup.m_listFile = dotted + "/tech";
  setup.m_symbols = "IBM";
  EXPECT_EQ(CheckScanRun(&setup, chosen), ScanRunCheck::kOk);
  EXPECT_EQ(setup.m_listFile, dotted + "/tech.lst");
}

}  // namespace
