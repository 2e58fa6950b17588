/*
 * Wraps QFileDialog in open and save helpers that differ only in file mode, accept mode and
 * suffix. Both go through Run, which returns the first selected path, or an empty string.
 */
#include "scan/ui/filedialogs.h"

#include <QFileDialog>

#include "gui/msgdlg.h"

namespace {

QString Run(QFileDialog* dialog) {
  // The toolkit's own dialog is forced, so RunModalDialog drives a widget dialog rather than a
  // platform one.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  if (RunModalDialog(dialog) != QDialog::Accepted) return QString();
  const QStringList files = dialog->selectedFiles();
  // A cancelled dialog and an accepted dialog with no selection both give an empty string.
  return files.isEmpty() ? QString() : files.front();
}

}  // namespace

QString ChooseOpenFile(QWidget* parent, const QString& title, const QString& folder,
                       const QString& filters) {
  QFileDialog dialog(parent, title, folder, filters);
  dialog.setFileMode(QFileDialog::ExistingFile);
  return Run(&dialog);
}

QString ChooseSaveFile(QWidget* parent, const QString& title, const QString& folder,
                       const QString& filters, const QString& proposed, const QString& suffix) {
  QFileDialog dialog(parent, title, folder, filters);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(suffix);
  if (!proposed.isEmpty()) dialog.selectFile(proposed);
  return Run(&dialog);
}
