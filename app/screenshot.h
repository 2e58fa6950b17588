// `veltrix --screenshot PATH [--after SECONDS]`: after the given time the main window is saved
// as a PNG at PATH and every open dialog and every visible chart window beside it as PATH with
// "-" and the dialog's caption or the chart's title before the extension (each chart also
// printed as "chart: TITLE"); then the program ends as if the user had dismissed the dialogs and
// closed the window (answering "No" to the exit's question about saving workspaces, and
// dismissing every message the close sequence shows). Runs from a timer, so it also works while a
// modal dialog has the program in its own event loop. User-interface thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Reads "--screenshot PATH [--after SECONDS]" from the arguments. Returns "" when they are
// fine (or absent), otherwise what is wrong.
QString ParseScreenshotArguments(const QStringList& arguments, QString* path, double* seconds);

// The same, also taking the program's other arguments, the workspace files to open at start-up,
// into `files` (null: they are unknown arguments).
QString ParseProgramArguments(const QStringList& arguments, QString* path, double* seconds,
                              QStringList* files);

// The file of a dialog's picture: "shot.png" with "Login" gives "shot-Login.png".
QString DialogShotPath(const QString& path, const QString& caption);

class CScreenshot : public QObject {
  Q_OBJECT
 public:
  using WindowFn = std::function<QWidget*()>;
  CScreenshot(QString path, double seconds, WindowFn mainWindow, QObject* parent = nullptr);
  // Starts the wait.
  void Arm();
  // The files written, once taken.
  const QStringList& Written() const { return m_written; }

 private:
  void Take();
  void WindDown();

  QString m_path;
  double m_seconds;
  WindowFn m_mainWindow;
  QStringList m_written;
};
