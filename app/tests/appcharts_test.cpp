// Chart windows in the main window under the offscreen platform, on real files: workspace files
// opened into workspaces and saved back with every field, a Filter Chart that comes before its
// source in the file, Copy Window and Paste, a damaged file, printing the active window, and the
// program opening workspace files named on its command line and saving each chart's picture.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QSpinBox>
#include <QSplitterHandle>
#include <QTimer>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <filesystem>
#include <functional>
#include <regex>

#include "app/appstate.h"
#include "app/chartwindow.h"
#include "app/commands.h"
#include "app/mainframe.h"
#include "app/newsessiondlg.h"
#include "app/tests/chartsframe.h"
#include "base/localtime.h"
#include "base/tests/tempdir.h"
#include "chart/split.h"
#include "chart/ui/symbolformatdlg.h"
#include "data/barset.h"
#include "data/bartextfile.h"
#include "gui/msgdlg.h"
#include "gui/printsetup.h"
#include "gui/tests/scripteduser.h"
#include "workspace/workspacefile.h"

namespace fs = std::filesystem;

namespace {

std::string Sample(const char* name) {
  return std::string(APPCHARTS_SAMPLES) + "/" + name;
}

CChartRequest FileRequest(const std::string& path, int32_t id) {
  CChartRequest r = FileChartRequest(path);
  r.m_style = static_cast<int32_t>(ChartStyle::Candlestick);
  r.m_barColour = 0x1073FE;
  r.m_barWeight = 3;
  r.m_weightIndex = 2;
  r.m_daysBackIndex = 3;
  r.m_daysBack = 730;
  r.m_openHour = 9;
  r.m_openMinute = 30;
  r.m_closeHour = 16;
  r.m_closeMinute = 5;
  r.m_minutes = 15;
  r.m_ticks = 250;
  r.m_chartId = id;
  return r;
}

// A chart record as a new chart has it, with `kinds` inserted and `request` in every pane.
CChartRecord Record(const CAppState& state, const CChartRequest& request,
                    std::initializer_list<int> kinds) {
  CChartRecord record =
      NewChartRecord(state.indicatorDefaults, state.formatBlocks.m_default, request);
  for (int kind : kinds) record.m_indicatorSettings[kind].m_inserted = 1;
  record.m_lastVisiblePane = LowestPaneInUse(record.m_indicatorSettings);
  record.m_contractSize = 7;
  record.m_calcValue = 3;
  return record;
}

// The record text with what a chart window chooses itself cleared: the identity (unique per
// file), the pane heights (the window's layout) and the scroll position.
std::string Comparable(CChartRecord record) {
  for (CChartRequest& view : record.m_views) {
    view.m_chartId = 0;
    view.m_scrollPosition = 0;
  }
  record.m_paneHeights = {};
  return WriteChartRecord(record);
}

// The user picks `path` in the file dialog that opens.
CScriptedUser::Action ChooseFile(const std::string& path) {
  return [path](QDialog* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr);
    files->selectFile(QString::fromStdString(path));
    static_cast<QDialog*>(files)->accept();
  };
}

// The user types several names of `folder` into the file dialog that opens.
CScriptedUser::Action ChooseFilesIn(const std::string& folder,
                                    const std::vector<std::string>& names) {
  return [folder, names](QDialog* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr);
    files->setDirectory(QString::fromStdString(folder));
    QString typed;
    for (const std::string& name : names) typed += QString("\"%1\" ").arg(name.c_str());
    auto* edit = files->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    edit->setText(typed);
    static_cast<QDialog*>(files)->accept();
  };
}

inline constexpr const char* kAlreadyOpenText =
    "You have attempted to open a workspace that is already open. Resubmit open request.";

class AppChartsTest : public ChartsFrameTest {
 protected:
  CWorkspaceFile Read(const std::string& path) {
    const CChartRecord blank =
        NewChartRecord(m_state.indicatorDefaults, m_state.formatBlocks.m_default, CChartRequest());
    const CWorkspaceRead read = ReadWorkspaceFile(path, blank);
    EXPECT_TRUE(read.Ok()) << read.detail;
    return read.workspace;
  }
};

TEST_F(AppChartsTest, SavedWorkspaceOpensWithEveryField) {
  std::vector<CChartRecord> records = {
      Record(m_state, FileRequest(Sample("daily.txt"), 11), {0, 5, 11}),
      Record(m_state, FileRequest(Sample("5min.txt"), 12), {8, 9, 6}),
  };
  records[1].m_indicatorSettings[9].m_subgraph = 2;
  records[1].m_indicatorSettings[6].m_subgraph = 3;
  records[1].m_indicatorSettings[8].m_params[0].m_int = 17;
  records[1].m_lastVisiblePane = 3;
  const std::string first = WriteWorkspace("first", records);

  ASSERT_TRUE(m_frame->OpenWorkspaceFile(first, 1));
  const std::vector<CAppChartFrame*> charts = m_frame->ChartsOfWorkspace(1);
  ASSERT_EQ(charts.size(), 2u);
  EXPECT_EQ(charts[0]->windowTitle(), "daily.txt");
  EXPECT_GT(charts[0]->BarSet()->GetCount(), 400);
  EXPECT_EQ(charts[1]->Split()->m_lastVisiblePane, 3);
  EXPECT_EQ(m_frame->Workspaces().At(1).m_name, "first");
  EXPECT_FALSE(m_frame->Workspaces().At(1).m_modified);

  const std::string second = m_dir.File("second.aws");
  ASSERT_TRUE(m_frame->SaveWorkspaceFile(1, second));
  const CWorkspaceFile saved = Read(second);
  ASSERT_EQ(saved.charts.size(), 2u);
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(Comparable(saved.charts[i].record), Comparable(records[i])) << "chart " << i;
  }
  // Identities stay unique within the file.
  EXPECT_NE(saved.charts[0].record.m_views[0].m_chartId,
            saved.charts[1].record.m_views[0].m_chartId);
  EXPECT_EQ(saved.charts[0].placement.right - saved.charts[0].placement.left, 600);
  EXPECT_EQ(m_frame->Workspaces().At(1).m_path, second);
  // Both files are in the recent list; its first item opens the first file again, into the
  // first empty workspace.
  EXPECT_EQ(m_frame->RecentCount(), 2);
  EXPECT_EQ(m_frame->RecentFiles()[0], first);
  EXPECT_EQ(m_frame->RecentFiles()[1], second);
  m_frame->RunCommand(ID_RECENT_FILE_FIRST);
  EXPECT_EQ(m_frame->Workspaces().Current(), 2);
  EXPECT_EQ(m_frame->ChartsOfWorkspace(2).size(), 2u);
  EXPECT_EQ(m_frame->RecentCount(), 2) << "opening from the list keeps it as it is";
}

TEST_F(AppChartsTest, FilterChartBeforeItsSourceFindsIt) {
  CChartRequest filter = InitialSymbolWindowFormat(1700000000).request;
  filter.m_symbol = "Filter of daily.txt";
  filter.m_filterChart = 1;
  filter.m_chartId = 21;
  const std::string path = WriteWorkspace(
      "filter",
      {Record(m_state, filter, {}), Record(m_state, FileRequest(Sample("daily.txt"), 21), {0})});
  ASSERT_TRUE(m_frame->OpenWorkspaceFile(path, 1));
  const std::vector<CAppChartFrame*> charts = m_frame->ChartsOfWorkspace(1);
  ASSERT_EQ(charts.size(), 2u);
  ASSERT_TRUE(ProcessEventsUntil([&] { return charts[0]->FilterSourceFound(); }, 3000));
  EXPECT_EQ(charts[0]->FilterSource(), charts[1]);
  // Saved again, the Filter Chart carries its source's identity.
  const std::string again = m_dir.File("again.aws");
  ASSERT_TRUE(m_frame->SaveWorkspaceFile(1, again));
  const CWorkspaceFile saved = Read(again);
  EXPECT_EQ(saved.charts[0].record.m_views[0].m_chartId,
            saved.charts[1].record.m_views[0].m_chartId);
  EXPECT_EQ(saved.charts[0].record.m_views[0].m_filterChart, 1);
}

TEST_F(AppChartsTest, CopyWindowPastesAnEqualChartEachTime) {
  const std::string path =
      WriteWorkspace("copy", {Record(m_state, FileRequest(Sample("daily.txt"), 5), {5, 11})});
  ASSERT_TRUE(m_frame->OpenWorkspaceFile(path, 1));
  CAppChartFrame* original = m_frame->ChartsOfWorkspace(1).front();
  m_frame->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(original->parentWidget()));
  {
    CScriptedUser user;
    user.ThenClick("Close");
    m_frame->RunCommand(ID_PASTE_WINDOW);
    EXPECT_THAT(user.texts, ::testing::ElementsAre("There is nothing in the clipboard to paste."));
  }
  m_frame->RunCommand(ID_COPY_WINDOW);
  m_frame->RunCommand(ID_PASTE_WINDOW);
  m_frame->RunCommand(ID_PASTE_WINDOW);
  const std::vector<CAppChartFrame*> charts = m_frame->ChartsOfWorkspace(1);
  ASSERT_EQ(charts.size(), 3u);
  for (CAppChartFrame* pasted : {charts[1], charts[2]}) {
    EXPECT_EQ(Comparable(pasted->MakeRecord()), Comparable(original->MakeRecord()));
    EXPECT_EQ(pasted->BarSet()->GetCount(), original->BarSet()->GetCount());
    EXPECT_NE(pasted->ChartId(), original->ChartId());
  }
  EXPECT_TRUE(m_frame->Workspaces().At(1).m_modified);
}

// A first start finds no workspace file in the home folder: New Session Setup's "open a
// workspace" then offers the sample, which opens its two charts.
TEST_F(AppChartsTest, FirstStartOffersTheSampleWorkspace) {
  const std::string sample = m_dir.File("workspaces/Sample.aws");
  ASSERT_TRUE(fs::exists(sample));
  ASSERT_TRUE(m_frame->OpenWorkspaceFile(sample, 1));
  std::vector<std::string> titles;
  for (CAppChartFrame* chart : m_frame->ChartsOfWorkspace(1)) {
    titles.push_back(chart->windowTitle().toStdString());
  }
  EXPECT_THAT(titles, ::testing::ElementsAre("ACME Daily", "ACME 5 Minute Interval"));
}

TEST_F(AppChartsTest, InsertSymbolMakesAChartUpToTenPerWorkspace) {
  CScriptedUser user;
  user.Then([](QDialog* dialog) {
    auto* dlg = qobject_cast<CSymbolFormatDlg*>(dialog);
    ASSERT_NE(dlg, nullptr);
    // Offered: the exchange session in market time, minutes ending today.
    dlg->SymbolEdit()->setText("ZZINS");
    dlg->MinutesEdit()->setValue(15);
    dlg->accept();
  });
  m_frame->RunCommand(ID_INSERT_SYMBOL);
  EXPECT_EQ(user.captions, std::vector<std::string>{kInsertSymbolCaption});
  std::vector<CAppChartFrame*> charts = m_frame->ChartsOfWorkspace(1);
  ASSERT_EQ(charts.size(), 1u);
  EXPECT_EQ(charts[0]->windowTitle(), "ZZINS 15 Minute Interval");
  EXPECT_EQ(charts[0]->parentWidget()->windowTitle(), "ZZINS 15 Minute Interval");
  EXPECT_EQ(m_frame->LastSymbolFormat().request.m_minutes, 15);
  EXPECT_TRUE(m_frame->Workspaces().At(1).m_modified);
  EXPECT_TRUE(m_frame->Workspaces().At(1).HasCharts());
  for (int i = 1; i < 10; ++i) {
    m_frame->CreateChartWindow(charts[0]->MakeRecord(), true, 1);
  }
  ASSERT_EQ(m_frame->ChartsOfWorkspace(1).size(), 10u);
  CScriptedUser full;
  full.ThenClick("Close");
  m_frame->RunCommand(ID_INSERT_SYMBOL);
  EXPECT_THAT(full.texts, ::testing::ElementsAre("Too many symbol windows in workspace"));
  EXPECT_EQ(m_frame->ChartsOfWorkspace(1).size(), 10u);
}

// A file chart made through Insert Symbol holds every bar of its file in any market zone: the
// first date is market midnight of the file's first day and the session the whole day. (The
// first bar was once dropped east of New York, and a 5-minute file cut to the hours of the
// Eastern session converted to the machine's zone.)
TEST_F(AppChartsTest, InsertSymbolOfAFileHoldsEveryBarInAnyMarketZone) {
  struct RestoreZone {
    std::string zone = MarketTimeZoneName();
    ~RestoreZone() { UseMarketTimeZone(zone); }
  } restore;
  struct Case {
    const char* zone;
    const char* file;
    int bars;
  };
  const Case cases[] = {
      {"America/New_York", "daily.txt", 500}, {"UTC", "daily.txt", 500},
      {"Asia/Tokyo", "daily.txt", 500},       {"UTC", "5min.txt", 780},
      {"Asia/Kolkata", "5min.txt", 780},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(UseMarketTimeZone(c.zone), MarketZoneStatus::kOk);
    const std::string path = Sample(c.file);
    CScriptedUser user;
    user.Then([&](QDialog* dialog) {
      auto* dlg = qobject_cast<CSymbolFormatDlg*>(dialog);
      ASSERT_NE(dlg, nullptr);
      dlg->PathEdit()->setText(QString::fromStdString(path));
      dlg->PathEditingFinished();
      dlg->accept();
    });
    m_frame->RunCommand(ID_INSERT_SYMBOL);
    const std::vector<CAppChartFrame*> charts = m_frame->ChartsOfWorkspace(1);
    ASSERT_FALSE(charts.empty()) << c.zone;
    CAppChartFrame* chart = charts.back();
    ASSERT_NE(chart->BarSet(), nullptr);
    EXPECT_EQ(chart->BarSet()->GetCount(), c.bars) << c.zone << " " << c.file;
    const CChartRequest& request = m_frame->LastSymbolFormat().request;
    EXPECT_EQ(request.m_firstDate, AtLocalTime(request.m_firstDate, 0, 0, 0)) << c.zone;
    EXPECT_EQ(request.m_openHour * 60 + request.m_openMinute, 0) << c.zone;
    EXPECT_EQ(request.m_closeHour * 60 + request.m_closeMinute, 23 * 60 + 59) << c.zone;
  }
}

// Keys pressed with a chart focused: a printable character opens the Change Symbol box with
// it; a bare modifier, Escape, a function key or a Ctrl shortcut never does (they once all
// opened it, so Ctrl+S put an "s" into the box and saved nothing), and menu shortcuts run their
// command.
TEST_F(AppChartsTest, KeysOnAChartOpenTheSymbolBoxOnlyForTyping) {
  CAppChartFrame* chart = m_frame->CreateChartWindow(
      Record(m_state, FileRequest(Sample("daily.txt"), 1), {}), true, 1);
  ASSERT_NE(chart, nullptr);
  m_frame->show();
  m_frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
  QWidget* view = chart->View(0);
  view->setFocus();
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::vector<std::string> captions;
  };
  const Case cases[] = {
      {"Ctrl alone", Qt::Key_Control, Qt::ControlModifier, {}},
      {"Shift alone", Qt::Key_Shift, Qt::ShiftModifier, {}},
      {"Escape", Qt::Key_Escape, Qt::NoModifier, {}},
      {"F5", Qt::Key_F5, Qt::NoModifier, {}},
      {"Ctrl+Q (no command)", Qt::Key_Q, Qt::ControlModifier, {}},
      {"Alt+Z", Qt::Key_Z, Qt::AltModifier, {}},
      {"a letter", Qt::Key_M, Qt::NoModifier, {"Change Symbol"}},
      {"a capital", Qt::Key_M, Qt::ShiftModifier, {"Change Symbol"}},
  };
  for (const Case& c : cases) {
    CScriptedUser user;
    QTest::keyClick(view, c.key, c.modifiers);
    QApplication::processEvents();
    EXPECT_EQ(user.captions, c.captions) << c.name;
  }
  // Ctrl+S runs Save Workspace.
  m_frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
  view->setFocus();
  auto* saveAction = m_frame->findChild<QAction*>(QString("ID_%1").arg(ID_SAVE_WORKSPACE));
  ASSERT_NE(saveAction, nullptr);
  QSignalSpy saved(saveAction, &QAction::triggered);
  CScriptedUser save;
  QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_EQ(saved.count(), 1);
  for (const std::string& caption : save.captions) EXPECT_NE(caption, "Change Symbol");
  m_frame->hide();
}

// The Window menu lists the open windows of the workspace shown, the active one checked; an
// item brings its window forward.
TEST_F(AppChartsTest, WindowMenuListsTheOpenWindows) {
  CAppChartFrame* daily = m_frame->CreateChartWindow(
      Record(m_state, FileRequest(Sample("daily.txt"), 1), {}), true, 1);
  CAppChartFrame* minutes = m_frame->CreateChartWindow(
      Record(m_state, FileRequest(Sample("5min.txt"), 1), {}), true, 1);
  ASSERT_TRUE(daily && minutes);
  auto* menu = m_frame->menuBar()->findChild<QMenu*>("&Window");
  ASSERT_NE(menu, nullptr);
  auto listed = [&] {
    emit menu->aboutToShow();
    std::vector<std::pair<std::string, bool>> items;
    for (QAction* action : menu->actions()) {
      if (action->property("openWindow").isValid() && !action->isSeparator()) {
        items.emplace_back(action->text().toStdString(), action->isChecked());
      }
    }
    return items;
  };
  const auto first = listed();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].first, "&1 daily.txt");
  EXPECT_EQ(first[1].first, "&2 5min.txt");
  EXPECT_FALSE(first[0].second);
  EXPECT_TRUE(first[1].second);
  // Opened again, the list is made anew, not added to.
  const auto second = listed();
  EXPECT_EQ(second.size(), 2u);
  for (QAction* action : menu->actions()) {
    if (action->text() == "&1 daily.txt") action->trigger();
  }
  EXPECT_EQ(m_frame->MdiArea()->activeSubWindow(), daily->parentWidget());
}

TEST_F(AppChartsTest, DeleteWorkspaceClosesItsChartsAndDeletesItsFile) {
  const std::string path =
      WriteWorkspace("gone", {Record(m_state, FileRequest(Sample("daily.txt"), 1), {})});
  ASSERT_TRUE(m_frame->OpenWorkspaceFile(path, 1));
  {
    CScriptedUser user;
    user.ThenClick("Cancel");
    m_frame->RunCommand(ID_DELETE_WORKSPACE);
    EXPECT_THAT(user.texts, ::testing::ElementsAre(
                                "Please confirm that you wish to delete this workspace and its "
                                "accompanying file."));
    EXPECT_EQ(m_frame->ChartsOfWorkspace(1).size(), 1u);
  }
  CScriptedUser user;
  user.ThenClick("OK");
  m_frame->RunCommand(ID_DELETE_WORKSPACE);
  ASSERT_TRUE(ProcessEventsUntil([&] { return m_frame->ChartsOfWorkspace(1).empty(); }));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(m_frame->RecentCount(), 0);
  EXPECT_TRUE(m_frame->Workspaces().At(1).m_path.empty());
  CScriptedUser empty;
  empty.ThenClick("Close");
  m_frame->RunCommand(ID_DELETE_WORKSPACE);
  EXPECT_THAT(empty.texts,
              ::testing::ElementsAre("The workspace has no windows and no workspace tab "
                                     "name.  Deleting the workspace is meaningless"));
}

TEST_F(AppChartsTest, InsertSymbolOffersChartsWithATradeSignalAsFilterSources) {
  CAppChartFrame* plain =
      m_frame->CreateChartWindow(Record(m_state, FileRequest(Sample("5min.txt"), 1), {5}), true, 1);
  CAppChartFrame* source = m_frame->CreateChartWindow(
      Record(m_state, FileRequest(Sample("daily.txt"), 2), {0}), true, 1);
  ASSERT_TRUE(plain && source);
  CScriptedUser user;
  std::vector<std::string> offered;
  user.Then([&](QDialog* dialog) {
    auto* dlg = qobject_cast<CSymbolFormatDlg*>(dialog);
    ASSERT_NE(dlg, nullptr);
    for (int i = 0; i < dlg->FilterSourceList()->count(); ++i) {
      offered.push_back(dlg->FilterSourceList()->itemText(i).toStdString());
    }
    dlg->FilterCheck()->setChecked(true);
    dlg->FilterSourceList()->setCurrentIndex(0);
    emit dlg->FilterSourceList()->activated(0);
    dlg->FilterTypeList()->setCurrentIndex(0);
    dlg->accept();
  });
  m_frame->RunCommand(ID_INSERT_SYMBOL);
  EXPECT_THAT(offered, ::testing::ElementsAre("daily.txt File"));
  const std::vector<CAppChartFrame*> charts = m_frame->ChartsOfWorkspace(1);
  ASSERT_EQ(charts.size(), 3u);
  EXPECT_TRUE(charts[2]->IsFilterChart());
  EXPECT_EQ(charts[2]->FilterSource(), source);
  EXPECT_EQ(charts[2]->windowTitle(), "Filter of daily.txt");
}

TEST_F(AppChartsTest, DamagedFileOpensNothing) {
  const std::string path =
      WriteWorkspace("good", {Record(m_state, FileRequest(Sample("daily.txt"), 1), {})});
  std::string bytes = FileText(path);
  PutFile(path, bytes.substr(0, bytes.size() - 100));
  CScriptedUser user;
  user.ThenClick("Close");
  EXPECT_FALSE(m_frame->OpenWorkspaceFile(path, 1));
  EXPECT_THAT(user.texts, ::testing::ElementsAre(
                              "This file can not be opened, it may have unrecognized format."));
  EXPECT_TRUE(m_frame->ChartsOfWorkspace(1).empty());
  EXPECT_EQ(FileText(path), bytes.substr(0, bytes.size() - 100)) << "the file is left as it was";
}

// Import From Text File turns the active chart into a chart of every bar of the chosen file
// (a name of 41 characters is refused, 40 taken); Export To File writes those bars back out in
// the export format, and the written file imports again into the same bars.
TEST_F(AppChartsTest, ImportAndExportBarTextFiles) {
  EXPECT_TRUE(m_frame->Action(ID_IMPORT_FILE)->isEnabled());
  EXPECT_TRUE(m_frame->Action(ID_EXPORT_FILE)->isEnabled());
  {
    CScriptedUser user;
    user.ThenClick("Close");
    m_frame->RunCommand(ID_IMPORT_FILE);
    EXPECT_THAT(user.texts, ::testing::ElementsAre("Please create a chart window first."));
    m_frame->RunCommand(ID_EXPORT_FILE);
    EXPECT_TRUE(user.captions.size() == 1u) << "export without a chart does nothing";
  }
  CChartRequest feed = InitialSymbolWindowFormat(1700000000).request;
  feed.m_symbol = "ZZIMP";
  CAppChartFrame* chart = m_frame->CreateChartWindow(Record(m_state, feed, {5}), true, 1);
  ASSERT_NE(chart, nullptr);
  const std::string bars = FileText(Sample("daily.txt"));
  const std::string tooLong = m_dir.File(std::string(37, 'l') + ".txt");  // 41 characters
  const std::string fits = m_dir.File(std::string(36, 'f') + ".txt");     // 40 characters
  PutFile(tooLong, bars);
  PutFile(fits, bars);
  {
    CScriptedUser user;
    user.Then(ChooseFile(tooLong));
    user.ThenClick("Close");
    user.Then(ChooseFile(fits));
    m_frame->RunCommand(ID_IMPORT_FILE);
    // The file dialogs show no message text of their own.
    EXPECT_THAT(user.texts,
                ::testing::ElementsAre(
                    "", "The file name is too long, please rename it to shorter one.", ""));
    EXPECT_EQ(user.Pending(), 0u);
  }
  ASSERT_TRUE(chart->IsFileChart());
  EXPECT_EQ(chart->Request().m_filePath, fits);
  EXPECT_EQ(chart->windowTitle().toStdString(), std::string(36, 'f') + ".txt  File Source");
  ASSERT_NE(chart->BarSet(), nullptr);
  EXPECT_EQ(chart->BarSet()->GetCount(), 500) << "every line of the file";
  EXPECT_EQ(chart->BarSet()->GetInterval(), BarInterval::Daily);

  const std::string out = m_dir.File("out.txt");
  {
    CScriptedUser user;
    user.Then(ChooseFile(out));
    user.ThenClick("Close");
    m_frame->RunCommand(ID_EXPORT_FILE);
    EXPECT_THAT(user.texts, ::testing::ElementsAre("", out + " written ok"));
  }
  const std::string written = FileText(out);
  EXPECT_EQ(written, FormatBarExport(*chart->BarSet(), "\r\n"));
  EXPECT_EQ(written.substr(0, written.find('\r')), kBarFileHeader);
  const int count = chart->BarSet()->GetCount();
  const CBar newest = chart->BarSet()->GetBars().back();
  {
    CScriptedUser user;
    user.Then(ChooseFile(out));
    m_frame->RunCommand(ID_IMPORT_FILE);
  }
  EXPECT_EQ(chart->Request().m_filePath, out);
  ASSERT_EQ(chart->BarSet()->GetCount(), count);
  EXPECT_EQ(chart->BarSet()->GetBars().back().time, newest.time);
  EXPECT_FLOAT_EQ(chart->BarSet()->GetBars().back().close, newest.close);
}

// Open Workspace with three files chosen while workspaces 1 and 2 hold charts: the first opens
// into 3 at once, the others into 4 and 5 on the next idle passes; choosing one of them again
// is refused.
TEST_F(AppChartsTest, OpenWorkspaceQueuesTheOtherChosenFiles) {
  for (int i : {1, 2}) {
    ASSERT_NE(m_frame->CreateChartWindow(Record(m_state, FileRequest(Sample("daily.txt"), 1), {}),
                                         true, i),
              nullptr);
  }
  for (const char* name : {"a", "b", "c"}) {
    WriteWorkspace(name, {Record(m_state, FileRequest(Sample("5min.txt"), 1), {})});
  }
  CScriptedUser user;
  user.Then(ChooseFilesIn(m_dir.Path(), {"a.aws", "b.aws", "c.aws"}));
  m_frame->RunCommand(ID_OPEN_WORKSPACE);
  EXPECT_EQ(user.captions, std::vector<std::string>{"Open A Workspace"});
  EXPECT_EQ(m_frame->Workspaces().Current(), 3);
  EXPECT_EQ(m_frame->Workspaces().At(3).m_name, "a");
  EXPECT_EQ(m_frame->Workspaces().Queue().size(), 2u);
  for (int index : {4, 5}) {
    m_frame->OnIdle();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !m_frame->ChartsOfWorkspace(index).empty(); }));
    EXPECT_EQ(m_frame->Workspaces().Current(), index);
  }
  EXPECT_EQ(m_frame->Workspaces().At(4).m_name, "b");
  EXPECT_EQ(m_frame->Workspaces().At(5).m_name, "c");
  EXPECT_EQ(m_frame->Workspaces().At(5).m_path, m_dir.File("c.aws"));
  EXPECT_TRUE(m_frame->Workspaces().QueueEmpty());

  CScriptedUser again;
  again.Then(ChooseFilesIn(m_dir.Path(), {"b.aws"}));
  again.ThenClick("Close");
  m_frame->RunCommand(ID_OPEN_WORKSPACE);
  EXPECT_THAT(again.texts, ::testing::ElementsAre("", kAlreadyOpenText));
  EXPECT_TRUE(m_frame->ChartsOfWorkspace(6).empty());
}

// The queue stops at a chosen name of another extension, and when no workspace is free for
// the next file; the files after it are dropped.
TEST_F(AppChartsTest, OpenQueueStopsAtABadNameAndWithoutAFreeWorkspace) {
  for (const char* name : {"a", "b", "c", "d"}) {
    WriteWorkspace(name, {Record(m_state, FileRequest(Sample("5min.txt"), 1), {})});
  }
  PutFile(m_dir.File("notes.txt"), "not a workspace\n");
  {
    // The dialog lists only workspace files; a name of another kind still reaches the queue
    // when typed, as here.
    CScriptedUser user;
    user.Then(ChooseFilesIn(m_dir.Path(), {"a.aws"}));
    user.ThenClick("Close");
    m_frame->RunCommand(ID_OPEN_WORKSPACE);
    ASSERT_EQ(m_frame->ChartsOfWorkspace(1).size(), 1u);
    m_frame->Workspaces().QueueChosenFiles(m_dir.Path(), {"notes.txt", "c.aws"});
    m_frame->OnIdle();
    ASSERT_TRUE(ProcessEventsUntil([&] { return user.Pending() == 0; }));
    EXPECT_THAT(user.texts, ::testing::ElementsAre(
                                "", "Multiple workspace open aborted due to invalid file name."));
    EXPECT_TRUE(m_frame->Workspaces().QueueEmpty());
    m_frame->OnIdle();
    QApplication::processEvents();
    EXPECT_TRUE(m_frame->ChartsOfWorkspace(2).empty()) << "c.aws is dropped";
  }
  for (int i = 2; i <= 7; ++i) {
    m_frame->CreateChartWindow(Record(m_state, FileRequest(Sample("daily.txt"), 1), {}), true, i);
  }
  CScriptedUser user;
  user.Then(ChooseFilesIn(m_dir.Path(), {"b.aws", "c.aws", "d.aws"}));
  user.ThenClick("Close");
  m_frame->RunCommand(ID_OPEN_WORKSPACE);
  EXPECT_EQ(m_frame->Workspaces().At(8).m_name, "b");
  m_frame->OnIdle();
  ASSERT_TRUE(ProcessEventsUntil([&] { return user.Pending() == 0; }));
  EXPECT_THAT(user.texts, ::testing::ElementsAre("",
                                                 "All screen workspaces are in use, multiple "
                                                 "workspace open aborted."));
  EXPECT_TRUE(m_frame->Workspaces().QueueEmpty());
}

// A file named twice on the command line opens once; opening it again later is refused.
TEST_F(AppChartsTest, CommandLineFileOpensOnce) {
  const std::string one =
      WriteWorkspace("one", {Record(m_state, FileRequest(Sample("daily.txt"), 1), {})});
  const std::string two =
      WriteWorkspace("two", {Record(m_state, FileRequest(Sample("5min.txt"), 1), {})});
  CScriptedUser user;
  user.ThenClick("Close");
  m_frame->SetStartupFiles({one, one, two});
  m_frame->OpenStartupFiles();
  EXPECT_THAT(user.texts, ::testing::ElementsAre(kAlreadyOpenText));
  EXPECT_EQ(m_frame->Workspaces().At(1).m_name, "one");
  EXPECT_EQ(m_frame->Workspaces().At(2).m_name, "two");
  EXPECT_TRUE(m_frame->ChartsOfWorkspace(3).empty());

  CScriptedUser again;
  again.Then(ChooseFilesIn(m_dir.Path(), {"one.aws"}));
  again.ThenClick("Close");
  m_frame->RunCommand(ID_OPEN_WORKSPACE);
  EXPECT_THAT(again.texts, ::testing::ElementsAre("", kAlreadyOpenText));
  EXPECT_TRUE(m_frame->ChartsOfWorkspace(3).empty());
}

// Save All asks for a file for each unsaved workspace without one, naming the workspace in the
// dialog's title, and returns to the workspace that was current; Save As keeps its own title.
TEST_F(AppChartsTest, SaveAllNamesTheWorkspaceItAsksFor) {
  for (int i : {1, 3}) {
    ASSERT_NE(m_frame->CreateChartWindow(Record(m_state, FileRequest(Sample("daily.txt"), 1), {}),
                                         false, i),
              nullptr);
  }
  m_frame->SelectWorkspace(2);
  CScriptedUser user;
  user.Then(ChooseFile(m_dir.File("workspaces/one")));
  user.Then([](QDialog* dialog) { dialog->reject(); });
  user.ThenClick("Close");
  m_frame->RunCommand(ID_SAVE_ALL_WORKSPACES);
  EXPECT_THAT(user.captions, ::testing::ElementsAre(
                                 "Provide filename for windows in screen workspace 1",
                                 "Provide filename for windows in screen workspace 3", "Veltrix"));
  EXPECT_THAT(user.texts, ::testing::Contains("No file chosen. Workspace not saved."));
  EXPECT_EQ(m_frame->Workspaces().At(1).m_path, m_dir.File("workspaces/one.aws"));
  EXPECT_TRUE(fs::exists(m_dir.File("workspaces/one.aws")));
  EXPECT_TRUE(m_frame->Workspaces().At(3).m_modified);
  EXPECT_EQ(m_frame->Workspaces().Current(), 2);

  m_frame->SelectWorkspace(1);
  CScriptedUser saveAs;
  saveAs.Then([](QDialog* dialog) { dialog->reject(); });
  saveAs.ThenClick("Close");
  m_frame->RunCommand(ID_SAVE_WORKSPACE_AS);
  EXPECT_THAT(saveAs.captions, ::testing::ElementsAre("Save A Workspace", "Veltrix"));
  EXPECT_THAT(saveAs.texts, ::testing::Contains("No file chosen.  Workspace not saved."));
}

// The bars between a chart's panes show the chart format's splitter-bar colour, edged in its
// background colour; Format Chart recolours them in the active chart.
TEST_F(AppChartsTest, SplitterBarsTakeTheChartFormatColours) {
  CAppChartFrame* chart = m_frame->CreateChartWindow(
      Record(m_state, FileRequest(Sample("daily.txt"), 1), {0, 11}), true, 1);
  ASSERT_NE(chart, nullptr);
  ASSERT_GE(chart->Split()->m_lastVisiblePane, 1);
  auto colours = [&] {
    QSplitterHandle* handle = chart->Split()->handle(1);
    const QImage image = handle->grab().toImage();
    return std::pair(image.pixelColor(image.width() / 2, 0),
                     image.pixelColor(image.width() / 2, image.height() / 2));
  };
  // Stored colours keep red in the low byte.
  auto stored = [](uint32_t rgb) {
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
  };
  const CChartFormat& format = m_state.workingChartFormat;
  EXPECT_EQ(colours(),
            std::pair(stored(format.m_backgroundColour), stored(format.m_splitterColour)));
  CChartFormat green = format;
  green.m_splitterColour = 0x00FF00;
  green.m_backgroundColour = 0xFFFFFF;
  chart->ApplyChartFormat(green);
  EXPECT_EQ(colours(), std::pair(QColor(Qt::white), QColor(Qt::green)));
}

// The once-a-second refresh repaints the panes in use that show bars, and none of a chart
// hidden in another workspace.
TEST_F(AppChartsTest, PeriodicRefreshRepaintsThePanesInUse) {
  CAppChartFrame* shown = m_frame->CreateChartWindow(
      Record(m_state, FileRequest(Sample("daily.txt"), 1), {0, 11}), true, 1);
  CAppChartFrame* hidden = m_frame->CreateChartWindow(
      Record(m_state, FileRequest(Sample("daily.txt"), 2), {0, 11}), true, 2);
  ASSERT_TRUE(shown && hidden);
  ASSERT_TRUE(ProcessEventsUntil([&] { return shown->isVisible(); }));
  EXPECT_EQ(shown->RefreshPanes(), shown->Split()->m_lastVisiblePane + 1);
  EXPECT_EQ(hidden->RefreshPanes(), 0);
}

// Pages and pictures of a PDF file written by the printer.
struct CPdfShape {
  int pages = 0;
  int images = 0;
  size_t bytes = 0;
};

CPdfShape ReadPdfShape(const std::string& path) {
  const std::string text = FileText(path);
  CPdfShape shape;
  shape.bytes = text.size();
  static const std::regex page(R"(/Type\s*/Page[^s])");
  static const std::regex image(R"(/Subtype\s*/Image)");
  shape.pages = static_cast<int>(
      std::distance(std::sregex_iterator(text.begin(), text.end(), page), std::sregex_iterator()));
  shape.images = static_cast<int>(
      std::distance(std::sregex_iterator(text.begin(), text.end(), image), std::sregex_iterator()));
  return shape;
}

// "Print Active Window" draws a chart window afresh through the chart kit, so its page holds
// lines and text, not a picture; any other window is printed as its picture. Either fills one
// page, with more on it than a blank page carries.
TEST_F(AppChartsTest, PrintActiveWindowDrawsChartsThroughTheKit) {
  const std::string blankPdf = m_dir.File("blank.pdf");
  {
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(blankPdf));
    QPainter blank(&printer);
  }
  const size_t blankBytes = ReadPdfShape(blankPdf).bytes;

  CAppChartFrame* chart = m_frame->CreateChartWindow(
      Record(m_state, FileRequest(Sample("daily.txt"), 1), {0, 11}), true, 1);
  ASSERT_NE(chart, nullptr);
  auto* area = m_frame->findChild<QMdiArea*>();
  ASSERT_NE(area, nullptr);
  auto* other = new QLabel("not a chart");
  other->setStyleSheet("background: rgb(0, 0, 255)");
  QMdiSubWindow* otherWindow = area->addSubWindow(other);
  otherWindow->resize(300, 200);
  otherWindow->show();
  auto* chartWindow = qobject_cast<QMdiSubWindow*>(chart->parentWidget());
  ASSERT_NE(chartWindow, nullptr);
  ASSERT_TRUE(WaitFor([&] { return chart->isVisible() && other->isVisible(); }));

  struct Case {
    const char* name;
    QMdiSubWindow* window;
    bool drawn;
  };
  for (const Case& c : {Case{"chart", chartWindow, true}, Case{"other", otherWindow, false}}) {
    SCOPED_TRACE(c.name);
    const std::string pdf = m_dir.File(std::string(c.name) + ".pdf");
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    ASSERT_TRUE(CMainFrame::PrintActiveWindow(&printer, c.window));
    const CPdfShape shape = ReadPdfShape(pdf);
    EXPECT_EQ(shape.pages, 1);
    EXPECT_EQ(shape.images, c.drawn ? 0 : 1);
    EXPECT_GT(shape.bytes, blankBytes + 1000);
  }
}

// Print Active Window and Print Workspace Screen through their dialog: printing to a PDF file
// is offered (and chosen, with a caption that says so, when no printer is installed) and the
// chart or the screen lands in the file.
TEST_F(AppChartsTest, PrintCommandsOfferAPdfFile) {
  ASSERT_NE(m_frame->CreateChartWindow(
                Record(m_state, FileRequest(Sample("daily.txt"), 1), {0, 11}), true, 1),
            nullptr);
  for (const int command : {ID_PRINT_ACTIVE_WINDOW, ID_PRINT_WORKSPACE_SCREEN}) {
    SCOPED_TRACE(command);
    const std::string pdf = m_dir.File(std::to_string(command) + ".pdf");
    QPrinter::OutputFormat format = QPrinter::NativeFormat;
    bool toFile = false;
    CScriptedUser user;
    user.Then([&](QDialog* dialog) {
      auto* print = qobject_cast<QPrintDialog*>(dialog);
      ASSERT_NE(print, nullptr);
      format = print->printer()->outputFormat();
      toFile = print->testOption(QAbstractPrintDialog::PrintToFile);
      print->printer()->setOutputFormat(QPrinter::PdfFormat);
      print->printer()->setOutputFileName(QString::fromStdString(pdf));
      print->done(QDialog::Accepted);
    });
    m_frame->Action(command)->trigger();
    ASSERT_EQ(user.captions.size(), 1u);
    EXPECT_TRUE(toFile);
    if (!HasPrinter()) {
      EXPECT_EQ(user.captions[0], kNoPrinterCaption);
      EXPECT_EQ(format, QPrinter::PdfFormat);
    }
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(pdf); }, 10000));
    EXPECT_EQ(ReadPdfShape(pdf).pages, 1);
  }
}

// The program itself: workspace files on the command line open into workspaces 1 and 2, and
// --screenshot saves the picture of every chart window on screen under its title.
TEST(AppChartsProgram, OpensCommandLineWorkspacesAndPicturesEachChart) {
  CTempDir dir;
  CAppState state;
  InitIndicatorDefaults(state.indicatorDefaults, state.formatBlocks.m_default);
  auto write = [&](const std::string& name, const std::vector<CChartRecord>& records) {
    CWorkspaceFile file;
    for (const CChartRecord& record : records) file.charts.push_back({CWindowPlacement(), record});
    const std::string path = dir.File(name);
    EXPECT_EQ(WriteWorkspaceFile(path, file), WorkspaceWriteStatus::kOk);
    return path;
  };
  const std::string one =
      write("one.aws", {Record(state, FileRequest(Sample("daily.txt"), 1), {0, 11}),
                        Record(state, FileRequest(Sample("5min.txt"), 2), {13})});
  const std::string two = write("two.aws", {Record(state, FileRequest(Sample("5min.txt"), 1), {})});
  fs::create_directories(dir.File("config/Quenmark"));
  PutFile(dir.File("config/Quenmark/Veltrix.conf"),
          "[General]\nmdcshowdialog=no\nmdcusername=trader\n");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("VELTRIX_HOME", QString::fromStdString(dir.File("home")));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir.File("config")));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("VELTRIX_START_DM", "0");
  env.insert("VELTRIX_MDC_SERVER", "127.0.0.1:9");
  env.insert("MDCAPI_DM_PORT", "9");
  QProcess program;
  program.setProcessEnvironment(env);
  program.setWorkingDirectory(QString::fromStdString(dir.Path()));
  const std::string shot = dir.File("shot.png");
  program.start(APPCHARTS_VELTRIX, {"one.aws", "two.aws", "--screenshot",
                                    QString::fromStdString(shot), "--after", "5"});
  ASSERT_TRUE(program.waitForFinished(60000));
  const std::string out = program.readAllStandardOutput().toStdString();
  EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
  // Workspace 1 is on screen with its two charts.
  EXPECT_THAT(out, ::testing::HasSubstr("chart: daily.txt\n"));
  EXPECT_THAT(out, ::testing::HasSubstr("chart: 5min.txt\n"));
  const QImage picture(QString::fromStdString(dir.File("shot-daily.txt.png")));
  ASSERT_FALSE(picture.isNull());
  EXPECT_GT(picture.width(), 200);
  // The second file went into workspace 2 (named after it in the log).
  EXPECT_THAT(FileText(dir.File("home/VX1.log")), ::testing::HasSubstr("two.aws opened into 2"));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
