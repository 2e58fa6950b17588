// COrderCenter: the main window's part in order execution. It owns the loaded order clients,
// the order desk that works through the queue of orders one at a time, and the windows of
// orders: the Trading Log (made hidden by the first handled order, or shown by its command),
// the latest full-auto notice and the Instant Order Execution window. Orders reach it through
// PostOrder, a queued call, so that its messages never open inside a trade signal's
// computation. The order sound is "order.wav" in the home folder.
// User-interface thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "orders/orderclient.h"
#include "orders/orderdesk.h"
#include "orders/ordergen.h"

class CInstantOrderDlg;
class CMessageDlg;
class COrderSoundPlayer;
class CTradeLogWindow;
class IUserPrompts;
class QSettings;
class QWidget;

// Prompts that show through whatever the process has installed at the time of each message
// (UserPrompts()), for windows made before the program installs its dialogs.
IUserPrompts& ProcessWidePrompts();

class COrderCenter final : public QObject, public IOrderPoster, private IOrderDeskView {
  Q_OBJECT
 public:
  // `window` (the main window) parents the order windows; `profile` keeps the Trading Log's
  // column widths (may be null). None is owned.
  COrderCenter(QWidget* window, IUserPrompts& prompts, std::string homeFolder, QSettings* profile);
  ~COrderCenter() override;

  // Start-up: loads every "odex*.so" of `folders` (one message per bad file). Returns the
  // number of clients loaded.
  int LoadPlugins(const std::vector<std::string>& folders);
  // Exit: unloads every client.
  void UnloadPlugins();
  const COrderClientMap& Clients() const { return m_clients; }

  // --- IOrderPoster ---
  // Takes the order and hands it to the desk by a queued call.
  void PostOrder(std::unique_ptr<COrder> order) override;
  // The desk's handler, for the queued call (the order is taken over).
  void OnNewOrder(std::unique_ptr<COrder> order);

  // "Show Trade Log": makes the window when needed and shows it.
  CTradeLogWindow* ShowTradeLog();
  // The Trading Log window, or null before the first order or command.
  CTradeLogWindow* TradeLogWindow() const;
  // The Instant Order Execution window, made on first need.
  CInstantOrderDlg* InstantOrderDialog();
  // A chart window goes: the Instant Order Execution window, if it was made for it, lets go.
  void ChartClosed(QObject* chart);
  // The latest full-auto notice while it is open.
  CMessageDlg* LatestNotice() const;
  const COrderDesk& Desk() const { return m_desk; }
  const COrderSoundPlayer& Sound() const { return *m_sound; }

 private:
  // --- IOrderDeskView ---
  void PlayOrderSound() override;
  void ShowOrderNotice(const std::string& text) override;
  void OrdersChanged() override;
  CTradeLogWindow* MakeLogWindow();

  QWidget* m_window;
  IUserPrompts& m_prompts;
  std::string m_homeFolder;
  QSettings* m_profile;
  COrderClientMap m_clients;
  COrderDesk m_desk;
  COrderSoundPlayer* m_sound;
  QPointer<CTradeLogWindow> m_logWindow;
  QPointer<CMessageDlg> m_notice;
  QPointer<CInstantOrderDlg> m_instant;
};
