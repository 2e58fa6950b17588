#include "chart/chartorders.h"

#include "chart/childframe.h"
#include "chart/record/chartrecord.h"
#include "chart/split.h"

CChartOrders::~CChartOrders() {
  Detach();
}

void CChartOrders::Attach(CTradeSignalIndicator* signal, IOrderPoster* poster) {
  Detach();
  m_signal = signal;
  if (m_signal == nullptr) return;
  m_signal->SetChart(this);
  if (poster == nullptr) return;
  m_host = std::make_unique<CTradeSignalOrderHost>(*m_signal, this);
  m_generator = std::make_unique<COrderGenerator>(*m_host, *poster);
  m_signal->SetOrders(m_generator.get());
}

void CChartOrders::Detach() {
  if (m_signal != nullptr) {
    m_signal->SetOrders(nullptr);
    m_signal->SetChart(nullptr);
  }
  m_generator.reset();
  m_host.reset();
  m_signal = nullptr;
}

void CChartOrders::SetOrderExecution(bool on) {
  StoredOrderExec()->m_enabled = on ? 1 : 0;
  if (m_signal != nullptr) m_signal->m_orderExec.m_enabled = on ? 1 : 0;
}

OrderExecSettings* CChartOrders::StoredOrderExec() {
  return &m_frame->Split()->m_indicatorSettings[kTradeSignalKind].m_orderExec;
}

int32_t CChartOrders::MoneyManagementContractSize() const {
  const CSplit* split = m_frame->Split();
  const CIndicatorSettings& ts = split->m_indicatorSettings[kTradeSignalKind];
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
