/*
 * Builds the symbol-list editor: a file name field, a symbol box, a summary label and five
 * buttons, each wired to one method. Loading happens when the name field loses focus (through the
 * event filter) or after Browse. The box holds LF-separated lines. SymbolText turns them into CR
 * LF and SetSymbolText turns them back, so every button goes through that text form. Saving,
 * deleting, alphabetising and importing are done by the scan/symbollist functions, and their
 * results are reported through the message dialog.
 */
#include "scan/ui/symbollisteditor.h"

#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/fileio.h"
#include "base/strprintf.h"
#include "gui/msgdlg.h"
#include "scan/symbollist.h"
#include "scan/ui/filedialogs.h"

CSymbolListEditor::CSymbolListEditor(std::string home, QWidget* parent)
    : QGroupBox(kListEditorTitle, parent), m_home(std::move(home)) {
  setObjectName("SymbolListEditor");
  m_fileName = new QLineEdit(this);
  m_fileName->setObjectName("ListFileName");
  // The editor filters the field's events itself, so every focus-out reaches LeaveFileName.
  m_fileName->installEventFilter(this);
  auto* browse = new QPushButton("Browse", this);
  m_symbols = new QPlainTextEdit(this);
  m_symbols->setObjectName("SymbolBox");
  m_symbols->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* deleteList = new QPushButton("Delete List", this);
  auto* saveList = new QPushButton("Save List", this);
  auto* alphabetize = new QPushButton("Alphabetize", this);
  auto* import = new QPushButton("Import", this);
  m_summary = new QLabel(this);
  m_summary->setWordWrap(true);
  for (QPushButton* button : {browse, deleteList, saveList, alphabetize, import}) {
    // With autoDefault off, a focused button does not become the dialog's default button, so Enter
    // in the name field does not press one.
    button->setAutoDefault(false);
  }
  connect(browse, &QPushButton::clicked, this, &CSymbolListEditor::Browse);
  connect(deleteList, &QPushButton::clicked, this, &CSymbolListEditor::DeleteList);
  connect(saveList, &QPushButton::clicked, this, &CSymbolListEditor::SaveList);
  connect(alphabetize, &QPushButton::clicked, this, &CSymbolListEditor::Alphabetize);
  connect(import, &QPushButton::clicked, this, &CSymbolListEditor::Import);
  // Enter in the name field moves on to the symbol box, which loads the list.
  connect(m_fileName, &QLineEdit::returnPressed, this, [this] { m_symbols->setFocus(); });

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("File Name", this), 0, 0);
  grid->addWidget(m_fileName, 0, 1);
  grid->addWidget(browse, 0, 2);
  grid->addWidget(new QLabel(kListSymbolBoxLabel, this), 1, 0, 1, 3);
  grid->addWidget(m_symbols, 2, 0, 1, 3);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {deleteList, saveList, alphabetize, import})
    buttons->addWidget(button);
  grid->addLayout(buttons, 3, 0, 1, 3);
  grid->addWidget(m_summary, 4, 0, 1, 3);
}

std::string CSymbolListEditor::FileName() const {
  return m_fileName->text().toStdString();
}

std::string CSymbolListEditor::SymbolText() const {
  // The box holds lines; a list file separates them with CR LF.
  QString text = m_symbols->toPlainText();
  // For example "IBM\nSPY" becomes "IBM\r\nSPY"; no separator is added after the last line.
  text.replace("\n", "\r\n");
  return text.toStdString();
}

void CSymbolListEditor::SetFileName(const std::string& name) {
  m_fileName->setText(QString::fromStdString(name));
}

void CSymbolListEditor::SetSymbolText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  // CR LF is replaced before lone CR, so "A\r\nB\rC" shows as three lines; the other order would
  // turn each CR LF into two line breaks.
  shown.replace("\r\n", "\n");
  shown.replace('\r', '\n');
  m_symbols->setPlainText(shown);
}

void CSymbolListEditor::Show(const std::string& text) {
  CMessageDlg(text, this).Run();
}

bool CSymbolListEditor::eventFilter(QObject* watched, QEvent* event) {
  // The filter only watches; the event is still passed to the base class's filter.
  if (watched == m_fileName && event->type() == QEvent::FocusOut) LeaveFileName();
  return QGroupBox::eventFilter(watched, event);
}

void CSymbolListEditor::LeaveFileName() {
  const std::string name = FileName();
  // A blank name is neither normalised nor loaded, and the box keeps its text.
  if (CheckListFileName(name) == ListNameCheck::kBlank) return;
  const std::string normalized = NormalizeListFileName(name, m_home);
  SetFileName(normalized);
  // The field shows the normalised name even when the load below fails.
  Load(normalized);
}

void CSymbolListEditor::Load(const std::string& path) {
  const CListRead read = ReadSymbolListFile(path);
  // A file that cannot be read leaves the box as it was, with no message.
  if (read.status != ListReadStatus::kOk) return;
  if (CheckListText(read.text) == ListTextCheck::kNotText) {
    // Checked before the box is touched, so text that is not a list keeps the old box content.
    return Show(StrPrintf(kListNotTextFormat, path.c_str()));
  }
  SetSymbolText(read.text);
  // The size is checked on disk after loading, so the warning comes on top of a box that already
  // holds the loaded text.
  if (QFileInfo(QString::fromStdString(path)).size() > static_cast<qint64>(kListFileMaxBytes)) {
    Show(StrPrintf(kListTooLongFormat, path.c_str(), static_cast<int>(kListFileMaxBytes)));
  }
}

void CSymbolListEditor::Browse() {
  const QString folder = QString::fromStdString(m_home + "/" + kListFolderName);
  const QString filter = QString("%1 (%2)").arg(kListBrowseFilterName, kListBrowsePattern);
  const QString path = ChooseOpenFile(this, kListBrowseTitle, folder, filter);
  // A cancelled dialog leaves the field and box unchanged and only shows a message.
  if (path.isEmpty()) return Show(kListNoFileChosenText);
  SetFileName(path.toStdString());
  Load(path.toStdString());
}

void CSymbolListEditor::SaveList() {
  const std::string path = FileName();
  const CListSave saved = SaveSymbolListFile(path, SymbolText(), kEmptyFileText);
  // The placeholder goes into the box too, as it is what the file now holds.
  const bool written =
      saved.status == ListSaveStatus::kSaved || saved.status == ListSaveStatus::kShortWrite;
  // A short write counts as written; SymbolText is read again, so only an empty box gets the
  // placeholder.
  if (written && SymbolText().empty()) {
    SetSymbolText(kEmptyFileText);
  }
  Show(SymbolListMessage(saved.status, saved.nameCheck));
}

void CSymbolListEditor::DeleteList() {
  const std::string path = FileName();
  if (CheckListFileName(path) == ListNameCheck::kBlank) return Show(kListEnterFilenameText);
  // Anything but Yes returns with no message.
  if (CConfirmDlg(kListDeleteQuestion, this).Ask() != CConfirmDlg::Yes) return;
  const ListDeleteStatus status = DeleteSymbolListFile(path);
  // The field and box are cleared only on a real deletion; the status message is shown in every
  // case.
  if (status == ListDeleteStatus::kDeleted) {
    m_fileName->clear();
    m_symbols->clear();
  }
  Show(SymbolListMessage(status));
}

void CSymbolListEditor::Alphabetize() {
  // Sorted through the CR LF text, so the result is shown back with LF lines.
  SetSymbolText(AlphabetizeSymbolText(SymbolText()));
}

void CSymbolListEditor::Import() {
  const QString path =
      ChooseOpenFile(this, kListImportTitle, QString::fromStdString(m_home), kListImportFilter);
  // Unlike Browse, a cancelled choice is silent.
  if (!path.isEmpty()) ImportFile(path.toStdString());
}

void CSymbolListEditor::ImportFile(const std::string& path) {
  const std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes) return Show(StrPrintf(kListImportUnreadableFormat, path.c_str()));
  const CSymbolImport imported = ImportSymbols(*bytes);
  // With no symbols found, the box and summary keep what they had.
  if (imported.symbols.empty()) return Show(StrPrintf(kListImportNothingFormat, path.c_str()));
  const std::string text = SymbolListText(imported.symbols);
  SetSymbolText(text);
  std::string summary = StrPrintf(kListImportedFormat, static_cast<int>(imported.symbols.size()),
                                  imported.duplicates, imported.rejected);
  // The box gets the whole text even above the file limit; the summary only warns that a save will
  // cut it.
  if (text.size() > kListFileMaxBytes) summary += kListImportTooLongText;
  m_summary->setText(QString::fromStdString(summary));
}
