// The equity curve of a trade list: open, high, low and close equity of every bar, its
// drawdowns, the equity line and NTZ exports and the equity bars of a Filter Chart.
#include <algorithm>

#include "base/localtime.h"
#include "base/prefetch.h"
#include "base/strprintf.h"
#include "data/bar.h"
#include "data/barset.h"
#include "tradesignal/report.h"

namespace {

// One bar's equity while a trade adjusts it; the close is the running close equity.
struct CBarEquity {
  double open = 0;
  double high = 0;
  double low = 0;
};

// How one trade moves the equity of one of its bars. `equity` is the close equity so far and
// `ref` the price the trade was last valued at; both are carried to the trade's next bar.
struct CTradeWalk {
  const CTradeRecord& trade;
  double money;  // quantity x point value
  double cost;
  bool trailingAtClose;  // the EBC option of the trailing exits
  float trailing;

  void Bar(const CBar& bar, int32_t index, double& equity, double& ref, CBarEquity& e) const {
    const bool isLong = trade.IsLong();
    const double o = bar.open, h = bar.high, l = bar.low, c = bar.close;
    if (index == trade.m_entryBar) {
      equity -= cost;
      e.low = std::min(equity, e.low);
      if (trade.m_entryRealTime) EntryBarInRealTime(bar, equity, ref, e);
    } else if (isLong) {
      e.open = equity + money * (o - ref);
      e.low = equity + money * (l - ref);
      e.high = equity + money * (h - ref);
    } else {
      e.open = equity + money * (ref - o);
      e.low = equity + money * (ref - h);
      e.high = equity + money * (ref - l);
    }
    equity += isLong ? money * (c - ref) : money * (ref - c);
    ref = c;
    if (index == trade.m_closeBar) ExitBar(bar, equity, ref, e);
  }

  void EntryBarInRealTime(const CBar& bar, double equity, double ref, CBarEquity& e) const {
    const double o = bar.open, h = bar.high, l = bar.low, c = bar.close;
    if (trade.IsLong()) {
      if (c >= ref) {
        e.high = std::max(e.high, equity + money * (h - ref));
      } else if (trade.m_entryPrice == bar.open) {
        e.open = equity + money * (o - ref);
        e.low = std::min(equity + money * (l - ref), equity);
        e.high = equity + money * (h - ref);
      }
    } else if (c <= ref) {
      e.high = std::max(e.high, equity + money * (ref - l));
    } else if (trade.m_entryPrice == bar.open) {
      e.open = equity + money * (ref - o);
      e.low = std::min(equity + money * (ref - h), equity);
      e.high = equity + money * (ref - l);
    }
  }

  void ExitBar(const CBar& bar, double& equity, double ref, CBarEquity& e) const {
    const bool isLong = trade.IsLong();
    const double x = trade.m_exitPrice;
    equity += isLong ? money * (x - ref) : money * (ref - x);
    const std::string& codes = trade.m_exitCodes;
    const bool up = bar.open<bar.close, down = bar.open> bar.close;
    if (trade.m_exitRealTime && codes.empty()) e.low = equity;
    if (codes == "TR" && !trailingAtClose) {
      if (trailing != 100.0f) {
        if (isLong ? down : up) e.low = std::min(e.open, equity);
      } else if (isLong ? up : down) {
        e.high = equity;
      } else if (isLong ? down : up) {
        e.high = equity;
        e.low = e.open;
      }
    }
    if (codes == "IC" || codes == "ES") {
      e.low = equity;
      if (isLong ? up : down) e.high = e.open;
    }
    // An exit at the open leaves the rest of the bar flat.
    if (!codes.empty() && codes != "  " && trade.m_exitPrice == bar.open) {
      e.high = e.low = equity = e.open;
    }
  }
};

// Every element is written by the walk, so a series reused from the last report needs no
// clearing: a million bars then cost no page faults and no zeroing.
void Resize(CEquitySeries& s, size_t n) {
  s.m_open.resize(n);
  s.m_high.resize(n);
  s.m_low.resize(n);
  s.m_close.resize(n);
}

void SetFlat(CEquitySeries& s, size_t j, double value) {
  const float v = static_cast<float>(value);
  s.m_open[j] = s.m_high[j] = s.m_low[j] = s.m_close[j] = v;
}

void Store(CEquitySeries& s, size_t j, const CBarEquity& e, double close) {
  s.m_open[j] = static_cast<float>(e.open);
  s.m_high[j] = static_cast<float>(e.high);
  s.m_low[j] = static_cast<float>(e.low);
  s.m_close[j] = static_cast<float>(close);
}

CBarEquity Load(const CEquitySeries& s, size_t j) {
  return CBarEquity{s.m_open[j], s.m_high[j], s.m_low[j]};
}

void WriteExports(const std::vector<CBar>& bars, const CEquitySeries& s,
                  const CEquityRequest& request) {
  const size_t every = static_cast<size_t>(std::max(request.m_step, 0)) + 1;
  for (size_t b = 0; b < bars.size(); b += every) {
    const LocalFields f = LocalTimeFields(bars[b].time);
    if (request.m_equityLine) {
      *request.m_equityLine +=
          StrPrintf("%02d%02d%02d\t\t%.2f\n", f.year % 100, f.month, f.day, s.m_close[b]);
    }
    if (request.m_ntz) {
      *request.m_ntz +=
          StrPrintf("%02d%02d%02d\t%02d%02d00\t%.2f\t%.2f\t%.2f\t%.2f\t0\n", f.year, f.month, f.day,
                    f.hour, f.minute, s.m_open[b], s.m_high[b], s.m_low[b], s.m_close[b]);
    }
  }
}

void FillEquityBars(const std::vector<CBar>& bars, const CEquitySeries& s, CBarSet& set) {
  set.ReserveBars(set.GetBars().size() + bars.size());
  for (size_t b = 0; b < bars.size(); ++b) {
    const CBar bar = MakeBar(s.m_open[b], s.m_low[b], s.m_high[b], s.m_close[b], 1, bars[b].time);
    // A File set takes no merged bars; its bars are appended as they come.
    if (set.GetInterval() == BarInterval::File) {
      set.InsertBar(bar, set.GetCount());
    } else {
      set.AddBar(bar);
    }
  }
}

}  // namespace

CDrawDown DrawDowns(const CEquitySeries& series, double start) {
  double peak = start, trough = start, sum = 0, d = 0, maximum = 0;
  int64_t count = 1;
  const size_t n = series.m_high.size();
  for (size_t j = 0; j < n; ++j) {
    if (series.m_high[j] > peak) {
      // A new high closes the drawdown episode; its depth counts toward the average.
      peak = trough = series.m_high[j];
      sum += d;
      ++count;
    }
    if (series.m_low[j] < trough) {
      trough = series.m_low[j];
      d = peak - trough;
      maximum = std::max(maximum, d);
    }
  }
  return CDrawDown{maximum, (sum + d) / static_cast<double>(count)};
}

namespace {

// The bars a walk covers: the requested ones, widened to every trade of the requested sides
// and the bar after its close (a flat bar after an exit can still make a new equity high), and
// the whole set when its bars are written out.
struct CWalkRange {
  int32_t first = 0;
  int32_t last = -1;
};

bool Requested(const CTradeRecord& trade, const CEquityRequest& request) {
  return trade.IsLong() ? request.m_longs : request.m_shorts;
}

CWalkRange WalkRange(const std::vector<CTradeRecord>& trades, int32_t n, int32_t openCloseBar,
                     const CEquityRequest& request) {
  if (request.m_equityLine || request.m_ntz || request.m_equityBarSet) return CWalkRange{0, n - 1};
  CWalkRange r;
  r.last = request.m_lastBar < 0 ? n - 1 : std::min(request.m_lastBar, n - 1);
  r.first = std::clamp(request.m_firstBar, 0, std::max(r.last, 0));
  for (const CTradeRecord& trade : trades) {
    if (!Requested(trade, request)) continue;
    const int32_t close = std::min(trade.m_closeBar == -1 ? openCloseBar : trade.m_closeBar, n - 1);
    if (trade.m_entryBar < 0 || trade.m_entryBar > close) continue;
    r.first = std::min(r.first, trade.m_entryBar);
    r.last = std::max(r.last, std::min(close + 1, n - 1));
  }
  return r;
}

}  // namespace

CDrawDown ComputeEquity(const std::vector<CBar>& bars, std::vector<CTradeRecord>& trades,
                        const CTradeParams& params, int32_t openCloseBar,
                        const CEquityRequest& request, CEquitySeries* series) {
  CEquitySeries local;
  CEquitySeries& s = series ? *series : local;
  const int32_t n = static_cast<int32_t>(bars.size());
  if (n == 0) {
    Resize(s, 0);
    return CDrawDown{};
  }
  openCloseBar = std::clamp(openCloseBar, 0, n - 1);
  const CWalkRange range = WalkRange(trades, n, openCloseBar, request);
  // Bar j of the set is element j - base of the series.
  const int32_t base = range.first;
  const int32_t end = range.last;
  Resize(s, static_cast<size_t>(end - base + 1));
  auto at = [base](int32_t j) { return static_cast<size_t>(j - base); };

  double equity = 0;          // close equity of bar `walked`
  int32_t walked = base - 1;  // the last bar whose equity is set
  auto carryTo = [&](int32_t upto) {
    for (int32_t j = walked + 1; j <= upto; ++j) SetFlat(s, at(j), equity);
    walked = std::max(walked, upto);
  };

  for (CTradeRecord& trade : trades) {
    if (!Requested(trade, request)) continue;
    if (trade.m_closeBar == -1) {
      trade.m_closeBar = openCloseBar;
      if (trade.m_exitCodes.empty()) trade.m_exitCodes = "  ";
    }
    const int32_t entry = trade.m_entryBar;
    const int32_t close = std::min(trade.m_closeBar, n - 1);
    if (entry < 0 || entry > close) continue;

    const int32_t quantity = request.m_withMM ? trade.m_quantityMM : trade.m_quantity;
    const double money = static_cast<double>(quantity) * params.m_pointValues;
    const double cost = params.m_pointValues == 1.0f
                            ? params.m_costPerTrade
                            : static_cast<double>(quantity) * params.m_costPerTrade;
    const CTradeWalk walk{trade, money, cost, params.Has(kTsExitAtClose), params.m_trailing};
    double ref = trade.m_entryPrice;

    if (entry < walked) {
      // The second piece of a split trade shares bars already walked with the first: its own
      // equity, counted from 0, is laid on top of theirs, and its result carries to the bars
      // after it.
      double own = 0;
      for (int32_t j = entry; j <= walked; ++j) {
        const size_t b = at(j);
        CBarEquity e{own, own, own};
        if (j <= close) walk.Bar(bars[static_cast<size_t>(j)], j, own, ref, e);
        CBarEquity sum = Load(s, b);
        sum.open += e.open;
        sum.high += e.high;
        sum.low += e.low;
        Store(s, b, sum, s.m_close[b] + own);
      }
      equity = s.m_close[at(walked)];
      if (close <= walked) continue;
      for (int32_t j = walked + 1; j <= close; ++j) {
        CBarEquity e{equity, equity, equity};
        walk.Bar(bars[static_cast<size_t>(j)], j, equity, ref, e);
        Store(s, at(j), e, equity);
      }
      walked = close;
      continue;
    }

    // A bar the previous trade ended on keeps that trade's values; the new trade adjusts them.
    carryTo(entry);
    auto fullRules = [&](int32_t j) {
      const size_t b = at(j);
      CBarEquity e = j <= walked ? Load(s, b) : CBarEquity{equity, equity, equity};
      walk.Bar(bars[static_cast<size_t>(j)], j, equity, ref, e);
      Store(s, b, e, equity);
    };
    int32_t j = entry;
    for (; j <= close && (j == entry || j <= walked); ++j) fullRules(j);
    // The bars between entry and exit are valued against the previous close and nothing else:
    // the same arithmetic as the full rules, without their tests on every bar.
    float* open = s.m_open.data();
    float* high = s.m_high.data();
    float* low = s.m_low.data();
    float* closeEq = s.m_close.data();
    const int32_t sign = trade.IsLong() ? 1 : -1;
    for (; j < close; ++j) {
      FetchAhead(bars.data(), j);
      const CBar& bar = bars[static_cast<size_t>(j)];
      const size_t b = at(j);
      const double o = bar.open, h = bar.high, l = bar.low, c = bar.close;
      if (sign > 0) {
        open[b] = static_cast<float>(equity + money * (o - ref));
        low[b] = static_cast<float>(equity + money * (l - ref));
        high[b] = static_cast<float>(equity + money * (h - ref));
        equity += money * (c - ref);
      } else {
        open[b] = static_cast<float>(equity + money * (ref - o));
        low[b] = static_cast<float>(equity + money * (ref - h));
        high[b] = static_cast<float>(equity + money * (ref - l));
        equity += money * (ref - c);
      }
      ref = c;
      closeEq[b] = static_cast<float>(equity);
    }
    for (; j <= close; ++j) fullRules(j);
    walked = std::max(walked, close);
  }
  carryTo(end);

  if (request.m_withMM && request.m_startBalance != 0) {
    const float start = request.m_startBalance;
    for (size_t b = 0; b < s.m_close.size(); ++b) {
      s.m_open[b] += start;
      s.m_high[b] += start;
      s.m_low[b] += start;
      s.m_close[b] += start;
    }
  }

  const CDrawDown dd = DrawDowns(s, request.m_withMM ? request.m_startBalance : 0.0);
  if (request.m_equityLine || request.m_ntz) WriteExports(bars, s, request);
  if (request.m_equityBarSet) FillEquityBars(bars, s, *request.m_equityBarSet);
  return dd;
}
