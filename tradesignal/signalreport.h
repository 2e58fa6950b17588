// The performance report of one trade signal indicator: takes its one-shot bar range, builds
// its trade list (a Filter Chart's from the source chart's trade signal, in the Long view),
// runs the report over it, and afterwards recomputes a Filter Chart's source signal, whose
// records the gated list marked. User-interface thread only.
#pragma once

#include "tradesignal/report.h"

class CTradeSignalIndicator;

CReportResult RunTradeSignalReport(CTradeSignalIndicator& signal, const CReportRequest& request);

// The report with its default arguments: the statistics, the summary record and its text.
CReportResult BuildSummaryReport(CTradeSignalIndicator& signal);
