// CChartFormatDlg: "Chart Format", the look of every chart created afterwards: the axis, grid,
// background and splitter colours (chart colour list), grid and status line on or off, the
// bar spacing, the widest bar, the label and status fonts, and the factory and custom defaults.
// It edits a copy of the working format; OK hands it back. User-interface thread only.
#pragma once

#include <QDialog>
#include <string>

#include "indicators/settings.h"

class CColorCombo;
class QCheckBox;
class QLineEdit;

inline constexpr const char* kChartFormatCaption = "Chart Format";
inline constexpr const char* kChartFormatScopeText =
    "Format Criteria Pertains To All Charts at the Time the Chart is Created";
// The toolkit's range message for the widest bar.
inline constexpr const char* kMaxBarWidthRangeText = "Please enter an integer between 0 and 1000.";
inline constexpr int kChartFormatHelpTopic = 1020;

class CChartFormatDlg : public QDialog {
  Q_OBJECT
 public:
  // `customDefaultsPath`: the "CustomDefaults" file of the home folder.
  CChartFormatDlg(const CChartFormat& working, const CChartFormat& factory,
                  std::string customDefaultsPath, QWidget* parent = nullptr);

  const CChartFormat& Result() const { return m_format; }

  // The controls, for tests.
  CColorCombo* Picker(int which) const { return m_pickers[which]; }
  QLineEdit* BarSpacingEdit() const { return m_barSpacing; }
  QLineEdit* MaxBarWidthEdit() const { return m_maxBarWidth; }
  QCheckBox* ShowGridCheck() const { return m_showGrid; }

  void accept() override;
  void ResetToFactory();
  void SaveAsCustom();
  void ResetToCustom();
  void DeleteCustom();

 private:
  void Fill();
  // Stores the controls into the format; false when a field is out of range (its message shown).
  bool Store();
  void ChooseFont(bool status);

  CChartFormat m_format;
  CChartFormat m_factory;
  std::string m_customPath;
  CColorCombo* m_pickers[4] = {};  // axis, grid, background, splitter
  QCheckBox* m_showGrid = nullptr;
  QCheckBox* m_showStatus = nullptr;
  QLineEdit* m_barSpacing = nullptr;
  QLineEdit* m_maxBarWidth = nullptr;
};
