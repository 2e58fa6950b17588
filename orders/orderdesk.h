// The main window's order handling: the queue of orders waiting to be handled and the lists of
// handled ones, worked through one order at a time. The main window receives each order by a
// queued call (never from inside the indicator's computation) and gives it to OnNewOrder.
//
// Contract of OnNewOrder:
// - The order is appended to the pending queue at once, and the log is refreshed when it exists.
// - Orders are handled strictly in arrival order, one at a time. The handling shows messages
//   that keep the event loop running, so OnNewOrder may be entered again from inside one; the
//   inner call only queues its order (it shows as "Pending") and the outer loop handles it
//   after the current one.
// - Handling an order: an automatic order (mode not "MANUAL") whose client is not loaded gets
//   "Can't find the client." and is kept as unsent, with that reason, in the log; it is never
//   sent later. Otherwise the order sound plays, an automatic order goes to its plug-in's
//   MakeOrder exactly once, the user is told (full auto: a message that does not wait; semi
//   auto and manual: a message to acknowledge), and the order becomes placed.
// - Orders are never removed while the program runs. Once the log exists (it is made by the
//   first handled order or by ShowTradeLog) it is rewritten whenever the desk stops: when the
//   queue is empty, before a message waits for the user, and when an order arrives that has to
//   wait; so no file write delays the hand-over of the orders of one burst.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "orders/order.h"
#include "orders/tradelog.h"

class COrderClientMap;
class IUserPrompts;

namespace orderdesktext {
inline constexpr const char* kCantFindClient = "Can't find the client.";
inline constexpr const char* kOrderText = "%s %s %d shares at %s, Price: %f";
inline constexpr const char* kFullAutoPrefix =
    "Order Alert: This order has been submitted automatically.\r\n";
inline constexpr const char* kManualPrefix = "Now you can manually place the order:\n";
inline constexpr const char* kSemiAutoPrefix =
    "Order Alert: Please go to your order bar and submit your order first. Then come back and "
    "click 'OK' here.\n";
inline constexpr const char* kOrderSound = "order.wav";
}  // namespace orderdesktext

// What the main window does for the desk beyond the prompts.
class IOrderDeskView {
 public:
  virtual ~IOrderDeskView() = default;
  // Plays the order sound without waiting; a missing file or device plays nothing.
  virtual void PlayOrderSound() {}
  // Shows a full-auto order's message in a window that does not wait; the window keeps only
  // the latest one.
  virtual void ShowOrderNotice(const std::string& text) {}
  // The lists changed: the Trading Log window, when shown, rebuilds its rows from Log().
  virtual void OrdersChanged() {}
};

class COrderDesk {
 public:
  // The market's time now; it dates the log file. Without one the market clock is used.
  using Clock = int32_t (*)();
  // None is owned; all outlive the desk. `homeFolder` holds the "tradelog" folder.
  COrderDesk(const COrderClientMap& clients, IUserPrompts& prompts, IOrderDeskView& view,
             std::string homeFolder, Clock clock = nullptr);

  void OnNewOrder(std::unique_ptr<COrder> order);
  // The "Show Trade Log" command: makes the log when it does not exist yet (an empty list; the
  // file is written at the first refresh) and returns it.
  CTradeLog& ShowTradeLog();

  // The one line telling the user of an order: "BUY IBM 100 shares at LIMIT, Price: 25.500000".
  static std::string OrderText(const COrder& order);

  const std::deque<std::unique_ptr<COrder>>& Pending() const { return m_pending; }
  const std::vector<std::unique_ptr<COrder>>& Placed() const { return m_placed; }
  const std::vector<std::unique_ptr<COrder>>& Unsent() const { return m_unsent; }
  bool Busy() const { return m_busy; }
  // Null until made.
  const CTradeLog* Log() const { return m_log.get(); }

 private:
  // Handles the first pending order; false when the queue is empty.
  bool HandleNext();
  void RefreshLog();
  // Before a message that waits for the user: the log shows where the queue stands.
  void WriteLogBeforeWaiting();
  CTradeLog& MakeLog();

  const COrderClientMap& m_clients;
  IUserPrompts& m_prompts;
  IOrderDeskView& m_view;
  std::string m_homeFolder;
  Clock m_clock;
  std::deque<std::unique_ptr<COrder>> m_pending;
  std::vector<std::unique_ptr<COrder>> m_placed;
  std::vector<std::unique_ptr<COrder>> m_unsent;
  bool m_busy = false;
  std::unique_ptr<CTradeLog> m_log;
};
