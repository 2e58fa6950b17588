// Help launching, shared by every window: the program's help pages (HTML in the "help" folder
// beside the program) in a browser window, and the route by which a "Help" button reaches
// them. Which page a topic number opens is the application's to say: it installs the handler.
// User-interface thread only.
#pragma once

#include <QString>
#include <QTextBrowser>
#include <functional>

// The folder of the help pages: "help" beside the program, else "../help" and
// "../../help" from it (a build tree), else "".
QString HelpFolder();

// Where the "Help" buttons of the dialogs send the user: called with the help topic. The main
// window installs it; without one Help does nothing.
using HelpTopicHandler = std::function<void(int topic)>;
void SetHelpTopicHandler(HelpTopicHandler handler);
// Opens the help at `topic` through the installed handler; false when there is none.
bool ShowHelpTopic(int topic);

class CHelpWindow : public QTextBrowser {
  Q_OBJECT
 public:
  explicit CHelpWindow(QWidget* parent);
  // Shows the window at `page` (a file name in the help folder); false when the help pages
  // cannot be found.
  bool ShowPage(const QString& page);
};
