/*
 * Finds the help folder by probing paths beside the executable and keeps one process-wide topic
 * handler that ShowHelpTopic calls. CHelpWindow shows pages from the folder found.
 */
#include "gui/helpwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

HelpTopicHandler& HelpHandler() {
  static HelpTopicHandler handler;
  return handler;
}

}  // namespace

QString HelpFolder() {
  const QString base = QCoreApplication::applicationDirPath();
  // Tried in this order, and the first folder with an index.html wins; its canonical path is
  // returned, so pages and links resolve against the real folder.
  for (const char* relative : {"help", "../help", "../../help"}) {
    const QString folder = QDir(base).filePath(relative);
    if (QFileInfo::exists(folder + "/index.html")) return QDir(folder).canonicalPath();
  }
  return QString();
}

void SetHelpTopicHandler(HelpTopicHandler handler) {
  HelpHandler() = std::move(handler);
}

bool ShowHelpTopic(int topic) {
  // Copied first, so a handler that installs another handler while it runs stays alive until it
  // returns.
  const HelpTopicHandler handler = HelpHandler();
  if (!handler) return false;
  handler(topic);
  return true;
}

CHelpWindow::CHelpWindow(QWidget* parent) : QTextBrowser(parent) {
  setObjectName("HelpWindow");
  setWindowFlag(Qt::Window);
  setWindowTitle("Veltrix Help");
  setOpenExternalLinks(false);
  resize(720, 560);
}

bool CHelpWindow::ShowPage(const QString& page) {
  const QString folder = HelpFolder();
  if (folder.isEmpty()) return false;
  setSearchPaths({folder});
  setSource(QUrl::fromLocalFile(folder + "/" + page));
  show();
  raise();
  activateWindow();
  return true;
}
