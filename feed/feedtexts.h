// The feed's texts for the user, as they are shown.
#pragma once

inline constexpr const char* kUnableToInitializeText = "Unable to initialize MDCAPI!";
// A printf format taking one int; it ends in a newline.
inline constexpr const char* kBuildRequiredFormat =
    "This application requires MDCAPI.DLL build %d or greater.\n";
inline constexpr int kRequiredMdcBuild = 75;

// The request-error text is built from this, the symbol, kMdcErrorText, one server line for each
// refusing server, and then kResubmitText.
inline constexpr const char* kRequestedSymbolText = "Requested Symbol: ";
inline constexpr const char* kMdcErrorText =
    "\nMDC Error occurred with the following server(s)\n\n";
inline constexpr const char* kHistoryServerLine = "  History Server\n";
inline constexpr const char* kTickServerLine = "  Tick Server\n";
inline constexpr const char* kDataManagerLine = "  Data Manager\n";
inline constexpr const char* kResubmitText =
    "\nYou should resubmit the request when the problem is resolved";

// Both no-data texts open and close with blank lines, so kServerDownText can follow either of them
// directly.
inline constexpr const char* kNoHistoryDataText = "\nNo history data was returned\n\n";
inline constexpr const char* kNoBarDataText = "\nNo bar data was returned\n\n";
inline constexpr const char* kServerDownText =
    "Feed Server might be down at this time or\n"
    "you should check the symbol and resubmit the request";

// The symbol comes first in each completion format, then the interval, either as text or as a
// count of minutes or ticks; the two tick formats also take the number of bars.
inline constexpr const char* kHistoryCompleteFormat = "%s %s complete";
inline constexpr const char* kMinuteCompleteFormat = "%s %d minute complete";
inline constexpr const char* kMinutePartialFormat = "%s %d minute partial";
inline constexpr const char* kTickCompleteFormat = "%s %d-Tick complete (%d bars)";
inline constexpr const char* kTickIncompleteFormat = "%s %d-Tick incomplete (%d bars)";

// Refers the user to Change Password, which logs on again with new account settings through
// CInetIf::Reinitialise.
inline constexpr const char* kInvalidAccountText =
    "The MDC Userid or password is invalid.\n"
    "No data will be downloaded unless this is corrected.\n"
    "Use Tools->Change Password to enter correct userid and password.";
