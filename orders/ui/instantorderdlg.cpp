/*
 * Shows one bar's symbol and close price and places Buy, Sell or Short orders in one of two modes.
 * Chart mode passes the order to the chart's order generator. Test mode builds a COrder itself and
 * gives it to the poster. FillForChart and FillForTest pick the bar and the mode. The "Manual
 * Override" box enables the size and the buttons, and in chart mode switches the chart's automatic
 * execution through setOrderExecution. m_filling mutes that switch while code sets the box.
 * Closing, whether by the user or by the chart, detaches m_chart, so Place on a detached dialog
 * only hides it.
 */
#include "orders/ui/instantorderdlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/prompts.h"
#include "base/strprintf.h"
#include "data/barset.h"
#include "orders/ordergen.h"

namespace iot = instantordertext;

CInstantOrderDlg::CInstantOrderDlg(IOrderPoster& poster, IUserPrompts& prompts, QWidget* parent)
    : QDialog(parent), m_poster(poster), m_prompts(prompts) {
  setObjectName("InstantOrderDlg");
  setModal(false);
  setWindowTitle(iot::kTestTitle);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  auto readOnly = [this] {
    auto* edit = new QLineEdit(this);
    edit->setReadOnly(true);
    return edit;
  };
  m_symbol = readOnly();
  m_price = readOnly();
  m_client = readOnly();
  m_account = readOnly();
  form->addRow(iot::kSymbol, m_symbol);
  form->addRow(iot::kPrice, m_price);
  form->addRow(iot::kClient, m_client);
  form->addRow(iot::kAccount, m_account);
  layout->addLayout(form);
  m_override = new QCheckBox(iot::kOverride, this);
  layout->addWidget(m_override);
  m_size = new QSpinBox(this);
  // Sizes run from 1 to kSizeMax, starting at 1.
  m_size->setRange(1, iot::kSizeMax);
  m_size->setValue(1);
  auto* sizeRow = new QFormLayout();
  sizeRow->addRow(iot::kSize, m_size);
  layout->addLayout(sizeRow);
  auto* buttons = new QHBoxLayout();
  m_buy = new QPushButton(iot::kBuy, this);
  m_sell = new QPushButton(iot::kSell, this);
  m_short = new QPushButton(iot::kShort, this);
  for (QPushButton* button : {m_buy, m_sell, m_short}) {
    // Stops Enter in the dialog from pressing one of the order buttons as the default.
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);
  m_account->setText(iot::kTestAccount);
  connect(m_buy, &QPushButton::clicked, this, [this] { Place(ODEX_SIDE_BUY); });
  connect(m_sell, &QPushButton::clicked, this, [this] { Place(ODEX_SIDE_SELL); });
  connect(m_short, &QPushButton::clicked, this, [this] { Place(ODEX_SIDE_SHORT); });
  connect(m_override, &QCheckBox::toggled, this, &CInstantOrderDlg::OnOverrideToggled);
  // Starts with the size and buttons disabled. m_chart is still empty, so no chart is switched.
  OnOverrideToggled(false);
}

// Finds a button by its exact label. Returns null when no label matches.
QPushButton* CInstantOrderDlg::Button(const char* text) const {
  for (QPushButton* button : {m_buy, m_sell, m_short}) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

// The chart is copied, and its functions are asked for the bars each time. An index outside the
// bars leaves the price empty and the bar time 0.
void CInstantOrderDlg::FillBar(const CInstantOrderChart& chart, int index) {
  m_chart = chart;
  const CBarSet* bars = m_chart.bars ? m_chart.bars() : nullptr;
  m_barIndex = index;
  m_barTime = 0;
  m_symbol->setText(bars != nullptr ? QString::fromStdString(bars->GetSymbol()) : QString());
  if (bars != nullptr && index >= 0 && index < bars->GetCount()) {
    const CBar& bar = bars->GetBar(index);
    m_barTime = bar.time;
    m_price->setText(QString::fromStdString(StrPrintf("%.4f", static_cast<double>(bar.close))));
  } else {
    m_price->setText(QString());
  }
}

void CInstantOrderDlg::FillForChart(const CInstantOrderChart& chart) {
  const CBarSet* bars = chart.bars ? chart.bars() : nullptr;
  // The newest bar is count - 1. Without bars the index is -1, which leaves the price empty.
  FillBar(chart, bars != nullptr ? bars->GetCount() - 1 : -1);
  m_testMode = false;
  setWindowTitle(iot::kChartTitle);
  const OrderExecSettings* settings = m_chart.settings ? m_chart.settings() : nullptr;
  // setChecked below fires toggled. m_filling keeps that handler from switching the chart while
  // its stored state is only being shown.
  m_filling = true;
  if (settings != nullptr) {
    m_client->setText(
        QString::fromStdString(FieldText(settings->m_clientName, sizeof settings->m_clientName)));
    m_account->setText(
        QString::fromStdString(FieldText(settings->m_account, sizeof settings->m_account)));
    // A stored enabled flag of 0 means automatic execution is off, so the box is checked.
    m_override->setChecked(settings->m_enabled == 0);
  }
  m_filling = false;
  // Enables or disables the widgets to match the box. In chart mode it also hands
  // setOrderExecution the opposite of the box's state.
  OnOverrideToggled(m_override->isChecked());
}

void CInstantOrderDlg::FillForTest(const CInstantOrderChart& chart, int index) {
  // Leaves the override box and the client text as they are, so the buttons keep their enabled
  // state.
  FillBar(chart, index);
  m_testMode = true;
  setWindowTitle(iot::kTestTitle);
  m_account->setText(iot::kTestAccount);
}

void CInstantOrderDlg::OnOverrideToggled(bool checked) {
  m_size->setEnabled(checked);
  for (QPushButton* button : {m_buy, m_sell, m_short}) button->setEnabled(checked);
  // Taking over by hand stops the chart's automatic orders; giving back starts them again.
  if (!m_filling && BelongsToChartSettings() && m_chart.setOrderExecution) {
    m_chart.setOrderExecution(!checked);
  }
}

bool CInstantOrderDlg::Place(const char* side) {
  if (!m_override->isChecked()) return false;
  // The chart window is gone or was never set, so no order is made.
  if (!Attached()) {
    Detach();
    hide();
    return false;
  }
  // Reads the price back from its shown 4-decimal text. QString::toFloat gives 0 for empty text.
  const float price = m_price->text().toFloat();
  const int32_t size = m_size->value();
  if (!m_testMode) {
    COrderGenerator* generator = m_chart.generator ? m_chart.generator() : nullptr;
    // Returns false when the chart has no order generator. Otherwise the generator's result is
    // returned.
    return generator != nullptr && generator->PlaceOrder(side, price, size, true, false, m_barTime);
  }
  if (size < 1) return false;
  const CBarSet* bars = m_chart.bars ? m_chart.bars() : nullptr;
  auto order = std::make_unique<COrder>();
  order->m_symbol = m_symbol->text().toStdString();
  order->m_side = side;
  order->m_orderType = ordertext::kMarket;
  order->m_price = price;
  order->m_quantity = size;
  order->m_mode = ordertext::kManual;
  order->m_clientName = iot::kTestAccount;
  order->m_account = iot::kTestAccount;
  order->m_time = m_barTime;
  // Interval, bid and ask come from the bar set only when it and the bar index are valid.
  // Otherwise the COrder's own defaults stay.
  if (bars != nullptr) {
    order->m_intervalName = bars->GetIntervalName();
    if (m_barIndex >= 0 && m_barIndex < bars->GetCount()) {
      order->m_bid = bars->GetBar(m_barIndex).bid;
      order->m_ask = bars->GetBar(m_barIndex).ask;
    }
  }
  order->m_instant = true;
  // The poster takes the order. Returning true only means the order was handed over.
  m_poster.PostOrder(std::move(order));
  return true;
}

// The question is asked only for an attached chart in chart mode. Example: the box is checked, so
// off is true. Answering "No" (index 1) calls setOrderExecution(true), which turns automatic
// execution back on.
void CInstantOrderDlg::CloseWindow() {
  if (windowTitle() != iot::kTestTitle && BelongsToChartSettings()) {
    const bool off = m_override->isChecked();
    const std::string question = std::string("You have turned ") + (off ? "OFF" : "ON") +
                                 " Auto Order Execution, are you sure? \n" +
                                 "Press 'Yes' to keep it " + (off ? "OFF," : "ON,") +
                                 "Press 'No' to turn it " + (off ? "ON" : "OFF");
    if (m_prompts.Ask(question, {"Yes", "No"}) == 1 && m_chart.setOrderExecution) {
      m_chart.setOrderExecution(off);
    }
  }
  Detach();
  hide();
}

void CInstantOrderDlg::ChartClosed(QObject* window) {
  // Acts when `window` is this dialog's chart, or when the tracked chart window is already
  // destroyed.
  if (m_chart.window != window && !m_chart.window.isNull()) return;
  m_filling = true;
  m_override->setChecked(false);
  m_filling = false;
  OnOverrideToggled(false);
  m_account->setText(iot::kTestAccount);
  m_testMode = true;
  setWindowTitle(iot::kTestTitle);
  Detach();
  hide();
}

void CInstantOrderDlg::Detach() {
  m_chart = CInstantOrderChart();
}

void CInstantOrderDlg::closeEvent(QCloseEvent* event) {
  // The dialog is not closed by Qt. CloseWindow asks its question, detaches and hides it instead.
  event->ignore();
  CloseWindow();
}

// Escape and other rejections take the same path instead of QDialog's default rejection.
void CInstantOrderDlg::reject() {
  CloseWindow();
}
