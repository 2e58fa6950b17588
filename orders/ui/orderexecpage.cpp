/*
 * Builds the order execution settings page and a dialog that shows it alone, mapping one
 * OrderExecSettings block onto radio groups, check boxes, line edits and a client list. Load
 * copies the block into m_loaded and fills the controls, turning out-of-range fields into the
 * nearest choice. Validate checks the slippage texts and the other-symbol text. Store starts from
 * m_loaded and overwrites what the controls hold, so the hidden real-time fields and anything the
 * page never shows survive a round trip. The dialog calls Load on opening and, on OK, Validate
 * then Store.
 */
#include "orders/ui/orderexecpage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

#include "base/prompts.h"
#include "orders/orderclient.h"
#include "orders/ordergen.h"

namespace oet = orderexectext;

namespace {

// A group of radio buttons in a box, ids in order from 0.
QButtonGroup* RadioGroup(QGroupBox* box, std::initializer_list<const char*> texts, QWidget* owner) {
  // The group is parented to the owner rather than the box, while the buttons belong to the box;
  // ids follow the order of `texts`, so the first text gets id 0.
  auto* group = new QButtonGroup(owner);
  // Constructing the layout on the box makes it the box's layout, which later code reaches through
  // box->layout() to append a spin box or line edit under the buttons.
  auto* layout = new QVBoxLayout(box);
  int id = 0;
  for (const char* text : texts) {
    auto* button = new QRadioButton(text, box);
    group->addButton(button, id++);
    layout->addWidget(button);
  }
  return group;
}

void Check(QButtonGroup* group, int id) {
  // An id with no button, such as -1, leaves the group as it was.
  if (QAbstractButton* button = group->button(id)) button->setChecked(true);
}

// A slippage as the settings hold it: a finite number, shown without trailing zeros.
QString SlippageText(float value) {
  // NaN or infinity shows as 0; with 'g' and 7 digits, 0.25f shows as "0.25" and 1000000 as
  // "1000000".
  return QString::number(std::isfinite(value) ? static_cast<double>(value) : 0.0, 'g', 7);
}

bool ParseSlippage(const QLineEdit* edit, float* value) {
  bool ok = false;
  // Surrounding spaces are ignored, so " 0.5 " parses, while "abc" sets ok to false.
  const double v = edit->text().trimmed().toDouble(&ok);
  // Rejects text that is not a number, NaN, infinity, anything negative and anything above
  // kSlippageMax, so "1e9" fails; on failure *value is not written.
  if (!ok || !std::isfinite(v) || v < 0 || v > oet::kSlippageMax) return false;
  *value = static_cast<float>(v);
  return true;
}

// Copies `text` into a fixed field, cut to the field less its terminating NUL.
template <size_t N>
void SetField(char (&field)[N], const std::string& text) {
  const size_t n = std::min(text.size(), N - 1);
  // Zeroing the whole field first leaves no bytes from an earlier value after the copied text.
  std::fill(field, field + N, '\0');
  // With N of 20 and a 25-character text, 19 characters are copied and the last byte stays NUL.
  std::copy(text.begin(), text.begin() + static_cast<ptrdiff_t>(n), field);
}

}  // namespace

COrderExecPage::COrderExecPage(const COrderClientMap* clients, IUserPrompts& prompts,
                               QWidget* parent)
    : QWidget(parent), m_clients(clients), m_prompts(prompts) {
  setObjectName("OrderExecPage");
  auto* grid = new QGridLayout(this);

  m_enable = new QCheckBox(oet::kEnable, this);
  grid->addWidget(m_enable, 0, 0, 1, 2);

  auto* methodBox = new QGroupBox("Trading Method", this);
  m_method = RadioGroup(methodBox, {oet::kFullAuto, oet::kSemiAuto, oet::kManual}, this);
  grid->addWidget(methodBox, 1, 0);
  auto* scopeBox = new QGroupBox("Orders", this);
  m_scope = RadioGroup(scopeBox, {oet::kAllTrades, oet::kClosePosition}, this);
  grid->addWidget(scopeBox, 1, 1);

  auto* typeBox = new QGroupBox("Order Type", this);
  m_orderType = RadioGroup(typeBox, {oet::kMarket, oet::kLimit}, this);
  grid->addWidget(typeBox, 2, 0);
  auto* slippageBox = new QGroupBox("Slippage", this);
  auto* slippage = new QFormLayout(slippageBox);
  m_buySlippage = new QLineEdit(slippageBox);
  m_sellSlippage = new QLineEdit(slippageBox);
  slippage->addRow(oet::kBuySlippage, m_buySlippage);
  slippage->addRow(oet::kSellSlippage, m_sellSlippage);
  grid->addWidget(slippageBox, 2, 1);

  auto* positionBox = new QGroupBox(oet::kPositionHeld, this);
  m_position =
      RadioGroup(positionBox, {oet::kPositionNone, oet::kPositionOne, oet::kPositionSize}, this);
  m_positionSize = new QSpinBox(positionBox);
  m_positionSize->setRange(0, oet::kPositionSizeMax);
  positionBox->layout()->addWidget(m_positionSize);
  grid->addWidget(positionBox, 3, 0);
  auto* tradesBox = new QGroupBox("Positions", this);
  auto* trades = new QVBoxLayout(tradesBox);
  m_longTrades = new QCheckBox(oet::kLongTrades, tradesBox);
  m_shortTrades = new QCheckBox(oet::kShortTrades, tradesBox);
  m_separate = new QCheckBox(oet::kSeparateShortSell, tradesBox);
  trades->addWidget(m_longTrades);
  trades->addWidget(m_shortTrades);
  trades->addWidget(m_separate);
  grid->addWidget(tradesBox, 3, 1);

  auto* clientBox = new QGroupBox("Client", this);
  auto* client = new QGridLayout(clientBox);
  m_client = new QComboBox(clientBox);
  m_setup = new QPushButton(oet::kSetupClient, clientBox);
  m_setup->setToolTip("Set up the chosen client");
  m_setup->setFixedWidth(28);
  m_account = new QLineEdit(clientBox);
  m_account->setMaxLength(oet::kAccountMax);
  client->addWidget(new QLabel(oet::kSelectClient, clientBox), 0, 0);
  client->addWidget(m_client, 0, 1);
  client->addWidget(m_setup, 0, 2);
  client->addWidget(new QLabel(oet::kAccount, clientBox), 1, 0);
  client->addWidget(m_account, 1, 1, 1, 2);
  grid->addWidget(clientBox, 4, 0);
  auto* symbolBox = new QGroupBox(oet::kTradingSymbol, this);
  m_symbol = RadioGroup(symbolBox, {oet::kDefaultSymbol, oet::kOtherSymbol}, this);
  m_otherSymbol = new QLineEdit(symbolBox);
  m_otherSymbol->setMaxLength(oet::kTradingSymbolMax);
  symbolBox->layout()->addWidget(m_otherSymbol);
  grid->addWidget(symbolBox, 4, 1);

  // Kept and stored with the block; orders do not use them, so the page does not show them.
  m_realTime = new QGroupBox("Real-time Execution", this);
  // This RadioGroup call also gives m_realTime its vertical layout, which the damping buttons and
  // spin boxes below are appended to.
  m_rtMode = RadioGroup(
      m_realTime, {"Real-time Enter/Fix with Damping", "Real-time Enter/Bar Close Fix Only"}, this);
  m_damping = new QButtonGroup(this);
  for (const char* text : {"Damping by Time", "Damping by Price"}) {
    auto* button = new QRadioButton(text, m_realTime);
    // The id is the number of buttons already in the group, so the two damping buttons get ids 0
    // and 1, matching Load and Store.
    m_damping->addButton(button, static_cast<int>(m_damping->buttons().size()));
    m_realTime->layout()->addWidget(button);
  }
  m_dampingSeconds = new QSpinBox(m_realTime);
  m_dampingSeconds->setRange(0, 86400);
  m_dampingPercent = new QDoubleSpinBox(m_realTime);
  m_dampingPercent->setRange(0, 200);
  m_realTime->layout()->addWidget(m_dampingSeconds);
  m_realTime->layout()->addWidget(m_dampingPercent);
  grid->addWidget(m_realTime, 5, 0, 1, 2);
  // The group stays in the layout but is hidden, so its controls still load and store the
  // real-time fields.
  m_realTime->hide();

  connect(m_position, &QButtonGroup::idToggled, this, [this] { UpdateEnabled(); });
  connect(m_symbol, &QButtonGroup::idToggled, this, [this] { UpdateEnabled(); });
  connect(m_setup, &QPushButton::clicked, this, &COrderExecPage::SetupChosenClient);
  // Loading a default block gives every group a checked button and sets the enabled states before
  // any caller's Load.
  Load(OrderExecSettings());
}

void COrderExecPage::UpdateEnabled() {
  // Id 2 is the "Size:" choice; the spin box matters only then.
  m_positionSize->setEnabled(m_position->checkedId() == 2);
  m_otherSymbol->setEnabled(m_symbol->checkedId() == 1);
  // The "i" button needs a client in the list to act on.
  m_setup->setEnabled(m_client->count() > 0);
}

void COrderExecPage::ShowEnableSwitch(bool shown) {
  m_enable->setVisible(shown);
}

void COrderExecPage::Load(const OrderExecSettings& s) {
  // Kept so Store can copy the fields the page does not edit.
  m_loaded = s;
  m_enable->setChecked(s.m_enabled != 0);
  // Full auto wins, manual only without semi auto; anything else reads as semi auto.
  int method = kMethodSemi;
  // Example: full auto and manual bits both set read as full auto; manual and semi-auto bits both
  // set read as semi auto.
  if (s.m_flags & kOrderFullAuto) {
    method = kMethodFull;
  } else if ((s.m_flags & kOrderManual) && !(s.m_flags & kOrderSemiAuto)) {
    method = kMethodManual;
  }
  Check(m_method, method);
  Check(m_scope, (s.m_flags & kOrderClosePosition) ? 1 : 0);
  // Any limit value other than 1, such as 9, reads as Market.
  Check(m_orderType, s.m_limit == 1 ? 1 : 0);
  m_buySlippage->setText(SlippageText(s.m_buySlippage));
  m_sellSlippage->setText(SlippageText(s.m_sellSlippage));
  // A kind outside the three reads as one contract, as order generation reads it.
  Check(m_position, s.m_positionKind == 0 || s.m_positionKind == 2 ? s.m_positionKind : 1);
  // A negative stored size shows as 0.
  m_positionSize->setValue(std::max(0, s.m_positionSize));
  m_separate->setChecked(s.m_separateShortSell != 0);
  // A block never set up (no trading method chosen) offers both kinds of trades: with neither,
  // orders could only close positions, and a new chart would never open one.
  const bool neverSetUp = (s.m_flags & (kOrderFullAuto | kOrderSemiAuto | kOrderManual)) == 0;
  m_longTrades->setChecked(s.m_longTrades != 0 || neverSetUp);
  m_shortTrades->setChecked(s.m_shortTrades != 0 || neverSetUp);
  // FieldText is given the field's size, so a field with no terminating NUL still reads as at most
  // its bytes.
  m_account->setText(QString::fromStdString(FieldText(s.m_account, sizeof s.m_account)));
  Check(m_symbol, s.m_otherSymbol == 1 ? 1 : 0);
  m_otherSymbol->setText(
      QString::fromStdString(FieldText(s.m_tradingSymbol, sizeof s.m_tradingSymbol)));
  Check(m_rtMode, s.m_rtMode == 1 ? 1 : 0);
  Check(m_damping, s.m_damping == 1 ? 1 : 0);
  m_dampingSeconds->setValue(s.m_dampingSeconds);
  m_dampingPercent->setValue(std::isfinite(s.m_dampingPercent) ? s.m_dampingPercent : 0);

  // The list is rebuilt on each Load, so clients loaded since the last call appear.
  m_client->clear();
  const std::vector<std::string> names =
      m_clients != nullptr ? m_clients->GetOrderClientNames() : std::vector<std::string>();
  for (const std::string& name : names) m_client->addItem(QString::fromStdString(name));
  bool missing = false;
  const int chosen =
      SelectStoredClient(names, FieldText(s.m_clientName, sizeof s.m_clientName), &missing);
  m_client->setCurrentIndex(chosen);
  // Called after the list is filled, because the "i" button's state depends on the list's count.
  UpdateEnabled();
  // Shown last, once every control already holds the block.
  if (missing) m_prompts.ShowMessageBox(orderclienttext::kClientNoLongerAvailable);
}

bool COrderExecPage::Validate() {
  float value = 0;
  // Both texts are parsed only for their validity; the Buy / Cover text is checked first and one
  // message covers both.
  if (!ParseSlippage(m_buySlippage, &value) || !ParseSlippage(m_sellSlippage, &value)) {
    m_prompts.ShowMessage(oet::kBadSlippage);
    return false;
  }
  // An empty other symbol matters only when "Other:" is chosen; blanks alone count as empty.
  if (m_symbol->checkedId() == 1 && m_otherSymbol->text().trimmed().isEmpty()) {
    m_prompts.ShowMessage(oet::kNoOtherSymbol);
    return false;
  }
  return true;
}

void COrderExecPage::Store(OrderExecSettings* s) const {
  *s = m_loaded;
  s->m_enabled = m_enable->isChecked() ? 1 : 0;
  static constexpr uint8_t kMethodBits[] = {kOrderFullAuto, kOrderSemiAuto, kOrderManual};
  // Exactly one method bit and one scope bit are written, so any other bits in the loaded flags
  // are dropped; max(0, ...) turns an unchecked group's -1 into the full-auto entry.
  s->m_flags =
      static_cast<uint8_t>(kMethodBits[std::max(0, m_method->checkedId())] |
                           (m_scope->checkedId() == 1 ? kOrderClosePosition : kOrderAllTrades));
  s->m_limit = m_orderType->checkedId() == 1 ? 1 : 0;
  // A text that does not parse leaves the slippage loaded with the block.
  ParseSlippage(m_buySlippage, &s->m_buySlippage);
  ParseSlippage(m_sellSlippage, &s->m_sellSlippage);
  // An unchecked group gives -1, stored as 0.
  s->m_positionKind = std::max(0, m_position->checkedId());
  s->m_positionSize = m_positionSize->value();
  s->m_separateShortSell = m_separate->isChecked() ? 1 : 0;
  // The client name is cut to its field; an empty list stores an empty name.
  SetField(s->m_clientName, m_client->currentText().toStdString());
  SetField(s->m_account, m_account->text().toStdString());
  s->m_otherSymbol = m_symbol->checkedId() == 1 ? 1 : 0;
  SetField(s->m_tradingSymbol, m_otherSymbol->text().trimmed().toStdString());
  // The trading symbol's field is one longer than the longest symbol it takes.
  s->m_tradingSymbol[oet::kTradingSymbolMax] = '\0';
  s->m_rtMode = m_rtMode->checkedId() == 1 ? 1 : 0;
  s->m_damping = m_damping->checkedId() == 1 ? 1 : 0;
  s->m_dampingSeconds = m_dampingSeconds->value();
  s->m_dampingPercent = static_cast<float>(m_dampingPercent->value());
  s->m_longTrades = m_longTrades->isChecked() ? 1 : 0;
  s->m_shortTrades = m_shortTrades->isChecked() ? 1 : 0;
}

void COrderExecPage::SetupChosenClient() {
  // The page's current values go into m_loaded before the client's setup runs.
  Store(&m_loaded);
  const std::string name = m_client->currentText().toStdString();
  // With no client chosen or no client map, nothing is set up.
  if (name.empty() || m_clients == nullptr) return;
  if (const COrderClient* client = m_clients->FindOrderClient(name)) client->SetupClient();
}

// --- COrderExecDialog ---

COrderExecDialog::COrderExecDialog(OrderExecSettings* settings, const COrderClientMap* clients,
                                   IUserPrompts& prompts, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
  setObjectName("OrderExecDialog");
  setWindowTitle(oet::kTitle);
  auto* layout = new QVBoxLayout(this);
  // The page's constructor has already loaded a default block; the Load below replaces it with the
  // dialog's block.
  m_page = new COrderExecPage(clients, prompts, this);
  layout->addWidget(m_page);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  // The dialog's own accept, not QDialog's, so OK passes through Validate.
  connect(buttons, &QDialogButtonBox::accepted, this, &COrderExecDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  m_page->Load(*settings);
}

void COrderExecDialog::accept() {
  // A refused page keeps the dialog open with the block untouched; the page has already shown why.
  if (!m_page->Validate()) return;
  // The block is written only on OK; Cancel leaves it as it was.
  m_page->Store(m_settings);
  QDialog::accept();
}
