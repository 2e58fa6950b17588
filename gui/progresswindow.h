// The progress window of a long procedure run on the user-interface thread (a parameter scan,
// a simulation): its title, a progress bar and a "STOP" button. The procedure calls Update
// now and then; Update shows the step, lets the program handle its pending events (so the
// window repaints and "STOP" can be pressed) and says whether "STOP" was pressed. A subsystem
// adapts it to its own progress interface in its ui/ folder. User-interface thread only.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

class QProgressBar;
class QPushButton;

inline constexpr const char* kStopButtonText = "STOP";

class CProgressWindow : public QDialog {
  Q_OBJECT
 public:
  explicit CProgressWindow(QWidget* parent = nullptr);

  // Shows the window with `title`, the bar at zero and "STOP" not pressed.
  void Open(const QString& title);
  // Shows `done` of `total` steps and handles pending events; true once "STOP" was pressed
  // (or the window was closed by its close box).
  bool Update(int64_t done, int64_t total);
  // Hides the window.
  void Close();

  bool Stopped() const { return m_stopped; }
  // The bar's position in per mille of the whole.
  int PerMille() const;

 protected:
  void reject() override;

 private:
  QProgressBar* m_bar;
  QPushButton* m_stop;
  bool m_stopped = false;
};
