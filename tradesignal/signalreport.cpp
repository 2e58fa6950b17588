#include "tradesignal/signalreport.h"

#include "data/barset.h"
#include "tradesignal/tradesignal.h"

namespace {

// Takes the one-shot range, builds the trade list and returns what the report works on. A
// Filter Chart reports the source chart's trades, gated by its own signal, on the source's
// bars; its report always shows the long side of its own signal.
CReportSource PrepareReport(CTradeSignalIndicator& signal, CTradeSignalIndicator* source) {
  if (source) signal.m_view.m_viewLong = 1;
  CTradeSignalIndicator& priced = source ? *source : signal;
  const CBarSet& bars = *priced.GetBarSet();

  CReportSource in;
  in.m_barSet = &bars;
  in.m_first = 0;
  in.m_last = bars.GetCount() - 1;
  if (signal.m_range.m_set) {  // the one-shot range is taken at once
    in.m_first = signal.m_range.m_first;
    in.m_last = signal.m_range.m_last;
    signal.m_range.m_set = false;
  }
  signal.BuildTradeList(in.m_first, in.m_last, &in.m_counts);
  in.m_trades = &signal.Trades();
  in.m_params = priced.Params();
  in.m_mm = signal.m_format.mm;
  in.m_view = signal.m_view;
  in.m_filterChart = source != nullptr;
  in.m_selectedTrade = signal.m_selectedTrade;
  return in;
}

}  // namespace

CReportResult RunTradeSignalReport(CTradeSignalIndicator& signal, const CReportRequest& request) {
  CTradeSignalIndicator* source = signal.FilterSource();
  const CReportSource in = PrepareReport(signal, source);
  CReportResult result = RunReport(in, request);
  // After a Filter Chart's report its source chart's signal is passed again from bar 0.
  if (source) source->UpdateFrom(0);
  return result;
}

CReportResult BuildSummaryReport(CTradeSignalIndicator& signal) {
  CReportRequest request;
  request.m_summaryOnly = true;
  return RunTradeSignalReport(signal, request);
}

CReportResult SummarizeTradeSignal(CTradeSignalIndicator& signal, CReportState* state) {
  const CReportSource in = PrepareReport(signal, signal.FilterSource());
  CReportRequest request;
  request.m_summaryOnly = true;
  return RunReport(in, request, state);
}
