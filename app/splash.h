// The two start-up splash windows: the first from the creation of the main window to the
// post-start step, the second until the start-up sequence completes. User-interface thread
// only.
#pragma once

#include <QWidget>

class CSplashWindow : public QWidget {
  Q_OBJECT
 public:
  // `stage` 1 or 2 picks the line under the title.
  CSplashWindow(int stage, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int m_stage;
};
