// The routing of live data to bar sets: every trade and every quote of a symbol reaches each
// registered set that shows the symbol (or follows it as a Filter Chart), and a set whose first
// live bar after the history was just made asks the feed for that history again, so the bar
// that was still open when the history was fetched gets its completed values.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

// Prices at or below this in absolute value count as missing.
inline constexpr float kNearZeroPrice = 0.00001f;
bool IsNearZeroPrice(float price);

// One live trade, for the minute and tick sets of `symbol`.
void DistributeRealTimeTick(const std::string& symbol, int32_t time, int32_t volume, float price,
                            float bid, float ask);

// One quote (the day's high, low, open, last price and total volume), for the daily, weekly and
// monthly sets of `symbol`; `sessionOpen` tells whether its market is trading. A set owned by a
// scan that does not keep live data stops the symbol after its first quote, unless another set
// still uses it.
void DistributeDailyQuote(const std::string& symbol, int32_t time, float high, float low,
                          float open, float price, int32_t totalVolume, bool sessionOpen);
