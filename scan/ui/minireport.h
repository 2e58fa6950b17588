// The mini report ("Optimized TSPC Autoscan Mini Report"): one read-only text box with a tab
// stop at 50 dialog units, whose text Auto Select and the portfolio profit test set as a whole.
// Closing it hides it; it is made once and kept. User-interface thread only.
#pragma once

#include <QDialog>
#include <string>

class QPlainTextEdit;

class CMiniReportWnd : public QDialog {
  Q_OBJECT
 public:
  explicit CMiniReportWnd(QWidget* parent = nullptr);
  void SetText(const std::string& text);
  // The text as shown (line breaks as "\n").
  QString Text() const;

 private:
  QPlainTextEdit* m_text;
};
