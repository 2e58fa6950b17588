// COrderExecPage: the "Order Execution" page of a chart's trade signal settings, editing one
// OrderExecSettings block: trading method, scope, order type, slippage, the position held,
// "Separate SHORT and SELL", the order client and account, the trading symbol and which
// trades may open positions. The real-time execution settings are kept and stored but not
// shown. The page is a plain widget so that a settings sheet can hold it; COrderExecDialog
// shows it on its own. Load fills the controls, Validate checks them (showing the first
// problem), Store writes them back. User-interface thread only.
#pragma once

#include <QDialog>
#include <QWidget>
#include <string>
#include <vector>

#include "indicators/blocks.h"

class COrderClientMap;
class IUserPrompts;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace orderexectext {
inline constexpr const char* kTitle = "Order Execution";
inline constexpr const char* kEnable = "Enable Order Execution";
inline constexpr const char* kFullAuto = "Full Auto-Pilot";
inline constexpr const char* kSemiAuto = "Semi Auto-Pilot";
inline constexpr const char* kManual = "Manual";
inline constexpr const char* kAllTrades = "All Trades";
inline constexpr const char* kClosePosition = "Close Position";
inline constexpr const char* kMarket = "Market";
inline constexpr const char* kLimit = "Limit";
inline constexpr const char* kBuySlippage = "Buy / Cover:";
inline constexpr const char* kSellSlippage = "Sell / Short:";
inline constexpr const char* kPositionHeld = "Current Position Held";
inline constexpr const char* kPositionNone = "None";
inline constexpr const char* kPositionOne = "1x Contract/Share Size";
inline constexpr const char* kPositionSize = "Size:";
inline constexpr const char* kSeparateShortSell = "Separate SHORT and SELL";
inline constexpr const char* kSelectClient = "Select Client:";
inline constexpr const char* kSetupClient = "i";
inline constexpr const char* kAccount = "Account:";
inline constexpr const char* kTradingSymbol = "Trading Symbol";
inline constexpr const char* kDefaultSymbol = "Default";
inline constexpr const char* kOtherSymbol = "Other:";
inline constexpr const char* kLongTrades = "Long Trades";
inline constexpr const char* kShortTrades = "Short Trades";
// Validation.
inline constexpr const char* kBadSlippage =
    "The slippage must be a number from 0 to 1000000 (Buy / Cover and Sell / Short).";
inline constexpr const char* kNoOtherSymbol = "Please type the symbol to trade beside \"Other:\".";
// The longest texts the settings block holds (its fields less the terminating NUL).
inline constexpr int kClientNameMax = 19;
inline constexpr int kAccountMax = 49;
inline constexpr int kTradingSymbolMax = 19;
inline constexpr int kPositionSizeMax = 10000000;
inline constexpr double kSlippageMax = 1000000;
}  // namespace orderexectext

class COrderExecPage : public QWidget {
  Q_OBJECT
 public:
  // `clients` (not owned, may be null) lists the loaded order clients and sets one up;
  // `prompts` shows the page's messages.
  COrderExecPage(const COrderClientMap* clients, IUserPrompts& prompts, QWidget* parent = nullptr);

  // Fills the controls from `settings`. The client list holds every loaded client; the first
  // one that begins with the stored name (ignoring case) is chosen, else the first; a stored
  // name that matches none is reported ("no long available"). A block without a trading method
  // (never set up) shows Long Trades and Short Trades checked.
  void Load(const OrderExecSettings& settings);
  // True when the controls hold a block that can be stored; otherwise shows why (the first
  // problem found) and leaves the controls as they are.
  bool Validate();
  // Writes the controls into `settings` (the hidden real-time fields keep the loaded values).
  // Call after Validate.
  void Store(OrderExecSettings* settings) const;
  // Whether the page shows its own "Enable Order Execution" switch (a settings sheet whose
  // dialog has that switch hides it).
  void ShowEnableSwitch(bool shown);

  // The "i" button: takes the page's values, then lets the chosen client set itself up.
  void SetupChosenClient();

  // --- the controls, for the sheet and tests ---
  QCheckBox* EnableBox() const { return m_enable; }
  QButtonGroup* MethodGroup() const { return m_method; }
  QButtonGroup* ScopeGroup() const { return m_scope; }
  QButtonGroup* OrderTypeGroup() const { return m_orderType; }
  QButtonGroup* PositionGroup() const { return m_position; }
  QButtonGroup* SymbolGroup() const { return m_symbol; }
  QLineEdit* BuySlippage() const { return m_buySlippage; }
  QLineEdit* SellSlippage() const { return m_sellSlippage; }
  QSpinBox* PositionSize() const { return m_positionSize; }
  QCheckBox* SeparateShortSell() const { return m_separate; }
  QComboBox* ClientList() const { return m_client; }
  QLineEdit* Account() const { return m_account; }
  QLineEdit* OtherSymbol() const { return m_otherSymbol; }
  QCheckBox* LongTrades() const { return m_longTrades; }
  QCheckBox* ShortTrades() const { return m_shortTrades; }
  QGroupBox* RealTimeGroup() const { return m_realTime; }

  // Button ids in the groups: the settings' own values.
  enum Method { kMethodFull = 0, kMethodSemi = 1, kMethodManual = 2 };

 private:
  void UpdateEnabled();

  const COrderClientMap* m_clients;
  IUserPrompts& m_prompts;
  OrderExecSettings m_loaded;
  QCheckBox* m_enable;
  QButtonGroup* m_method;
  QButtonGroup* m_scope;
  QButtonGroup* m_orderType;
  QButtonGroup* m_position;
  QButtonGroup* m_symbol;
  QLineEdit* m_buySlippage;
  QLineEdit* m_sellSlippage;
  QSpinBox* m_positionSize;
  QCheckBox* m_separate;
  QComboBox* m_client;
  QPushButton* m_setup;
  QLineEdit* m_account;
  QLineEdit* m_otherSymbol;
  QCheckBox* m_longTrades;
  QCheckBox* m_shortTrades;
  QGroupBox* m_realTime;
  QButtonGroup* m_rtMode;
  QButtonGroup* m_damping;
  QSpinBox* m_dampingSeconds;
  QDoubleSpinBox* m_dampingPercent;
};

// The page on its own, titled "Order Execution", with OK and Cancel: OK validates and stores
// into the block it was opened on.
class COrderExecDialog : public QDialog {
  Q_OBJECT
 public:
  COrderExecDialog(OrderExecSettings* settings, const COrderClientMap* clients,
                   IUserPrompts& prompts, QWidget* parent = nullptr);
  COrderExecPage* Page() const { return m_page; }
  void accept() override;

 private:
  OrderExecSettings* m_settings;
  COrderExecPage* m_page;
};
