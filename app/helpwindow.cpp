/*
 * Shows the local HTML help in a Qt text browser. HelpFolder finds the help folder near the
 * executable, HelpPageForTopic maps a command id to a page, and CHelpWindow::ShowTopic loads that
 * page and brings the window forward.
 */
#include "app/helpwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "app/commands.h"

// Tries help, ../help and ../../help under the executable's folder, in that order, and takes the
// first that holds index.html. Returns an empty string when none does.
QString HelpFolder() {
  const QString base = QCoreApplication::applicationDirPath();
  for (const char* relative : {"help", "../help", "../../help"}) {
    const QString folder = QDir(base).filePath(relative);
    if (QFileInfo::exists(folder + "/index.html")) return QDir(folder).canonicalPath();
  }
  return QString();
}

// Print ids give printing.html, interval and bar-spacing ids give charts.html, and any other id
// gives index.html.
QString HelpPageForTopic(int topic) {
  switch (topic) {
    case ID_PRINT_ACTIVE_WINDOW:
    case ID_PRINT_WORKSPACE_SCREEN:
      return "printing.html";
    case ID_DAILY_CHART:
    case ID_WEEKLY_CHART:
    case ID_MONTHLY_CHART:
    case ID_BAR_SPACE_INCREASE:
    case ID_BAR_SPACE_DECREASE:
      return "charts.html";
    default:
      return "index.html";
  }
}

CHelpWindow::CHelpWindow(QWidget* parent) : QTextBrowser(parent) {
  setObjectName("HelpWindow");
  // Qt::Window makes the browser a top-level window even when it has a parent.
  setWindowFlag(Qt::Window);
  setWindowTitle("Veltrix Help");
  setOpenExternalLinks(false);
  resize(720, 560);
}

// Returns false and shows nothing when no help folder is found. Setting the search path to the
// folder lets relative links inside a page resolve there.
bool CHelpWindow::ShowTopic(int topic) {
  const QString folder = HelpFolder();
  if (folder.isEmpty()) return false;
  setSearchPaths({folder});
  setSource(QUrl::fromLocalFile(folder + "/" + HelpPageForTopic(topic)));
  show();
  raise();
  activateWindow();
  return true;
}
