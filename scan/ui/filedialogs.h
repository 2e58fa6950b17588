// The file dialogs of the scan windows: the toolkit's own dialog run through RunModalDialog,
// so a test answers it as a user would. User-interface thread only.
#pragma once

#include <QString>

class QWidget;

// An existing file to open; "" when cancelled.
QString ChooseOpenFile(QWidget* parent, const QString& title, const QString& folder,
                       const QString& filters);
// A file to write, `proposed` offered and `suffix` added to a name typed without one;
// overwriting an existing file is asked first. "" when cancelled.
QString ChooseSaveFile(QWidget* parent, const QString& title, const QString& folder,
                       const QString& filters, const QString& proposed, const QString& suffix);
