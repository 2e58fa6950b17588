/*
 * Builds the "Trading Simulation" page, fills it from the chart's trade-signal block, and on Apply
 * checks every field before writing anything back. The constructor creates the widgets and then
 * calls Load once. Toggling any algorithm button re-runs UpdateCustomControls. Read checks the
 * trade types, then each text field in screen order, and fills a copy of the given base block.
 * Apply passes the chart's own block as that base, stores the result in the chart, and stores a
 * copy with the simulation switched off as the host's default block.
 */
#include "tradesignal/ui/optimizepage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "chart/record/chartrecord.h"
#include "gui/msgdlg.h"
#include "tradesignal/optimize.h"
#include "tradesignal/ui/settingshost.h"
#include "tradesignal/ui/settingsshared.h"

namespace {

// The first flag is true where the message asks for a whole number. The sample rule's lower bound
// of -1 is let through to mean all bars, as its message says.
const CFieldRule kSampleRule{true, -1, 100000,
                             "Sample data period must be a whole number of days (-1: all bars)."};
const CFieldRule kReselectRule{true, 1, 100000,
                               "Auto Selecting must be done every 1 day or more (whole days)."};
const CFieldRule kTspcRule{true, 0, 10, "TSPC must be a whole number from 0 to 10."};
const CFieldRule kDeviationRule{false, -100, 100, "Deviation must be a number from -100 to 100."};
const CFieldRule kRangeRule{true, 1, 10, "The TSPC range must be a whole number from 1 to 10."};
const CFieldRule kFlipRule{true, 0, 20, "The flip range must be a whole number from 0 to 20."};

// Indexed like m_algorithms and stored as CHistSimBlock::m_algorithm, 0 to 4.
const char* const kAlgorithmTexts[5] = {
    "Auto Select TSPC and Deviation, Then Flip TSPC (Range 10) ",
    "Recalibrate TSPC only, Deviation = 0, TSPC Next = 10 - TSPC Last",
    "Auto Select TSPC at +/- 1, Deviation at Full Range",
    "Auto Select TSPC and Devation (Both Full Ranges)",
    "Customize:",
};
constexpr int kCustomAlgorithm = 4;
// This button is created and then hidden, so a block that stores 1 still gets it checked by Load,
// and Read writes 1 back unchanged.
constexpr int kHiddenAlgorithm = 1;

// Returns a reference, so assigning to it in Apply changes the chart's trade-signal record in
// place.
CHistSimBlock& ChartBlock(ITsChart* chart) {
  return chart->Records()[kTradeSignalKind].m_format.hist;
}

}  // namespace

CTradingSimulationPage::CTradingSimulationPage(const CAdvancedSheetContext& context,
                                               QWidget* parent)
    : QWidget(parent), m_context(context) {
  setObjectName("TradingSimulationPage");
  auto* layout = new QVBoxLayout(this);
  m_enabled = new QCheckBox("Auto Launch Trading Simulation");
  layout->addWidget(m_enabled);

  auto* periods = new QGridLayout;
  m_sampleDays = new QLineEdit;
  m_reselectDays = new QLineEdit;
  m_firstTspc = new QLineEdit;
  m_firstDeviation = new QLineEdit;
  m_sampleDays->setObjectName("SampleDays");
  m_reselectDays->setObjectName("ReselectDays");
  m_firstTspc->setObjectName("FirstTspc");
  m_firstDeviation->setObjectName("FirstDeviation");
  periods->addWidget(new QLabel("Sample data period"), 0, 0);
  periods->addWidget(m_sampleDays, 0, 1);
  periods->addWidget(new QLabel("day(s) for Auto Selecting"), 0, 2);
  periods->addWidget(new QLabel("Do Auto Selecting every "), 1, 0);
  periods->addWidget(m_reselectDays, 1, 1);
  periods->addWidget(new QLabel("day(s) "), 1, 2);
  periods->addWidget(new QLabel("TSPC"), 2, 0);
  periods->addWidget(m_firstTspc, 2, 1);
  periods->addWidget(new QLabel("Deviation"), 3, 0);
  periods->addWidget(m_firstDeviation, 3, 1);
  layout->addLayout(periods);

  auto* algorithms = new QGroupBox("Algorithms of Auto Selecting");
  auto* algorithmLayout = new QVBoxLayout(algorithms);
  for (int i = 0; i < 5; ++i) {
    m_algorithms[i] = new QRadioButton(kAlgorithmTexts[i]);
    algorithmLayout->addWidget(m_algorithms[i]);
    // A change of choice fires toggled on the button losing the check and on the one gaining it,
    // so UpdateCustomControls may run twice; it only reads state, so this does no harm.
    connect(m_algorithms[i], &QRadioButton::toggled, this,
            &CTradingSimulationPage::UpdateCustomControls);
  }
  m_algorithms[kHiddenAlgorithm]->hide();
  auto* custom = new QGridLayout;
  m_autoDeviation = new QCheckBox("Auto Select Deviation (Full Range, DEV=0 if not checked)");
  m_autoTspc = new QCheckBox("Auto Select TSPC");
  m_partialRange = new QRadioButton("Range = +/-");
  m_tspcRange = new QLineEdit;
  m_tspcRange->setObjectName("TspcRange");
  m_fullRange = new QRadioButton("Full Range (0 ~ 10)");
  m_flip = new QCheckBox("Flip TSPC Within Range");
  m_flipRange = new QLineEdit;
  m_flipRange->setObjectName("FlipRange");
  custom->addWidget(m_autoDeviation, 0, 0, 1, 3);
  custom->addWidget(m_autoTspc, 1, 0);
  custom->addWidget(m_partialRange, 1, 1);
  custom->addWidget(m_tspcRange, 1, 2);
  custom->addWidget(m_fullRange, 2, 1);
  custom->addWidget(m_flip, 3, 0);
  custom->addWidget(m_flipRange, 3, 1);
  // The 24-pixel left margin sets the "Customize:" choices in under the algorithm buttons.
  custom->setContentsMargins(24, 0, 0, 0);
  algorithmLayout->addLayout(custom);
  layout->addWidget(algorithms);

  auto* criteria = new QGroupBox("Selection Criteria");
  auto* criteriaLayout = new QHBoxLayout(criteria);
  const char* modes[3] = {"Best Profit", "Best Quenmark Index", "Best EXP Index"};
  for (int i = 0; i < 3; ++i) {
    m_modes[i] = new QRadioButton(modes[i]);
    criteriaLayout->addWidget(m_modes[i]);
  }
  m_long = new QCheckBox("Long Trades");
  m_short = new QCheckBox("Short Trades");
  criteriaLayout->addWidget(m_long);
  criteriaLayout->addWidget(m_short);
  layout->addWidget(criteria);
  layout->addStretch();

  Load(ChartBlock(m_context.chart));
}

void CTradingSimulationPage::Load(const CHistSimBlock& h) {
  m_enabled->setChecked(h.m_histEnabled != 0);
  m_sampleDays->setText(QString::number(h.m_sampleDays));
  m_reselectDays->setText(QString::number(h.m_reselectDays));
  m_firstTspc->setText(QString::number(h.m_firstTspc));
  m_firstDeviation->setText(QString::number(static_cast<double>(h.m_firstDeviation), 'f', 2));
  // A stored algorithm outside 0 to 4 falls back to the first one; for example, 7 shows "Auto
  // Select TSPC and Deviation, Then Flip TSPC".
  const int algorithm = h.m_algorithm >= 0 && h.m_algorithm <= 4 ? h.m_algorithm : 0;
  m_algorithms[algorithm]->setChecked(true);
  m_autoDeviation->setChecked(h.m_autoDeviation != 0);
  m_autoTspc->setChecked(h.m_autoTspc != 0);
  (h.m_fullTspcRange != 0 ? m_fullRange : m_partialRange)->setChecked(true);
  // A stored range of 0 or less shows 1, and a stored flip range of 0 or less shows 10.
  m_tspcRange->setText(QString::number(h.m_tspcRange > 0 ? h.m_tspcRange : 1));
  m_flip->setChecked(h.m_flipTspc != 0);
  m_flipRange->setText(QString::number(h.m_flipRange > 0 ? h.m_flipRange : 10));
  // A scanning mode outside 0 to 2 shows "Best Profit".
  m_modes[h.m_scanMode >= 0 && h.m_scanMode <= 2 ? h.m_scanMode : 0]->setChecked(true);
  // A block that names no trade type yet (the factory's) offers both, as the scans do.
  const bool none = h.m_scanShort == 0 && h.m_scanLong == 0;
  m_short->setChecked(none || h.m_scanShort != 0);
  m_long->setChecked(none || h.m_scanLong != 0);
  // Brings the "Customize:" controls into line with the algorithm just loaded.
  UpdateCustomControls();
}

// Only the enabled state changes. The seven controls keep their values, and Read still checks and
// saves them, so a bad range in a disabled field still stops Apply.
void CTradingSimulationPage::UpdateCustomControls() {
  const bool custom = m_algorithms[kCustomAlgorithm]->isChecked();
  for (QWidget* w :
       std::initializer_list<QWidget*>{m_autoDeviation, m_autoTspc, m_partialRange, m_tspcRange,
                                       m_fullRange, m_flip, m_flipRange}) {
    w->setEnabled(custom);
  }
}

std::optional<CHistSimBlock> CTradingSimulationPage::Read(const CHistSimBlock& base) {
  // The trade types are checked before any text field, so with neither box ticked no field message
  // appears.
  if (!m_long->isChecked() && !m_short->isChecked()) {
    CMessageDlg(kOptNoTradeTypeText, window()).Run();
    return std::nullopt;
  }
  // ReadField returns an empty optional for a bad field. Read stops at the first one, and nothing
  // of the base block has been touched by then.
  const auto sample = ReadField(m_sampleDays, kSampleRule);
  if (!sample) return std::nullopt;
  const auto reselect = ReadField(m_reselectDays, kReselectRule);
  if (!reselect) return std::nullopt;
  const auto tspc = ReadField(m_firstTspc, kTspcRule);
  if (!tspc) return std::nullopt;
  const auto deviation = ReadField(m_firstDeviation, kDeviationRule);
  if (!deviation) return std::nullopt;
  const auto range = ReadField(m_tspcRange, kRangeRule);
  if (!range) return std::nullopt;
  const auto flip = ReadField(m_flipRange, kFlipRule);
  if (!flip) return std::nullopt;
  // Starting from the base keeps every member the page does not show as the base had it.
  CHistSimBlock h = base;
  h.m_histEnabled = m_enabled->isChecked() ? 1 : 0;
  h.m_sampleDays = static_cast<int32_t>(*sample);
  h.m_reselectDays = static_cast<int32_t>(*reselect);
  // m_word4 comes from the host's default block, not from the chart's block.
  h.m_word4 = m_context.host->Blocks().m_default.hist.m_word4;
  h.m_firstTspc = static_cast<int32_t>(*tspc);
  h.m_firstDeviation = static_cast<float>(*deviation);
  // If no button is checked, the base's value stays; otherwise the last checked index is kept.
  for (int i = 0; i < 5; ++i) {
    if (m_algorithms[i]->isChecked()) h.m_algorithm = i;
  }
  for (int i = 0; i < 3; ++i) {
    if (m_modes[i]->isChecked()) h.m_scanMode = i;
  }
  h.m_autoDeviation = m_autoDeviation->isChecked() ? 1 : 0;
  h.m_autoTspc = m_autoTspc->isChecked() ? 1 : 0;
  h.m_flipTspc = m_flip->isChecked() ? 1 : 0;
  h.m_flipRange = static_cast<int32_t>(*flip);
  h.m_tspcRange = static_cast<int32_t>(*range);
  h.m_fullTspcRange = m_fullRange->isChecked() ? 1 : 0;
  h.m_scanShort = m_short->isChecked() ? 1 : 0;
  h.m_scanLong = m_long->isChecked() ? 1 : 0;
  return h;
}

// Read takes the chart's block as its base, so a failed check leaves both the chart and the
// default block unchanged.
bool CTradingSimulationPage::Apply() {
  CHistSimBlock& chart = ChartBlock(m_context.chart);
  const auto block = Read(chart);
  if (!block) return false;
  chart = *block;
  // The default serves new charts, which never start a simulation of their own.
  CHistSimBlock appDefault = *block;
  appDefault.m_histEnabled = 0;
  // m_word8 is zeroed in the default copy only; the chart keeps what Read produced.
  appDefault.m_word8 = 0;
  m_context.host->Blocks().m_default.hist = appDefault;
  return true;
}
