// What the indicator dialogs do to settings records, apart from showing them: their texts, the
// copy of a record "as format" between the application's table and a chart's, the check and
// the application of the values box, and the refusals of the plot, pane and alert controls.
// Plain functions on CIndicatorSettings records; user-interface thread only (the records are).
#pragma once

#include <string>

#include "indicators/settings.h"

// --- texts ---
inline constexpr const char* kInsertAnalysisCaption = "Insert Analysis";
inline constexpr const char* kFormatIndicatorsCaption = "Format Indicators";
inline constexpr const char* kFormatChartIndicatorsCaption = "Format Active Symbol Window";
inline constexpr const char* kCheckOneText = "Check one or more.";
inline constexpr const char* kDoubleClickAlertText = "Double click to toggle alert state";
inline constexpr const char* kFormatIndicatorButtonText = "Format Indicator";
inline constexpr const char* kFormatTradeSignalButtonText = "Format Trade Signal";
inline constexpr const char* kIndicatorLabelText = "Indicator:";
inline constexpr const char* kParametersLabelText = "Parameters";
inline constexpr const char* kPlotStyleLabelText = "Plot Style";
inline constexpr const char* kSubgraphLabelText = "Subgraph Placement";
inline constexpr const char* kEnableAlertText = "Enable Alert";
inline constexpr const char* kResetFactoryText = "Reset to Veltrix Defaults";
inline constexpr const char* kSaveCustomText = "Save as Custom Defaults";
inline constexpr const char* kResetCustomText = "Reset to Custom Defaults";
inline constexpr const char* kPlotStyleNames[5] = {"Line", "Point", "Histogram", "Bar", "Cross"};

inline constexpr const char* kNoChartFocusText =
    "No symbol window has focus. Please select a symbol window.";
inline constexpr const char* kNoChartFocusClickText =
    "No symbol window has focus.  Please click on symbol window.";
inline constexpr const char* kReportWindowText = "You may not insert indicators on a report window";
inline constexpr const char* kAutoscanWindowText =
    "You may not insert indicators directly on the autoscan window.\n Please use autoscan setup";
inline constexpr const char* kTradeSignalReportWindowText =
    "The TradeSignal Indicator cannot be applied to a report window.\nPlease select a regular "
    "chart window";
inline constexpr const char* kTradeSignalAutoscanText =
    "You may not insert trade signal on the autoscan window.\n Please use autoscan setup for "
    "autoscan";
inline constexpr const char* kNothingToFormatText =
    "Please check at least one indicator other than Trade Signal before formatting indicators";
inline constexpr const char* kOnlyBarPaintText = "This indicator is available only as a bar paint.";
inline constexpr const char* kNotBarPaintText = "This indicator is not available as a bar paint.";
inline constexpr const char* kOnlySubgraph0Text =
    "This indicator is only appropriate on subgraph 0";
inline constexpr const char* kNoAlertText = "This indicator has no alert.";
// A value of the values box that its parameter cannot take: the key, then what it takes.
inline constexpr const char* kBadWholeNumberFormat =
    "The value \"%s\" of %s is not valid. Please enter a whole number.";
inline constexpr const char* kBadNumberFormat =
    "The value \"%s\" of %s is not valid. Please enter a number.";
inline constexpr const char* kBadFlagFormat =
    "The value \"%s\" of %s is not valid. Please enter true or false.";

inline constexpr int kPlotStyleBar = 3;
inline constexpr int kPlotStyleHistogram = 2;
inline constexpr int kPaintKindBarOnly = 1;

// --- copying records ---

// What a copy "as format" takes besides the format itself (the panes, the used plots, the name,
// the current plot formats and the current parameters).
enum FormatCopyExtra : unsigned {
  kCopyAlert = 1u << 0,
  kCopyInserted = 1u << 1,
  kCopyBlocks = 1u << 2,           // money-management and historical-simulation blocks
  kCopyOrderExecSwitch = 1u << 3,  // the order-execution switch word
  kCopyMmFirstWord = 1u << 4,      // the money-management block's first word
  kCopyOrderExec = 1u << 5,        // the whole order-execution block
};
void CopyAsFormat(const CIndicatorSettings& from, CIndicatorSettings& to, unsigned extras = 0);

// --- the values box ---

// The values box of a record: each current parameter's text, one per line.
std::string ValueLinesOf(const CIndicatorSettings& record);
// The keys box: each current parameter's key, one per line.
std::string KeyLinesOf(const CIndicatorSettings& record);
// Empty when every piece of `text` (at most the record's parameter count) reads as a value of
// its parameter's kind; otherwise the message for the first that does not.
std::string CheckValueLines(const CIndicatorSettings& record, const std::string& text);
// The n-th piece of `text` becomes the n-th current parameter, for at most the parameter count
// pieces; fewer pieces change only the first parameters.
void ApplyValueLines(CIndicatorSettings& record, const std::string& text);

// --- the controls that act at once ---

// The message a style choice for plot `plot` is refused with, or null when the record may take
// it: a bar-paint-only plot takes only "Bar", and "Bar" only a plot that can paint bars.
const char* StyleRefusal(const CIndicatorSettings& record, int plot, int style);
// The message moving the record to pane `pane` is refused with, or null: a kind whose first plot
// paints bars stays on the price pane.
const char* SubgraphRefusal(const CIndicatorSettings& record, int pane);
// The message switching the alert on is refused with, or null.
const char* AlertRefusal(const CIndicatorSettings& record, bool on);
// The weight list is hidden for the styles that have no line weight.
bool StyleHasWeight(int style);

// The help topics of the two dialogs' "Help" buttons (the numbers of their commands).
inline constexpr int kInsertAnalysisHelpTopic = 32795;
inline constexpr int kFormatIndicatorsHelpTopic = 32798;
