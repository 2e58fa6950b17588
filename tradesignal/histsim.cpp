// The historical simulation: a window of days slides through the history one day at a time;
// the pass over each window re-selects TSPC and DEVIATION at the end of a day that is due, and
// every bar keeps what it was when the walk first reached it, so the chart, the trade list and
// the report show the history as it would have been traded.
#include <algorithm>

#include "base/localtime.h"
#include "base/marketclock.h"
#include "data/barset.h"
#include "indicators/primitives.h"
#include "tradesignal/optimize.h"
#include "tradesignal/search.h"
#include "tradesignal/tradesignal.h"

void CTradeSignalIndicator::UpdateFrom(int index) {
  index = std::max(index, 0);
  if (m_histRunning) {
    // The simulation owns the signal while it runs; it picks the update up when it ends.
    m_histPending = m_histPending < 0 ? index : std::min(m_histPending, index);
    return;
  }
  const int count = PassEnd();
  if (count <= 0) return;
  if (m_format.hist.m_histEnabled != 0) {
    RunHistSim(index);
    return;
  }
  Simulate(kSimOrdinary, index, count - 1, count);
}

void CTradeSignalIndicator::RunHistSim(int index) {
  int count = PassEnd();
  ResizeSnapshots(count, true);
  m_histRunning = true;
  m_histPending = -1;
  m_histStopped = false;

  // A live update after a finished simulation continues from the last window's start with the
  // parameters in force; only the new bars get snapshots.
  if (HasSnapshots() && index > 0 && m_histWindowStart >= 0 && m_histWindowStart < count) {
    Simulate(kSimContinuation, m_histWindowStart, count - 1, count);
    RestoreFromSnapshots();
    m_histRunning = false;
    return;
  }

  // Day numbers: a day changes where the day or month of the bar's local date does.
  const std::vector<CBar>& bars = m_barSet->GetBars();
  m_dayIndex.assign(static_cast<size_t>(count), 0);
  LocalFields previous = LocalTimeFields(bars.front().time);
  for (int a = 1; a < count; ++a) {
    const LocalFields f = LocalTimeFields(bars[static_cast<size_t>(a)].time);
    const bool newDay = f.day != previous.day || f.month != previous.month;
    m_dayIndex[static_cast<size_t>(a)] = m_dayIndex[static_cast<size_t>(a - 1)] + (newDay ? 1 : 0);
    previous = f;
  }

  if (m_progress) m_progress->Open(m_barSet->GetSymbol() + " Simulation Progress");
  std::fill(m_snapshots.begin(), m_snapshots.end(), CHistSnapshot{});
  m_histLast = -1;
  m_histLastMark = -1;

  CHistSimBlock& h = m_format.hist;
  SetRiskAndDeviation(h.m_firstTspc, h.m_firstDeviation);
  // The first window holds the first sampleDays days; without as many days, every bar.
  int start = 0;
  int end = count - 1;
  if (h.m_sampleDays >= 0) {
    const int days = std::max(h.m_sampleDays, 1);
    const auto day = std::lower_bound(m_dayIndex.begin(), m_dayIndex.end(), days);
    if (day != m_dayIndex.end()) end = static_cast<int>(day - m_dayIndex.begin()) - 1;
  }
  m_histWindowStart = start;

  bool stopped = false;
  for (;;) {
    const int at = Simulate(kSimCalibration, start, end, count);
    if (at == kPassStopped) {
      stopped = true;
      break;
    }
    if (at >= 0) {
      // Re-select from the window's bars up to this day's end, then pass again from the start.
      if (!SelectParameters(start, at) && m_histStopped) {
        stopped = true;
        break;
      }
      continue;
    }
    if (end >= count - 1) break;
    // Slide by one day at both ends.
    const int32_t startDay = m_dayIndex[static_cast<size_t>(start)];
    while (start < end && m_dayIndex[static_cast<size_t>(start)] == startDay) ++start;
    const int32_t nextDay = m_dayIndex[static_cast<size_t>(end + 1)];
    end = static_cast<int>(std::upper_bound(m_dayIndex.begin(), m_dayIndex.end(), nextDay) -
                           m_dayIndex.begin()) -
          1;
    m_histWindowStart = start;
  }

  if (stopped) {
    // STOP ends the simulation and switches it off; the bars keep what was reached.
    h.m_histEnabled = 0;
  } else {
    // The chart's settings show the parameters now in force.
    if (CIndicatorParam* risk = FindParameter("RISK")) {
      *risk = CIndicatorParam("RISK", static_cast<int32_t>(m_risk));
    }
    if (CIndicatorParam* deviation = FindParameter("DEVIATION")) {
      *deviation = CIndicatorParam("DEVIATION", m_deviation);
    }
  }
  if (m_histPending >= 0 && !stopped) {
    count = PassEnd();
    ResizeSnapshots(static_cast<int>(m_snapshots.size()), true);
    if (m_histWindowStart < count) Simulate(kSimContinuation, m_histWindowStart, count - 1, count);
  }
  RestoreFromSnapshots();
  m_histPending = -1;
  m_histRunning = false;
  m_searchWorkers.reset();  // each worker holds records for every bar
  if (m_progress) m_progress->Close();
}

bool CTradeSignalIndicator::IsReselectionBar(int a) const {
  const size_t i = static_cast<size_t>(a);
  if (a < 0 || i >= m_snapshots.size() || m_snapshots[i].m_valid) return false;
  if (i + 1 >= m_dayIndex.size() || m_dayIndex[i + 1] == m_dayIndex[i]) return false;
  if (a - m_histWindowStart < 10) return false;
  const CHistSimBlock& h = m_format.hist;
  if (m_histLastMark >= 0 &&
      m_dayIndex[i] - m_dayIndex[static_cast<size_t>(m_histLastMark)] < h.m_reselectDays) {
    return false;
  }
  // The window's first re-selection waits until the window spans its sample days.
  if (m_histLastMark < m_histWindowStart &&
      m_dayIndex[i] - m_dayIndex[static_cast<size_t>(m_histWindowStart)] < h.m_sampleDays - 1) {
    return false;
  }
  return true;
}

void CTradeSignalIndicator::StoreSnapshot(int a, bool reselected) {
  const size_t i = static_cast<size_t>(a);
  if (a < 0 || i >= m_snapshots.size() || m_snapshots[i].m_valid) return;
  CHistSnapshot& snap = m_snapshots[i];
  snap.m_bar = m_bars[i];
  snap.m_tspc = m_risk;
  snap.m_deviation = m_deviation;
  snap.m_reselected = reselected;
  snap.m_valid = true;
  if (reselected) m_histLastMark = a;
  m_histLast = std::max(m_histLast, a);
}

void CTradeSignalIndicator::RestoreFromSnapshots() {
  const size_t n = std::min(m_snapshots.size(), m_bars.size());
  for (size_t i = 0; i < n; ++i) {
    if (m_snapshots[i].m_valid) m_bars[i] = m_snapshots[i].m_bar;
  }
  m_eventsKnown = 0;  // the trade list reads the restored records themselves
}

void CTradeSignalIndicator::ResizeSnapshots(int index, bool create) {
  if (m_snapshots.empty() && !create) return;  // no simulation has run
  const size_t n = m_bars.size();
  if (n < m_snapshots.size() || n == 0) {
    // The records were cleared: whatever the walk saw is gone with them.
    m_snapshots.clear();
    m_histLast = m_histWindowStart = m_histLastMark = -1;
  }
  if (n > m_snapshots.size()) {
    const size_t grow = n - m_snapshots.size();
    const size_t at = std::min(static_cast<size_t>(std::max(index, 0)), m_snapshots.size());
    m_snapshots.insert(m_snapshots.begin() + static_cast<std::ptrdiff_t>(at), grow,
                       CHistSnapshot{});
    // Bars inserted before the remembered ones move them up.
    for (int* mark : {&m_histLast, &m_histWindowStart, &m_histLastMark}) {
      if (*mark >= 0 && static_cast<size_t>(*mark) >= at) *mark += static_cast<int>(grow);
    }
  }
}

const CHistSnapshot* CTradeSignalIndicator::Snapshot(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_snapshots.size()) return nullptr;
  const CHistSnapshot& snap = m_snapshots[static_cast<size_t>(index)];
  return snap.m_valid ? &snap : nullptr;
}

void CTradeSignalIndicator::BuildCoreCache(int32_t risk, int first, int last,
                                           CCoreCache* cache) const {
  const int count = PassEnd();
  last = std::min(last, count - 1);
  cache->m_risk = -1;
  const CPrimitiveTable* table = Primitives();
  if (first < 0 || first > last || !table) return;
  CSignalCoreConfig cfg = MakeSignalCoreConfig(*table, risk, m_monyRisk, 0);
  cfg.filterChart = IsFilterChart();
  const CBar* bars = m_barSet->GetBars().data() + first;
  ::BuildCoreCache(*table, cfg, bars, last - first + 1, cache);
  cache->m_risk = risk;
  cache->m_moneyRisk = m_monyRisk;
  cache->m_filterChart = cfg.filterChart;
  cache->m_bars = bars;
}

void CTradeSignalIndicator::SetRiskAndDeviation(int32_t risk, float deviation) {
  m_risk = risk;
  m_deviation = deviation;
  m_resume.Forget(0);
}

bool CTradeSignalIndicator::SetParameterText(const std::string& key, const std::string& text) {
  CIndicatorParam* param = FindParameter(key);
  if (!param) return false;
  param->SetFromText(text);
  ReadParameters();
  return true;
}

std::unique_ptr<CTradeSignalIndicator> CTradeSignalIndicator::MakeSearchCopy() const {
  auto copy =
      std::make_unique<CTradeSignalIndicator>(m_name, m_barSet, CTradeSignalContext{Primitives()});
  RefreshSearchCopy(*copy);
  return copy;
}

void CTradeSignalIndicator::RefreshSearchCopy(CTradeSignalIndicator& copy) const {
  copy.m_params = m_params;
  copy.m_format = m_format;
  copy.m_format.hist.m_histEnabled = 0;  // a copy only ever runs single passes
  copy.m_orderExec = m_orderExec;
  copy.m_kindIndex = m_kindIndex;
  copy.m_alertEnabled = false;
  copy.m_view = m_view;
  copy.m_selectBar = -1;
  copy.m_range = CReportRange{};
  copy.m_fixedChart.m_filterChart = IsFilterChart();
  copy.m_fixedChart.m_source = FilterSource();
  copy.m_chart = &copy.m_fixedChart;
  copy.m_clock = nullptr;
  copy.m_fixedNow = m_clock ? m_clock() : MarketNow();
  copy.ReadParameters();
  copy.SetRiskAndDeviation(m_risk, m_deviation);
  copy.m_bars.resize(m_bars.size());
  copy.m_eventsKnown = 0;
}
