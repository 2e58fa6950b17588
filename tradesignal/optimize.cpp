#include "tradesignal/optimize.h"

#include "tradesignal/tradesignal.h"

COptimizeResult ScanTspc(CTradeSignalIndicator&, const CScanTspcRequest&) {
  return COptimizeResult{};
}
COptimizeResult ScanDeviation(CTradeSignalIndicator&, float, float, float, const CSearchOptions&) {
  return COptimizeResult{};
}
COptimizeResult MiniReport(CTradeSignalIndicator&) {
  return COptimizeResult{};
}
bool CTradeSignalIndicator::SelectParameters(int, int) {
  return false;
}
const CHistSnapshot* CTradeSignalIndicator::Snapshot(int) const {
  return nullptr;
}
void CTradeSignalIndicator::SetRiskAndDeviation(int32_t risk, float deviation) {
  m_risk = risk;
  m_deviation = deviation;
}
std::unique_ptr<CTradeSignalIndicator> CTradeSignalIndicator::MakeSearchCopy() const {
  return nullptr;
}
