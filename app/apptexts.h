// The workstation's own texts, as the user sees them.
#pragma once

// kAboutPrefix ends in a space, so a version text appended to it reads as a separate word.
inline constexpr const char* kAppTitle = "Veltrix";
inline constexpr const char* kAppVersion = "0.1.0";
inline constexpr const char* kAboutPrefix = "Veltrix Version ";
inline constexpr const char* kOldHelpText = "HELP!";
inline constexpr const char* kProfitTestFailedText = "Failed to create Test Profits Dialog\n";

// The caption and the four choices of the new-session setup dialog.
inline constexpr const char* kNewSessionCaption = "Veltrix New Session Setup";
inline constexpr const char* kNewSessionLastText =
    "Start new session with last session's workspaces";
inline constexpr const char* kNewSessionOpenText = "Open workspace from disk";
inline constexpr const char* kNewSessionCreateText = "Create new workspace";
inline constexpr const char* kNewSessionExitText = "Exit Veltrix";

inline constexpr const char* kSaveAllQuestion =
    "Would you like to save all unsaved workspaces before exiting?";
inline constexpr const char* kFilesPrefWriteFailedText =
    "System error. Cannot write files preferences.";
inline constexpr const char* kMruPrefWriteFailedText =
    "System error. Cannot write recent workspace file.";

// Status bar.
inline constexpr const char* kPane0InitialText = "Pane 0 text";
// The three labels of the status-bar lights.
inline constexpr const char* kLightTic = "TIC";
inline constexpr const char* kLightHist = "HIST";
inline constexpr const char* kLightDm = "DM";

// Chart-wide commands.
inline constexpr const char* kIntervalNoChartText =
    "A chart window must be active for the interval to be changed.";
// Refusal texts of the chart-wide commands. CChartCommands picks one by the check that failed; for
// example, Daily on an autoscan chart gets kIntervalAutoscanText.
inline constexpr const char* kIntervalReportText = "The report window interval cannot be changed.";
inline constexpr const char* kIntervalFileText =
    "This function is not available for data imported from a file.";
inline constexpr const char* kIntervalAutoscanText = "You may not change the autoscan interval.";
// kBarSpacingNoChartText is shown through ShowMessage and kBarSpacingReportText through
// ShowMessageBox. The report text's embedded newline splits it over two lines.
inline constexpr const char* kBarSpacingNoChartText =
    "No symbol window has focus for bar space adjustment.";
inline constexpr const char* kBarSpacingReportText =
    "Bar Spacing cannot be applied to a report window.\nPlease select a regular chart window";
inline constexpr const char* kInfoNoChartText =
    "No symbol window has focus for viewing current values.";
inline constexpr const char* kInfoReportText = "Info cannot be generated for the report window.";
// Shown by RefreshChart for a chart whose trade signal sends orders; that chart is then left as it
// is.
inline constexpr const char* kRefreshOrderExecText =
    "Can't refresh a chart with Order Execution enabled. You can turn off Order Execution then "
    "try again.";
inline constexpr const char* kCopyNoChartText =
    "There is no symbol window to copy to the clipboard.";
inline constexpr const char* kCopyReportText = "A report window cannot be copied";
inline constexpr const char* kCopyAutoscanText =
    "The autoscan window can not be copied to the clipboard";
inline constexpr const char* kPrintMemoryText = "Could Not Print--Memory Error Possible.";
// The two tab characters inside the sentence are part of the shown text.
inline constexpr const char* kReportNoChartText =
    "You must create a symbol window with the trade signal \t\tindicator in order to run a "
    "report.";
inline constexpr const char* kReportActiveText = "The report window is already active.";
inline constexpr const char* kPrintDocumentName = "DODU";

// Workspace messages used by the frame itself.
inline constexpr int WS_MSG_NO_FILES = 30008;

// The profile switch of Auto Highlight.
inline constexpr const char* kSettingSection = "Setting";
// The profile section and key of the Auto Highlight switch; CAppState::autoHighlight starts as
// true.
inline constexpr const char* kAutoHighlightValue = "AutoHighlight";
