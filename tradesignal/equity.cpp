// The equity curve of a trade list: open, high, low and close equity of every bar, its
// drawdowns, the equity line and NTZ exports and the equity bars of a Filter Chart.
#include <algorithm>
#include <limits>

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

namespace {

// The drawdowns of a curve fed bar by bar: peak and trough start at `start`.
class CDrawDownWalk {
 public:
  explicit CDrawDownWalk(double start) : m_peak(start), m_trough(start) {}

  void Add(float high, float low) {
    if (high > m_peak) {
      // A new high closes the drawdown episode; its depth counts toward the average.
      m_peak = m_trough = high;
      m_sum += m_depth;
      ++m_count;
    }
    if (low < m_trough) {
      m_trough = low;
      m_depth = m_peak - m_trough;
      m_maximum = std::max(m_maximum, m_depth);
    }
  }
  CDrawDown Result() const {
    return CDrawDown{m_maximum, (m_sum + m_depth) / static_cast<double>(m_count)};
  }

 private:
  double m_peak, m_trough;
  double m_sum = 0;
  double m_depth = 0;  // of the episode under way
  double m_maximum = 0;
  int64_t m_count = 1;
};

}  // namespace

CDrawDown DrawDowns(const CEquitySeries& series, double start) {
  CDrawDownWalk walk(start);
  const size_t n = series.m_high.size();
  for (size_t j = 0; j < n; ++j) walk.Add(series.m_high[j], series.m_low[j]);
  return walk.Result();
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

// What a walk needs to know of the trades before it starts: the bars it covers, and whether a
// trade of its sides enters before the bar the walk has reached (the second piece of a split
// trade), which only a curve kept whole can take.
struct CWalkPlan {
  CWalkRange range;
  bool overlap = false;
};

// The plans of `count` requests, in one pass over the trades.
void PlanWalks(const std::vector<CTradeRecord>& trades, int32_t n, int32_t openCloseBar,
               const CEquityRequest* requests, int count, CWalkPlan* plans) {
  constexpr int kMostRequests = 3;
  count = std::min(count, kMostRequests);
  bool whole[kMostRequests];
  int32_t walked[kMostRequests];  // the last bar a walk has reached, before any trade: none
  for (int k = 0; k < count; ++k) {
    const CEquityRequest& request = requests[k];
    whole[k] = request.m_equityLine || request.m_ntz || request.m_equityBarSet;
    CWalkRange& r = plans[k].range;
    r.last = whole[k] ? n - 1 : request.m_lastBar < 0 ? n - 1 : std::min(request.m_lastBar, n - 1);
    r.first = whole[k] ? 0 : std::clamp(request.m_firstBar, 0, std::max(r.last, 0));
    plans[k].overlap = false;
    walked[k] = std::numeric_limits<int32_t>::min();
  }
  for (const CTradeRecord& trade : trades) {
    const int32_t close = std::min(trade.m_closeBar == -1 ? openCloseBar : trade.m_closeBar, n - 1);
    if (trade.m_entryBar < 0 || trade.m_entryBar > close) continue;
    for (int k = 0; k < count; ++k) {
      if (!Requested(trade, requests[k])) continue;
      CWalkRange& r = plans[k].range;
      if (!whole[k]) {
        r.first = std::min(r.first, trade.m_entryBar);
        r.last = std::max(r.last, std::min(close + 1, n - 1));
      }
      if (trade.m_entryBar < walked[k]) plans[k].overlap = true;
      walked[k] = std::max(walked[k], close);
    }
  }
}

}  // namespace

namespace {

// Where a walk puts the equity of its bars: the four series, element j - base for bar j.
// Copyable, so that a walk can work on a copy of its curve in registers (see CEquityWalk).
class CSeriesCurve {
 public:
  CSeriesCurve(CEquitySeries& s, int32_t base, int32_t end) : m_s(&s), m_base(base) {
    Resize(s, static_cast<size_t>(end - base + 1));
  }
  // Bars from..to, all flat at `value`.
  void SetFlat(int32_t from, int32_t to, double value) {
    for (int32_t j = from; j <= to; ++j) ::SetFlat(*m_s, At(j), value);
  }
  void Store(int32_t j, const CBarEquity& e, double close) { ::Store(*m_s, At(j), e, close); }
  void Put(int32_t j, float open, float high, float low, float close) {
    const size_t b = At(j);
    m_s->m_open[b] = open;
    m_s->m_high[b] = high;
    m_s->m_low[b] = low;
    m_s->m_close[b] = close;
  }
  CBarEquity Load(int32_t j) const { return ::Load(*m_s, At(j)); }
  double Close(int32_t j) const { return m_s->m_close[At(j)]; }

 private:
  size_t At(int32_t j) const { return static_cast<size_t>(j - m_base); }

  CEquitySeries* m_s;
  int32_t m_base;
};

// A curve of which only the drawdowns are wanted, fed bar by bar. The walk's last bar stays
// open, as the next trade may enter on it and adjust it; the bars before it go into the
// drawdowns. It serves walks in which no trade enters before the bar the walk has reached
// (no trade split by a half-size exit): those never load an earlier bar.
class CDrawDownCurve {
 public:
  explicit CDrawDownCurve(double start) : m_drawDowns(start) {}
  // Bars from..to, all flat at `value`. A flat bar right after another changes no drawdown
  // (neither above the peak nor below the trough the first one left), so of a run only its
  // first bar is fed, and its last stays open.
  void SetFlat(int32_t from, int32_t to, double value) {
    if (from > to) return;
    const float v = static_cast<float>(value);
    Put(from, v, v, v, v);
    if (to > from) Put(to, v, v, v, v);
  }
  void Store(int32_t j, const CBarEquity& e, double close) {
    Put(j, static_cast<float>(e.open), static_cast<float>(e.high), static_cast<float>(e.low),
        static_cast<float>(close));
  }
  void Put(int32_t j, float open, float high, float low, float close) {
    if (j != m_bar) {
      Flush();
      m_bar = j;
    }
    m_open = open;
    m_high = high;
    m_low = low;
    m_close = close;
  }
  // Only the open bar can be loaded.
  CBarEquity Load(int32_t) const { return CBarEquity{m_open, m_high, m_low}; }
  double Close(int32_t) const { return m_close; }
  CDrawDown Result() {
    Flush();
    return m_drawDowns.Result();
  }

 private:
  void Flush() {
    if (m_bar >= 0) m_drawDowns.Add(m_high, m_low);
    m_bar = -1;
  }

  CDrawDownWalk m_drawDowns;
  int32_t m_bar = -1;  // the open bar, -1 before the first
  float m_open = 0, m_high = 0, m_low = 0, m_close = 0;
};

// The curve of all trades when it is written out and no trade enters before the bar the walk
// has reached: its bars go to the series and, as the walk leaves them, to the drawdowns, so
// that the million written bars are not read back for them.
class CSeriesAndDrawDownCurve {
 public:
  CSeriesAndDrawDownCurve(CEquitySeries& s, int32_t base, int32_t end)
      : m_series(s, base, end), m_drawDowns(0.0) {}
  void SetFlat(int32_t from, int32_t to, double value) {
    m_series.SetFlat(from, to, value);
    m_drawDowns.SetFlat(from, to, value);
  }
  void Store(int32_t j, const CBarEquity& e, double close) {
    m_series.Store(j, e, close);
    m_drawDowns.Store(j, e, close);
  }
  void Put(int32_t j, float open, float high, float low, float close) {
    m_series.Put(j, open, high, low, close);
    m_drawDowns.Put(j, open, high, low, close);
  }
  CBarEquity Load(int32_t j) const { return m_drawDowns.Load(j); }
  double Close(int32_t j) const { return m_drawDowns.Close(j); }
  CDrawDown Result() { return m_drawDowns.Result(); }

 private:
  CSeriesCurve m_series;
  CDrawDownCurve m_drawDowns;
};

// How one bar inside a trade moves its equity from the previous close `ref`: the open, high,
// low and close equity less the equity before the bar. Each is one product, as in
// CTradeWalk::Bar: added to a curve's equity it gives the same sum.
struct CMoves {
  double open, high, low, close;
};
inline CMoves Moves(const CBar& bar, double ref, double money, bool isLong) {
  const double o = bar.open, h = bar.high, l = bar.low, c = bar.close;
  if (isLong)
    return CMoves{money * (o - ref), money * (h - ref), money * (l - ref), money * (c - ref)};
  return CMoves{money * (ref - o), money * (ref - l), money * (ref - h), money * (ref - c)};
}

// A trade under way: how it is priced, and where its bars have got to.
struct CTradePlan {
  CTradeRecord* trade = nullptr;
  double money = 0;  // quantity x point value
  double cost = 0;
  int32_t close = 0;  // the exit bar, within the set
  int32_t from = 0;   // the first bar after those Begin walked
  double ref = 0;     // the price the trade was last valued at
};

// One walk over the trades of the requested sides of a request, trade by trade, into a curve.
// The first walk that meets a trade still open closes it on bar `openCloseBar` (its codes
// become two blanks when empty).
template <class Curve>
class CEquityWalk {
 public:
  // bars..end are the walked bars; n > 0 bars in the set.
  CEquityWalk(const std::vector<CBar>& bars, const CTradeParams& params, int32_t openCloseBar,
              const CEquityRequest& request, int32_t base, Curve& curve)
      : m_bars(bars),
        m_params(params),
        m_request(request),
        m_openCloseBar(openCloseBar),
        m_n(static_cast<int32_t>(bars.size())),
        m_curve(curve),
        m_walked(base - 1) {}

  // One function for the compiler (flatten): a bar's equity, worked out by CTradeWalk, then
  // stays in registers on its way to the curve; called, it went through memory in pieces and
  // was read back whole, which stalled the entry and exit bar of every trade.
  __attribute__((flatten)) void Trade(CTradeRecord& trade) {
    CTradePlan t;
    if (!Begin(trade, &t)) return;
    Inner(t, t.from, t.close);
    End(t);
  }

  // Walks `trade` here and in `side`, the walk of one side beside this one: the bars between a
  // trade's first bars and its exit bar are read and valued once for both curves.
  template <class SideCurve>
  __attribute__((flatten)) void TradeBeside(CTradeRecord& trade, CEquityWalk<SideCurve>& side) {
    CTradePlan t, u;
    const bool here = Begin(trade, &t);
    const bool there = side.Begin(trade, &u);
    if (here && there && t.money == u.money && u.from <= t.from && t.close == u.close) {
      side.Inner(u, u.from, t.from);
      InnerWith(t, side, u);
    } else {
      if (here) Inner(t, t.from, t.close);
      if (there) side.Inner(u, u.from, u.close);
    }
    if (here) End(t);
    if (there) side.End(u);
  }

  // Takes the walk flat to bar `end`.
  void Finish(int32_t end) { CarryTo(end); }

 private:
  template <class>
  friend class CEquityWalk;

  CTradeWalk Rules(const CTradePlan& t) const {
    return CTradeWalk{*t.trade, t.money, t.cost, m_params.Has(kTsExitAtClose), m_params.m_trailing};
  }

  // The full rules on bar j of a trade: its entry bar, and bars the walk reached before it.
  void FullRules(const CTradeWalk& walk, int32_t j, double& ref) {
    CBarEquity e = j <= m_walked ? m_curve.Load(j) : CBarEquity{m_equity, m_equity, m_equity};
    walk.Bar(m_bars[static_cast<size_t>(j)], j, m_equity, ref, e);
    m_curve.Store(j, e, m_equity);
  }

  // Starts a trade: closes a trade still open on bar m_openCloseBar, and walks its entry bar
  // and the bars the walk had already reached. False when the walk is done with the trade:
  // not of its sides, outside the bars, or the second piece of a split trade laid over bars
  // already walked.
  bool Begin(CTradeRecord& trade, CTradePlan* t) {
    if (!Requested(trade, m_request)) return false;
    if (trade.m_closeBar == -1) {
      trade.m_closeBar = m_openCloseBar;
      if (trade.m_exitCodes.empty()) trade.m_exitCodes = "  ";
    }
    const int32_t entry = trade.m_entryBar;
    const int32_t close = std::min(trade.m_closeBar, m_n - 1);
    if (entry < 0 || entry > close) return false;

    const int32_t quantity = m_request.m_withMM ? trade.m_quantityMM : trade.m_quantity;
    t->trade = &trade;
    t->money = static_cast<double>(quantity) * m_params.m_pointValues;
    t->cost = m_params.m_pointValues == 1.0f
                  ? m_params.m_costPerTrade
                  : static_cast<double>(quantity) * m_params.m_costPerTrade;
    t->close = close;
    t->ref = trade.m_entryPrice;
    const CTradeWalk walk = Rules(*t);
    if (entry < m_walked) {
      Overlapping(walk, entry, close, t->ref);
      return false;
    }
    // A bar the previous trade ended on keeps that trade's values; the new trade adjusts them.
    CarryTo(entry);
    int32_t j = entry;
    for (; j <= close && (j == entry || j <= m_walked); ++j) FullRules(walk, j, t->ref);
    t->from = j;
    return true;
  }

  // Bars from..to-1 of a trade are valued against the previous close and nothing else: the
  // same arithmetic as the full rules, without their tests on every bar.
  void Inner(CTradePlan& t, int32_t from, int32_t to) {
    double equity = m_equity;
    double ref = t.ref;
    const double money = t.money;
    const bool isLong = t.trade->IsLong();
    // The loop works on a copy of the curve: the running values of a drawdown curve then stay
    // in registers instead of going to memory on every bar (the compiler cannot tell the
    // curve's floats from the bars' it reads).
    Curve curve = m_curve;
    for (int32_t j = from; j < to; ++j) {
      FetchAhead(m_bars.data(), j);
      const CBar& bar = m_bars[static_cast<size_t>(j)];
      const CMoves d = Moves(bar, ref, money, isLong);
      curve.Put(j, static_cast<float>(equity + d.open), static_cast<float>(equity + d.high),
                static_cast<float>(equity + d.low), static_cast<float>(equity + d.close));
      equity += d.close;
      ref = bar.close;
    }
    m_curve = curve;
    m_equity = equity;
    t.ref = ref;
  }

  // Inner for the bars from t.from to the exit bar of a trade that `side` walks too, from the
  // same bar on: the moves of a bar are worked out once and added to both curves' equity.
  template <class SideCurve>
  void InnerWith(CTradePlan& t, CEquityWalk<SideCurve>& side, CTradePlan& u) {
    double equity = m_equity;
    double sideEquity = side.m_equity;
    double ref = t.ref;
    const double money = t.money;
    const bool isLong = t.trade->IsLong();
    Curve curve = m_curve;
    SideCurve sideCurve = side.m_curve;
    for (int32_t j = t.from; j < t.close; ++j) {
      FetchAhead(m_bars.data(), j);
      const CBar& bar = m_bars[static_cast<size_t>(j)];
      const CMoves d = Moves(bar, ref, money, isLong);
      curve.Put(j, static_cast<float>(equity + d.open), static_cast<float>(equity + d.high),
                static_cast<float>(equity + d.low), static_cast<float>(equity + d.close));
      sideCurve.Put(j, static_cast<float>(sideEquity + d.open),
                    static_cast<float>(sideEquity + d.high), static_cast<float>(sideEquity + d.low),
                    static_cast<float>(sideEquity + d.close));
      equity += d.close;
      sideEquity += d.close;
      ref = bar.close;
    }
    m_curve = curve;
    m_equity = equity;
    side.m_curve = sideCurve;
    side.m_equity = sideEquity;
    t.ref = u.ref = ref;
    u.from = t.from;
  }

  // The exit bar, unless Begin walked it, and the bar the walk has reached.
  void End(CTradePlan& t) {
    const CTradeWalk walk = Rules(t);
    for (int32_t j = std::max(t.from, t.close); j <= t.close; ++j) FullRules(walk, j, t.ref);
    m_walked = std::max(m_walked, t.close);
  }

  void CarryTo(int32_t upto) {
    m_curve.SetFlat(m_walked + 1, upto, m_equity);
    m_walked = std::max(m_walked, upto);
  }

  // The second piece of a split trade shares bars already walked with the first: its own
  // equity, counted from 0, is laid on top of theirs, and its result carries to the bars after
  // it.
  void Overlapping(const CTradeWalk& walk, int32_t entry, int32_t close, double ref) {
    double own = 0;
    for (int32_t j = entry; j <= m_walked; ++j) {
      CBarEquity e{own, own, own};
      if (j <= close) walk.Bar(m_bars[static_cast<size_t>(j)], j, own, ref, e);
      CBarEquity sum = m_curve.Load(j);
      sum.open += e.open;
      sum.high += e.high;
      sum.low += e.low;
      m_curve.Store(j, sum, m_curve.Close(j) + own);
    }
    m_equity = m_curve.Close(m_walked);
    if (close <= m_walked) return;
    for (int32_t j = m_walked + 1; j <= close; ++j) {
      CBarEquity e{m_equity, m_equity, m_equity};
      walk.Bar(m_bars[static_cast<size_t>(j)], j, m_equity, ref, e);
      m_curve.Store(j, e, m_equity);
    }
    m_walked = close;
  }

  const std::vector<CBar>& m_bars;
  const CTradeParams& m_params;
  const CEquityRequest& m_request;
  int32_t m_openCloseBar;
  int32_t m_n;
  Curve& m_curve;
  double m_equity = 0;  // close equity of bar m_walked
  int32_t m_walked;     // the last bar whose equity is set
};

// After the walk: the start balance of money management, the drawdowns (unless the walk fed
// them, `fed`), the exports and the equity bars.
CDrawDown FinishSeries(const std::vector<CBar>& bars, const CEquityRequest& request,
                       CEquitySeries& s, const CDrawDown* fed = nullptr) {
  if (request.m_withMM && request.m_startBalance != 0) {
    const float start = request.m_startBalance;
    for (size_t b = 0; b < s.m_close.size(); ++b) {
      s.m_open[b] += start;
      s.m_high[b] += start;
      s.m_low[b] += start;
      s.m_close[b] += start;
    }
  }
  const CDrawDown dd =
      fed != nullptr ? *fed : DrawDowns(s, request.m_withMM ? request.m_startBalance : 0.0);
  if (request.m_equityLine || request.m_ntz) WriteExports(bars, s, request);
  if (request.m_equityBarSet) FillEquityBars(bars, s, *request.m_equityBarSet);
  return dd;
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
  CWalkPlan plan;
  PlanWalks(trades, n, openCloseBar, &request, 1, &plan);
  const CWalkRange& range = plan.range;
  CSeriesCurve curve(s, range.first, range.last);
  CEquityWalk<CSeriesCurve> walk(bars, params, openCloseBar, request, range.first, curve);
  for (CTradeRecord& trade : trades) walk.Trade(trade);
  walk.Finish(range.last);
  return FinishSeries(bars, request, s);
}

void ComputeSideEquities(const std::vector<CBar>& bars, std::vector<CTradeRecord>& trades,
                         const CTradeParams& params, int32_t openCloseBar,
                         const CEquityRequest requests[3], CEquitySeries* series,
                         CDrawDown drawDowns[3], CWalkedBars* walked) {
  const int32_t n = static_cast<int32_t>(bars.size());
  if (n == 0) {
    for (int k = 0; k < 3; ++k)
      drawDowns[k] = ComputeEquity(bars, trades, params, openCloseBar, requests[k], series);
    return;
  }
  openCloseBar = std::clamp(openCloseBar, 0, n - 1);
  // A side walked beside the first: only its drawdowns are wanted, so its curve is fed bar by
  // bar as the walk of all trades passes, with no bars of its own to write and read again.
  CWalkPlan plans[3];
  PlanWalks(trades, n, openCloseBar, requests, 3, plans);
  CWalkRange ranges[3];
  bool beside[3] = {false, false, false};
  for (int k = 0; k < 3; ++k) {
    const CEquityRequest& r = requests[k];
    ranges[k] = plans[k].range;
    beside[k] = k > 0 && !r.m_withMM && !r.m_equityLine && !r.m_ntz && !r.m_equityBarSet &&
                !plans[k].overlap;
  }
  CDrawDownCurve sideCurves[2] = {CDrawDownCurve(0.0), CDrawDownCurve(0.0)};
  CEquityWalk<CDrawDownCurve> sideWalks[2] = {
      {bars, params, openCloseBar, requests[1], ranges[1].first, sideCurves[0]},
      {bars, params, openCloseBar, requests[2], ranges[2].first, sideCurves[1]}};
  auto walkAll = [&](auto& walk) {
    for (CTradeRecord& trade : trades) {
      const int k = trade.IsLong() ? 1 : 2;
      if (beside[k]) {
        walk.TradeBeside(trade, sideWalks[k - 1]);
      } else {
        walk.Trade(trade);
      }
    }
    walk.Finish(ranges[0].last);
  };
  if (walked != nullptr) *walked = CWalkedBars{ranges[0].first, ranges[0].last};
  // The curve of all trades: its drawdowns are fed as it is walked, unless a trade enters
  // before the bar the walk has reached (a split trade) or money management moves it by the
  // start balance; its bars are written out only for the exports and the equity bars, and for
  // the drawdowns that are not fed.
  const CEquityRequest& all = requests[0];
  const bool fed = !plans[0].overlap && !all.m_withMM;
  if (fed && !all.m_equityLine && !all.m_ntz && !all.m_equityBarSet) {
    Resize(*series, 0);
    CDrawDownCurve curve(0.0);
    CEquityWalk<CDrawDownCurve> walk(bars, params, openCloseBar, all, ranges[0].first, curve);
    walkAll(walk);
    drawDowns[0] = curve.Result();
  } else if (fed) {
    CSeriesAndDrawDownCurve curve(*series, ranges[0].first, ranges[0].last);
    CEquityWalk<CSeriesAndDrawDownCurve> walk(bars, params, openCloseBar, all, ranges[0].first,
                                              curve);
    walkAll(walk);
    const CDrawDown drawn = curve.Result();
    drawDowns[0] = FinishSeries(bars, all, *series, &drawn);
  } else {
    CSeriesCurve curve(*series, ranges[0].first, ranges[0].last);
    CEquityWalk<CSeriesCurve> walk(bars, params, openCloseBar, all, ranges[0].first, curve);
    walkAll(walk);
    drawDowns[0] = FinishSeries(bars, all, *series);
  }
  for (int k = 1; k < 3; ++k) {
    if (beside[k]) {
      sideWalks[k - 1].Finish(ranges[k].last);
      drawDowns[k] = sideCurves[k - 1].Result();
    } else {
      drawDowns[k] = ComputeEquity(bars, trades, params, openCloseBar, requests[k], series);
    }
  }
}
