// The "Trading Simulation" page of the trade signal's property sheet: the walk-forward
// historical simulation's switch, sample and re-selection periods, first TSPC and DEVIATION,
// the algorithm of the automatic selection (with its own choices under "Customize:"), the
// scanning mode and the trade types. Apply writes the block into the chart's trade signal
// record and into the application's default block, which never launches a simulation.
// User-interface thread only.
#pragma once

#include <QWidget>
#include <optional>

#include "indicators/blocks.h"
#include "tradesignal/ui/tsproperty.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

class CTradingSimulationPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHelpTopic = 216;
  explicit CTradingSimulationPage(const CAdvancedSheetContext& context, QWidget* parent = nullptr);

  // False (with the message shown) when a field is bad; nothing is written then.
  bool Apply();

 private:
  void Load(const CHistSimBlock& block);
  std::optional<CHistSimBlock> Read(const CHistSimBlock& base);
  // The "Customize:" choices act only under that algorithm.
  void UpdateCustomControls();

  CAdvancedSheetContext m_context;
  QCheckBox* m_enabled;
  QLineEdit* m_sampleDays;
  QLineEdit* m_reselectDays;
  QLineEdit* m_firstTspc;
  QLineEdit* m_firstDeviation;
  QRadioButton* m_algorithms[5];
  QCheckBox* m_autoDeviation;
  QCheckBox* m_autoTspc;
  QRadioButton* m_partialRange;
  QLineEdit* m_tspcRange;
  QRadioButton* m_fullRange;
  QCheckBox* m_flip;
  QLineEdit* m_flipRange;
  QRadioButton* m_modes[3];
  QCheckBox* m_short;
  QCheckBox* m_long;
};
