// The symbol list editor of the autoscan setup dialog, through its widgets: names normalised
// when the name field loses the focus, lists loaded, saved, deleted and alphabetized as files on
// disk, imports of text and CSV files, and list files that are not text or too long.
#include "scan/ui/symbollisteditor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <filesystem>

#include "base/fileio.h"
#include "base/tests/tempdir.h"
#include "gui/msgdlg.h"
#include "gui/tests/scripteduser.h"
#include "scan/symbollist.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ListEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(m_home.Path() + "/lists");
    m_editor.show();
    QApplication::setActiveWindow(&m_editor);
    QApplication::processEvents();
  }

  // Types `name` into the file name field and moves the focus on to the symbol box, as a user
  // does with the Tab key.
  void EnterName(const std::string& name) {
    // A message dialog shown before took the activation with it.
    QApplication::setActiveWindow(&m_editor);
    m_editor.FileNameField()->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(m_editor.FileNameField()->hasFocus());
    m_editor.FileNameField()->setText(QString::fromStdString(name));
    m_editor.SymbolBox()->setFocus();
    QApplication::processEvents();
  }
  std::string Box() const { return m_editor.SymbolBox()->toPlainText().toStdString(); }
  std::string ListPath(const std::string& name) const { return m_home.Path() + "/lists/" + name; }
  std::string OnDisk(const std::string& path) const {
    return ReadWholeFile(path).value_or("<none>");
  }

  CTempDir m_home;
  CSymbolListEditor m_editor{m_home.Path()};
  CScriptedUser m_user;
};

TEST_F(ListEditor, NamesAreNormalisedWhenTheFieldLosesTheFocus) {
  struct Case {
    const char* typed;
    std::string expected;  // "" : the home folder's lists folder + `listed`
    const char* listed;
  };
  const Case cases[] = {
      {"spx", "", "spx.lst"},
      {"SPX.LST", "", "SPX.LST.lst"},
      {"tech.lst", "", "tech.lst"},
      {"   ", "   ", nullptr},  // blank: left alone
  };
  for (const Case& c : cases) {
    EnterName(c.typed);
    const std::string expected = c.listed ? ListPath(c.listed) : c.expected;
    EXPECT_EQ(m_editor.FileName(), expected) << c.typed;
  }
  EXPECT_THAT(m_user.captions, IsEmpty());
}

TEST_F(ListEditor, SaveLoadAlphabetizeAndDeleteWorkOnTheFile) {
  EnterName("spx");
  m_editor.SymbolBox()->setPlainText("msft\nIBM\n\naapl");
  m_editor.SaveList();
  EXPECT_EQ(OnDisk(ListPath("spx.lst")), "msft\r\nIBM\r\n\r\naapl");
  m_editor.Alphabetize();
  EXPECT_EQ(Box(), "IBM\naapl\nmsft\n");
  m_editor.SaveList();
  EXPECT_EQ(OnDisk(ListPath("spx.lst")), "IBM\r\naapl\r\nmsft\r\n");

  // Another list, then back: leaving the name field loads the file into the box.
  EnterName("other");
  m_editor.SymbolBox()->clear();
  m_editor.SaveList();
  EXPECT_EQ(OnDisk(ListPath("other.lst")), kEmptyFileText);
  EnterName("spx");
  EXPECT_EQ(Box(), "IBM\naapl\nmsft\n");

  // Delete answered No, then Yes.
  m_user.ThenClick("No");
  m_editor.DeleteList();
  EXPECT_TRUE(fs::exists(ListPath("spx.lst")));
  m_user.ThenClick("Yes");
  m_editor.DeleteList();
  EXPECT_FALSE(fs::exists(ListPath("spx.lst")));
  EXPECT_EQ(m_editor.FileName(), "");
  EXPECT_EQ(Box(), "");
  EXPECT_THAT(m_user.texts,
              ElementsAre(kListSavedText, kListSavedText, kListSavedText, kListDeleteQuestion,
                          kListDeleteQuestion, kListDeletedText));
}

TEST_F(ListEditor, BrowseLoadsTheChosenListAndSaysWhenNoneWasChosen) {
  const std::string path = m_home.Write("lists/dow.lst", "IBM\r\nKO\r\n");
  m_user.Then([&](QDialog* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->windowTitle().toStdString(), kListBrowseTitle);
    EXPECT_EQ(files->directory().absolutePath().toStdString(), m_home.Path() + "/lists");
    files->selectFile(QString::fromStdString(path));
    dialog->accept();
  });
  m_editor.Browse();
  EXPECT_EQ(m_editor.FileName(), path);
  EXPECT_EQ(Box(), "IBM\nKO\n");
  m_editor.Browse();  // cancelled
  EXPECT_EQ(m_user.texts.back(), kListNoFileChosenText);
  EXPECT_EQ(m_editor.FileName(), path);
}

TEST_F(ListEditor, RefusedSavesSayWhyAndWriteNothing) {
  struct Case {
    const char* name;  // typed, not normalised
    const char* message;
  };
  const Case cases[] = {
      {"9lives", kListStartWithLetterText},
      {".lst", kListStartWithLetterText},
      {"   ", kListEnterFilenameText},
  };
  m_editor.SymbolBox()->setPlainText("IBM");
  for (const Case& c : cases) {
    m_user.texts.clear();
    m_editor.SetFileName(c.name);
    m_editor.SaveList();
    EXPECT_THAT(m_user.texts, ElementsAre(c.message)) << c.name;
    EXPECT_EQ(Box(), "IBM") << c.name;
  }
  // A folder that does not exist: an empty box stays empty, as nothing was written.
  m_editor.SymbolBox()->clear();
  m_user.texts.clear();
  m_editor.SetFileName(m_home.Path() + "/missing/x.lst");
  m_editor.SaveList();
  EXPECT_THAT(m_user.texts, ElementsAre(kListOpenForSaveFailedText));
  EXPECT_EQ(Box(), "");
  EXPECT_TRUE(fs::is_empty(m_home.Path() + "/lists"));
}

TEST_F(ListEditor, ImportsTextAndCsvFilesOfSymbols) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string box;
    std::string summary;
  };
  const Case cases[] = {
      {"plain lines", "ibm\r\n  msft \n\naapl\n", "IBM\nMSFT\nAAPL\n",
       "Imported 3 symbols (0 repeats dropped, 0 entries not symbols)."},
      {"csv first column with a header",
       "Symbol,Name\nibm,Intl Bus\n\"MSFT\",\"Micro, soft\"\nibm,x\n", "IBM\nMSFT\n",
       "Imported 2 symbols (1 repeats dropped, 0 entries not symbols)."},
      {"semicolons and a bad field", "\xEF\xBB\xBFspy;1\nbad symbol;2\nqqq;3\n", "SPY\nQQQ\n",
       "Imported 2 symbols (0 repeats dropped, 1 entries not symbols)."},
  };
  for (const Case& c : cases) {
    m_editor.SymbolBox()->setPlainText("OLD");
    const std::string path = m_home.Write("import.csv", c.bytes);
    m_editor.ImportFile(path);
    EXPECT_EQ(Box(), c.box) << c.what;
    EXPECT_EQ(m_editor.ImportSummary()->text().toStdString(), c.summary) << c.what;
  }
  EXPECT_THAT(m_user.captions, IsEmpty());

  // Nothing to import, or no file: the box keeps its list and the user is told.
  m_editor.SymbolBox()->setPlainText("KEEP");
  m_editor.ImportFile(m_home.Write("empty.csv", "Symbol\n\n,\n"));
  m_editor.ImportFile(m_home.File("absent.csv"));
  EXPECT_EQ(Box(), "KEEP");
  ASSERT_EQ(m_user.texts.size(), 2u);
  EXPECT_THAT(m_user.texts[0], ::testing::HasSubstr("No symbols were found"));
  EXPECT_THAT(m_user.texts[1], ::testing::HasSubstr("cannot be read"));

  // Through the button and its file dialog.
  const std::string path = m_home.Write("pick.txt", "dia\n");
  m_user.Then([&](QDialog* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr);
    files->selectFile(QString::fromStdString(path));
    dialog->accept();
  });
  m_editor.Import();
  EXPECT_EQ(Box(), "DIA\n");
}

TEST_F(ListEditor, ADamagedListFileIsNotLoadedAndLosesNothing) {
  const std::string damaged[] = {
      std::string("IBM\r\nMS\0FT\r\n", 12),
      "IBM\r\n\xC3\x28\r\n",  // not UTF-8
      "\x01\x02\x03\x04",
  };
  for (const std::string& bytes : damaged) {
    m_user.texts.clear();
    m_home.Write("lists/bad.lst", bytes);
    m_editor.SymbolBox()->setPlainText("MINE");
    EnterName("bad");
    EXPECT_EQ(Box(), "MINE");
    ASSERT_EQ(m_user.texts.size(), 1u);
    EXPECT_THAT(m_user.texts[0], ::testing::HasSubstr("does not hold text"));
    EXPECT_EQ(OnDisk(ListPath("bad.lst")), bytes);
  }

  // A list longer than a list file holds: its beginning, and the user is told.
  std::string longList;
  while (longList.size() < kListFileMaxBytes + 500) longList += "SYMB\r\n";
  m_home.Write("lists/long.lst", longList);
  m_user.texts.clear();
  EnterName("long");
  EXPECT_EQ(m_editor.SymbolText(), longList.substr(0, kListFileMaxBytes));
  ASSERT_EQ(m_user.texts.size(), 1u);
  EXPECT_THAT(m_user.texts[0], ::testing::HasSubstr("only its beginning was loaded"));
  EXPECT_EQ(OnDisk(ListPath("long.lst")), longList);
}

}  // namespace
