// CChartOrders: the orders of one chart window. While the chart's trade signal exists it owns
// the order generator the signal's simulation calls and tells the signal whether the chart is a
// Filter Chart and which signal is its source. The generator reads and writes the chart's stored
// order-execution block of the trade signal kind (what the chart saves and its settings page
// shows) and posts finished orders to the main window. A new signal gets a new generator, which
// takes the held quantity back from the stored block before its first order.
// User-interface thread only.
#pragma once

#include <memory>

#include "orders/ordergen.h"
#include "tradesignal/tradesignal.h"

class CChildFrame;

class CChartOrders final : public IOrderChart, public ITradeSignalChart {
 public:
  explicit CChartOrders(CChildFrame* frame) : m_frame(frame) {}
  ~CChartOrders() override;
  CChartOrders(const CChartOrders&) = delete;
  CChartOrders& operator=(const CChartOrders&) = delete;

  // Ties the chart's trade signal (null: none) to a new generator posting to `poster` (null:
  // orders go nowhere; the signal still learns its chart).
  void Attach(CTradeSignalIndicator* signal, IOrderPoster* poster);
  // Unties the signal before it goes away.
  void Detach();
  // Follows the chart's settings when they hold another trade signal than the one attached
  // (one made outside the chart's own data requests): the old one, gone, is left alone and the
  // new one is attached. The frame calls it every second; the getters below call it too.
  void Sync();

  // The generator while the chart's trade signal exists and orders have somewhere to go.
  COrderGenerator* Generator();
  CTradeSignalIndicator* Signal();
  // Switches order execution of the chart on or off: the stored block and the signal's copy.
  void SetOrderExecution(bool on);

  // --- IOrderChart ---
  OrderExecSettings* StoredOrderExec() override;
  int32_t MoneyManagementContractSize() const override;

  // --- ITradeSignalChart ---
  bool IsFilterChart() const override;
  CTradeSignalIndicator* SourceTradeSignal() const override;

 private:
  // The trade signal the chart's settings hold now.
  CTradeSignalIndicator* CurrentSignal() const;

  CChildFrame* m_frame;
  IOrderPoster* m_poster = nullptr;
  CTradeSignalIndicator* m_signal = nullptr;
  std::unique_ptr<CTradeSignalOrderHost> m_host;
  std::unique_ptr<COrderGenerator> m_generator;
};
