// Every test program starts as the programs do: with the market zone made the process's zone
// before anything converts a time, so a test gives the same result whatever zone the machine
// running it is set to ($VELTRIX_MARKET_TZ chooses another market zone, as for the programs).
#include <cstdio>
#include <cstdlib>

#include "base/localtime.h"

namespace {

const bool g_marketZoneSet = [] {
  const std::string zone = ChosenMarketZone("");
  if (UseMarketTimeZone(zone) != MarketZoneStatus::kOk) {
    std::fprintf(stderr, "%s\n", UnknownZoneText(zone).c_str());
    std::exit(2);
  }
  return true;
}();

}  // namespace
