#include "orders/orderdesk.h"

#include "base/log.h"
#include "base/marketclock.h"
#include "base/prompts.h"
#include "base/strprintf.h"
#include "orders/orderclient.h"

namespace {

int32_t MarketClock() {
  return static_cast<int32_t>(MarketNow());
}

template <typename List>
std::vector<const COrder*> Pointers(const List& list) {
  std::vector<const COrder*> out;
  out.reserve(list.size());
  for (const auto& order : list) out.push_back(order.get());
  return out;
}

}  // namespace

COrderDesk::COrderDesk(const COrderClientMap& clients, IUserPrompts& prompts, IOrderDeskView& view,
                       std::string homeFolder, Clock clock)
    : m_clients(clients),
      m_prompts(prompts),
      m_view(view),
      m_homeFolder(std::move(homeFolder)),
      m_clock(clock != nullptr ? clock : MarketClock) {}

std::string COrderDesk::OrderText(const COrder& order) {
  return StrPrintf(orderdesktext::kOrderText, order.m_side.c_str(), order.m_symbol.c_str(),
                   order.m_quantity, order.m_orderType.c_str(), static_cast<double>(order.m_price));
}

void COrderDesk::OnNewOrder(std::unique_ptr<COrder> order) {
  order->m_status = OrderStatus::Pending;
  m_pending.push_back(std::move(order));
  // An order that has to wait (the user has a message of an earlier order open) is listed as
  // pending at once; one handled now is listed once it has been handed over.
  if (m_log && m_busy) RefreshLog();
  LogPrintf("After appended orders: %d", static_cast<int>(m_pending.size()));
  // An outer call is working through the queue (this one came from inside its message).
  if (m_busy) return;
  while (HandleNext()) {
  }
}

bool COrderDesk::HandleNext() {
  if (m_pending.empty()) return false;
  // The order stays at the head of the queue, and so "Pending" in the log, while its messages
  // are open.
  COrder& order = *m_pending.front();
  const bool manual = order.IsManual();
  const COrderClient* client = m_clients.FindOrderClient(order.m_clientName);
  m_busy = true;
  if (client == nullptr && !manual) {
    WriteLogBeforeWaiting();
    m_prompts.ShowMessage(orderdesktext::kCantFindClient);
    order.m_status = OrderStatus::Unsent;
    order.m_reason = orderdesktext::kCantFindClient;
    LogPrintf("Order not sent (%s): %s", orderdesktext::kCantFindClient, OrderText(order).c_str());
  } else {
    m_view.PlayOrderSound();
    if (!manual) {
      client->MakeOrder(order.m_symbol.c_str(), order.m_side.c_str(), order.m_quantity,
                        order.m_orderType.c_str(), order.m_price, order.m_mode.c_str(),
                        order.m_account.c_str());
    }
    // Once the plug-in has it the order counts as placed, whatever the messages below do.
    order.m_status = OrderStatus::Placed;
    std::string text = OrderText(order);
    if (order.m_mode == ordertext::kFullAuto) {
      text = orderdesktext::kFullAutoPrefix + text;
      m_view.ShowOrderNotice(text);
    } else if (manual) {
      text = orderdesktext::kManualPrefix + text;
      WriteLogBeforeWaiting();
      m_prompts.ShowMessage(text);
    } else {
      text = orderdesktext::kSemiAutoPrefix + text;
      WriteLogBeforeWaiting();
      m_prompts.ShowMessage(text);
    }
    LogPrintf("csTemp message: %s", text.c_str());
  }
  std::unique_ptr<COrder> handled = std::move(m_pending.front());
  m_pending.pop_front();
  (handled->m_status == OrderStatus::Unsent ? m_unsent : m_placed).push_back(std::move(handled));
  MakeLog();
  // Orders of one burst go to their clients one after the other without waiting for the disk:
  // the log is written once the queue is empty (or before a message waits for the user).
  if (m_pending.empty()) RefreshLog();
  m_busy = false;
  return true;
}

void COrderDesk::WriteLogBeforeWaiting() {
  if (m_log) RefreshLog();
}

CTradeLog& COrderDesk::MakeLog() {
  if (!m_log) m_log = std::make_unique<CTradeLog>(ChooseTradeLogPath(m_homeFolder, m_clock()));
  return *m_log;
}

CTradeLog& COrderDesk::ShowTradeLog() {
  return MakeLog();
}

void COrderDesk::RefreshLog() {
  m_log->Refresh(Pointers(m_pending), Pointers(m_unsent), Pointers(m_placed));
  m_view.OrdersChanged();
}
