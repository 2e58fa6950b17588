// Live ticks and quotes: how one trade or quote changes one bar set, and how it is routed to
// every set of its symbol.
#include "data/tickaggregation.h"

#include <algorithm>
#include <cmath>

#include "base/localtime.h"
#include "base/log.h"
#include "base/marketclock.h"
#include "data/barset.h"

namespace {

// (q - b) * 100 / q in percent; a quote value repeats a bar value when this is below 0.0001.
bool SameInPercent(float quote, float bar) {
  const double q = quote;
  return std::fabs((q - bar) * 100.0 / q) < 0.0001;
}

}  // namespace

bool IsNearZeroPrice(float price) {
  return std::fabs(price) <= kNearZeroPrice;
}

CLiveChange CBarSet::AddRealTimeTick(int32_t tickTime, int32_t volume, float price, float bid,
                                     float ask) {
  CLiveChange change{GetCount() - 1};
  int& r = change.fromIndex;
  if (m_interval == BarInterval::Minutes) {
    if (m_has_history && !m_load_complete) return change;
    const int32_t n = m_interval_seconds;
    if (n <= 0) {
      LogPrintf("CBarSet::AddTick: error: called for wrong m_interval: %d (symbol: %s)",
                static_cast<int>(m_interval), m_symbol.c_str());
      return change;
    }
    // Slots are aligned to local midnight.
    const int32_t b = tickTime - SecondsOfDay(tickTime) % n;
    CBar bar = MakeTickBar(price, price, price, price, volume, b, tickTime, bid, ask);
    bar.realTime = true;
    int from = r;
    if (m_bars.empty()) {
      InsertBar(bar, 0);
      r = 0;
      from = 0;
    } else if (b > m_bars.back().time) {
      if (m_has_history && !m_live_bar_seen) {
        m_live_bar_seen = true;
        change.refetchHistory = true;
      }
      InsertBar(bar, GetCount());
    } else if (b == m_bars.back().time) {
      UpdateWithTick(m_bars.back(), tickTime, volume, price, bid, ask);
    } else {
      LogPrintf("AddRealTimeTick: tick out of sequence: %s, tick time %d, latest bar time %d",
                m_symbol.c_str(), b, m_bars.back().time);
      return change;
    }
    UpdateIndicatorsFrom(from);
    return change;
  }

  if (m_interval == BarInterval::Ticks) {
    // Live trades wait until the tick history is in: one taken before it would make the
    // history's ticks fall between the set's first and last bar, where they are dropped.
    if (!m_load_complete) return change;
    const CBar bar = MakeBar(price, price, price, price, volume, tickTime, bid, ask);
    if (!m_bars.empty() && tickTime >= m_bars.back().lastTickTime) {
      if (m_bars.back().tickCount < m_ticks_per_bar) {
        UpdateWithTick(m_bars.back(), tickTime, volume, price, bid, ask);
      } else {
        InsertBar(bar, GetCount());
      }
    } else if (m_bars.empty()) {
      InsertBar(bar, 0);
      r = 0;
    } else {
      LogPrintf(
          "CBarSet::AddRealTimeTick: error: tick out of sequence, tick_time: %d, latest: %d, "
          "earliest: %d, (symbol: %s)",
          tickTime, m_bars.back().lastTickTime, m_bars.front().firstTickTime, m_symbol.c_str());
      return change;
    }
    UpdateIndicatorsFrom(r);
    return change;
  }

  LogPrintf("CBarSet::AddTick: error: called for wrong m_interval: %d (symbol: %s)",
            static_cast<int>(m_interval), m_symbol.c_str());
  return change;
}

void CBarSet::AddHistoricTick(int32_t tickTime, int32_t volume, float price) {
  if (m_interval != BarInterval::Ticks) {
    LogPrintf("CBarSet::AddHistoricTick: error: called for wrong m_interval: %d (symbol: %s)",
              static_cast<int>(m_interval), m_symbol.c_str());
    return;
  }
  const CBar bar = MakeBar(price, price, price, price, volume, tickTime);
  if (m_bars.empty()) {
    InsertBar(bar, 0);
  } else if (tickTime >= m_bars.back().lastTickTime) {
    if (m_bars.back().tickCount < m_ticks_per_bar) {
      UpdateWithTick(m_bars.back(), tickTime, volume, price, 0, 0);
    } else {
      InsertBar(bar, GetCount());
    }
  } else if (tickTime <= m_bars.front().firstTickTime) {
    if (m_bars.front().tickCount < m_ticks_per_bar) {
      UpdateWithTick(m_bars.front(), tickTime, volume, price, 0, 0);
    } else {
      InsertBar(bar, 0);
    }
  }
  // A tick between the first and the last bar has no place left and is dropped.
}

CLiveChange CBarSet::AddTickToDaily(int32_t quoteTime, float high, float low, float open,
                                    float last, int32_t totalVolume, bool sessionOpen) {
  const int32_t day = static_cast<int32_t>(LocalMidnight(quoteTime));
  const bool highMissing = IsNearZeroPrice(high);
  const bool lowMissing = IsNearZeroPrice(low);
  const bool openMissing = IsNearZeroPrice(open);
  const int z = int{highMissing} + int{lowMissing} + int{openMissing};
  const int r = GetCount() - 1;

  if (!m_latest_update_bar) {
    if (totalVolume < 0) totalVolume = 0;
    // Two or more missing: the quote knows only its last price. One missing: that one takes the
    // last price, so a lone gap never drags the day's low to zero.
    if (z >= 2 || highMissing) high = last;
    if (z >= 2 || lowMissing) low = last;
    if (z >= 2 || openMissing) open = last;
    if (!m_bars.empty() && !sessionOpen) {
      const CBar& bar = m_bars.back();
      if (SameInPercent(open, bar.open) && SameInPercent(low, bar.low) &&
          SameInPercent(high, bar.high) && SameInPercent(last, bar.close)) {
        return CLiveChange{
            r};  // the market is closed and the quote repeats a day the history holds
      }
    }
    m_latest_update_bar = MakeBar(open, low, high, last, totalVolume, day);
  } else {
    CBar& lub = *m_latest_update_bar;
    if (z < 2) {
      if (!lowMissing) lub.low = std::min(lub.low, low);
      if (!highMissing) lub.high = std::max(lub.high, high);
      if (!openMissing) lub.open = open;
    }
    lub.close = last;
    lub.high = std::max(lub.high, last);
    lub.low = std::min(lub.low, last);
    if (totalVolume >= 0) lub.volume = totalVolume;
    if (lub.time != day) {
      lub.time = day;
      lub = CopyBar(lub);
    }
  }
  if (m_has_history && !m_load_complete) return CLiveChange{r};
  const CLiveChange change = ApplyLubToDailyWeeklyMonthly(r);
  UpdateIndicatorsFrom(change.fromIndex);
  return change;
}

namespace {

bool IsFilterChartSet(const CBarSet& set) {
  const IBarSetOwner* owner = set.GetOwnerFrame();
  return owner != nullptr && owner->IsFilterChart();
}

bool FollowsSymbol(const CBarSet& set, const std::string& symbol) {
  return IsFilterChartSet(set) && set.GetOwnerFrame()->FilterSourceSymbol() == symbol;
}

float PriceForSet(CBarSet& set, float price) {
  if (IsFilterChartSet(set) && set.GetScanOwner() == nullptr) {
    return set.GetOwnerFrame()->ConvertFilterPrice(price);
  }
  return price;
}

int32_t ReferenceLastTime(const CBarSet& set) {
  const std::vector<CBar>& series =
      set.GetInterval() == BarInterval::Daily ? set.GetBars() : set.GetDailyBars();
  return series.empty() ? 0 : series.back().time;
}

}  // namespace

void DistributeRealTimeTick(const std::string& symbol, int32_t time, int32_t volume, float price,
                            float bid, float ask) {
  // The market's today: during a replay the replayed day, whose sets take its trades.
  const int64_t today = LocalMidnight(MarketNow());
  ForEachBarSet([&](CBarSet& set) {
    if (set.GetSymbol() != symbol && !FollowsSymbol(set, symbol)) return;
    if (LocalMidnight(set.m_end) < today) return;
    const BarInterval interval = set.GetInterval();
    if (interval != BarInterval::Minutes && interval != BarInterval::Ticks) return;
    const float setPrice = PriceForSet(set, price);
    const int before = set.GetCount();
    const CLiveChange change = set.AddRealTimeTick(time, volume, setPrice, bid, ask);
    if (interval == BarInterval::Ticks && !set.m_load_complete) return;
    // The first live bar after the history: fetch it again, so the bar that was still open
    // then gets its completed values (a Filter Chart's bars do not come from the feed).
    if (change.refetchHistory && !IsFilterChartSet(set)) {
      DataHost().RequestSymbol(set.GetSymbol(), interval, set.GetIntervalMinutes(), set.m_start,
                               set.m_end, set.GetId(), 0);
    }
    if (set.GetCount() > before) {
      set.NotifyOwner(BarSetNotice::NewBars, 1);
    } else {
      set.NotifyOwner(BarSetNotice::BarsChanged, change.fromIndex);
    }
  });
}

void DistributeDailyQuote(const std::string& symbol, int32_t time, float high, float low,
                          float open, float price, int32_t totalVolume, bool sessionOpen) {
  if (IsNearZeroPrice(price)) return;
  ForEachBarSet([&](CBarSet& set) {
    if (!(set.GetSymbol() == symbol && !set.m_history_only) && !FollowsSymbol(set, symbol)) {
      return;
    }
    float h = high, l = low, o = open, p = price;
    if (IsFilterChartSet(set) && set.GetScanOwner() == nullptr) {
      p = set.GetOwnerFrame()->ConvertFilterPrice(price);
      h = l = o = p;
    }
    const BarInterval interval = set.GetInterval();
    if (interval == BarInterval::Daily || interval == BarInterval::Weekly ||
        interval == BarInterval::Monthly) {
      const int before = set.GetCount();
      const int32_t previousLast = ReferenceLastTime(set);
      const CLiveChange change = set.AddTickToDaily(time, h, l, o, p, totalVolume, sessionOpen);
      // A new day after the history: fetch the last five days again, so the previous day's bar
      // gets its final values.
      if (change.refetchHistory) {
        DataHost().RequestSymbol(set.GetSymbol(), interval, set.GetIntervalMinutes(),
                                 previousLast - 432000, set.m_end, set.GetId(), 0);
      }
      if (set.GetCount() > before) {
        set.NotifyOwner(BarSetNotice::NewBars, 1);
      } else {
        set.NotifyOwner(BarSetNotice::BarsChanged, change.fromIndex);
      }
    }
    IBarSetScanOwner* scan = set.GetScanOwner();
    if (scan != nullptr && !scan->KeepsLive() && !IsSymbolInUseElsewhere(symbol, set.GetId())) {
      DataHost().StopSymbol(symbol);
    }
  });
}
