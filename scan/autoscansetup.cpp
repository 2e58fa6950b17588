/*
 * Builds and validates the autoscan set-up. A new set-up starts with both dates at `now`. Choosing
 * the interval sets the duration row and its text together. Two separate checks guard the dialog's
 * run button and the run command. CheckScanRun may append the list extension to the stored file
 * name, so it runs before ScanOptionsOf turns the set-up into run options.
 */
#include "scan/autoscansetup.h"

#include <algorithm>
#include <cstdio>

#include "scan/symbollist.h"

namespace {

// An empty name gives false, so CheckScanRun rejects empty names before this test.
bool StartsWithDotOrDigit(const std::string& name) {
  return !name.empty() && (name.front() == '.' || (name.front() >= '0' && name.front() <= '9'));
}

// Upper-cases ASCII letters only; every other byte passes unchanged. This lets "Empty List" match
// in any letter case.
std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

CAutoscanSetup NewAutoscanSetup(int32_t now) {
  CAutoscanSetup setup;
  setup.m_endTime = now;
  setup.m_lastDate = now;
  return setup;
}

void ChooseScanInterval(CAutoscanSetup* setup, bool weekly) {
  setup->m_weekly = weekly ? 1 : 0;
  setup->m_durationIndex = weekly ? kScanWeeklyDurationIndex : kScanDailyDurationIndex;
  setup->m_durationText = kScanDurations[setup->m_durationIndex].text;
}

const char* CheckSetupRun(const std::string& fileName, bool anyIndicatorChecked,
                          const std::string& symbolText) {
  switch (CheckListFileName(fileName)) {
    case ListNameCheck::kBlank:
      return kScanEnterFilenameText;
    case ListNameCheck::kNotLetterFirst:
      return kListStartWithLetterText;
    case ListNameCheck::kOk:
      break;
  }
  if (!anyIndicatorChecked) return kScanCheckIndicatorText;
  const std::string upper = UpperCase(symbolText);
  if (upper.empty() || upper == "EMPTY LIST") return kScanNeedSymbolText;
  return "";
}

ScanRunCheck CheckScanRun(CAutoscanSetup* setup, const CIndicatorSettingsTable& kinds) {
  std::string& name = setup->m_listFile;
  if (name.empty()) return ScanRunCheck::kNoFileName;
  if (StartsWithDotOrDigit(name)) return ScanRunCheck::kIllegalName;
  // The extension is looked for only after the last '/'. For "a.b/scan", base is 4 and no dot
  // follows, so kListExtension is appended. For "scan.lst.bak", the dot at 4 makes ".lst.bak" the
  // compared suffix, which is not equal.
  const size_t slash = name.rfind('/');
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = name.find('.', base);
  if (dot == std::string::npos) {
    // Changes setup->m_listFile in place, so the extended name stays even if a later check fails.
    name += kListExtension;
  } else if (name.compare(dot, std::string::npos, kListExtension) != 0) {
    return ScanRunCheck::kIllegalExtension;
  }
  const bool anyKind = std::any_of(kinds.begin(), kinds.end(),
                                   [](const CIndicatorSettings& r) { return r.m_autoscan == 1; });
  if (!anyKind) return ScanRunCheck::kNoIndicators;
  FILE* file = std::fopen(name.c_str(), "rb");
  if (!file) return ScanRunCheck::kCannotOpenList;
  std::fclose(file);
  if (setup->m_symbols.empty()) return ScanRunCheck::kNoSymbols;
  return ScanRunCheck::kOk;
}

const char* ScanRunMessage(ScanRunCheck check) {
  switch (check) {
    case ScanRunCheck::kOk:
    case ScanRunCheck::kNoFileName:
      return "";
    case ScanRunCheck::kIllegalName:
      return kScanIllegalNameText;
    case ScanRunCheck::kIllegalExtension:
      return kScanIllegalExtensionText;
    case ScanRunCheck::kNoIndicators:
      return kScanSetupIndicatorsText;
    case ScanRunCheck::kCannotOpenList:
      return kScanCannotOpenListText;
    case ScanRunCheck::kNoSymbols:
      return kScanSetupListText;
  }
  return "";
}

CScanOptions ScanOptionsOf(const CAutoscanSetup& setup, bool autoSelect) {
  CScanOptions options;
  options.weekly = setup.m_weekly != 0;
  // Clamping keeps the table read in range: an index of -1 reads row 0, and kScanDurationCount
  // reads the last row.
  const int row = std::clamp<int>(setup.m_durationIndex, 0, kScanDurationCount - 1);
  options.days = kScanDurations[row].days;
  options.lastDate = setup.m_endTime;
  options.keepLive = setup.m_realTime;
  options.autoSelect = autoSelect;
  return options;
}
