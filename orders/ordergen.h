// Order generation: turns the trade signal's entries and exits on the newest bar into orders.
// The simulation pass calls OrderBuy and OrderSell through ITradeSignalOrders; the generator
// keeps the quantity held through orders, sizes each order from it, applies the chart's
// order-execution settings (symbol, market or limit, slippage, method, client, account) and
// posts the finished order to the main window. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "indicators/blocks.h"
#include "orders/order.h"
#include "tradesignal/tradesignal.h"

class CBarSet;

// Where finished orders go: the main window, which takes ownership. The program posts a queued
// call so that the main window's message boxes stay out of the indicator's computation; the
// order is complete when posted.
class IOrderPoster {
 public:
  virtual ~IOrderPoster() = default;
  virtual void PostOrder(std::unique_ptr<COrder> order) = 0;
};

// What the chart that shows the trade signal keeps for it.
class IOrderChart {
 public:
  virtual ~IOrderChart() = default;
  // The chart's stored order-execution block of the trade signal kind (what the chart saves and
  // the settings dialog shows); null when the chart keeps none.
  virtual OrderExecSettings* StoredOrderExec() = 0;
  // The chart's money-management contract size when the trade signal's money-management block
  // is switched on and the size is above 0; otherwise 0.
  virtual int32_t MoneyManagementContractSize() const = 0;
};

// What order generation reads and writes of the trade signal it serves.
class IOrderSignalHost {
 public:
  virtual ~IOrderSignalHost() = default;
  // The indicator's own copy of the order-execution settings.
  virtual OrderExecSettings& OrderExecCopy() = 0;
  // See IOrderChart; null when there is no chart.
  virtual OrderExecSettings* StoredOrderExec() = 0;
  virtual int32_t MoneyManagementContractSize() const = 0;
  // The trade signal's ContractSize parameter.
  virtual int32_t ContractSize() const = 0;
  // The signal position code of the newest bar (2, 4, 6, 8 long; -2 ... -8 short).
  virtual int32_t PositionCode() const = 0;
  virtual const CBarSet& Bars() const = 0;
  // On a Filter Chart whose source chart's trade signal sends orders: that signal's orders,
  // through which this chart's entries trade. Null otherwise.
  virtual ITradeSignalOrders* FilterSourceOrders() { return nullptr; }
};

// The host over a real trade signal indicator and its chart (the chart is not owned; null when
// the indicator has none).
class CTradeSignalOrderHost final : public IOrderSignalHost {
 public:
  CTradeSignalOrderHost(CTradeSignalIndicator& signal, IOrderChart* chart)
      : m_signal(signal), m_chart(chart) {}
  OrderExecSettings& OrderExecCopy() override { return m_signal.m_orderExec; }
  OrderExecSettings* StoredOrderExec() override;
  int32_t MoneyManagementContractSize() const override;
  int32_t ContractSize() const override { return m_signal.m_contractSize; }
  int32_t PositionCode() const override;
  const CBarSet& Bars() const override { return *m_signal.GetBarSet(); }
  ITradeSignalOrders* FilterSourceOrders() override;

 private:
  CTradeSignalIndicator& m_signal;
  IOrderChart* m_chart;
};

// The execution mode text of a settings block's method bits: of 0x80 "FULL AUTO",
// 0x40 "SEMI AUTO" and 0x20 "MANUAL" the last one set in that order wins; "" without any.
std::string ExecutionModeText(uint8_t flags);
// A fixed text field of a settings block, up to its first NUL or its end.
std::string FieldText(const char* field, size_t size);

inline constexpr uint8_t kOrderFullAuto = 0x80;
inline constexpr uint8_t kOrderSemiAuto = 0x40;
inline constexpr uint8_t kOrderManual = 0x20;
inline constexpr uint8_t kOrderAllTrades = 0x01;
inline constexpr uint8_t kOrderClosePosition = 0x02;

class COrderGenerator final : public ITradeSignalOrders {
 public:
  // The market's time now, seconds since 1970.
  using Clock = int32_t (*)();

  // Neither is owned; both outlive the generator. Without a clock the market clock
  // (base/marketclock.h) is used, so a replayed day's orders go out at the replay's hours.
  COrderGenerator(IOrderSignalHost& host, IOrderPoster& poster, Clock clock = nullptr);

  // --- what the simulation calls (ITradeSignalOrders) ---
  // ContractSize, or the chart's money-management size when that is on.
  int32_t OrderQuantity() override;
  int32_t HeldQuantity() override { return m_orderPosition; }
  // Outside the bar set's trading hours both do nothing at all: an order that cannot go out
  // must not change the quantity held, nor let "Close Position" switch order execution off.
  // A buy never splits: covering a short and opening a long is one "BUY" order. With `exit`
  // it buys back up to `quantity` of what is held (all of it for 0 or less).
  // On a Filter Chart with order execution on, an entry trades the source chart's signal
  // instead: a buy entry switches the source's order execution on and opens its current
  // position; a sell entry closes the source's position and switches it off.
  void OrderBuy(float price, int32_t quantity, bool exit) override;
  // A sell splits closing a long ("SELL") from opening a short ("SHORT") only with "Separate
  // SHORT and SELL"; otherwise it is one "SELL" of both.
  void OrderSell(float price, int32_t quantity, bool exit) override;

  // Orders the signal's current position now (opening it, or closing it with `exit`), at the
  // last close.
  void OrderCurrentPosition(bool exit) override;
  // The indicator's settings copy only; the chart's stored block stays as it is.
  void SetOrderExecution(bool on) override;
  // Builds one order and posts it. `hoursCheck`: only while the bar set accepts the current
  // time (automatic orders); `time` 0 stamps the current time. Quantities below 1 order nothing.
  // Returns whether an order was posted.
  bool PlaceOrder(const char* side, float price, int32_t quantity, bool instant, bool hoursCheck,
                  int32_t time);

  // Takes the held quantity from the settings when it is stale; with "Close Position" switches
  // order execution off for the chart and returns true.
  bool SyncOrderPosition();
  // Mirrors the held quantity into the settings ("other size"), the chart's stored block too,
  // so that it survives a new indicator and is saved with the chart.
  void StoreOrderPosition();

  int32_t OrderPosition() const { return m_orderPosition; }
  bool PositionStale() const { return m_orderPositionStale; }

 private:
  // Order operations end the same way: the position is fresh and mirrored.
  void FinishOrderOperation();
  // The bar set accepts the current time.
  bool InTradingHours() const;
  // A Filter Chart's entry, traded through its source's signal; false when this chart is none.
  bool EnterThroughFilterSource(bool buy);

  IOrderSignalHost& m_host;
  IOrderPoster& m_poster;
  Clock m_clock;
  int32_t m_orderPosition = 0;  // always >= 0; the side is that of the last opening order
  bool m_orderPositionStale = true;
};
