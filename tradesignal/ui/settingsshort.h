// "Trade Signal ": the short form of the trade signal's settings for the active chart. It works
// through a hidden Format Trade Signal dialog: its fields are that dialog's TSPC, Deviation,
// Contract Size, Point Value and Cost Per Trade lines (written back as each field is left),
// "Entry at Bar Close" and "Enable Alert"; "Reverse Color" exchanges the buy and sell colours;
// "Auto Select" runs Scan TSPC with Best Deviation; OK is the hidden dialog's OK.
// User-interface thread only.
#pragma once

#include <QDialog>
#include <memory>

#include "tradesignal/ui/settingsdlg.h"

class QCheckBox;
class QFrame;
class QLineEdit;

inline constexpr const char* kShortFormCaption = "Trade Signal ";

class CTradeSignalShortDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kHelpTopic = 255;
  CTradeSignalShortDlg(ITsSettingsHost* host, ITsChart* chart, QWidget* parent = nullptr);
  ~CTradeSignalShortDlg() override;

  CFormatTradeSignalDlg* Full() const { return m_full.get(); }
  // The field of a parameter line (kLineRisk, kLineDeviation, ...), or null.
  QLineEdit* Field(int line) const;
  // "Auto Select".
  void AutoSelect();
  // The colours the two samples show.
  uint32_t BuySample() const;
  uint32_t SellSample() const;

 protected:
  void accept() override;
  void reject() override;

 private:
  void ShowFields();
  void ShowSamples();

  std::unique_ptr<CFormatTradeSignalDlg> m_full;
  std::vector<std::pair<int, QLineEdit*>> m_fields;
  QCheckBox* m_enterBarClose;
  QCheckBox* m_alert;
  QCheckBox* m_reverse;
  QFrame* m_buy;
  QFrame* m_sell;
};
