/*
 * Keeps one chart window's trade signal tied to an order generator. Attach builds a host over the
 * signal and a generator posting to the poster, then hands the generator to the signal. Detach
 * unties them. Sync compares the signal the split's trade signal settings hold now with the
 * attached one, so Generator and Signal always answer for the current signal. The IOrderChart and
 * ITradeSignalChart answers read the split's settings or the filter source directly.
 */
#include "chart/chartorders.h"

#include "chart/childframe.h"
#include "chart/record/chartrecord.h"
#include "chart/split.h"

CChartOrders::~CChartOrders() {
  Detach();
}

void CChartOrders::Attach(CTradeSignalIndicator* signal, IOrderPoster* poster) {
  // Detaching first means a second Attach never leaves the earlier signal holding a generator that
  // is about to be destroyed.
  Detach();
  m_poster = poster;
  m_signal = signal;
  if (m_signal == nullptr) return;
  m_signal->SetChart(this);
  if (poster == nullptr) return;
  // The host comes first because the generator keeps a reference to it. The generator member is
  // declared after the host, so it is destroyed first.
  m_host = std::make_unique<CTradeSignalOrderHost>(*m_signal, this);
  m_generator = std::make_unique<COrderGenerator>(*m_host, *poster);
  m_signal->SetOrders(m_generator.get());
}

void CChartOrders::Detach() {
  // Only the chart's own signal is touched: one the settings no longer hold may be gone.
  if (m_signal != nullptr && m_signal == CurrentSignal()) {
    m_signal->SetOrders(nullptr);
    m_signal->SetChart(nullptr);
  }
  // The generator goes before the host it refers to.
  m_generator.reset();
  m_host.reset();
  m_signal = nullptr;
}

void CChartOrders::Sync() {
  CTradeSignalIndicator* current = CurrentSignal();
  // A new signal made where the old one was still has to be given its orders.
  const bool tied =
      current == nullptr || m_generator == nullptr || current->Orders() == m_generator.get();
  // Nothing changes while the same signal is attached and still holds this generator, or when
  // there is nothing to compare.
  if (current == m_signal && tied) return;
  // The old pointers are dropped without calling Detach: the old signal may already be destroyed,
  // and Attach's own Detach then skips it.
  m_generator.reset();
  m_host.reset();
  m_signal = nullptr;
  Attach(current, m_poster);
}

COrderGenerator* CChartOrders::Generator() {
  Sync();
  return m_generator.get();
}

CTradeSignalIndicator* CChartOrders::Signal() {
  Sync();
  return m_signal;
}

CTradeSignalIndicator* CChartOrders::CurrentSignal() const {
  return dynamic_cast<CTradeSignalIndicator*>(
      m_frame->Split()->m_indicatorSettings[kTradeSignalKind].m_indicator);
}

void CChartOrders::SetOrderExecution(bool on) {
  StoredOrderExec()->m_enabled = on ? 1 : 0;
  if (CTradeSignalIndicator* signal = Signal()) signal->m_orderExec.m_enabled = on ? 1 : 0;
}

OrderExecSettings* CChartOrders::StoredOrderExec() {
  return &m_frame->Split()->m_indicatorSettings[kTradeSignalKind].m_orderExec;
}

int32_t CChartOrders::MoneyManagementContractSize() const {
  const CSplit* split = m_frame->Split();
  const CIndicatorSettings& ts = split->m_indicatorSettings[kTradeSignalKind];
  // Zero unless money management is on and the size is positive. For example, size 5 with money
  // management off gives 0.
  return ts.m_format.mm.m_mmEnabled != 0 && split->m_contractSize > 0 ? split->m_contractSize : 0;
}

bool CChartOrders::IsFilterChart() const {
  return m_frame->IsFilterChart();
}

CTradeSignalIndicator* CChartOrders::SourceTradeSignal() const {
  const CChildFrame* source = m_frame->FilterSource();
  if (source == nullptr) return nullptr;
  return dynamic_cast<CTradeSignalIndicator*>(
      source->Split()->m_indicatorSettings[kTradeSignalKind].m_indicator);
}
