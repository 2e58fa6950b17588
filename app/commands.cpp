/*
 * Holds the main window's command table, toolbar order and menu layout as constant arrays, and
 * exposes them through spans and a lookup by id. kCommands defines each command once, with its
 * texts, start-up flag and owner. The toolbar and menu arrays refer to commands only by id; a menu
 * item's own text, when not null, overrides the command's menu text. The arrays sit in an unnamed
 * namespace, so the accessors below are the only way other files reach them.
 */
#include "app/commands.h"

#include <algorithm>
#include <array>

namespace {

using O = CommandOwner;

// One entry per command, in menu order. FindCommand searches this array front to back, so an id
// listed twice would only ever yield its first entry. waitsForStartup is true for commands such as
// Daily Chart and Increase Bar Spacing but false for Decrease Bar Spacing, matching OnBarSpacing,
// where only widening waits. An empty menu text marks a toolbar-only command. The recent-file
// entries cover 32790 to 32793, and the first starts with kNoFilesText. The owner Later (Show
// Trade Log, Instant Order, VPT at This Bar) is what the header says is shown greyed.
constexpr CCommandDef kCommands[] = {
    // File
    {ID_OPEN_WORKSPACE, "&Open Workspace...\tCtrl+O", "Open workspace", true, O::Workspaces},
    {ID_CLOSE_WORKSPACE, "&Close Workspace", "Close workspace", false, O::Workspaces},
    {ID_SAVE_WORKSPACE, "&Save Workspace\tCtrl+S", "Save workspace", false, O::Workspaces},
    {ID_SAVE_WORKSPACE_AS, "Save Workspace &As...", "Save workspace as", false, O::Workspaces},
    {ID_SAVE_ALL_WORKSPACES, "Save A&ll Workspaces\tCtrl+A", "Save all workspaces", false,
     O::Workspaces},
    {ID_NEW_WORKSPACE, "&New Workspace\tCtrl+W", "New workspace", false, O::Workspaces},
    {ID_DELETE_WORKSPACE, "&Delete Workspace\tCtrl+D", "Delete workspace", false, O::Workspaces},
    {ID_OPEN_WS_BUTTON, "", "Open workspace", true, O::Workspaces},
    {ID_CLOSE_WS_BUTTON, "", "Close workspace", false, O::Workspaces},
    {ID_SAVE_WS_BUTTON, "", "Save workspace", false, O::Workspaces},
    {ID_RECENT_FILE_FIRST, kNoFilesText, "Open this workspace file", true, O::Frame},
    {ID_RECENT_FILE_FIRST + 1, "", "Open this workspace file", true, O::Workspaces},
    {ID_RECENT_FILE_FIRST + 2, "", "Open this workspace file", true, O::Workspaces},
    {ID_RECENT_FILE_LAST, "", "Open this workspace file", true, O::Workspaces},
    {ID_EXPORT_FILE, "Output ASCII Data File", "Export To File", false, O::Charts},
    {ID_IMPORT_FILE, "Import From Text File", "Import From File", false, O::Charts},
    {ID_FILE_PRINT_SETUP, "P&rint Setup...", "Change the printer and printing options", false,
     O::Frame},
    {ID_PRINT_ACTIVE_WINDOW, "Print Active Window", "Print active window", true, O::Frame},
    {ID_PRINT_WORKSPACE_SCREEN, "Print Workspace Screen", "Print workspace screen", true, O::Frame},
    {ID_APP_EXIT, "E&xit\tCtrl+X", "Quit the application", false, O::Frame},
    // Edit
    {ID_COPY_WINDOW, "Copy active Window", "Copy window", true, O::Workspaces},
    {ID_PASTE_WINDOW, "Paste Symbol Window", "Paste window", false, O::Workspaces},
    {ID_DELETE_WINDOW, "Delete Window", "Delete window", false, O::Workspaces},
    // Insert
    {ID_NEW_CHART_WINDOW, "Chart Window", "New chart window", true, O::Charts},
    {ID_INSERT_SYMBOL, "Symbol", "Insert symbol", true, O::Charts},
    {ID_INSERT_ANALYSIS, "Analysis", "Insert Analysis", false, O::Charts},
    {ID_SETUP_ANALYSIS, "", "Setup Analysis", false, O::Charts},
    {ID_INSERT_PORTFOLIO_LIST, "Insert Portfolio Data List", "Insert Portfolio Data List", false,
     O::Frame},
    // Format
    {ID_FORMAT_SYMBOL, "Symbol", "Format Symbol", true, O::Charts},
    {ID_MODIFY_SYMBOL, "", "Modify symbol", true, O::Charts},
    {ID_FORMAT_INDICATORS, "Indicators", "Format Indicators", false, O::Charts},
    {ID_FORMAT_CHART, "Chart", "Format Chart", true, O::Charts},
    {ID_FORMAT_TRADE_SIGNAL, "Trade Signal", "Format Trade Signal", true, O::Charts},
    {ID_FORMAT_TS, "", "Apply Trade Signal Using Global Formats", false, O::Charts},
    // View
    {ID_VIEW_TOOLBAR, "&Toolbar", "Show or hide the toolbar", false, O::Frame},
    {ID_VIEW_STATUS_BAR, "&Status Bar", "Show or hide the status bar", false, O::Frame},
    {ID_INFO_WINDOW, "Info Window", "Info Window", true, O::Frame},
    {ID_OPEN_INFORMATION_WINDOW, "", "Open Information Window", true, O::Frame},
    {ID_STATUS_LINE, "Status Line", "Status Line", false, O::Frame},
    {ID_DAILY_CHART, "Daily Chart", "Daily", true, O::Frame},
    {ID_WEEKLY_CHART, "Weekly Chart", "Weekly", true, O::Frame},
    {ID_MONTHLY_CHART, "Monthly Chart", "Monthly", true, O::Frame},
    {ID_BAR_SPACE_INCREASE, "Increase bar spacing", "Increase bar spacing", true, O::Frame},
    {ID_BAR_SPACE_DECREASE, "Decrease bar spacing", "Decrease bar spacing", false, O::Frame},
    {ID_REFRESH_CURRENT_CHART, "Refresh Current Chart", "Refresh Current Chart", true, O::Frame},
    {ID_REFRESH, "", "Refresh", true, O::Frame},
    {ID_REFRESH_ALL_CHARTS, "Refresh All Charts", "Refresh All Charts", false, O::Frame},
    {ID_REFRESH_ALL, "", "Refresh All Charts", false, O::Frame},
    // Tools
    {ID_ALERT_CENTER, "Alert Center", "Alert Center", true, O::Frame},
    {ID_SHOW_ALERT_CENTER, "", "Show Alert Center ", false, O::Frame},
    {ID_SHOW_TRADE_LOG, "Show &Trade Log\tCtrl+T", "Show Trade Log", false, O::Later},
    {ID_AUTO_HIGHLIGHT, "Auto Highlight", "Auto Highlight", false, O::Frame},
    {ID_AUTOSCAN_SETUP, "AutoScan Setup", "AutoScan Setup", false, O::Frame},
    {ID_AUTOSCAN_RUN, "Run AutoScan", "Run Autoscan", false, O::Frame},
    {ID_AUTOSCAN_STOP, "Stop AutoScan", "Stop AutoScan", false, O::Frame},
    {ID_AUTOSCAN_RESULTS, "AutoScan Results", "AutoScan Results", false, O::Frame},
    {ID_AUTOSCAN_PORTFOLIO, "Portfolio AutoScan", "Portfolio AutoScan", false, O::Frame},
    {ID_AUTOSCAN_PREVIOUS, "Previous AutoScan Symbol", "Previous Autoscan symbol", false, O::Frame},
    {ID_AUTOSCAN_NEXT, "Next AutoScan Symbol", "Next Autoscan symbol", false, O::Frame},
    {ID_PORTFOLIO_PROFIT_TEST, "Portfolio Manager AutoScan Profit Test",
     "Portfolio Manager Profit Test", false, O::Frame},
    {ID_MUSIC_ALERT, "Music Alert", "Music Alert", false, O::Frame},
    {ID_CHANGE_PASSWORD, "Change Password", "Change Password", false, O::Frame},
    {ID_RESET_TIC_SERVER, "Reset Tic Server", "Reset Tic Server", true, O::Frame},
    {ID_TRADESIGNAL_REPORT, "TradeSignal Report", "Indicator Report", false, O::Frame},
    {ID_MARKET_CLOSED_DAYS, "Customize market closed days", "Customize Market Closed Days", false,
     O::Frame},
    {ID_MARKET_TIME_ZONE, "Market Time Zone...", "Market Time Zone", false, O::Frame},
    {ID_MONEY_MANAGEMENT_CALCULATOR, "Money Management Calculator", "Money Management Calculator",
     false, O::Charts},
    {ID_INSTANT_ORDER, "Instant Order Execution", "Instant Order Execution", false, O::Later},
    {ID_VPT_AT_BAR, "VPT at This Bar\tCtrl+Z", "VPT at This Bar", false, O::Later},
    {ID_SR_DISTRIBUTION, "Support / Resistance Distribution ", "Support / Resistance Distribution",
     false, O::Frame},
    // Window
    {ID_WINDOW_CASCADE, "Cascade", "Arrange windows so they overlap", false, O::Frame},
    {ID_WINDOW_TILE_HORZ, "Horizontal Tile", "Arrange windows as non-overlapping tiles", false,
     O::Frame},
    {ID_WINDOW_TILE_VERT, "Vertical Tile", "Arrange windows as non-overlapping tiles", false,
     O::Frame},
    // Current workspaces
    {ID_WORKSPACE_MENU_FIRST + 0, "Workspace 1: Empty", "Show workspace 1", false, O::Frame},
    {ID_WORKSPACE_MENU_FIRST + 1, "Workspace 2: Empty", "Show workspace 2", false, O::Frame},
    {ID_WORKSPACE_MENU_FIRST + 2, "Workspace 3: Empty", "Show workspace 3", false, O::Frame},
    {ID_WORKSPACE_MENU_FIRST + 3, "Workspace 4: Empty", "Show workspace 4", false, O::Frame},
    {ID_WORKSPACE_MENU_FIRST + 4, "Workspace 5: Empty", "Show workspace 5", false, O::Frame},
    {ID_WORKSPACE_MENU_FIRST + 5, "Workspace 6: Empty", "Show workspace 6", false, O::Frame},
    {ID_WORKSPACE_MENU_FIRST + 6, "Workspace 7: Empty", "Show workspace 7", false, O::Frame},
    {ID_WORKSPACE_MENU_FIRST + 7, "Workspace 8: Empty", "Show workspace 8", false, O::Frame},
    // Help
    {ID_HELP_TOPICS, "&Help Topics", "Help Topics", false, O::Frame},
    {ID_HELP_KEY, "", "Help", false, O::Frame},
    {ID_APP_ABOUT, "&About Veltrix...", "About", false, O::Frame},
};

// The toolbar from left to right; each ID_NONE is a separator. The separators make groups:
// workspace buttons, copy and paste, the three interval buttons, the two bar-spacing buttons and
// so on. Every other id here has an entry in kCommands, so FindCommand returns non-null for each
// button. Some of them (ID_OPEN_WS_BUTTON, ID_MODIFY_SYMBOL, ID_SETUP_ANALYSIS, ID_FORMAT_TS) have
// an empty menu text and appear only here.
constexpr int kToolbar[] = {
    ID_OPEN_WS_BUTTON,
    ID_CLOSE_WS_BUTTON,
    ID_SAVE_WS_BUTTON,
    ID_PRINT_ACTIVE_WINDOW,
    ID_NONE,
    ID_COPY_WINDOW,
    ID_PASTE_WINDOW,
    ID_NONE,
    ID_OPEN_INFORMATION_WINDOW,
    ID_MODIFY_SYMBOL,
    ID_NONE,
    ID_DAILY_CHART,
    ID_WEEKLY_CHART,
    ID_MONTHLY_CHART,
    ID_NONE,
    ID_SETUP_ANALYSIS,
    ID_FORMAT_TS,
    ID_MONEY_MANAGEMENT_CALCULATOR,
    ID_TRADESIGNAL_REPORT,
    ID_NONE,
    ID_BAR_SPACE_INCREASE,
    ID_BAR_SPACE_DECREASE,
    ID_NONE,
    ID_AUTOSCAN_RUN,
    ID_PORTFOLIO_PROFIT_TEST,
    ID_AUTOSCAN_PREVIOUS,
    ID_AUTOSCAN_NEXT,
    ID_NONE,
    ID_MUSIC_ALERT,
    ID_MARKET_CLOSED_DAYS,
    ID_NONE,
    ID_INSTANT_ORDER,
    ID_NONE,
    ID_APP_ABOUT,
    ID_SR_DISTRIBUTION,
};

// {ID_NONE, nullptr} entries are separators. The two ID_NONE entries with an empty text and a
// submenu title carry the Recent Workspace Files and Current Workspaces submenus. Their empty text
// is not null, so by the header's rule they are not separators.
constexpr CMenuItemDef kFileItems[] = {
    {ID_OPEN_WORKSPACE, nullptr},
    {ID_CLOSE_WORKSPACE, nullptr},
    {ID_SAVE_WORKSPACE, nullptr},
    {ID_SAVE_WORKSPACE_AS, nullptr},
    {ID_SAVE_ALL_WORKSPACES, nullptr},
    {ID_NEW_WORKSPACE, nullptr},
    {ID_DELETE_WORKSPACE, nullptr},
    {ID_NONE, nullptr},
    {ID_NONE, "", kRecentFilesMenuText},
    {ID_NONE, "", kCurrentWorkspacesMenuText},
    {ID_NONE, nullptr},
    {ID_IMPORT_FILE, nullptr},
    {ID_EXPORT_FILE, nullptr},
    {ID_NONE, nullptr},
    {ID_PRINT_ACTIVE_WINDOW, nullptr},
    {ID_PRINT_WORKSPACE_SCREEN, nullptr},
    {ID_FILE_PRINT_SETUP, nullptr},
    {ID_NONE, nullptr},
    {ID_APP_EXIT, nullptr},
};
// The three window commands with no separator between them.
constexpr CMenuItemDef kEditItems[] = {
    {ID_COPY_WINDOW, nullptr},
    {ID_PASTE_WINDOW, nullptr},
    {ID_DELETE_WINDOW, nullptr},
};
// The last five entries have ID_NONE with their own text, so they are greyed items with no
// command. Their text is shown exactly as written.
constexpr CMenuItemDef kInsertItems[] = {
    {ID_NEW_CHART_WINDOW, nullptr},
    {ID_INSERT_SYMBOL, nullptr},
    {ID_INSERT_ANALYSIS, nullptr},
    {ID_INSERT_PORTFOLIO_LIST, nullptr},
    {ID_NONE, nullptr},
    {ID_NONE, "Quote WIndow"},
    {ID_NONE, "Radar Window"},
    {ID_NONE, "Trend Line"},
    {ID_NONE, "%Range"},
    {ID_NONE, "Erase"},
};
// Every text here is null, so each item takes its kCommands menu text. For example,
// ID_FORMAT_SYMBOL shows "Symbol", the same text ID_INSERT_SYMBOL shows under Insert.
constexpr CMenuItemDef kFormatItems[] = {
    {ID_FORMAT_SYMBOL, nullptr},
    {ID_FORMAT_INDICATORS, nullptr},
    {ID_FORMAT_CHART, nullptr},
    {ID_FORMAT_TRADE_SIGNAL, nullptr},
};
// Zoom In and Zoom Out are greyed items with no command. The two refresh commands come last, after
// a separator.
constexpr CMenuItemDef kViewItems[] = {
    {ID_VIEW_TOOLBAR, nullptr},
    {ID_VIEW_STATUS_BAR, nullptr},
    {ID_NONE, nullptr},
    {ID_INFO_WINDOW, nullptr},
    {ID_STATUS_LINE, nullptr},
    {ID_NONE, nullptr},
    {ID_DAILY_CHART, nullptr},
    {ID_WEEKLY_CHART, nullptr},
    {ID_MONTHLY_CHART, nullptr},
    {ID_BAR_SPACE_INCREASE, nullptr},
    {ID_BAR_SPACE_DECREASE, nullptr},
    {ID_NONE, "Zoom In"},
    {ID_NONE, "Zoom Out"},
    {ID_NONE, nullptr},
    {ID_REFRESH_CURRENT_CHART, nullptr},
    {ID_REFRESH_ALL_CHARTS, nullptr},
};
// Two entries per source line only for layout; menu order follows the initializer, left then
// right, row by row: Alert Center, Show Trade Log, Auto Highlight, separator, AutoScan Setup, and
// so on.
constexpr CMenuItemDef kToolsItems[] = {
    {ID_ALERT_CENTER, nullptr},       {ID_SHOW_TRADE_LOG, nullptr},
    {ID_AUTO_HIGHLIGHT, nullptr},     {ID_NONE, nullptr},
    {ID_AUTOSCAN_SETUP, nullptr},     {ID_AUTOSCAN_RUN, nullptr},
    {ID_AUTOSCAN_STOP, nullptr},      {ID_AUTOSCAN_RESULTS, nullptr},
    {ID_AUTOSCAN_PORTFOLIO, nullptr}, {ID_AUTOSCAN_PREVIOUS, nullptr},
    {ID_AUTOSCAN_NEXT, nullptr},      {ID_PORTFOLIO_PROFIT_TEST, nullptr},
    {ID_MUSIC_ALERT, nullptr},        {ID_NONE, nullptr},
    {ID_TRADESIGNAL_REPORT, nullptr}, {ID_MONEY_MANAGEMENT_CALCULATOR, nullptr},
    {ID_SR_DISTRIBUTION, nullptr},    {ID_INSTANT_ORDER, nullptr},
    {ID_VPT_AT_BAR, nullptr},         {ID_NONE, nullptr},
    {ID_MARKET_CLOSED_DAYS, nullptr}, {ID_MARKET_TIME_ZONE, nullptr},
    {ID_CHANGE_PASSWORD, nullptr},    {ID_RESET_TIC_SERVER, nullptr},
};
// The three arrangement commands, with ids 57650 to 57652.
constexpr CMenuItemDef kWindowItems[] = {
    {ID_WINDOW_CASCADE, nullptr},
    {ID_WINDOW_TILE_HORZ, nullptr},
    {ID_WINDOW_TILE_VERT, nullptr},
};
// Help Topics and About, split by a separator.
constexpr CMenuItemDef kHelpItems[] = {
    {ID_HELP_TOPICS, nullptr},
    {ID_NONE, nullptr},
    {ID_APP_ABOUT, nullptr},
};

// The menu bar from left to right. The ampersand marks each mnemonic: F&ormat makes O the key,
// leaving F to &File. Tools takes its title from kToolsMenuText.
constexpr CMenuDef kMenus[] = {
    {"&File", kFileItems},     {"&Edit", kEditItems}, {"&Insert", kInsertItems},
    {"F&ormat", kFormatItems}, {"&View", kViewItems}, {kToolsMenuText, kToolsItems},
    {"&Window", kWindowItems}, {"&Help", kHelpItems},
};

}  // namespace

// Each array converts to a span of its full length. The arrays have static storage, so the
// returned views stay valid for the whole run.
std::span<const CCommandDef> CommandTable() {
  return kCommands;
}

// A linear search over kCommands. The returned pointer points into the static array. ID_NONE (0)
// finds nothing, since no entry has id 0.
const CCommandDef* FindCommand(int id) {
  const auto it = std::find_if(std::begin(kCommands), std::end(kCommands),
                               [id](const CCommandDef& c) { return c.id == id; });
  return it == std::end(kCommands) ? nullptr : &*it;
}

// Separators appear as ID_NONE values in the returned span.
std::span<const int> ToolbarOrder() {
  return kToolbar;
}

// The eight menus, in menu-bar order.
std::span<const CMenuDef> MenuTable() {
  return kMenus;
}

// Groups topic ids into four pages, and every unlisted id falls to index.html. For example,
// ID_WEEKLY_CHART gives charts.html, while HELP_TOPIC_MAIN (the same number as ID_HELP_TOPICS) and
// ID_APP_EXIT give index.html.
const char* HelpPageForTopic(int topic) {
  switch (topic) {
    case ID_PRINT_ACTIVE_WINDOW:
    case ID_PRINT_WORKSPACE_SCREEN:
      return "printing.html";
    case ID_DAILY_CHART:
    case ID_WEEKLY_CHART:
    case ID_MONTHLY_CHART:
    case ID_BAR_SPACE_INCREASE:
    case ID_BAR_SPACE_DECREASE:
      return "charts.html";
    case ID_INSERT_ANALYSIS:
    case ID_FORMAT_INDICATORS:
    case ID_INFO_WINDOW:
      return "indicators.html";
    default:
      return "index.html";
  }
}
