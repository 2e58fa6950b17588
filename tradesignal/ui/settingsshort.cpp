/*
 * A short form of the Format Trade Signal dialog that owns a full CFormatTradeSignalDlg and does
 * all its editing through it. Five line edits map to the TSPC, Deviation, Contract Size, Point
 * Value and Cost Per Trade lines, and the two check boxes forward to the full dialog's setters.
 * Reverse Color only changes the buy and sell samples until OK. At OK the buy/sell and up/down
 * colours are exchanged before the full dialog's ApplyOk, and exchanged back if it refuses. Cancel
 * rejects the full dialog as well.
 */
#include "tradesignal/ui/settingsshort.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "gui/helpwindow.h"

namespace {

// The plot rows of the samples and of the exchange: the trade signal's buy and sell, and the
// companion's up and down trend.
constexpr int kBuyRow = 0;
constexpr int kSellRow = 1;
// Row 2, the trade signal's third plot, takes no part in the samples or the exchange; rows 3 and 4
// are the companion's first two.
constexpr int kUpRow = 3;
constexpr int kDownRow = 4;

QColor Rgb(uint32_t colour) {
  // Red is the low byte, then green, then blue; the high byte is ignored. For example, 0x0000FF
  // gives pure red.
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

}  // namespace

CTradeSignalShortDlg::CTradeSignalShortDlg(ITsSettingsHost* host, ITsChart* chart, QWidget* parent)
    : QDialog(parent), m_full(std::make_unique<CFormatTradeSignalDlg>(host, chart, parent)) {
  setWindowTitle(kShortFormCaption);
  setObjectName("TradeSignalShortDlg");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  const std::pair<int, const char*> fields[] = {{kLineRisk, "TSPC:"},
                                                {kLineDeviation, "Deviation:"},
                                                {kLineContractSize, "Contract Size:"},
                                                {kLinePointValues, "Point Value:"},
                                                {kLineCostPerTrade, "Cost Per Trade:"}};
  for (const auto& [line, label] : fields) {
    auto* edit = new QLineEdit;
    form->addRow(label, edit);
    // Each field is keyed by its TsLine value; Field, ShowFields, AutoSelect and accept all look
    // it up by that key.
    m_fields.emplace_back(line, edit);
    connect(edit, &QLineEdit::editingFinished, this,
            [this, line, edit] { m_full->SetLine(line, edit->text().trimmed().toStdString()); });
  }
  layout->addLayout(form);
  m_enterBarClose = new QCheckBox("Entry at Bar Close");
  m_alert = new QCheckBox("Enable Alert");
  layout->addWidget(m_enterBarClose);
  layout->addWidget(m_alert);
  connect(m_enterBarClose, &QCheckBox::toggled, this,
          [this](bool on) { m_full->SetEnterBarClose(on); });
  connect(m_alert, &QCheckBox::toggled, this, [this](bool on) { m_full->SetAlertEnabled(on); });

  auto* colours = new QHBoxLayout;
  m_reverse = new QCheckBox("Reverse Color");
  m_buy = new QFrame;
  m_sell = new QFrame;
  for (QFrame* sample : {m_buy, m_sell}) {
    sample->setFixedSize(24, 14);
    sample->setFrameShape(QFrame::Box);
    sample->setAutoFillBackground(true);
  }
  colours->addWidget(m_reverse);
  colours->addWidget(new QLabel("Buy:"));
  colours->addWidget(m_buy);
  colours->addWidget(new QLabel("Sell"));
  colours->addWidget(m_sell);
  layout->addLayout(colours);
  // Toggling only repaints the samples; the plot colours themselves are exchanged in accept.
  connect(m_reverse, &QCheckBox::toggled, this, &CTradeSignalShortDlg::ShowSamples);

  auto* autoSelect =
      new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), "Auto Select");
  autoSelect->setAutoDefault(false);
  // Enabled only for a chart, since the scan works on the chart's trade signal.
  autoSelect->setEnabled(m_full->ForChart());
  connect(autoSelect, &QPushButton::clicked, this, &CTradeSignalShortDlg::AutoSelect);
  layout->addWidget(autoSelect);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  auto* help = buttons->addButton("HELP", QDialogButtonBox::HelpRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, this, [] { ShowHelpTopic(kHelpTopic); });
  layout->addWidget(buttons);
  // Runs after the connections: setChecked emits toggled and writes the same values back into the
  // full dialog, while setText emits no editingFinished.
  ShowFields();
  ShowSamples();
}

CTradeSignalShortDlg::~CTradeSignalShortDlg() = default;

QLineEdit* CTradeSignalShortDlg::Field(int line) const {
  for (const auto& [l, edit] : m_fields) {
    if (l == line) return edit;
  }
  return nullptr;
}

void CTradeSignalShortDlg::ShowFields() {
  const std::vector<CParamLine> lines = m_full->Lines();
  for (const auto& [line, edit] : m_fields) {
    // The TsLine value is used as a position in Lines(); a field whose position is past the end
    // keeps its text.
    if (line < static_cast<int>(lines.size())) {
      edit->setText(QString::fromStdString(lines[static_cast<size_t>(line)].m_value));
    }
  }
  m_enterBarClose->setChecked(m_full->EnterBarClose());
  m_alert->setChecked(m_full->AlertEnabled());
}

uint32_t CTradeSignalShortDlg::BuySample() const {
  // With Reverse checked, each sample shows the other row's colour, previewing the exchange that
  // accept will make.
  return m_full->PlotColour(m_reverse->isChecked() ? kSellRow : kBuyRow);
}

uint32_t CTradeSignalShortDlg::SellSample() const {
  return m_full->PlotColour(m_reverse->isChecked() ? kBuyRow : kSellRow);
}

void CTradeSignalShortDlg::ShowSamples() {
  for (auto [sample, colour] : {std::pair{m_buy, BuySample()}, std::pair{m_sell, SellSample()}}) {
    QPalette palette = sample->palette();
    palette.setColor(QPalette::Window, Rgb(colour));
    sample->setPalette(palette);
  }
}

void CTradeSignalShortDlg::AutoSelect() {
  for (const auto& [line, edit] : m_fields)
    m_full->SetLine(line, edit->text().trimmed().toStdString());
  // Best deviation is switched on before the TSPC scan. The fields are then refilled from the full
  // dialog's lines after the scan.
  m_full->SetBestDeviation(true);
  m_full->RunScanTspc();
  ShowFields();
}

void CTradeSignalShortDlg::accept() {
  for (const auto& [line, edit] : m_fields)
    m_full->SetLine(line, edit->text().trimmed().toStdString());
  auto exchange = [this] {
    // Exchanges buy with sell and up with down; running it twice restores the colours.
    for (auto [a, b] : {std::pair{kBuyRow, kSellRow}, std::pair{kUpRow, kDownRow}}) {
      const uint32_t first = m_full->PlotColour(a);
      m_full->SetPlotColour(a, m_full->PlotColour(b));
      m_full->SetPlotColour(b, first);
    }
  };
  if (m_reverse->isChecked()) exchange();
  // On refusal the field values pushed above stay in the full dialog, but the exchange is undone.
  if (!m_full->ApplyOk()) {
    // The short form stays open with the colours as they were.
    if (m_reverse->isChecked()) exchange();
    return;
  }
  QDialog::accept();
}

void CTradeSignalShortDlg::reject() {
  // The call goes through QDialog, where reject is public, because CFormatTradeSignalDlg declares
  // its override protected; it still dispatches to that override.
  static_cast<QDialog*>(m_full.get())->reject();
  QDialog::reject();
}
