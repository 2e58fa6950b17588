// The "Money Management" page of the trade signal's property sheet: start balance, shares or
// contracts per unit, the fixed-ratio rates of risk increase and decrease, the reserve
// calculator and the three default buttons. Apply writes words 1 to 8 of the block (word 7 as
// 0) into the chart's trade signal record and the application's default block; the switch
// (word 0) is the Format Trade Signal dialog's. User-interface thread only.
#pragma once

#include <QWidget>

#include "indicators/blocks.h"
#include "tradesignal/ui/tsproperty.h"

class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;

inline constexpr const char* kWrongIncreaseText =
    "Wrong Rate of Risk Increase, it must be bigger than 0.";
inline constexpr const char* kWrongDecreaseText =
    "Wrong Rate of Risk Decrease, it must be bigger than 0.";

class CMoneyManagementPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHelpTopic = 218;
  explicit CMoneyManagementPage(const CAdvancedSheetContext& context, QWidget* parent = nullptr);

  // False (with the message shown) when a field is bad; nothing is written then.
  bool Apply();
  // Fills the reserve calculator from the fields (the refresh button).
  void RefreshReserve();
  QTableWidget* ReserveList() const { return m_reserve; }

 private:
  void Load(const CMoneyManagementBlock& block);
  // The fields as a block over `base`; nothing when a field is bad (message shown).
  std::optional<CMoneyManagementBlock> Read(const CMoneyManagementBlock& base);
  void Touched();

  CAdvancedSheetContext m_context;
  int32_t m_contractSize = 1;
  QLabel* m_state;
  QLineEdit* m_startBalance;
  QLineEdit* m_perUnit;
  QRadioButton* m_increase[4];
  QLineEdit* m_increaseAmount;
  QRadioButton* m_decrease[4];
  QLineEdit* m_decreaseAmount;
  QLineEdit* m_equityUsage;
  QTableWidget* m_reserve;
  bool m_loading = false;
};
