/*
 * Keeps window sizes in QSettings under "Window Sizes/<name>", and reads a line edit through
 * CheckField, reporting a bad value in a message box over the edit's window.
 */
#include "tradesignal/ui/settingsshared.h"

#include <QLineEdit>
#include <QSettings>
#include <QWidget>

#include "gui/msgdlg.h"

namespace {

QString SizeKey(const char* name) {
  return QString("Window Sizes/") + name;
}

}  // namespace

void RestoreWindowSize(QWidget* window, const char* name) {
  const QSize size = QSettings().value(SizeKey(name)).toSize();
  // A size never saved reads as invalid, so the window keeps its own size.
  if (size.isValid()) window->resize(size);
}

void SaveWindowSize(const QWidget* window, const char* name) {
  QSettings().setValue(SizeKey(name), window->size());
}

std::optional<double> ReadField(QLineEdit* edit, const CFieldRule& rule) {
  std::string message;
  const std::optional<double> value = CheckField(edit->text().toStdString(), rule, &message);
  if (!value) {
    CMessageDlg(message, edit->window()).Run();
    edit->setFocus();
    edit->selectAll();
  }
  return value;
}
