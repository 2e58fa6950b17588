// The main window's commands: their ids, their menu and tool-tip texts, whether they wait for
// the end of the start-up sequence, the menus they sit in and the toolbar order. Ids keep the
// numbers the commands have always had, so logs and help topics stay comparable.
// Plain data, any thread.
#pragma once

#include <span>

// --- command ids ---
inline constexpr int ID_NEW_CHART_WINDOW = 32771;  // Insert "Chart Window"
inline constexpr int ID_ALERT_CENTER = 32772;
inline constexpr int ID_SHOW_ALERT_CENTER = 32775;  // toolbar
inline constexpr int ID_DELETE_WINDOW = 32776;
inline constexpr int ID_OPEN_WORKSPACE = 32777;
inline constexpr int ID_CLOSE_WORKSPACE = 32778;
inline constexpr int ID_SAVE_WORKSPACE = 32779;
inline constexpr int ID_SAVE_WORKSPACE_AS = 32780;
inline constexpr int ID_SAVE_ALL_WORKSPACES = 32781;
inline constexpr int ID_NEW_WORKSPACE = 32782;
inline constexpr int ID_DELETE_WORKSPACE = 32783;
inline constexpr int ID_OPEN_WS_BUTTON = 32818;
inline constexpr int ID_CLOSE_WS_BUTTON = 32812;
inline constexpr int ID_SAVE_WS_BUTTON = 32819;
inline constexpr int ID_RECENT_FILE_FIRST = 32790;  // 32790-32793
inline constexpr int ID_RECENT_FILE_LAST = 32793;
inline constexpr int ID_PRINT_WORKSPACE_SCREEN = 32789;
inline constexpr int ID_INSERT_SYMBOL = 32794;
inline constexpr int ID_INSERT_ANALYSIS = 32795;
inline constexpr int ID_INSERT_PORTFOLIO_LIST = 32796;
inline constexpr int ID_FORMAT_SYMBOL = 32797;
inline constexpr int ID_FORMAT_INDICATORS = 32798;
inline constexpr int ID_FORMAT_CHART = 32799;
inline constexpr int ID_INFO_WINDOW = 32800;
inline constexpr int ID_STATUS_LINE = 32801;
inline constexpr int ID_AUTOSCAN_RUN = 32807;
inline constexpr int ID_AUTOSCAN_PREVIOUS = 32808;
inline constexpr int ID_AUTOSCAN_NEXT = 32809;
inline constexpr int ID_CHANGE_PASSWORD = 32810;
inline constexpr int ID_SETUP_ANALYSIS = 32813;
inline constexpr int ID_AUTOSCAN_SETUP = 32814;
inline constexpr int ID_MUSIC_ALERT = 32815;
inline constexpr int ID_AUTOSCAN_STOP = 32816;
inline constexpr int ID_AUTOSCAN_RESULTS = 32817;
inline constexpr int ID_PASTE_WINDOW = 32821;
inline constexpr int ID_COPY_WINDOW = 32822;
inline constexpr int ID_OPEN_INFORMATION_WINDOW = 32823;
inline constexpr int ID_DAILY_CHART = 32824;
inline constexpr int ID_WEEKLY_CHART = 32825;
inline constexpr int ID_MONTHLY_CHART = 32826;
inline constexpr int ID_MODIFY_SYMBOL = 32827;
inline constexpr int ID_BAR_SPACE_INCREASE = 32828;
inline constexpr int ID_BAR_SPACE_DECREASE = 32829;
inline constexpr int ID_WORKSPACE_MENU_FIRST = 32833;  // 32833-32840, "Current Workspaces"
inline constexpr int ID_WORKSPACE_MENU_LAST = 32840;
inline constexpr int ID_PRINT_ACTIVE_WINDOW = 32842;
inline constexpr int ID_HELP_TOPICS = 32844;
inline constexpr int ID_EXPORT_FILE = 32845;
inline constexpr int ID_RESET_TIC_SERVER = 32846;
inline constexpr int ID_REFRESH_CURRENT_CHART = 32847;
inline constexpr int ID_FORMAT_TRADE_SIGNAL = 32848;
inline constexpr int ID_FORMAT_TS = 32849;
inline constexpr int ID_TRADESIGNAL_REPORT = 32852;
inline constexpr int ID_PORTFOLIO_PROFIT_TEST = 32863;
inline constexpr int ID_AUTOSCAN_PORTFOLIO = 32864;
inline constexpr int ID_REFRESH_ALL_CHARTS = 32865;
inline constexpr int ID_IMPORT_FILE = 32871;
inline constexpr int ID_MARKET_CLOSED_DAYS = 32889;
inline constexpr int ID_MARKET_TIME_ZONE = 32920;
inline constexpr int ID_MONEY_MANAGEMENT_CALCULATOR = 32890;
inline constexpr int ID_SHOW_TRADE_LOG = 32891;
inline constexpr int ID_REFRESH = 32897;
inline constexpr int ID_REFRESH_ALL = 32898;
inline constexpr int ID_INSTANT_ORDER = 32901;
inline constexpr int ID_VPT_AT_BAR = 32902;
inline constexpr int ID_SR_DISTRIBUTION = 32904;
inline constexpr int ID_AUTO_HIGHLIGHT = 32907;
inline constexpr int ID_WINDOW_CASCADE = 57650;
inline constexpr int ID_WINDOW_TILE_HORZ = 57651;
inline constexpr int ID_WINDOW_TILE_VERT = 57652;
inline constexpr int ID_FILE_PRINT_SETUP = 57606;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_HELP_KEY = 57670;
inline constexpr int ID_VIEW_TOOLBAR = 59392;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;
// Greyed menu items without a command.
inline constexpr int ID_NONE = 0;

// The help topic the help commands open.
inline constexpr int HELP_TOPIC_MAIN = 32844;
// The help page (a file of the help folder) of a topic number; unknown topics open the
// contents page.
const char* HelpPageForTopic(int topic);

// Who carries a command out. Commands whose owner is not part of this program yet are shown
// greyed.
enum class CommandOwner {
  Frame,       // the main frame itself
  Workspaces,  // workspace files and the tab bar
  Charts,      // chart windows and their dialogs
  Later,       // a subsystem that is not in the program yet
  Inert,       // a greyed menu item with no command behind it
};

struct CCommandDef {
  int id;
  const char* menuText;  // "" for toolbar-only commands
  const char* tip;       // tool tip: the second half of the command string
  bool waitsForStartup;  // does nothing before the startup-complete flag is set
  CommandOwner owner;
};

// Every command of the main window, in menu order.
std::span<const CCommandDef> CommandTable();
// The definition of `id`, or null.
const CCommandDef* FindCommand(int id);

// The toolbar, left to right; ID_NONE is a separator.
std::span<const int> ToolbarOrder();

// The menus: a title and its items (ID_NONE with a text: a greyed item; a null text: a
// separator; a submenu title in `submenu`).
struct CMenuItemDef {
  int id;
  const char* text;  // overrides the command's menu text when not null
  const char* submenu = nullptr;
};
struct CMenuDef {
  const char* title;
  std::span<const CMenuItemDef> items;
};
std::span<const CMenuDef> MenuTable();

inline constexpr const char* kRecentFilesMenuText = "Recent Workspace Files...";
inline constexpr const char* kCurrentWorkspacesMenuText = "Current Workspaces";
inline constexpr const char* kNoFilesText = "No Files";
inline constexpr const char* kToolsMenuText = "&Tools";
