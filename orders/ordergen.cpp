/*
 * Turns trade signals into COrder records and posts them through an IOrderPoster, keeping a
 * running count of the contracts held in m_orderPosition. OrderBuy and OrderSell are the entry and
 * exit paths. Each checks that execution is enabled, may hand an entry to a filter source's orders
 * instead, checks trading hours, refreshes the position through SyncOrderPosition, works out the
 * quantity and calls PlaceOrder. FinishOrderOperation then writes the position back into the
 * working copy and the stored settings. CTradeSignalOrderHost adapts a chart and its signal
 * indicator to the host interface.
 */
#include "orders/ordergen.h"

#include <cstring>

#include "base/marketclock.h"
#include "data/barset.h"

namespace {

int32_t MarketClock() {
  return static_cast<int32_t>(MarketNow());
}

// Codes 2, 4, 6 and 8 count as long and their negatives as short; with any other code, 0 included,
// OrderCurrentPosition does nothing.
bool IsLongCode(int32_t code) {
  return code == 2 || code == 4 || code == 6 || code == 8;
}
bool IsShortCode(int32_t code) {
  return code == -2 || code == -4 || code == -6 || code == -8;
}

}  // namespace

OrderExecSettings* CTradeSignalOrderHost::StoredOrderExec() {
  return m_chart != nullptr ? m_chart->StoredOrderExec() : nullptr;
}

int32_t CTradeSignalOrderHost::MoneyManagementContractSize() const {
  return m_chart != nullptr ? m_chart->MoneyManagementContractSize() : 0;
}

ITradeSignalOrders* CTradeSignalOrderHost::FilterSourceOrders() {
  CTradeSignalIndicator* source = m_signal.FilterSource();
  return source != nullptr ? source->Orders() : nullptr;
}

int32_t CTradeSignalOrderHost::PositionCode() const {
  const int count = m_signal.GetResultCount();
  // The position of the newest result; 0 when there are no results yet.
  return count > 0 ? m_signal.Record(count - 1).m_position : 0;
}

std::string ExecutionModeText(uint8_t flags) {
  std::string mode;
  // Later flags override earlier ones: with several bits set, manual beats semi auto, which beats
  // full auto; with none the text stays empty.
  if (flags & kOrderFullAuto) mode = ordertext::kFullAuto;
  if (flags & kOrderSemiAuto) mode = ordertext::kSemiAuto;
  if (flags & kOrderManual) mode = ordertext::kManual;
  return mode;
}

std::string FieldText(const char* field, size_t size) {
  // strnlen stops at size, so a field filled to the brim without a NUL still yields at most size
  // bytes.
  return std::string(field, strnlen(field, size));
}

COrderGenerator::COrderGenerator(IOrderSignalHost& host, IOrderPoster& poster, Clock clock)
    : m_host(host), m_poster(poster), m_clock(clock != nullptr ? clock : MarketClock) {}

int32_t COrderGenerator::OrderQuantity() {
  const int32_t managed = m_host.MoneyManagementContractSize();
  // A positive money-management size wins; 0 or less falls back to the contract size.
  return managed > 0 ? managed : m_host.ContractSize();
}

bool COrderGenerator::SyncOrderPosition() {
  OrderExecSettings& settings = m_host.OrderExecCopy();
  // The position is reread from the settings only while m_orderPositionStale is set;
  // FinishOrderOperation clears it, and m_orderPosition carries the count from then on.
  if (m_orderPositionStale) {
    // Kind 0 gives 0, kind 2 the stored m_positionSize, and any other kind the host's contract
    // size.
    switch (settings.m_positionKind) {
      case 0:
        m_orderPosition = 0;
        break;
      case 2:
        m_orderPosition = settings.m_positionSize;
        break;
      default:
        m_orderPosition = m_host.ContractSize();
        break;
    }
    if (m_orderPosition < 0) m_orderPosition = 0;  // a damaged block holds nothing
  }
  // With the close-position flag set, execution is switched off in both copies and true tells the
  // caller to close only; the current order still goes out.
  if (!(settings.m_flags & kOrderClosePosition)) return false;
  settings.m_enabled = 0;
  if (OrderExecSettings* stored = m_host.StoredOrderExec()) stored->m_enabled = 0;
  return true;
}

void COrderGenerator::StoreOrderPosition() {
  // Kind 2 makes a later SyncOrderPosition that reads the block take m_positionSize back.
  for (OrderExecSettings* settings : {&m_host.OrderExecCopy(), m_host.StoredOrderExec()}) {
    if (settings == nullptr) continue;
    settings->m_positionKind = 2;
    settings->m_positionSize = m_orderPosition;
  }
}

bool COrderGenerator::InTradingHours() const {
  return m_host.Bars().AcceptsBarTime(m_clock());
}

void COrderGenerator::FinishOrderOperation() {
  m_orderPositionStale = false;
  StoreOrderPosition();
}

bool COrderGenerator::EnterThroughFilterSource(bool buy) {
  ITradeSignalOrders* source = m_host.FilterSourceOrders();
  if (source == nullptr) return false;
  // A buy switches the source on before asking it to enter; a sell exits the source's position
  // first, then switches it off.
  if (buy) {
    source->SetOrderExecution(true);
    source->OrderCurrentPosition(false);
  } else {
    source->OrderCurrentPosition(true);
    source->SetOrderExecution(false);
  }
  return true;
}

void COrderGenerator::SetOrderExecution(bool on) {
  m_host.OrderExecCopy().m_enabled = on ? 1 : 0;
}

void COrderGenerator::OrderBuy(float price, int32_t quantity, bool exit) {
  const OrderExecSettings& settings = m_host.OrderExecCopy();
  if (settings.m_enabled == 0) return;
  // Only entries are redirected; exits always go out here.
  if (!exit && EnterThroughFilterSource(true)) return;
  if (!InTradingHours()) return;
  // SyncOrderPosition is the left operand, so it runs every time, refreshing the position and
  // handling the close flag before the long-trades test.
  const bool closeOnly = SyncOrderPosition() || settings.m_longTrades == 0;
  int32_t n = 0;
  if (closeOnly || exit) {
    // Buy back what is held (all of it, or the exit's part of it); open nothing.
    n = closeOnly ? m_orderPosition : quantity;
    // Holding 5, an exit for 8 or for 0 buys back 5 and leaves 0, while an exit for 3 leaves 2.
    // Holding 0 gives n 0, which PlaceOrder rejects, yet FinishOrderOperation still runs.
    if (n > m_orderPosition || n <= 0) n = m_orderPosition;
    m_orderPosition -= n;
  } else {
    // An entry covers what is held and opens `quantity` long in one order.
    n = quantity + m_orderPosition;
    m_orderPosition = quantity;
  }
  PlaceOrder(ordertext::kBuy, price, n, false, true, 0);
  FinishOrderOperation();
}

void COrderGenerator::OrderSell(float price, int32_t quantity, bool exit) {
  const OrderExecSettings& settings = m_host.OrderExecCopy();
  if (settings.m_enabled == 0) return;
  if (!exit && EnterThroughFilterSource(false)) return;
  if (!InTradingHours()) return;
  const bool closeOnly = SyncOrderPosition() || settings.m_shortTrades == 0;
  if (closeOnly || exit) {
    int32_t n = closeOnly ? m_orderPosition : quantity;
    if (n > m_orderPosition || n <= 0) n = m_orderPosition;
    PlaceOrder(ordertext::kSell, price, n, false, true, 0);
    m_orderPosition -= n;
  } else if (settings.m_separateShortSell != 0) {
    if (m_orderPosition > 0) PlaceOrder(ordertext::kSell, price, m_orderPosition, false, true, 0);
    PlaceOrder(ordertext::kShort, price, quantity, false, true, 0);
    m_orderPosition = quantity;
  } else {
    PlaceOrder(ordertext::kSell, price, m_orderPosition + quantity, false, true, 0);
    m_orderPosition = quantity;
  }
  FinishOrderOperation();
}

void COrderGenerator::OrderCurrentPosition(bool exit) {
  // An exit closes everything held; an entry uses OrderQuantity. Price 0 makes PlaceOrder fall
  // back to the last close.
  const int32_t q = exit ? m_orderPosition : OrderQuantity();
  const int32_t code = m_host.PositionCode();
  if (IsLongCode(code)) {
    if (exit) {
      OrderSell(0, q, true);
    } else {
      OrderBuy(0, q, false);
    }
  } else if (IsShortCode(code)) {
    if (exit) {
      OrderBuy(0, q, true);
    } else {
      OrderSell(0, q, false);
    }
  }
}

bool COrderGenerator::PlaceOrder(const char* side, float price, int32_t quantity, bool instant,
                                 bool hoursCheck, int32_t time) {
  const CBarSet& bars = m_host.Bars();
  const int32_t now = m_clock();
  // With hoursCheck, the clock's time must be one the bar set accepts; OrderBuy and OrderSell pass
  // true after their own InTradingHours check.
  if (hoursCheck && !bars.AcceptsBarTime(now)) return false;
  if (quantity < 1) return false;
  const OrderExecSettings& settings = m_host.OrderExecCopy();

  auto order = std::make_unique<COrder>();
  const std::string other = FieldText(settings.m_tradingSymbol, sizeof settings.m_tradingSymbol);
  // An "Other:" symbol left empty would send an order for nothing; the chart's symbol is
  // the only sensible reading.
  order->m_symbol = settings.m_otherSymbol == 1 && !other.empty() ? other : bars.GetSymbol();
  order->m_side = side;
  order->m_orderType = settings.m_limit == 1 ? ordertext::kLimit : ordertext::kMarket;
  const int last = bars.GetCount() - 1;
  // A zero price means none was given: the last bar's close is used (0 with no bars), and the
  // order becomes a market order whatever the settings say.
  if (price == 0.0f) {
    price = last >= 0 ? bars.GetBar(last).close : 0.0f;
    order->m_orderType = ordertext::kMarket;
  }
  // Slippage applies to market orders too: it is the price the trader is prepared to pay.
  if (order->m_side == ordertext::kBuy) {
    // Price 0 with a last close of 25.50 and a buy slippage of 0.10 gives a MARKET BUY at 25.60.
    // Any side other than BUY subtracts the sell slippage.
    price += settings.m_buySlippage;
  } else {
    price -= settings.m_sellSlippage;
  }
  order->m_price = price;
  order->m_quantity = quantity;
  order->m_mode = ExecutionModeText(settings.m_flags);
  order->m_clientName = FieldText(settings.m_clientName, sizeof settings.m_clientName);
  order->m_account = FieldText(settings.m_account, sizeof settings.m_account);
  // A zero time means now by the clock.
  order->m_time = time != 0 ? time : now;
  order->m_intervalName = bars.GetIntervalName();
  // Bid and ask stay 0 when the bar set is empty.
  if (last >= 0) {
    order->m_bid = bars.GetBar(last).bid;
    order->m_ask = bars.GetBar(last).ask;
  }
  order->m_instant = instant;
  order->m_status = OrderStatus::Pending;
  // The order leaves as Pending and the poster takes ownership; true means only that it was
  // posted.
  m_poster.PostOrder(std::move(order));
  return true;
}
