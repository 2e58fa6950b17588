// The help window: the program's help pages (HTML in the "help" folder beside the program)
// in a browser window, opened at a topic number. User-interface thread only.
#pragma once

#include <QString>
#include <QTextBrowser>

// The folder of the help pages: "help" beside the program, else "../help" and
// "../../help" from it (a build tree), else "".
QString HelpFolder();
// The page of a topic number; unknown topics open the contents page.
QString HelpPageForTopic(int topic);

class CHelpWindow : public QTextBrowser {
  Q_OBJECT
 public:
  explicit CHelpWindow(QWidget* parent);
  // Shows the window at `topic`; false when the help pages cannot be found.
  bool ShowTopic(int topic);
};
