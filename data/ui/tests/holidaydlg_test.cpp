// The "Filter for no trading days" dialog, driven through its widgets under the offscreen
// platform by a scripted user.
#include "data/ui/holidaydlg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDateEdit>
#include <QListWidget>
#include <QPushButton>
#include <ctime>

#include "base/localtime.h"
#include "base/strprintf.h"
#include "base/tests/tempdir.h"
#include "data/calendar.h"
#include "data/tests/testsupport.h"
#include "gui/tests/scripteduser.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// --- the "Filter for no trading days" dialog ---

class HolidayDialogTest : public ::testing::Test {
 protected:
  // Each test runs under this zone, so the Local(...) times it writes and the days the dialog
  // formats are read in the same zone.
  CZoneScope m_zone{"America/New_York"};
  CTempDir m_dir;
  // Members are built in declaration order, so m_dir exists before m_path is taken from it.
  std::string m_path = m_dir.File("Holidays");
  CNoTradingDays m_days;
  CScriptedUser m_user;
  CCallLog m_calls;

  // Widgets are found by the object names the dialog gives them.
  static QListWidget* List(QDialog* dialog) {
    return dialog->findChild<QListWidget*>(QStringLiteral("list"));
  }
  static std::vector<std::string> Items(QDialog* dialog) {
    std::vector<std::string> items;
    QListWidget* list = List(dialog);
    for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text().toStdString());
    return items;
  }
  // Only the day can be set; the dialog adds it at the time of day it opened, so a test cannot
  // choose an entry's hour.
  static void Pick(QDialog* dialog, int year, int month, int day) {
    dialog->findChild<QDateEdit*>(QStringLiteral("date"))->setDate(QDate(year, month, day));
  }
  static void Select(QDialog* dialog, const char* text) {
    QListWidget* list = List(dialog);
    // An exact match on the text; for a day that is listed twice, the first of its items becomes
    // current.
    const auto found = list->findItems(QString::fromUtf8(text), Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text;
    list->setCurrentItem(found.first());
  }
  // The local dates of the entries in the file, in file order.
  std::vector<std::string> FileDays() const {
    // A fresh list reads the file, apart from m_days, so the result shows what OK wrote and not
    // what the program holds.
    CNoTradingDays file;
    file.Load(m_path);
    std::vector<std::string> days;
    for (const int32_t entry : file.Entries()) days.push_back(FormatLocalTime(entry, "%Y-%m-%d"));
    return days;
  }
  // The action is queued before the dialog is built, and the scripted user carries it out on the
  // modal dialog; the result is the dialog's own Run.
  bool Run(CScriptedUser::Action action) {
    m_user.Then(std::move(action));
    CHolidayDlg dialog(m_path, &m_days);
    return dialog.Run();
  }
};

TEST_F(HolidayDialogTest, OpensWithTheFileSortedByTextAndTodayInThePicker) {
  PutFile(m_path, StrPrintf("%d\n%d\n%d\n", Local(2002, 7, 4, 12), Local(2002, 12, 25, 9, 30),
                            Local(2003, 1, 1)));
  // The dialog still starts from the file, not from this list.
  m_days.Load(m_path);
  std::vector<std::string> items;
  QDate picked;
  EXPECT_FALSE(Run([&](QDialog* dialog) {
    items = Items(dialog);
    picked = dialog->findChild<QDateEdit*>(QStringLiteral("date"))->date();
    Click(dialog, "Cancel");
  }));
  // The list sorts by text, so month names come in alphabetical order and not in date order or
  // file order.
  EXPECT_THAT(items, ElementsAre("December 25, 2002", "January 01, 2003", "July 04, 2002"));
  const LocalFields today = LocalTimeFields(std::time(nullptr));
  EXPECT_EQ(picked, QDate(today.year, today.month, today.day));
  EXPECT_THAT(m_user.captions, ElementsAre("Filter for no trading days"));
}

// July 4 is already in the file at 15:00; OnAdd compares formatted days, so picking it again adds
// nothing whatever the time of day.
TEST_F(HolidayDialogTest, AddAppendsANewDayAndOnlySelectsOneAlreadyListed) {
  PutFile(m_path, StrPrintf("%d\n%d\n", Local(2002, 12, 25), Local(2002, 7, 4, 15)));
  m_days.Load(m_path);
  // The log is cleared after the bar goes in, so only calls made by the dialog's OK remain.
  CRecordingHost host(&m_calls);
  std::unique_ptr<CBarSet> set = MakeSet(BarInterval::Minutes, 5);
  set->AddBar(FlatBar(Local(2002, 7, 5, 9, 30), 10.0f));
  m_calls.clear();

  std::vector<std::string> afterRepeat;
  std::vector<std::string> afterAdds;
  std::string selected;
  EXPECT_TRUE(Run([&](QDialog* dialog) {
    Pick(dialog, 2002, 7, 4);
    Click(dialog, "Add");
    afterRepeat = Items(dialog);
    selected = List(dialog)->currentItem()->text().toStdString();
    Pick(dialog, 2002, 11, 28);
    Click(dialog, "Add");
    Pick(dialog, 2002, 1, 1);
    Click(dialog, "Add");
    afterAdds = Items(dialog);
    Click(dialog, "OK");
  }));
  EXPECT_THAT(afterRepeat, ElementsAre("December 25, 2002", "July 04, 2002"));
  // The two new days take their sorted places among the old ones.
  EXPECT_THAT(afterAdds, ElementsAre("December 25, 2002", "January 01, 2002", "July 04, 2002",
                                     "November 28, 2002"));
  EXPECT_EQ(selected, "July 04, 2002");
  // The file keeps its order; new days go at the end.
  EXPECT_THAT(FileDays(), ElementsAre("2002-12-25", "2002-07-04", "2002-11-28", "2002-01-01"));
  EXPECT_EQ(m_days.Entries().size(), 4u);
  EXPECT_TRUE(m_days.IsNoTradingDay(Local(2002, 11, 28, 10), 570, 960));
  // Every chart is emptied and asked for again under the new calendar.
  EXPECT_EQ(set->GetCount(), 0);
  EXPECT_THAT(m_calls, ElementsAre(HasSubstr("request SYM")));
}

// Both July 4 items are removed by one Delete, since OnDelete removes every item and entry with
// the same text.
TEST_F(HolidayDialogTest, DeleteRemovesEveryEntryOfTheSelectedDay) {
  // The file lists July 4 twice, at two times of day.
  PutFile(m_path, StrPrintf("%d\n%d\n%d\n", Local(2002, 7, 4, 9), Local(2002, 12, 25),
                            Local(2002, 7, 4, 18)));
  std::vector<std::string> opened;
  std::vector<std::string> afterDelete;
  EXPECT_TRUE(Run([&](QDialog* dialog) {
    opened = Items(dialog);
    Select(dialog, "July 04, 2002");
    Click(dialog, "Delete");
    afterDelete = Items(dialog);
    // This clears the selection but keeps the current item, so the isSelected check in OnDelete
    // makes the second Delete do nothing.
    List(dialog)->clearSelection();
    Click(dialog, "Delete");  // nothing selected: nothing happens
    Click(dialog, "OK");
  }));
  EXPECT_THAT(opened, ElementsAre("December 25, 2002", "July 04, 2002", "July 04, 2002"));
  EXPECT_THAT(afterDelete, ElementsAre("December 25, 2002"));
  EXPECT_THAT(FileDays(), ElementsAre("2002-12-25"));
  // OK saved through m_days, so the program's list no longer has the day.
  EXPECT_FALSE(m_days.IsNoTradingDay(Local(2002, 7, 4, 12), 0, 1439));
}

TEST_F(HolidayDialogTest, CancelChangesNeitherTheFileNorTheListNorTheCharts) {
  const std::string text = StrPrintf("%d\n", Local(2002, 7, 4));
  PutFile(m_path, text);
  m_days.Load(m_path);
  CRecordingHost host(&m_calls);
  std::unique_ptr<CBarSet> set = MakeSet(BarInterval::Minutes, 5);
  set->AddBar(FlatBar(Local(2002, 7, 5, 9, 30), 10.0f));
  m_calls.clear();
  EXPECT_FALSE(Run([&](QDialog* dialog) {
    Pick(dialog, 2002, 11, 28);
    Click(dialog, "Add");
    Select(dialog, "July 04, 2002");
    Click(dialog, "Delete");
    Click(dialog, "Cancel");
  }));
  // The file is compared byte for byte with what was put there.
  EXPECT_EQ(FileText(m_path), text);
  EXPECT_EQ(m_days.Entries(), std::vector<int32_t>{Local(2002, 7, 4)});
  EXPECT_EQ(set->GetCount(), 1);
  // No chart was reset, so no request was made.
  EXPECT_THAT(m_calls, IsEmpty());
}

TEST_F(HolidayDialogTest, AMissingFileOpensEmptyAndOkWritesIt) {
  EXPECT_TRUE(Run([&](QDialog* dialog) {
    EXPECT_THAT(Items(dialog), IsEmpty());
    Pick(dialog, 2002, 7, 4);
    Click(dialog, "Add");
    Click(dialog, "OK");
  }));
  // One "%ld\n" line per entry: the day at the time of day the dialog opened.
  const std::string text = FileText(m_path);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  // The only newline is the last character, so the file holds exactly one line.
  EXPECT_EQ(text.find('\n'), text.size() - 1);
  EXPECT_THAT(FileDays(), ElementsAre("2002-07-04"));
}

// The folder is never made, so the save fails, yet the dialog is still accepted and m_days holds
// the new day.
TEST_F(HolidayDialogTest, AFileThatCannotBeWrittenIsReportedAndTheListStillApplies) {
  m_path = m_dir.File("missing-folder/Holidays");
  m_user.Then([](QDialog* dialog) {
    Pick(dialog, 2002, 7, 4);
    Click(dialog, "Add");
    Click(dialog, "OK");
  });
  // The second step closes the error message that appears after OK.
  m_user.ThenClick("Close");
  CHolidayDlg dialog(m_path, &m_days);
  EXPECT_TRUE(dialog.Run());
  EXPECT_THAT(m_user.captions, ElementsAre("Filter for no trading days", "Veltrix"));
  EXPECT_EQ(m_user.texts[1], "System error. Cannot write the no trading days file.");
  EXPECT_TRUE(m_days.IsNoTradingDay(Local(2002, 7, 4, 12), 0, 1439));
}

// The dialog is built against the program's own list and is never run.
TEST(HolidayDialog, CanBeCapturedUnderItsCaption) {
  CTempDir dir;
  CHolidayDlg holidays(dir.File("Holidays"), &NoTradingDays());
  ExpectCapturedUnderCaption(&holidays, "Filter for no trading days", dir.File("shot.png"));
}

}  // namespace

int main(int argc, char** argv) {
  // The application object must exist before any widget is made, so it is created before the tests
  // run.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
