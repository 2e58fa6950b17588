// CInstantOrderDlg: the "Instant Order Execution" window. One window, made once and reused:
// for a chart ("Instant Order Place") it places orders through the chart's trade signal with
// the chart's settings and lets the user take over from automatic orders ("Manual Override");
// for a bar of any chart in test mode ("VPT") it makes manual test orders of its own. It never
// acts for a chart that has closed: the chart's closing detaches it. User-interface thread only.
#pragma once

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>

class CBarSet;
class COrderGenerator;
class IOrderPoster;
class IUserPrompts;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
struct OrderExecSettings;

namespace instantordertext {
inline constexpr const char* kChartTitle = "Instant Order Place";
inline constexpr const char* kTestTitle = "VPT";
inline constexpr const char* kTestAccount = "Manual Test";
inline constexpr const char* kSymbol = "Symbol:";
inline constexpr const char* kPrice = "Price:";
inline constexpr const char* kClient = "OE Client:";
inline constexpr const char* kAccount = "Account:";
inline constexpr const char* kOverride = "Manual Override";
inline constexpr const char* kSize = "Size:";
inline constexpr const char* kBuy = "Buy";
inline constexpr const char* kSell = "Sell";
inline constexpr const char* kShort = "Short";
inline constexpr int kSizeMax = 10000000;
}  // namespace instantordertext

// The chart a dialog acts for: its window (to notice that it closed), and, asked afresh at each
// use since a chart rebuilds them, its bars, its stored order-execution block of the trade
// signal kind, its trade signal's order generator (null without the signal) and the switch that
// turns its order execution on or off (the stored block and the signal's copy).
struct CInstantOrderChart {
  QPointer<QObject> window;
  std::function<const CBarSet*()> bars;
  std::function<const OrderExecSettings*()> settings;
  std::function<COrderGenerator*()> generator;
  std::function<void(bool on)> setOrderExecution;
};

class CInstantOrderDlg : public QDialog {
  Q_OBJECT
 public:
  // Test orders go to `poster`; the close question goes through `prompts`. Neither is owned.
  CInstantOrderDlg(IOrderPoster& poster, IUserPrompts& prompts, QWidget* parent = nullptr);

  // The chart's newest bar, test mode off: symbol, close, the chart's client and account, and
  // "Manual Override" checked exactly when the chart's order execution is off.
  void FillForChart(const CInstantOrderChart& chart);
  // Bar `index` of the chart, test mode on: "Manual Test" as account; client and override stay
  // as they were.
  void FillForTest(const CInstantOrderChart& chart, int index);
  // The chart window `window` closes: back to test values, detached and hidden, without asking.
  void ChartClosed(QObject* window);

  // Buy, Sell and Short: one order of `side` ("BUY", "SELL", "SHORT") for the chosen bar.
  // Returns whether an order was made.
  bool Place(const char* side);

  bool Attached() const { return !m_chart.window.isNull(); }
  bool TestMode() const { return m_testMode; }
  int BarIndex() const { return m_barIndex; }
  QCheckBox* Override() const { return m_override; }
  QSpinBox* Size() const { return m_size; }
  QLineEdit* SymbolText() const { return m_symbol; }
  QLineEdit* PriceText() const { return m_price; }
  QLineEdit* ClientText() const { return m_client; }
  QLineEdit* AccountText() const { return m_account; }
  QPushButton* Button(const char* text) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void FillBar(const CInstantOrderChart& chart, int index);
  void OnOverrideToggled(bool checked);
  // The close question when the window belongs to a chart, then detach and hide.
  void CloseWindow();
  void Detach();
  bool BelongsToChartSettings() const { return Attached() && !m_testMode; }

  IOrderPoster& m_poster;
  IUserPrompts& m_prompts;
  CInstantOrderChart m_chart;
  int m_barIndex = -1;
  int32_t m_barTime = 0;
  bool m_testMode = true;
  bool m_filling = false;
  QLineEdit* m_symbol;
  QLineEdit* m_price;
  QLineEdit* m_client;
  QLineEdit* m_account;
  QCheckBox* m_override;
  QSpinBox* m_size;
  QPushButton* m_buy;
  QPushButton* m_sell;
  QPushButton* m_short;
};
