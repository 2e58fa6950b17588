#include "app/screenshot.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "base/log.h"
#include "gui/msgdlg.h"

QString ParseScreenshotArguments(const QStringList& arguments, QString* path, double* seconds) {
  return ParseProgramArguments(arguments, path, seconds, nullptr);
}

QString ParseProgramArguments(const QStringList& arguments, QString* path, double* seconds,
                              QStringList* files) {
  *seconds = 6;
  for (int i = 1; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (a == "--screenshot" || a == "--after") {
      if (i + 1 >= arguments.size()) return a + " needs a value";
      const QString value = arguments[++i];
      if (a == "--screenshot") {
        *path = value;
      } else {
        bool ok = false;
        *seconds = value.toDouble(&ok);
        if (!ok || *seconds < 0 || *seconds > 3600) return "bad number of seconds " + value;
      }
    } else if (files != nullptr && !a.startsWith("-")) {
      files->append(a);
    } else {
      return "unknown argument " + a;
    }
  }
  return QString();
}

QString DialogShotPath(const QString& path, const QString& caption) {
  QString safe = caption;
  safe.replace('/', '_');
  const QFileInfo info(path);
  const QString suffix = info.suffix();
  const QString dir = info.path() == "." && !path.startsWith("./") ? QString() : info.path() + "/";
  if (suffix.isEmpty()) return path + "-" + safe;
  return dir + info.completeBaseName() + "-" + safe + "." + suffix;
}

CScreenshot::CScreenshot(QString path, double seconds, WindowFn mainWindow, QObject* parent)
    : QObject(parent),
      m_path(std::move(path)),
      m_seconds(seconds),
      m_mainWindow(std::move(mainWindow)) {}

void CScreenshot::Arm() {
  QTimer::singleShot(static_cast<int>(m_seconds * 1000), this, [this] { Take(); });
}

void CScreenshot::Take() {
  QWidget* main = m_mainWindow ? m_mainWindow() : nullptr;
  const auto save = [this](QWidget* widget, const QString& file) {
    if (widget->grab().save(file, "PNG")) {
      m_written << file;
    } else {
      std::fprintf(stderr, "veltrix: cannot write %s\n", qPrintable(file));
    }
  };
  if (main != nullptr) save(main, m_path);
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget == main || !widget->isVisible() || qobject_cast<QDialog*>(widget) == nullptr) {
      continue;
    }
    save(widget, DialogShotPath(m_path, widget->windowTitle()));
  }
  // Each chart window of the workspace on screen, under its title.
  QStringList charts;
  if (main != nullptr) {
    for (QWidget* chart : main->findChildren<QWidget*>("ChartFrame")) {
      if (!chart->isVisible()) continue;
      const QString title = chart->windowTitle();
      charts << title;
      save(chart, DialogShotPath(m_path, title));
    }
  }
  for (const QString& file : m_written) {
    std::printf("%s\n", qPrintable(file));
    if (ProgramLog().IsOpen()) LogPrintf("Screenshot saved: %s", qPrintable(file));
  }
  for (const QString& title : charts) std::printf("chart: %s\n", qPrintable(title));
  std::fflush(stdout);
  WindDown();
}

void CScreenshot::WindDown() {
  // Dismiss whatever is open, one dialog at a time, then close the main window; repeat until
  // the program has ended.
  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, [this] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      if (auto* confirm = qobject_cast<CConfirmDlg*>(modal)) {
        // The exit's "save all unsaved workspaces?": Cancel would keep the program open for
        // good; a scripted run leaves without saving.
        confirm->done(CConfirmDlg::No);
      } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
      } else {
        modal->close();
      }
      return;
    }
    QWidget* main = m_mainWindow ? m_mainWindow() : nullptr;
    if (main != nullptr && main->isVisible()) {
      // Queued: the close sequence may open dialogs of its own (a file that cannot be written),
      // and this timer must be free to dismiss them; it does not fire again while one of its
      // own calls is still running.
      QMetaObject::invokeMethod(main, &QWidget::close, Qt::QueuedConnection);
    } else if (main == nullptr) {
      QCoreApplication::quit();
    }
  });
  timer->start(100);
}
