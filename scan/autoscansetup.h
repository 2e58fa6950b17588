// The autoscan set-up the setup dialog edits (one per application), the checks of its
// "Run Autoscan" button and of the Run AutoScan command, and the run options a set-up
// gives. The dialog shows the check's message and keeps itself open; the command shows it and
// opens the dialog. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "indicators/settings.h"
#include "scan/autoscan.h"

struct CAutoscanSetup {
  int32_t m_endTime = 0;  // the chosen last date at 23:59:59 local
  std::string m_durationText;
  int32_t m_lastDate = 0;
  std::string m_symbols;  // the list text
  std::string m_listFile;
  bool m_realTime = false;
  int32_t m_durationIndex = 0;  // row of kScanDurations
  int32_t m_weekly = 0;         // 0 "Daily", 1 "Weekly"
};

// A set-up as at start-up: last date and end time `now`.
CAutoscanSetup NewAutoscanSetup(int32_t now);

// "Daily" and "Weekly" also switch the duration ("90 days", "1 year").
void ChooseScanInterval(CAutoscanSetup* setup, bool weekly);

inline constexpr const char* kScanEnterFilenameText = "Please enter filename.";
inline constexpr const char* kScanCheckIndicatorText = "At least one indicator must be checked.";
inline constexpr const char* kScanNeedSymbolText = "Scan list should contain at least one symbol.";
inline constexpr const char* kScanIllegalNameText =
    "Illegal autoscan filename. Please set up autoscan first";
inline constexpr const char* kScanIllegalExtensionText =
    "Illegal autoscan filename extension. Please set up autoscan first";
inline constexpr const char* kScanSetupIndicatorsText = "Please set up autoscan indicators.";
inline constexpr const char* kScanCannotOpenListText =
    "Cannot open autoscan file. Please setup autoscan file first.";
inline constexpr const char* kScanSetupListText =
    "Scan list should contain at least one symbol. Please setup list first.";

// The setup dialog's "Run Autoscan" button, before it stores the dialog: a blank file name, a
// name not starting with a letter, no indicator checked, a list that is empty or only the
// "Empty List" placeholder. The message of the first failing check, or "" when all pass.
const char* CheckSetupRun(const std::string& fileName, bool anyIndicatorChecked,
                          const std::string& symbolText);

enum class ScanRunCheck {
  kOk,
  kNoFileName,        // opens the setup dialog without a message
  kIllegalName,       // first character "." or a digit
  kIllegalExtension,  // the file name has an extension other than exactly ".lst"
  kNoIndicators,
  kCannotOpenList,
  kNoSymbols,
};
// The Run AutoScan command's checks, in order. A file name without an extension gets ".lst"
// in `setup`. Only the file's name is looked at for the extension, so a folder with a dot in its
// name is no obstacle. The list file must open for reading; the symbols come from m_symbols.
ScanRunCheck CheckScanRun(CAutoscanSetup* setup, const CIndicatorSettingsTable& kinds);
// The message of a check ("" for kOk and kNoFileName).
const char* ScanRunMessage(ScanRunCheck check);

// The options of a run of `setup`.
CScanOptions ScanOptionsOf(const CAutoscanSetup& setup, bool autoSelect);
