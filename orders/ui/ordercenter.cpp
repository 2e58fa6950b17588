#include "orders/ui/ordercenter.h"

#include <QWidget>

#include "base/log.h"
#include "base/prompts.h"
#include "gui/msgdlg.h"
#include "orders/ui/instantorderdlg.h"
#include "orders/ui/ordersound.h"
#include "orders/ui/tradelogwindow.h"

namespace {

class CProcessWidePrompts final : public IUserPrompts {
 public:
  void ShowMessage(const std::string& text) override { UserPrompts().ShowMessage(text); }
  void ShowMessageBox(const std::string& text) override { UserPrompts().ShowMessageBox(text); }
  int Ask(const std::string& text, const std::vector<std::string>& buttons) override {
    return UserPrompts().Ask(text, buttons);
  }
  void Beep(int frequencyHz, int milliseconds) override {
    UserPrompts().Beep(frequencyHz, milliseconds);
  }
};

}  // namespace

IUserPrompts& ProcessWidePrompts() {
  static CProcessWidePrompts prompts;
  return prompts;
}

COrderCenter::COrderCenter(QWidget* window, IUserPrompts& prompts, std::string homeFolder,
                           QSettings* profile)
    : m_window(window),
      m_prompts(prompts),
      m_homeFolder(std::move(homeFolder)),
      m_profile(profile),
      m_desk(m_clients, prompts, *this, m_homeFolder),
      m_sound(new COrderSoundPlayer(this)) {}

COrderCenter::~COrderCenter() {
  // The windows belong to the main window, which may outlive the center by a moment.
  delete m_instant;
  delete m_logWindow;
  m_clients.UnloadOrderClients();
}

CTradeLogWindow* COrderCenter::TradeLogWindow() const {
  return m_logWindow;
}

CMessageDlg* COrderCenter::LatestNotice() const {
  return m_notice;
}

int COrderCenter::LoadPlugins(const std::vector<std::string>& folders) {
  const int tried = m_clients.LoadOrderClients(folders, m_prompts);
  LogPrintf("Order clients: %d file(s) tried, %d loaded", tried,
            static_cast<int>(m_clients.Size()));
  return static_cast<int>(m_clients.Size());
}

void COrderCenter::UnloadPlugins() {
  m_clients.UnloadOrderClients();
}

void COrderCenter::PostOrder(std::unique_ptr<COrder> order) {
  // A queued call owns its arguments only when they can be copied: the order travels behind a
  // shared pointer and is taken out on arrival (or freed with the call if it never arrives).
  auto carried = std::make_shared<std::unique_ptr<COrder>>(std::move(order));
  QMetaObject::invokeMethod(
      this, [this, carried] { OnNewOrder(std::move(*carried)); }, Qt::QueuedConnection);
}

void COrderCenter::OnNewOrder(std::unique_ptr<COrder> order) {
  if (order == nullptr) return;
  m_desk.OnNewOrder(std::move(order));
}

CTradeLogWindow* COrderCenter::MakeLogWindow() {
  if (m_logWindow == nullptr) {
    m_logWindow = new CTradeLogWindow(&m_desk.ShowTradeLog(), m_profile, m_prompts, m_window);
    m_logWindow->setWindowFlag(Qt::Window);
  }
  return m_logWindow;
}

CTradeLogWindow* COrderCenter::ShowTradeLog() {
  CTradeLogWindow* window = MakeLogWindow();
  window->Refresh();
  window->show();
  window->raise();
  return window;
}

CInstantOrderDlg* COrderCenter::InstantOrderDialog() {
  if (m_instant == nullptr) {
    m_instant = new CInstantOrderDlg(*this, m_prompts, m_window);
    m_instant->setWindowFlag(Qt::Window);
  }
  return m_instant;
}

void COrderCenter::ChartClosed(QObject* chart) {
  if (m_instant != nullptr) m_instant->ChartClosed(chart);
}

void COrderCenter::PlayOrderSound() {
  m_sound->Play(m_homeFolder, orderdesktext::kOrderSound);
}

void COrderCenter::ShowOrderNotice(const std::string& text) {
  // Only the latest notice is kept; the earlier ones stay open until the user closes them.
  m_notice = CMessageDlg::ShowModeless(text, m_window);
}

void COrderCenter::OrdersChanged() {
  // The log exists once an order was handled or the command asked for it; its window follows.
  if (m_desk.Log() == nullptr) return;
  MakeLogWindow()->Refresh();
}
