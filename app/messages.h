// The main window's message numbers and timer ids. Messages travel as queued calls; the numbers
// name them in the log and keep the table of who sends what readable. Plain data, any thread.
#pragma once

#include "feed/feedtypes.h"  // WM_APP and the feed's own messages

inline constexpr int WM_USER = 0x400;

inline constexpr int WM_SHOW_WORKSPACE_MESSAGE = WM_USER + 0;
inline constexpr int WM_RESET_WORKSPACE = WM_USER + 1;
inline constexpr int WM_SET_CURRENT_WORKSPACE = WM_USER + 2;
inline constexpr int WM_SWITCH_WORKSPACE = WM_USER + 3;
inline constexpr int WM_ALERT_CENTER_HIDDEN = WM_USER + 4;
inline constexpr int WM_REBUILD_RECENT_MENU = WM_USER + 8;
inline constexpr int WM_OPEN_NEXT_QUEUED = WM_USER + 9;
inline constexpr int WM_OPEN_QUEUE_STEP = WM_USER + 10;
inline constexpr int WM_SHOW_SCAN_RESULTS = WM_USER + 12;
inline constexpr int WM_SCAN_RESULTS_HIDDEN = WM_USER + 16;
inline constexpr int WM_PRINT_ACTIVE_CAPTURE = WM_USER + 18;
inline constexpr int WM_PRINT_SCREEN_CAPTURE = WM_USER + 19;
inline constexpr int WM_SHOW_NEW_SESSION_SETUP = WM_USER + 21;
inline constexpr int WM_NEW_SESSION_CHOICE = WM_USER + 22;
inline constexpr int WM_SHOW_CHART = WM_USER + 25;
inline constexpr int WM_RUN_TRADESIGNAL_REPORT = WM_USER + 33;
inline constexpr int WM_SHOW_WINDOW = WM_USER + 37;
inline constexpr int WM_NEW_ORDER = WM_USER + 38;

// Timers of the main window and their periods.
inline constexpr int TIMER_SECOND = 1;      // caption and periodic chart refresh
inline constexpr int TIMER_POST_START = 2;  // the post-start step
inline constexpr int TIMER_PRINT_ACTIVE = 3;
inline constexpr int TIMER_PRINT_SCREEN = 4;
inline constexpr int TIMER_STATUS = 6;  // status pane and daily rollover
inline constexpr int TIMER_FINAL_CLOSE = 10;
inline constexpr int TIMER_STARTUP_COMPLETE = 12;
inline constexpr int TIMER_PROFIT_TEST = 13;

inline constexpr int kSecondTimerMs = 1000;
inline constexpr int kPostStartDelayMs = 2000;
inline constexpr int kStartupCompleteDelayMs = 2000;
inline constexpr int kStatusTimerMs = 10000;
inline constexpr int kFinalCloseDelayMs = 5000;
inline constexpr int kPrintDelayMs = 2000;

// New Session Setup choices as posted to the frame.
inline constexpr int NEW_SESSION_LAST = 1;
inline constexpr int NEW_SESSION_CREATE = 2;
inline constexpr int NEW_SESSION_OPEN = 3;
inline constexpr int NEW_SESSION_EXIT = 4;
