#include "tradesignal/signalreport.h"

#include "data/barset.h"
#include "tradesignal/tradesignal.h"

CReportResult RunTradeSignalReport(CTradeSignalIndicator& signal, const CReportRequest& request) {
  // A Filter Chart reports the source chart's trades, gated by its own signal, on the source's
  // bars; its report always shows the long side of its own signal.
  CTradeSignalIndicator* source = signal.FilterSource();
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
  CReportResult result = RunReport(in, request);
  // The gated list marked the source's records; its own pass puts them back.
  if (source) source->UpdateFrom(0);
  return result;
}

CReportResult BuildSummaryReport(CTradeSignalIndicator& signal) {
  CReportRequest request;
  request.m_summaryOnly = true;
  return RunTradeSignalReport(signal, request);
}
