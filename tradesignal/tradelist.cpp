// The trade list: the per-bar records of a pass turned into trades, with the counts the report
// needs, and the gated list of a Filter Chart.
#include <algorithm>
#include <limits>
#include <utility>

#include "base/prefetch.h"
#include "data/barset.h"
#include "tradesignal/tradesignal.h"

namespace {

// What the walk reads of one bar: the bar's own record, or a Filter Chart's gated view of its
// source's record.
struct CWalkBar {
  const CTradeSignalBar* rec = nullptr;  // the exit codes and excursions come from here
  bool entered = false;
  bool exited = false;
  int32_t side = 0;                  // of the entry
  int32_t entryPosition = 0;         // the position code the entry took
  int32_t position = 0;              // the position code at the end of the bar (read on an exit)
  int32_t entryEndPosition = 0;      // the position code at the end of an entry's bar
  bool entryClosedByDayEnd = false;  // the entry was closed on its bar by ED or RC alone
  // The exit took half the trade out (a half-size exit) and the end of the day the rest, at
  // exitPrice2, on the same bar.
  bool restExited = false;
  float entryPrice = 0;
  float exitPrice = 0;
  float exitPrice2 = 0;
  bool entryRealTime = false;
  bool exitRealTime = false;
  bool realTimeSignal = false;
};

struct CWalkParams {
  int32_t contractSize = 1;
  float pointValues = 1;
  bool skipLong = false;
  bool skipShort = false;
};

inline int32_t Sign(int32_t v) {
  return v > 0 ? 1 : v < 0 ? -1 : 0;
}

// An entry counted for the Real Time Signal Accuracy: one whose bar ends in a trade entered on a
// signal (+-2: not a re-entry, not one the bar's own rules closed, not one on the last bar of
// the pass), or one closed on its bar by the end of the day alone, which a day trader could act
// on as the signal came.
bool IsSignalEntry(const CWalkBar& w) {
  return w.entryEndPosition == 2 || w.entryEndPosition == -2 || w.entryClosedByDayEnd;
}

// Steps 1 to 4 of the list over bars first..last; `at(b)` gives the walk's view of bar b.
template <class At>
void WalkTrades(const CBar* bars, int first, int last, const CWalkParams& wp, At at,
                std::vector<CTradeRecord>* trades, CTradeListCounts* counts, int32_t* selectBar,
                int32_t* selectedTrade) {
  trades->clear();
  CTradeListCounts c;
  int open = -1;
  // The open trade's excursions are those of the last bar it was held through. They are priced
  // when the walk leaves the trade (or splits it), so that a bar inside a trade reads only the
  // flags of its record: on a long history the walk waits on memory, not on arithmetic.
  const CTradeSignalBar* heldThrough = nullptr;
  const auto priceExcursions = [&] {
    if (!heldThrough || open < 0) return;
    CTradeRecord& t = (*trades)[open];
    const double perPoint = static_cast<double>(t.m_quantity) * wp.pointValues;
    t.m_maxAdverseMoney = static_cast<float>(heldThrough->m_maxAdverse * perPoint);
    t.m_maxFavorableMoney = static_cast<float>(heldThrough->m_maxFavorable * perPoint);
    heldThrough = nullptr;
  };
  double highest = -std::numeric_limits<double>::infinity();
  const double money = static_cast<double>(wp.contractSize) * wp.pointValues;
  for (int b = first; b <= last; ++b) {
    FetchAhead(bars, b);
    const CBar& bar = bars[b];
    const CWalkBar w = at(b);
    const CTradeSignalBar& rec = *w.rec;

    highest = std::max(highest, static_cast<double>(bar.high));
    c.m_buyHoldMaxDD = std::max(c.m_buyHoldMaxDD, (highest - bar.low) * money);

    bool exitedOpen = false;
    if (w.exited && open >= 0) {
      priceExcursions();
      CTradeRecord& t = (*trades)[open];
      t.m_exitPrice = w.exitPrice;
      t.m_exitCodes = rec.FirstExitCodes();
      t.m_exitTime = bar.time;
      t.m_closeBar = b;
      t.m_exitRealTime = w.exitRealTime;
      exitedOpen = true;
      if (w.position == 7 || w.position == -7 || w.restExited) {
        const int32_t half = t.m_quantity / 2;
        t.m_quantity = half;
        t.m_quantityMM = half;
        t.m_lot = 2;
        CTradeRecord rest = t;
        rest.m_quantity = wp.contractSize - half;
        rest.m_quantityMM = rest.m_quantity;
        rest.m_closeBar = -1;
        rest.m_exitCodes.clear();
        rest.m_exitRealTime = 0;
        if (w.restExited) {
          rest.m_exitPrice = w.exitPrice2;
          rest.m_exitCodes = rec.SecondExitCodes();
          rest.m_closeBar = b;
          trades->push_back(std::move(rest));
          open = -1;
        } else {
          trades->push_back(std::move(rest));
          open = static_cast<int>(trades->size()) - 1;
        }
      } else {
        open = -1;
      }
    }

    int enteredTrade = -1;
    if (w.entered && !(w.side < 0 && wp.skipShort) && !(w.side > 0 && wp.skipLong)) {
      CTradeRecord& t = trades->emplace_back();
      t.m_position = w.entryPosition;
      t.m_entryBar = b;
      t.m_openBar = b;
      t.m_entryTime = bar.time;
      t.m_entryPrice = w.entryPrice;
      t.m_quantity = wp.contractSize;
      t.m_quantityMM = wp.contractSize;
      t.m_lot = 1;
      t.m_closeBar = -1;
      t.m_entryRealTime = w.entryRealTime;
      t.m_exitTime = bar.time;
      t.m_exitPrice = bar.close;
      if (rec.m_exit2) {
        t.m_exitPrice = rec.m_exitPrice2;
        t.m_exitCodes = rec.SecondExitCodes();
        t.m_closeBar = b;
        t.m_exitRealTime = 0;
      } else {
        priceExcursions();
        open = static_cast<int>(trades->size()) - 1;
        exitedOpen = false;  // the bar closed the trade before, not this one
      }
      if (IsSignalEntry(w)) ++c.m_signalEntries;
      enteredTrade = static_cast<int>(trades->size()) - 1;
    }

    if (!trades->empty() && w.realTimeSignal) ++c.m_realTimeBars;

    if (open >= 0 && !exitedOpen) {
      CTradeRecord& t = (*trades)[open];
      ++t.m_barsHeld;
      ++t.m_barsHeld2;
      heldThrough = &rec;
      if (b == last) {
        t.m_exitPrice = bar.close;
        t.m_exitTime = bar.time;
      }
    }

    if (b == *selectBar) {
      const int trade = enteredTrade >= 0 ? enteredTrade : open;
      if (trade >= 0) {
        *selectedTrade = trade;
        *selectBar = -1;
      }
    }
  }
  priceExcursions();
  if (counts) *counts = c;
}

}  // namespace

void CTradeSignalIndicator::BuildTradeList(int first, int last, CTradeListCounts* counts) {
  m_trades.clear();
  const int count = PassEnd();
  first = std::max(first, 0);
  last = std::min(last, count - 1);
  if (counts) *counts = CTradeListCounts();
  if (first > last) return;
  if (IsFilterChart()) {
    if (CTradeSignalIndicator* source = m_chart->SourceTradeSignal()) {
      BuildFilterTradeList(*source, first, last, counts);
      return;
    }
  }
  CWalkParams wp;
  wp.contractSize = m_contractSize;
  wp.pointValues = m_pointValues;
  wp.skipShort = m_view.m_viewLong != 0;
  wp.skipLong = m_view.m_viewShort != 0;
  const CTradeSignalBar* recs = m_bars.data();
  // Most bars have neither an entry nor an exit. When the passes left the event bytes of the
  // records, the walk reads a byte of such a bar, and asks ahead for the records of the bars
  // with an entry or exit and of the bars before them (whose excursions a trade closed then
  // takes). Otherwise it reads the event flags of each record (m_entered to m_realTimeSignal, a
  // few bytes), and asks ahead for those only.
  const uint8_t* events = last < m_eventsKnown ? m_events.data() : nullptr;
  const auto offset = [&](const void* field) {
    return static_cast<size_t>(static_cast<const char*>(field) -
                               reinterpret_cast<const char*>(&recs[first]));
  };
  const size_t flagsFrom = offset(&recs[first].m_entered);
  const size_t flagsTo = offset(&recs[first].m_realTimeSignal) + 1;
  // What a bar with an entry or exit reads: the fields of the simulation at the end of its
  // record (its side comes with the event byte); and of the bar before it, the excursions.
  const size_t simulationFrom = offset(&recs[first].m_position);
  const size_t excursionsFrom = offset(&recs[first].m_maxFavorable);
  const size_t excursionsTo = offset(&recs[first].m_maxAdverse) + sizeof(float);
  auto at = [recs, events, last, flagsFrom, flagsTo, simulationFrom, excursionsFrom,
             excursionsTo](int b) {
    const CTradeSignalBar& r = recs[b];
    CWalkBar w;
    w.rec = &r;
    if (events) {
      constexpr uint8_t kEntryOrExit = kListEntry | kListExit;
      if (b + kFetchAhead <= last && (events[b + kFetchAhead] & kEntryOrExit)) {
        FetchPartAhead(recs, b - 1, excursionsFrom, excursionsTo);
        FetchPartAhead(recs, b, simulationFrom, sizeof(CTradeSignalBar));
      }
      const uint8_t e = events[b];
      w.realTimeSignal = (e & kListRealTimeSignal) != 0;
      if (!(e & kEntryOrExit)) return w;
      w.entered = (e & kListEntry) != 0;
      w.exited = (e & kListExit) != 0;
    } else {
      FetchPartAhead(recs, b, flagsFrom, flagsTo);
      w.entered = r.m_entered;
      w.exited = r.m_exited;
      w.realTimeSignal = r.m_realTimeSignal;
    }
    if (w.entered) {
      const bool buy = events ? (events[b] & kListBuy) != 0 : r.m_draw[0] != 0;
      w.side = buy ? 1 : -1;
      w.entryPosition = r.m_entryPosition;
      w.entryEndPosition = r.m_position;
      w.entryClosedByDayEnd = r.EntryClosedByDayEndAlone();
      w.entryPrice = r.m_entryPrice;
      w.entryRealTime = r.m_entryRealTime;
    }
    if (w.exited) {
      w.position = r.m_position;
      w.exitPrice = r.m_exitPrice;
      w.exitRealTime = r.m_exitRealTime;
      w.restExited = r.HalfAndRestExited();
      w.exitPrice2 = r.m_exitPrice2;
    }
    return w;
  };
  WalkTrades(m_barSet->GetBars().data(), first, last, wp, at, &m_trades, counts, &m_selectBar,
             &m_selectedTrade);
}

void CTradeSignalIndicator::BuildFilterTradeList(CTradeSignalIndicator& source, int first, int last,
                                                 CTradeListCounts* counts) {
  // The Filter Chart's own signal decides when the source's trades are taken: its long entry
  // opens the gate (joining a source trade already running at the source's close), its exit
  // closes the running trade at the source's close and shuts the gate after the bar.
  last = std::min(last, source.PassEnd() - 1);
  if (first > last) return;
  const CTradeSignalBar* own = m_bars.data();
  const CTradeSignalBar* src = source.m_bars.data();
  const CBar* srcBars = source.m_barSet->GetBars().data();
  CWalkParams wp;
  wp.contractSize = source.m_contractSize;
  wp.pointValues = source.m_pointValues;
  bool gate = false;
  bool inTrade = false;
  auto inProgress = [](int32_t p) {
    const int32_t a = p < 0 ? -p : p;
    return a == 2 || a == 4 || a == 6 || a == 8;
  };
  auto at = [&](int b) {
    const CTradeSignalBar& o = own[b];
    const CTradeSignalBar& s = src[b];
    CWalkBar w;
    w.rec = &s;
    w.realTimeSignal = s.m_realTimeSignal;
    const int32_t flip = o.m_short ? -1 : 1;
    const bool ownEntry = o.m_entered && o.m_draw[0];
    const bool ownExit = o.m_exited || (o.m_entered && o.m_draw[1]);
    if (!gate) {
      if (ownEntry) {
        gate = true;
        if (inProgress(s.m_position)) {
          w.entered = true;
          w.side = Sign(s.m_position);
          w.entryPosition = s.m_position;
          w.entryEndPosition = s.m_position;
          w.position = s.m_position;
          w.entryPrice = srcBars[b].close;
          w.entryRealTime = false;
          inTrade = true;
        }
      }
      return w;
    }
    if (ownExit) {
      if (inTrade) {
        w.exited = true;
        w.exitPrice = s.m_exited ? s.m_exitPrice : srcBars[b].close;
        w.exitRealTime = s.m_exited && s.m_exitRealTime;
        w.position = 0;
        inTrade = false;
      }
      gate = false;
      return w;
    }
    w.exited = s.m_exited && inTrade;
    w.exitPrice = s.m_exitPrice;
    w.exitRealTime = s.m_exitRealTime;
    w.restExited = s.HalfAndRestExited();
    w.exitPrice2 = s.m_exitPrice2;
    w.position = s.m_position * (gate ? flip : 1);
    if (w.exited && !(s.m_position == 7 || s.m_position == -7)) inTrade = false;
    if (s.m_entered) {
      w.entered = true;
      w.side = (s.m_draw[0] ? 1 : -1) * flip;
      w.entryPosition = s.m_entryPosition * flip;
      w.entryEndPosition = s.m_position * flip;
      w.entryClosedByDayEnd = s.EntryClosedByDayEndAlone();
      w.entryPrice = s.m_entryPrice;
      w.entryRealTime = s.m_entryRealTime;
      inTrade = !s.m_exit2;
    }
    return w;
  };
  WalkTrades(srcBars, first, last, wp, at, &m_trades, counts, &m_selectBar, &m_selectedTrade);
}
