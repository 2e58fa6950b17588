// CEditBarDlg: "Edit Bar", the open, high, low and close of one bar of a chart, changed for as
// long as the chart is open (nothing is written anywhere). User-interface thread only.
#pragma once

#include <QDialog>
#include <string>

#include "data/bar.h"

class QLineEdit;

inline constexpr const char* kEditBarCaption = "Edit Bar";
inline constexpr const char* kEditBarNoteText =
    "The change lasts only while the chart is open; nothing is written to any file.";

class CEditBarDlg : public QDialog {
  Q_OBJECT
 public:
  CEditBarDlg(const std::string& symbol, const CBar& bar, QWidget* parent = nullptr);
  // The bar with the four values as typed (after OK).
  const CBar& Result() const { return m_bar; }

  void accept() override;

 private:
  CBar m_bar;
  QLineEdit* m_fields[4] = {};
};
