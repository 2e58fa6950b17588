// CSymbolListEditor: the "Symbol List Specifications" half of the autoscan setup dialog, the
// editor of custom symbol lists: a file name field, "Browse", the symbol box ("Add Symbols, one
// per line"), "Delete List", "Save List", "Alphabetize", and "Import" of a plain text or CSV
// file of symbols (one per line or in the first column).
//
// When the file name field loses the focus with a non-blank name, the name is normalised
// (".lst" added, the home folder's "lists" folder put in front of a bare name) and the file is
// loaded into the box. A file that is not text (a zero byte or another control byte than tab,
// CR and LF, or bytes that are not UTF-8) is not loaded: the box keeps what it had and the user
// is told, so a later save cannot overwrite the file with a mangled copy. A file longer than a
// list holds loads its beginning and says so. Every message goes through the program's message
// dialog. User-interface thread only.
#pragma once

#include <QGroupBox>
#include <string>

#include "scan/symbollist.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

inline constexpr const char* kListEditorTitle = "Symbol List Specifications";
inline constexpr const char* kListSymbolBoxLabel = "Add Symbols, one per line";
inline constexpr const char* kListNotTextFormat =
    "The list file %s does not hold text; it was not loaded and is left as it is.";
inline constexpr const char* kListTooLongFormat =
    "The list file %s is longer than %d bytes; only its beginning was loaded.";
inline constexpr const char* kListImportTitle = "Import Symbols";
inline constexpr const char* kListImportFilter = "Symbol files (*.txt *.csv *.lst);;All files (*)";
inline constexpr const char* kListImportUnreadableFormat = "The file %s cannot be read.";
inline constexpr const char* kListImportNothingFormat =
    "No symbols were found in %s; the list is left as it was.";
inline constexpr const char* kListImportedFormat =
    "Imported %d symbols (%d repeats dropped, %d entries not symbols).";
inline constexpr const char* kListImportTooLongText =
    " The list is longer than a list file holds and will be cut when saved.";

class CSymbolListEditor : public QGroupBox {
  Q_OBJECT
 public:
  // `home` is the home folder, under which the "lists" folder is.
  explicit CSymbolListEditor(std::string home, QWidget* parent = nullptr);

  QLineEdit* FileNameField() const { return m_fileName; }
  QPlainTextEdit* SymbolBox() const { return m_symbols; }
  QLabel* ImportSummary() const { return m_summary; }
  std::string FileName() const;
  std::string SymbolText() const;
  void SetFileName(const std::string& name);
  void SetSymbolText(const std::string& text);

  // The file name field lost the focus: normalise a non-blank name and load its file.
  void LeaveFileName();
  // The buttons.
  void Browse();
  void SaveList();
  void DeleteList();
  void Alphabetize();
  void Import();
  // Imports the symbols of `path` into the box (the work of "Import" once a file is chosen).
  void ImportFile(const std::string& path);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Load(const std::string& path);
  void Show(const std::string& text);

  std::string m_home;
  QLineEdit* m_fileName;
  QPlainTextEdit* m_symbols;
  QLabel* m_summary;
};
