// "Veltrix New Session Setup": offered once the start-up sequence has completed. OK hands the
// chosen value (1 last session's workspaces, 3 open from disk, 2 new workspace, 4 exit) to
// the main window; Cancel hands nothing. User-interface thread only.
#pragma once

#include <QDialog>
#include <functional>

class QRadioButton;

class CNewSessionDlg : public QDialog {
  Q_OBJECT
 public:
  using ChoiceFn = std::function<void(int choice)>;
  CNewSessionDlg(QWidget* parent, ChoiceFn onChoice);

  // The value the selected radio button stands for.
  int SelectedChoice() const;
  // Selects the radio button of `choice` (1 to 4).
  void Select(int choice);

  void accept() override;

 private:
  ChoiceFn m_onChoice;
  QRadioButton* m_last;
  QRadioButton* m_open;
  QRadioButton* m_create;
  QRadioButton* m_exit;
};
