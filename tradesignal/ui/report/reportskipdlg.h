// The skip-count dialog of the equity exports: "Skip Bars:" with its note; n writes every
// (n+1)-th bar. User-interface thread only.
#pragma once

#include <QDialog>
#include <optional>

class QLineEdit;
class QLabel;

inline constexpr const char* kSkipCaption = "Skip Bars";
inline constexpr const char* kSkipLabel = "Skip Bars:";
inline constexpr const char* kSkipNote = "Note: n means to skip n\n bars for every n+1 bars.";
inline constexpr const char* kSkipInvalidText = "Please enter a whole number of 0 or more.";

class CReportSkipDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CReportSkipDlg(QWidget* parent = nullptr);
  // The skip count typed, or nothing while the field holds no whole number of 0 or more.
  std::optional<int> SkipCount() const;
  QLineEdit* Field() const { return m_field; }
  // Runs the dialog; the count on OK, nothing on Cancel.
  static std::optional<int> Ask(QWidget* parent);

  void accept() override;

 private:
  QLineEdit* m_field;
  QLabel* m_error;
};
