// The workstation shell: its state without windows, the status bar lights, the chart-wide
// command checks, the main window's start-up sequence, New Session Setup and exit paths driven
// in this process, and the real `veltrix` program run as a separate process (start-up order
// and log, single-instance lock, log rotation, screenshots).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "app/apptexts.h"
#include "app/chartcommands.h"
#include "app/commands.h"
#include "app/mainframe.h"
#include "app/messages.h"
#include "app/newsessiondlg.h"
#include "app/screenshot.h"
#include "app/shellstate.h"
#include "app/statusbar.h"
#include "base/prompts.h"
#include "base/tests/tempdir.h"
#include "gui/msgdlg.h"

namespace {

namespace fs = std::filesystem;

// Runs the event loop until `done` holds or `ms` have passed; true when it holds.
bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    // Events are handled for up to 20 ms per pass, then a short sleep keeps the loop from
    // spinning. The timeout is only checked between passes, so it can be overshot by about one
    // pass.
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Prompts with scripted answers (the index of the button), keeping every text shown.
class CScriptedPrompts final : public IUserPrompts {
 public:
  // The prompts install themselves as the global handler for their whole lifetime and remove it on
  // destruction. Only one instance should be alive at a time.
  CScriptedPrompts() { SetUserPrompts(this); }
  ~CScriptedPrompts() override { SetUserPrompts(nullptr); }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  // Every question is answered with the same scripted button index whatever the buttons are, and
  // its text is recorded in order with the plain messages.
  int Ask(const std::string& text, const std::vector<std::string>&) override {
    messages.push_back(text);
    return answer;
  }
  std::vector<std::string> messages;
  int answer = 0;
};

// Works in a scratch folder for the life of the scope: the main window takes the working
// folder as its home.
class CWorkingFolder {
 public:
  // m_dir is declared first, so the scratch folder exists before the switch. The destructor body
  // restores the old folder before m_dir is destroyed, so the scratch folder is not the current
  // folder when it is removed.
  CWorkingFolder() : m_old(fs::current_path()) { fs::current_path(m_dir.Path()); }
  ~CWorkingFolder() { fs::current_path(m_old); }
  const CTempDir& Dir() const { return m_dir; }

 private:
  CTempDir m_dir;
  fs::path m_old;
};

// Splits on newlines without a trailing empty entry: "a\nb\n" gives {"a", "b"}, while "a\n\nb"
// keeps the empty middle line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find('\n', pos);
    lines.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return lines;
}

// ---------------------------------------------------------------------------------------------
// State without windows

TEST(ShellState, LastSessionQueueStopsAtTheFirstEmptySlot) {
  struct Case {
    std::array<std::string, kLastSessionSlots> last;
    std::vector<std::string> queued;
  };
  // The third case fills eight slots, which only compiles when kLastSessionSlots is at least
  // eight. The second case leaves every slot empty and expects an empty queue.
  const Case cases[] = {
      {{"/w/a.aws", "/w/b.aws", "", "/w/d.aws"}, {"/w/a.aws", "/w/b.aws"}},
      {{}, {}},
      {{"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"},
       {"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"}},
  };
  for (const Case& c : cases) {
    CWorkspaceSet set;
    set.QueueLastSession(c.last);
    // The deque is copied into a vector so the comparison and its failure output use the usual
    // vector form.
    EXPECT_EQ(std::vector<std::string>(set.Queue().begin(), set.Queue().end()), c.queued);
  }
}

// Names chosen together in a folder get ".aws" when they have no extension and are refused
// with another; last-session entries are full paths as they are.
TEST(ShellState, QueuedNamesBecomeWorkspaceFiles) {
  struct Case {
    const char* folder;
    const char* name;
    QueuedNameCheck check;
    const char* path;
  };
  // The fourth case passes because ResolveQueuedName only looks for ".aws" anywhere in a dotted
  // name. The last two show that entries without a folder skip every check.
  const Case cases[] = {
      {"/w", "bonds.aws", QueuedNameCheck::kOk, "/w/bonds.aws"},
      {"/w", "bonds", QueuedNameCheck::kOk, "/w/bonds.aws"},
      {"/w", "bonds.txt", QueuedNameCheck::kBadExtension, ""},
      {"/w", "old.aws.bak", QueuedNameCheck::kOk, "/w/old.aws.bak"},
      {"", "/w/x.y/last.aws", QueuedNameCheck::kOk, "/w/x.y/last.aws"},
      {"", "/w/notes.txt", QueuedNameCheck::kOk, "/w/notes.txt"},
  };
  for (const Case& c : cases) {
    const CQueuedFile file = ResolveQueuedName(c.folder, c.name);
    EXPECT_EQ(file.check, c.check) << c.name;
    EXPECT_EQ(file.path, c.path) << c.name;
  }
  EXPECT_EQ(NameUpToFirstDot("/w/x.y/bonds.2024.aws"), "bonds");
  CWorkspaceSet set;
  // The chosen names are queued exactly as given. The ".aws" suffix and the folder are only
  // applied when a name is resolved, so TakeQueued hands back "b.aws" unchanged.
  set.QueueChosenFiles("/w", {"b.aws", "c"});
  EXPECT_EQ(set.QueueFolder(), "/w");
  EXPECT_EQ(set.TakeQueued(), "b.aws");
  // ClearQueue empties the folder too, so a later last-session queue is not read against a stale
  // folder.
  set.ClearQueue();
  EXPECT_TRUE(set.QueueEmpty());
  EXPECT_EQ(set.QueueFolder(), "");
}

// Two windows a second in turn; a workspace with one window refreshes it twice, and a counter
// left past the end (windows closed) starts again at the first.
TEST(ShellState, PeriodicRefreshVisitsTwoWindowsInTurn) {
  struct Case {
    int counter;
    int charts;
    std::vector<int> turn;
    int next;
  };
  // Trace {7, 3}: 7 is past the end, so it restarts at 0, picks 0 then 1, and leaves 2. Trace {0,
  // 1}: it picks 0, the counter becomes 1 and wraps, it picks 0 again, and leaves 1.
  const Case cases[] = {
      {0, 0, {}, 0},     {0, 1, {0, 0}, 1}, {0, 3, {0, 1}, 2},
      {2, 3, {2, 0}, 1}, {7, 3, {0, 1}, 2}, {1, 2, {1, 0}, 1},
  };
  for (const Case& c : cases) {
    int counter = c.counter;
    EXPECT_EQ(PeriodicRefreshTurn(&counter, c.charts), c.turn) << c.counter << " " << c.charts;
    EXPECT_EQ(counter, c.next) << c.counter << " " << c.charts;
  }
}

TEST(ShellState, OpenWorkspacePathsNeedChartsAndAPath) {
  CWorkspaceSet set;
  // The aggregate order is index, name, path, modified, chart count.
  set.At(1) = {1, "a", "/w/a.aws", false, 2};
  set.At(2) = {2, "", "", true, 1};            // charts, never saved
  set.At(3) = {3, "c", "/w/c.aws", false, 0};  // saved, but closed
  set.At(8) = {8, "h", "/w/h.aws", true, 1};
  EXPECT_EQ(set.OpenWorkspacePaths(), (std::vector<std::string>{"/w/a.aws", "/w/h.aws"}));
  EXPECT_TRUE(set.AnyUnsavedCharts());
  // Slot 3 has a path but no charts, so it counts as empty. Slot 2 has unsaved charts, which also
  // makes AnyUnsavedCharts true.
  EXPECT_EQ(set.FirstEmptyWorkspace(), 3);
  EXPECT_EQ(set.MenuText(1), "Workspace 1: a");
  EXPECT_EQ(set.MenuText(2), "Workspace 2: UnNamed");
  EXPECT_EQ(set.MenuText(4), "Workspace 4: Empty");
  EXPECT_EQ(set.TabText(4), "Workspace 4");
  set.ResetAll();
  EXPECT_TRUE(set.OpenWorkspacePaths().empty());
  EXPECT_FALSE(set.AnyCharts());
}

TEST(ShellState, Captions) {
  // The time zone is fixed so the local-time part of the caption is predictable. It stays set for
  // the rest of the test process.
  setenv("TZ", "America/New_York", 1);
  tzset();
  const int64_t t = 1700000000;  // 14 Nov 2023 17:13:20 in New York
  EXPECT_EQ(StartCaption(t), "Veltrix    Workspace 1    11/14/2023 17:13:20");
  CScreenWorkspace named{3, "Bonds", "/w/Bonds.aws", false, 1};
  CScreenWorkspace unnamed{5, "", "", false, 0};
  EXPECT_EQ(WorkspaceCaption(named, t), "Veltrix    Workspace: Bonds    11/14/2023 17:13:20");
  EXPECT_EQ(WorkspaceCaption(unnamed, t), "Veltrix    Workspace 5    11/14/2023 17:13:20");
}

TEST(ShellState, StatusTextLastsMoreThanTenSeconds) {
  CStatusTextAge age;
  // With nothing written, nothing is due whatever the time.
  EXPECT_FALSE(age.ClearDue(100));  // nothing written
  age.Written(1000);
  EXPECT_FALSE(age.ClearDue(1010));
  EXPECT_TRUE(age.ClearDue(1011));
  // After one clear, the age no longer reports the old text, however much later it is asked.
  EXPECT_FALSE(age.ClearDue(1030));  // already cleared
}

TEST(ShellState, HomeFolderIsPreparedWithItsSubfolders) {
  CTempDir dir;
  // The home folder is two levels below the scratch folder, so PrepareHomeFolder must create the
  // missing parents too.
  const std::string home = dir.File("deep/veltrix");
  EXPECT_EQ(PrepareHomeFolder(home), "");
  EXPECT_TRUE(fs::is_directory(home + "/workspaces"));
  EXPECT_TRUE(fs::is_directory(home + "/lists"));
  PutFile(dir.File("file"), "x");
  // A regular file in place of the folder must give a non-empty reason, not success.
  EXPECT_NE(PrepareHomeFolder(dir.File("file")), "");
  setenv("VELTRIX_HOME", "/somewhere", 1);
  EXPECT_EQ(HomeFolderFromEnvironment(), "/somewhere");
  // Setting the variable to an empty value tests that empty counts as unset, so HOME decides. Both
  // variables are put back afterwards because the environment is process-wide.
  setenv("VELTRIX_HOME", "", 1);
  const std::string oldHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(HomeFolderFromEnvironment(), "/home/u/.local/share/veltrix");
  setenv("HOME", oldHome.c_str(), 1);
  unsetenv("VELTRIX_HOME");
}

TEST(Screenshot, ArgumentsAndDialogFileNames) {
  QString path;
  double seconds = 0;
  EXPECT_EQ(ParseScreenshotArguments({"veltrix"}, &path, &seconds), "");
  EXPECT_TRUE(path.isEmpty());
  // With no options, the path stays empty and the wait defaults to six seconds.
  EXPECT_EQ(seconds, 6);
  EXPECT_EQ(ParseScreenshotArguments({"veltrix", "--screenshot", "a.png", "--after", "1.5"}, &path,
                                     &seconds),
            "");
  EXPECT_EQ(path, "a.png");
  EXPECT_EQ(seconds, 1.5);
  EXPECT_NE(ParseScreenshotArguments({"veltrix", "--after", "x"}, &path, &seconds), "");
  EXPECT_NE(ParseScreenshotArguments({"veltrix", "--screenshot"}, &path, &seconds), "");
  // A bare file argument is an unknown argument for this parser, which takes no workspace files.
  EXPECT_NE(ParseScreenshotArguments({"veltrix", "file.aws"}, &path, &seconds), "");
  EXPECT_EQ(DialogShotPath("/tmp/x/shot.png", "Veltrix New Session Setup"),
            "/tmp/x/shot-Veltrix New Session Setup.png");
  EXPECT_EQ(DialogShotPath("shot.png", "Login"), "shot-Login.png");
  // A slash in the caption becomes an underscore, and with no extension the caption is appended at
  // the end.
  EXPECT_EQ(DialogShotPath("/tmp/shot", "A/B"), "/tmp/shot-A_B");
}

TEST(Commands, ToolbarRunsInItsFixedOrder) {
  std::vector<std::string> tips;
  for (int id : ToolbarOrder()) {
    // Separators appear in the toolbar order as ID_NONE and are written as "|" so the expected
    // list shows where they fall.
    if (id == ID_NONE) {
      tips.push_back("|");
      continue;
    }
    const CCommandDef* command = FindCommand(id);
    ASSERT_NE(command, nullptr) << id;
    tips.push_back(command->tip);
  }
  const std::vector<std::string> expected = {"Open workspace",
                                             "Close workspace",
                                             "Save workspace",
                                             "Print active window",
                                             "|",
                                             "Copy window",
                                             "Paste window",
                                             "|",
                                             "Open Information Window",
                                             "Modify symbol",
                                             "|",
                                             "Daily",
                                             "Weekly",
                                             "Monthly",
                                             "|",
                                             "Setup Analysis",
                                             "Apply Trade Signal Using Global Formats",
                                             "Money Management Calculator",
                                             "Indicator Report",
                                             "|",
                                             "Increase bar spacing",
                                             "Decrease bar spacing",
                                             "|",
                                             "Run Autoscan",
                                             "Portfolio Manager Profit Test",
                                             "Previous Autoscan symbol",
                                             "Next Autoscan symbol",
                                             "|",
                                             "Music Alert",
                                             "Customize Market Closed Days",
                                             "|",
                                             "Instant Order Execution",
                                             "|",
                                             "About",
                                             "Support / Resistance Distribution"};
  EXPECT_EQ(tips, expected);
  std::set<int> ids;
  // insert reports false for an id seen before, so any duplicate command id fails with that id.
  for (const CCommandDef& c : CommandTable()) EXPECT_TRUE(ids.insert(c.id).second) << c.id;
  // Every real menu item must name a command in the table, so a menu cannot point at a command
  // that does not exist.
  for (const CMenuDef& menu : MenuTable()) {
    for (const CMenuItemDef& item : menu.items) {
      if (item.id != ID_NONE) {
        EXPECT_NE(FindCommand(item.id), nullptr) << item.id;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Status bar

QColor LightPixel(int state) {
  // The light gets a parent window, and grab renders it offscreen without showing anything.
  QWidget parent;
  CServerStateLight light("TIC", &parent);
  light.SetState(state);
  const QImage image = light.grab().toImage();
  // At (3, 3) the pixel lies inside the frame and clear of the centred label, so it shows the pure
  // fill colour.
  return image.pixelColor(3, 3);  // inside the frame, clear of the label
}

TEST(StatusBar, LightsShowTheConnectionState) {
  // 3 and 1 are the connected and closed states. Both 2 and the initial 0 fall through to the
  // yellow default.
  EXPECT_EQ(LightPixel(3), QColor(40, 230, 100));
  EXPECT_EQ(LightPixel(1), QColor(255, 0, 0));
  EXPECT_EQ(LightPixel(2), QColor(230, 230, 100));
  EXPECT_EQ(LightPixel(0), QColor(230, 230, 100));

  QWidget parent;
  CServerStateLight light("DM", &parent);
  const QImage image = light.grab().toImage();
  EXPECT_EQ(image.width(), 38);
  EXPECT_EQ(image.height(), 16);
  EXPECT_EQ(image.pixelColor(0, 5), QColor(150, 150, 150));    // grey frame
  EXPECT_EQ(image.pixelColor(10, 15), QColor(255, 255, 255));  // white bottom line
  EXPECT_EQ(image.pixelColor(37, 8), QColor(255, 255, 255));   // white right edge
}

TEST(StatusBar, PanesLightsAndMessageAge) {
  CMainStatusBar bar(nullptr);
  EXPECT_EQ(bar.MessageLine(), "Pane 0 text");
  EXPECT_EQ(bar.Light(SERVER_LIGHT_HIST)->Label(), "HIST");
  // The light's geometry combines the hand-placed position with its fixed 38 × 16 size.
  EXPECT_EQ(bar.Light(SERVER_LIGHT_HIST)->geometry(), QRect(280, 2, 38, 16));
  EXPECT_EQ(bar.Light(SERVER_LIGHT_TIC)->geometry().left(), 320);
  EXPECT_EQ(bar.Light(SERVER_LIGHT_DM)->geometry().left(), 360);
  EXPECT_EQ(bar.Progress()->geometry(), QRect(QPoint(425, 2), QPoint(525, 18)));
  bar.SetServerState(SERVER_LIGHT_DM, 3);
  bar.SetServerState(7, 3);  // no such server: ignored
  EXPECT_EQ(bar.Light(SERVER_LIGHT_DM)->State(), 3);
  EXPECT_EQ(bar.Light(SERVER_LIGHT_TIC)->State(), 0);
  bar.ShowStatusMessage("ACME Daily complete", 36000);
  // Exactly ten seconds after the message it is still shown; ten seconds later it has been
  // cleared.
  bar.ClearOldStatusMessage(36010);
  EXPECT_EQ(bar.StatusMessage(), "ACME Daily complete");
  bar.ClearOldStatusMessage(36020);
  EXPECT_EQ(bar.StatusMessage(), "");
}

// ---------------------------------------------------------------------------------------------
// Chart-wide commands

struct CFakeChart final : public IChartWindow {
  // A chart has a bar set by default, so the report command can reach it unless a test clears the
  // flag.
  bool report = false, file = false, autoscan = false, orders = false, barSet = true;
  std::vector<std::string> calls;
  bool IsReportWindow() const override { return report; }
  bool IsFileChart() const override { return file; }
  bool IsAutoscanChart() const override { return autoscan; }
  bool ViewsReady() const override { return true; }
  bool OrderExecutionEnabled() const override { return orders; }
  bool HasBarSet() const override { return barSet; }
  void ChangeInterval(ChartIntervalCommand i) override {
    calls.push_back(i == ChartIntervalCommand::Daily ? "daily" : "other");
  }
  void IncreaseBarSpacing() override { calls.push_back("wider"); }
  void DecreaseBarSpacing() override { calls.push_back("narrower"); }
  void ToggleStatusLine() override { calls.push_back("status"); }
  void Rebuild() override { calls.push_back("rebuild"); }
  void OpenTradeSignalReport() override { calls.push_back("report"); }
};

struct CFakeHost final : public IChartCommandHost {
  bool ready = true;
  IChartWindow* active = nullptr;
  std::vector<IChartWindow*> all;
  int modified = 0;
  std::vector<std::string> messages;  // every message, boxes too
  std::vector<std::string> boxes;     // those in the plain message box
  bool StartupComplete() const override { return ready; }
  IChartWindow* ActiveChart() override { return active; }
  std::vector<IChartWindow*> AllCharts() override { return all; }
  void MarkCurrentWorkspaceModified() override { ++modified; }
  void ShowMessage(const char* text) override { messages.push_back(text); }
  // A box message goes into both lists, so the tests can require both that it was shown and that
  // it used the plain box.
  void ShowMessageBox(const char* text) override {
    messages.push_back(text);
    boxes.push_back(text);
  }
};

// Some refusals are shown in the toolkit's plain message box with "OK", the others in the
// program's message dialog.
TEST(ChartCommands, EachRefusalIsShownInItsKindOfBox) {
  const struct {
    const char* name;
    bool hasChart, report, file, orders;
    std::function<void(CChartCommands&, IChartWindow*)> run;
    const char* text;
    bool box;
  } cases[] = {
      {"interval, no chart", false, false, false, false,
       [](CChartCommands& c, IChartWindow*) { c.OnInterval(ChartIntervalCommand::Daily); },
       kIntervalNoChartText, true},
      {"interval, report", true, true, false, false,
       [](CChartCommands& c, IChartWindow*) { c.OnInterval(ChartIntervalCommand::Daily); },
       kIntervalReportText, true},
      {"interval, file chart", true, false, true, false,
       [](CChartCommands& c, IChartWindow*) { c.OnInterval(ChartIntervalCommand::Daily); },
       kIntervalFileText, false},
      {"bar spacing, no chart", false, false, false, false,
       [](CChartCommands& c, IChartWindow*) { c.OnBarSpacing(false); }, kBarSpacingNoChartText,
       false},
      {"bar spacing, report", true, true, false, false,
       [](CChartCommands& c, IChartWindow*) { c.OnBarSpacing(false); }, kBarSpacingReportText,
       true},
      {"refresh with orders", true, false, false, true,
       [](CChartCommands& c, IChartWindow* chart) { c.RefreshChart(chart); }, kRefreshOrderExecText,
       true},
      {"report, no chart", false, false, false, false,
       [](CChartCommands& c, IChartWindow*) { c.OnTradeSignalReport(); }, kReportNoChartText,
       false},
      {"report, report active", true, true, false, false,
       [](CChartCommands& c, IChartWindow*) { c.OnTradeSignalReport(); }, kReportActiveText, true},
      {"information, report", true, true, false, false,
       [](CChartCommands& c, IChartWindow*) { c.CheckInformationWindow(); }, kInfoReportText,
       false},
      {"copy, no chart", false, false, false, false,
       [](CChartCommands& c, IChartWindow*) { EXPECT_FALSE(c.CheckCopyWindow()); },
       kCopyNoChartText, false},
      {"copy, report", true, true, false, false,
       [](CChartCommands& c, IChartWindow*) { EXPECT_FALSE(c.CheckCopyWindow()); }, kCopyReportText,
       false},
  };
  // Each case builds a fresh chart, host and command object, so no message or call leaks from one
  // case into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CFakeChart chart;
    chart.report = c.report;
    chart.file = c.file;
    chart.orders = c.orders;
    CFakeHost host;
    host.active = c.hasChart ? &chart : nullptr;
    CChartCommands commands(&host);
    c.run(commands, &chart);
    // Exactly one message is expected, the case's own text, which also proves no second refusal
    // followed.
    EXPECT_EQ(host.messages, std::vector<std::string>{c.text});
    EXPECT_EQ(host.boxes, c.box ? std::vector<std::string>{c.text} : std::vector<std::string>{});
  }
}

TEST(ChartCommands, IntervalChecksInOrder) {
  struct Case {
    const char* name;
    bool ready, hasChart, report, file, autoscan;
    const char* message;  // "" none
    int modified;
    bool changed;
  };
  // The report case also sets the file flag and still expects the report text, which shows the
  // report check comes before the file check. Autoscan marks the workspace modified but changes no
  // interval, and before start-up nothing at all happens.
  const Case cases[] = {
      {"before start-up", false, true, false, false, false, "", 0, false},
      {"no chart", true, false, false, false, false, kIntervalNoChartText, 0, false},
      {"report", true, true, true, true, false, kIntervalReportText, 0, false},
      {"file chart", true, true, false, true, false, kIntervalFileText, 0, false},
      {"autoscan", true, true, false, false, true, kIntervalAutoscanText, 1, false},
      {"plain chart", true, true, false, false, false, "", 1, true},
  };
  for (const Case& c : cases) {
    CFakeChart chart;
    chart.report = c.report;
    chart.file = c.file;
    chart.autoscan = c.autoscan;
    CFakeHost host;
    host.ready = c.ready;
    host.active = c.hasChart ? &chart : nullptr;
    CChartCommands(&host).OnInterval(ChartIntervalCommand::Daily);
    EXPECT_EQ(host.messages,
              *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
        << c.name;
    EXPECT_EQ(host.modified, c.modified) << c.name;
    EXPECT_EQ(chart.calls.size() == 1, c.changed) << c.name;
  }
}

TEST(ChartCommands, BarSpacingBeforeStartUpOnlyNarrows) {
  CFakeChart chart;
  CFakeHost host;
  host.ready = false;
  host.active = &chart;
  CChartCommands commands(&host);
  // Before start-up, widening does nothing and narrowing reaches the chart, so calls holds only
  // "narrower".
  commands.OnBarSpacing(true);
  commands.OnBarSpacing(false);
  EXPECT_EQ(chart.calls, std::vector<std::string>{"narrower"});
  host.active = nullptr;
  // Refusals are still shown before start-up: first the no-chart text, then the report text.
  commands.OnBarSpacing(false);
  chart.report = true;
  host.active = &chart;
  commands.OnBarSpacing(false);
  EXPECT_EQ(host.messages,
            (std::vector<std::string>{kBarSpacingNoChartText, kBarSpacingReportText}));
}

TEST(ChartCommands, RefreshAllGoesOnPastAChartThatSendsOrders) {
  CFakeChart first, trading, last;
  trading.orders = true;
  CFakeHost host;
  host.all = {&first, &trading, &last};
  // The return value counts the charts rebuilt, here two. The chart sending orders is skipped with
  // one message and the loop goes on to the last chart.
  EXPECT_EQ(CChartCommands(&host).RefreshAllCharts(), 2);
  EXPECT_EQ(first.calls, std::vector<std::string>{"rebuild"});
  EXPECT_TRUE(trading.calls.empty());
  EXPECT_EQ(last.calls, std::vector<std::string>{"rebuild"});
  EXPECT_EQ(host.messages, std::vector<std::string>{kRefreshOrderExecText});
}

TEST(ChartCommands, InformationAndReportChecks) {
  CFakeHost host;
  CChartCommands commands(&host);
  // With no active chart, both checks refuse with their no-chart texts, which head the expected
  // message list below.
  EXPECT_FALSE(commands.CheckInformationWindow());
  commands.OnTradeSignalReport();
  CFakeChart report;
  report.report = true;
  host.active = &report;
  EXPECT_FALSE(commands.CheckInformationWindow());
  commands.OnTradeSignalReport();
  EXPECT_EQ(host.messages, (std::vector<std::string>{kInfoNoChartText, kReportNoChartText,
                                                     kInfoReportText, kReportActiveText}));
  CFakeChart chart;
  host.active = &chart;
  EXPECT_TRUE(commands.CheckInformationWindow());
  commands.OnTradeSignalReport();
  chart.barSet = false;
  // With no bar set, the report is not opened again, so the chart records only the earlier
  // "report" call.
  commands.OnTradeSignalReport();
  EXPECT_EQ(chart.calls, std::vector<std::string>{"report"});
}

// ---------------------------------------------------------------------------------------------
// The main window in this process, with short timers and the feed left out

class CTestFrame final : public CMainFrame {
 public:
  explicit CTestFrame(CAppState* state, const CFrameTimings& timings)
      : CMainFrame(state, timings) {}
  std::vector<std::string> steps;
  bool loginQuits = false;
  bool realPrefs = false;  // read and write the preference files for real

 protected:
  // A false result stands for leaving the Login dialog with QUIT. The frame then closes once its
  // event loop runs.
  bool LoadAccountSettings() override {
    steps.push_back("account");
    return !loginQuits;
  }
  void StartFeed() override { steps.push_back("feed"); }
  void DiscoverOrderPlugins() override { steps.push_back("plugins"); }
  void ApplyDefaultIndicatorTables() override {
    // The real tables are applied before the step is recorded, so the test can check the default
    // table's first entry.
    CMainFrame::ApplyDefaultIndicatorTables();
    steps.push_back("indicator defaults");
  }
  void ReadMoneyManagementPrefs() override {
    steps.push_back("mmgmt.pref");
    // Unless realPrefs is set, the preference files are neither read nor written, so the scratch
    // folder holds only what each test puts there.
    if (realPrefs) CMainFrame::ReadMoneyManagementPrefs();
  }
  void ReadHistSimPrefs() override {
    steps.push_back("hft.pref");
    if (realPrefs) CMainFrame::ReadHistSimPrefs();
  }
  void WritePreferenceFiles() override {
    steps.push_back("write prefs");
    if (realPrefs) CMainFrame::WritePreferenceFiles();
  }
  void OpenWorkspaceCommand() override { steps.push_back("open workspace"); }
  void NewChartWindowCommand() override { steps.push_back("new chart"); }
  void SaveAllWorkspaces() override { steps.push_back("save all"); }
  void OpenQueuedWorkspace(const std::string& path) override { steps.push_back("open " + path); }
};

CFrameTimings FastTimings() {
  // Only these timers are shortened, so the start-up sequence and the exit finish in a fraction of
  // a second. The other fields keep their defaults.
  CFrameTimings t;
  t.secondMs = 50;
  t.postStartMs = 60;
  t.startupCompleteMs = 60;
  t.statusMs = 100;
  t.finalCloseMs = 300;
  t.printDelayMs = 10;
  return t;
}

class FrameTest : public ::testing::Test {
 protected:
  // Each test starts from a fresh application state. The working folder member has already moved
  // into its scratch folder by then.
  void SetUp() override { m_state = CAppState(); }
  // Builds the frame, runs the start-up until New Session Setup opens, lets `inspect` look at
  // it and answers it with `choice` (0: Cancel) from inside the dialog's own event loop.
  bool StartAndAnswer(int choice, const std::function<void(CNewSessionDlg*)>& inspect = {},
                      CTestFrame* prepared = nullptr) {
    // When a prepared frame is passed, the caller must already have stored it in m_frame. Only
    // null is checked here, and m_frame is used either way.
    if (prepared == nullptr) m_frame = std::make_unique<CTestFrame>(&m_state, FastTimings());
    m_frame->SetCloseCallbacks([this] { ++m_hidden; }, [this] { ++m_finalClosed; });
    EXPECT_TRUE(m_frame->Create());
    m_frame->show();
    bool answered = false;
    QTimer poll;
    // New Session Setup runs its own modal event loop, and this timer fires inside it. The flag
    // keeps the dialog from being inspected and answered twice.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dlg = qobject_cast<CNewSessionDlg*>(QApplication::activeModalWidget());
      if (dlg == nullptr || answered) return;
      answered = true;
      if (inspect) inspect(dlg);
      if (choice == 0) {
        dlg->reject();
      } else {
        dlg->Select(choice);
        dlg->accept();
      }
    });
    poll.start(10);
    const bool done =
        WaitFor([&] { return answered && QApplication::activeModalWidget() == nullptr; });
    // A few more passes let the events posted by the dialog's answer run before the caller looks
    // at the frame.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    return done;
  }

  // The working folder is declared first, so it is entered before the frame is built. Because
  // members are destroyed in reverse order, the frame is destroyed while still inside the scratch
  // folder.
  CWorkingFolder m_folder;
  CAppState m_state;
  std::unique_ptr<CTestFrame> m_frame;
  int m_hidden = 0;
  int m_finalClosed = 0;
};

TEST_F(FrameTest, StartUpRunsItsStepsInOrderAndEndsInNewSessionSetup) {
  CScriptedPrompts prompts;
  std::vector<std::string> stepsAtDialog;
  ASSERT_TRUE(StartAndAnswer(0, [&](CNewSessionDlg* dlg) {
    EXPECT_EQ(dlg->windowTitle(), "Veltrix New Session Setup");
    // No last session to start from: opening a workspace (the sample) is preselected.
    EXPECT_EQ(dlg->SelectedChoice(), NEW_SESSION_OPEN);
    EXPECT_TRUE(m_state.startupComplete);
    stepsAtDialog = m_frame->steps;
    EXPECT_FALSE(m_frame->IsTimerRunning(TIMER_POST_START));
    EXPECT_FALSE(m_frame->IsTimerRunning(TIMER_STARTUP_COMPLETE));
    EXPECT_TRUE(m_frame->IsTimerRunning(TIMER_SECOND));
    EXPECT_TRUE(m_frame->IsTimerRunning(TIMER_STATUS));
  }));
  // Six start-up steps have run by the time the dialog is open, and none of them writes the
  // preference files.
  EXPECT_EQ(stepsAtDialog,
            (std::vector<std::string>{"account", "feed", "plugins", "indicator defaults",
                                      "mmgmt.pref", "hft.pref"}));
  // The default tables were applied: the trade signal kind heads the table.
  EXPECT_EQ(m_state.indicatorDefaults[0].m_name, "VeltrixTS");
  // Cancel leaves workspace 1 empty and current.
  EXPECT_EQ(m_frame->steps, stepsAtDialog);
  EXPECT_EQ(m_frame->Workspaces().Current(), 1);
  EXPECT_FALSE(m_frame->Workspaces().At(1).HasCharts());
}

TEST_F(FrameTest, EachNewSessionChoice) {
  struct Case {
    int choice;
    std::vector<std::string> steps;  // after the start-up steps
    std::vector<std::string> queue;
    bool closes;
  };
  const Case cases[] = {
      {NEW_SESSION_LAST, {}, {"/w/a.aws", "/w/b.aws"}, false},
      {NEW_SESSION_OPEN, {"open workspace"}, {}, false},
      {NEW_SESSION_CREATE, {"new chart"}, {}, false},
      {NEW_SESSION_EXIT, {"write prefs"}, {}, true},
      {0 /* Cancel */, {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    CScriptedPrompts prompts;
    // Two entries, a gap, then one more: only the two before the gap are queued.
    PutFile("files.pref", "/w/a.aws\n/w/b.aws\n\n/w/d.aws\n");
    m_hidden = m_finalClosed = 0;
    int preselected = 0;
    ASSERT_TRUE(StartAndAnswer(c.choice, [&](CNewSessionDlg* dlg) {
      preselected = dlg->SelectedChoice();
    }));
    EXPECT_EQ(preselected, NEW_SESSION_LAST);  // a last session to start from
    // The first six steps are the start-up ones checked in the previous test. Only what the
    // dialog's answer caused is compared here.
    const std::vector<std::string> steps(m_frame->steps.begin() + 6, m_frame->steps.end());
    EXPECT_EQ(steps, c.steps);
    const auto& q = m_frame->Workspaces().Queue();
    EXPECT_EQ(std::vector<std::string>(q.begin(), q.end()), c.queue);
    EXPECT_EQ(m_frame->Closing(), c.closes);
    EXPECT_EQ(m_frame->Workspaces().Current(), 1);
    if (c.closes) {
      EXPECT_FALSE(m_frame->isVisible());
      EXPECT_TRUE(WaitFor([&] { return m_finalClosed == 1; }));
      EXPECT_EQ(m_hidden, 1);
    }
    if (c.choice == NEW_SESSION_LAST) {
      // The queue opens one file per idle pass.
      m_frame->OnIdle();
      WaitFor([&] { return m_frame->steps.size() == 7; }, 2000);
      EXPECT_EQ(m_frame->steps.back(), "open /w/a.aws");
      EXPECT_EQ(m_frame->Workspaces().Queue().size(), 1u);
    }
    // The frame is destroyed before the next case, so every case starts a new frame and runs the
    // start-up again.
    m_frame.reset();
  }
}

class ExitTest : public FrameTest {
 protected:
  // A started frame with New Session Setup cancelled and three workspaces holding charts.
  void StartWithCharts() {
    ASSERT_TRUE(StartAndAnswer(0));
    CWorkspaceSet& w = m_frame->Workspaces();
    // Slots 1 and 2 hold unsaved charts, so the exit asks its question. Slot 2 has no path and
    // slot 5 is saved, so only slots 1 and 5 can reach files.pref.
    w.At(1) = {1, "a", "/w/a.aws", true, 2};
    w.At(2) = {2, "", "", true, 1};
    w.At(5) = {5, "e", "/w/e.aws", false, 1};
  }
};

TEST_F(ExitTest, ExitCommandAndCloseBoxWriteTheSameFilesPref) {
  std::string written[2];
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way);
    CScriptedPrompts prompts;
    // Button index 1 answers "No", so nothing is saved but the exit goes on.
    prompts.answer = 1;  // No: do not save
    std::filesystem::remove("files.pref");
    StartWithCharts();
    if (way == 0) {
      m_frame->RunCommand(ID_APP_EXIT);
    } else {
      m_frame->close();
    }
    EXPECT_TRUE(m_frame->Closing());
    // Exactly one question is expected, whichever of the two ways the exit started.
    EXPECT_EQ(prompts.messages, std::vector<std::string>{kSaveAllQuestion});
    written[way] = FileText("files.pref");
    EXPECT_TRUE(WaitFor([&] { return m_finalClosed == 1; }));
    m_frame.reset();
    m_finalClosed = 0;
  }
  // Only workspaces with charts and a path are listed, so slot 2's unsaved, unnamed charts leave
  // no line.
  EXPECT_EQ(written[0], "/w/a.aws\n/w/e.aws\n");
  EXPECT_EQ(written[1], written[0]);
}

// A scripted screenshot run must end whatever the close sequence asks: the question about
// unsaved workspaces is answered "No" and its messages are dismissed, through the real dialogs.
TEST_F(ExitTest, TheScreenshotRunAnswersTheExitsQuestionAndEnds) {
  // The real dialog prompts are installed, so the screenshot object must dismiss actual message
  // windows rather than scripted answers.
  CDialogPrompts dialogs;
  SetUserPrompts(&dialogs);
  ASSERT_TRUE(StartAndAnswer(0));
  CWorkspaceSet& w = m_frame->Workspaces();
  w.At(1) = {1, "a", "/w/a.aws", true, 2};
  // The wait is zero seconds, so the shot is taken and the close sequence starts at the timer's
  // first turn.
  CScreenshot shot(QString::fromStdString(m_folder.Dir().File("shot.png")), 0,
                   [this]() -> QWidget* { return m_frame.get(); });
  shot.Arm();
  EXPECT_TRUE(WaitFor([&] { return m_finalClosed == 1; }, 20000));
  EXPECT_EQ(FileText("files.pref"), "/w/a.aws\n");
  // "No": nothing was saved.
  EXPECT_EQ(std::find(m_frame->steps.begin(), m_frame->steps.end(), "save all"),
            m_frame->steps.end());
  SetUserPrompts(nullptr);
}

TEST_F(ExitTest, CancelKeepsTheProgramAndFilesPref) {
  CScriptedPrompts prompts;
  PutFile("files.pref", "/old.aws\n");
  StartWithCharts();
  // Button index 2 is Cancel. Both the exit command and the close box must then leave the program
  // running and files.pref untouched.
  prompts.answer = 2;  // Cancel
  m_frame->RunCommand(ID_APP_EXIT);
  m_frame->close();
  EXPECT_FALSE(m_frame->Closing());
  EXPECT_TRUE(m_frame->isVisible());
  EXPECT_EQ(FileText("files.pref"), "/old.aws\n");
  EXPECT_TRUE(m_frame->Workspaces().AnyCharts());
  // Yes saves first, then leaves.
  prompts.answer = 0;
  m_frame->close();
  EXPECT_TRUE(m_frame->Closing());
  EXPECT_EQ(m_frame->steps.back(), "write prefs");
  EXPECT_NE(std::find(m_frame->steps.begin(), m_frame->steps.end(), "save all"),
            m_frame->steps.end());
  EXPECT_EQ(FileText("files.pref"), "/w/a.aws\n/w/e.aws\n");
}

TEST_F(ExitTest, ClosingBeforeStartUpCompletesAsksNothing) {
  CScriptedPrompts prompts;
  PutFile("files.pref", "/old.aws\n");
  // Default timings keep the post-start step far in the future, so the close comes before start-up
  // completes.
  m_frame = std::make_unique<CTestFrame>(&m_state, CFrameTimings());  // real, slow timers
  m_frame->SetCloseCallbacks([this] { ++m_hidden; }, [this] { ++m_finalClosed; });
  ASSERT_TRUE(m_frame->Create());
  m_frame->close();
  EXPECT_TRUE(m_frame->Closing());
  EXPECT_TRUE(prompts.messages.empty());
  EXPECT_EQ(FileText("files.pref"), "/old.aws\n");
  EXPECT_FALSE(m_frame->IsTimerRunning(TIMER_POST_START));
  EXPECT_EQ(m_hidden, 1);
  // mru.pref is written by every exit.
  EXPECT_EQ(FileText("mru.pref"), std::string(4, '\0'));
}

// A preference file this run has not read holds the user's settings, not the cleared table in
// memory: an exit before the post-start step (QUIT in the Login dialog, the close box within the
// first seconds) must leave it as it was; once read, every exit writes it.
TEST_F(ExitTest, OnlyPreferenceFilesThatWereReadAreWritten) {
  const char* names[] = {"indformats.pref", "mmgmt.pref", "hft.pref"};
  // The first pass closes before the preference files were read, and the second closes after the
  // full start-up.
  for (const bool started : {false, true}) {
    SCOPED_TRACE(started ? "after start-up" : "before the post-start step");
    CScriptedPrompts prompts;
    for (const char* name : names) PutFile(name, std::string("kept ") + name);
    if (started) {
      m_frame = std::make_unique<CTestFrame>(&m_state, FastTimings());
      m_frame->realPrefs = true;
      ASSERT_TRUE(StartAndAnswer(0, {}, m_frame.get()));
    } else {
      m_frame = std::make_unique<CTestFrame>(&m_state, CFrameTimings());  // real, slow timers
      m_frame->realPrefs = true;
      m_frame->loginQuits = true;
      m_frame->SetCloseCallbacks([this] { ++m_hidden; }, [this] { ++m_finalClosed; });
      ASSERT_TRUE(m_frame->Create());
    }
    m_frame->close();
    ASSERT_TRUE(m_frame->Closing());
    for (const char* name : names) {
      if (started) {
        // Once read, each file is rewritten by the exit, so its start no longer matches the kept
        // text.
        EXPECT_EQ(FileText(name).substr(0, 4), "V.67") << name;
      } else {
        EXPECT_EQ(FileText(name), std::string("kept ") + name) << name;
      }
    }
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_TRUE(WaitFor([&] { return m_finalClosed >= 1; }));
    m_frame.reset();
    m_finalClosed = 0;
    // The state is reset between passes because the fixture's SetUp runs only once per test.
    m_state = CAppState();
  }
}

TEST_F(FrameTest, LoginQuitClosesOnceTheLoopRuns) {
  CScriptedPrompts prompts;
  m_frame = std::make_unique<CTestFrame>(&m_state, FastTimings());
  m_frame->loginQuits = true;
  m_frame->SetCloseCallbacks([this] { ++m_hidden; }, [this] { ++m_finalClosed; });
  ASSERT_TRUE(m_frame->Create());
  // Create itself succeeds, and the close waits until the event loop runs.
  EXPECT_FALSE(m_frame->Closing());
  EXPECT_TRUE(WaitFor([&] { return m_finalClosed == 1; }));
  EXPECT_FALSE(m_state.startupComplete);
}

TEST_F(FrameTest, StartListsMenusAndWorkspaceSwitching) {
  PutFile("mru.pref",
          std::string("\x06\0\0\0", 4) + "/r/1.aws\n/r/2.aws\n/r/3.aws\n/r/4.aws\n/r/5.aws\n");
  PutFile("files.pref", "/w/a.aws\n");
  CScriptedPrompts prompts;
  ASSERT_TRUE(StartAndAnswer(0));
  // Only four recent slots exist.
  EXPECT_EQ(m_frame->RecentCount(), 4);
  EXPECT_EQ(m_frame->RecentFiles()[3], "/r/4.aws");
  EXPECT_EQ(m_frame->LastSession()[0], "/w/a.aws");
  EXPECT_EQ(m_frame->LastSession()[1], "");
  ASSERT_EQ(m_frame->RecentMenu()->actions().size(), 4);
  EXPECT_EQ(m_frame->RecentMenu()->actions()[0]->text(), "/r/1.aws");
  // Workspace items, tabs and print items follow the workspaces.
  EXPECT_EQ(m_frame->Action(ID_WORKSPACE_MENU_FIRST + 2)->text(), "Workspace 3: Empty");
  // Printing is disabled while the current workspace has no chart windows. It becomes enabled once
  // workspace 3, holding a chart, is made current.
  EXPECT_FALSE(m_frame->Action(ID_PRINT_ACTIVE_WINDOW)->isEnabled());
  m_frame->Workspaces().At(3) = {3, "Bonds", "/w/Bonds.aws", false, 1};
  m_frame->RefreshWorkspaceMenus();
  m_frame->RunCommand(ID_WORKSPACE_MENU_FIRST + 2);
  EXPECT_EQ(m_frame->Workspaces().Current(), 3);
  // Tab positions are zero-based, so workspace 3 is tab 2, labelled with its name.
  EXPECT_EQ(m_frame->WorkspaceTabs()->currentIndex(), 2);
  EXPECT_EQ(m_frame->WorkspaceTabs()->tabText(2), "Bonds");
  EXPECT_EQ(m_frame->Action(ID_WORKSPACE_MENU_FIRST + 2)->text(), "Workspace 3: Bonds");
  EXPECT_TRUE(m_frame->Action(ID_PRINT_ACTIVE_WINDOW)->isEnabled());
  // The scan and alert commands are there.
  EXPECT_TRUE(m_frame->Action(ID_ALERT_CENTER)->isEnabled());
  EXPECT_TRUE(m_frame->Action(ID_DAILY_CHART)->isEnabled());
  // Chart commands without a chart say so.
  m_frame->RunCommand(ID_DAILY_CHART);
  m_frame->RunCommand(ID_BAR_SPACE_DECREASE);
  EXPECT_EQ(prompts.messages,
            (std::vector<std::string>{kIntervalNoChartText, kBarSpacingNoChartText}));
  // Status messages and the feed's lights.
  m_frame->SetServerStatus(SERVER_LIGHT_HIST, 3);
  EXPECT_EQ(m_frame->MainStatusBar()->Light(SERVER_LIGHT_HIST)->State(), 3);
  m_frame->ShowStatusText("ACME Daily complete");
  EXPECT_EQ(m_frame->MainStatusBar()->StatusMessage(), "ACME Daily complete");
}

TEST_F(FrameTest, TheIdleSecondRebuildsTheCaption) {
  CScriptedPrompts prompts;
  ASSERT_TRUE(StartAndAnswer(0));
  m_frame->Workspaces().At(1).m_name = "Bonds";
  // Clearing the idle flag stands for a busy program: the one-second tick only rebuilds the
  // caption after an idle pass has set the flag.
  m_state.idle = false;
  m_frame->setWindowTitle("unchanged");
  QElapsedTimer clock;
  clock.start();
  // 150 ms covers about three of the shortened 50 ms ticks, all without an idle pass.
  WaitFor([&] { return clock.elapsed() > 150; });
  // Without an idle pass the one-second tick leaves everything as it is.
  EXPECT_EQ(m_frame->windowTitle(), "unchanged");
  m_frame->OnIdle();
  EXPECT_TRUE(m_state.idle);
  // The tick consumes the idle flag when it rebuilds the caption, so waiting for the flag to drop
  // waits for that rebuild.
  ASSERT_TRUE(WaitFor([&] { return !m_state.idle; }, 2000));
  // 31 characters cover the fixed part of the caption up to the time, which changes every second.
  EXPECT_EQ(m_frame->windowTitle().left(31), "Veltrix    Workspace: Bonds    ");
}

TEST_F(FrameTest, InfoWindowTogglesInfoMode) {
  CScriptedPrompts prompts;
  ASSERT_TRUE(StartAndAnswer(0));
  m_frame->RunCommand(ID_INFO_WINDOW);
  EXPECT_TRUE(m_state.infoMode);
  EXPECT_EQ(m_frame->cursor().shape(), Qt::CrossCursor);
  m_frame->RunCommand(ID_INFO_WINDOW);
  EXPECT_FALSE(m_state.infoMode);
  EXPECT_EQ(m_frame->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(FrameTest, PrintCaptureFillsAPdfPage) {
  QWidget window;
  window.resize(200, 100);
  window.setStyleSheet("background: rgb(0, 0, 255)");
  const std::string pdf = m_folder.Dir().File("print.pdf");
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  // The capture of a plain 200 × 100 window must give a real PDF, checked by its header and a size
  // above 1000 bytes.
  EXPECT_TRUE(CMainFrame::PrintCapture(&printer, &window));
  const std::string bytes = FileText(pdf);
  EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
  EXPECT_GT(bytes.size(), 1000u);
}

// ---------------------------------------------------------------------------------------------
// The real program

struct CRun {
  int status = -1;
  std::string out;
  std::string err;
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_home = m_dir.File("home");
    // The account dialog is turned off, the feed points at a port where nothing listens and
    // no data manager is started.
    fs::create_directories(m_dir.File("config/Quenmark"));
    PutFile(m_dir.File("config/Quenmark/Veltrix.conf"),
            "[General]\nmdcshowdialog=no\nmdcusername=trader\n");
  }
  QProcessEnvironment Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELTRIX_HOME", QString::fromStdString(m_home));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(m_dir.File("config")));
    // The offscreen platform lets the program run without a display. Removing the session bus
    // variable keeps it off any desktop bus.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VELTRIX_START_DM", "0");
    env.insert("VELTRIX_MDC_SERVER", "127.0.0.1:9");
    env.insert("MDCAPI_DM_PORT", "9");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    return env;
  }
  void Start(QProcess* process, const QStringList& args) const {
    process->setProcessEnvironment(Environment());
    process->setWorkingDirectory(QString::fromStdString(m_dir.Path()));
    process->start(VELTRIX_BIN, args);
  }
  CRun Run(const QStringList& args) const {
    QProcess process;
    Start(&process, args);
    CRun run;
    // A run that does not finish within 60 seconds is killed and returned with status -1 and no
    // output.
    if (!process.waitForFinished(60000)) {
      process.kill();
      process.waitForFinished();
      return run;
    }
    // A crash or kill gives -2, so it cannot be mistaken for a normal exit code.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
  }
  std::string Home(const std::string& name) const { return m_home + "/" + name; }

  CTempDir m_dir;
  std::string m_home;
};

TEST_F(ProgramTest, StartsInOrderLogsEachStepAndSavesScreenshots) {
  const std::string shot = m_dir.File("shot.png");
  const CRun run = Run({"--screenshot", QString::fromStdString(shot), "--after", "5"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_directory(Home("workspaces")));
  EXPECT_TRUE(fs::is_directory(Home("lists")));
  const std::vector<std::string> lines = Lines(FileText(Home("VX1.log")));
  const std::vector<std::string> expected = {
      "Loading DLLs",
      "Creating the main frame",
      "Feed worker started",
      "Main frame created",
      "Main window shown",
      "Chart formats set",
      "Holiday list read: 0 days",
      "Post-start: discovering order plug-ins",
      "Post-start: applying the default indicator tables",
      "Post-start: reading mmgmt.pref and hft.pref",
      "Startup complete",
      "Screenshot saved: " + shot,
      "Close sequence",
      "Posting WM_APP_INETIF_QUIT",
      "Lock released",
      "Final close",
      "OnAppExitInstance: cleaning up",
      "OnAppExitInstance: done",
  };
  // The expected lines must appear in this order, but other lines may come between them. `at`
  // counts how far the sequence got.
  size_t at = 0;
  for (const std::string& line : lines) {
    // Every line is stamped "%d %b %y %H:%M:%S - ".
    ASSERT_GT(line.size(), 21u);
    // The stamp "%d %b %y %H:%M:%S" takes 2 + 1 + 3 + 1 + 2 + 1 + 8 = 18 characters, so " - " sits
    // at offset 18 and the message starts at 21.
    EXPECT_EQ(line.substr(18, 3), " - ") << line;
    if (at < expected.size() && line.substr(21) == expected[at]) ++at;
  }
  EXPECT_EQ(at, expected.size()) << "missing: " << (at < expected.size() ? expected[at] : "");

  QImage main(QString::fromStdString(shot));
  EXPECT_FALSE(main.isNull());
  EXPECT_GE(main.width(), 600);
  const std::string dialogShot = m_dir.File("shot-Veltrix New Session Setup.png");
  EXPECT_FALSE(QImage(QString::fromStdString(dialogShot)).isNull());
  // Each dialog's picture path is also printed on standard output.
  EXPECT_NE(run.out.find(dialogShot), std::string::npos);
  // The close sequence wrote the recent list; the lock file stays.
  EXPECT_TRUE(fs::exists(Home("mru.pref")));
  EXPECT_TRUE(fs::exists(Home("Veltrix.lock")));
}

TEST_F(ProgramTest, ScreenshotWhileTheFirstStartAsksForTheAccount) {
  // A first start: no stored settings, the account dialog opens before the main window shows.
  fs::remove(m_dir.File("config/Quenmark/Veltrix.conf"));
  const std::string shot = m_dir.File("first.png");
  const CRun run = Run({"--screenshot", QString::fromStdString(shot), "--after", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(QImage(QString::fromStdString(shot)).isNull());
  int dialogs = 0;
  for (const auto& entry : fs::directory_iterator(m_dir.Path())) {
    const std::string name = entry.path().filename().string();
    // "first-" plus ".png" is 10 characters, so a longer name means a picture with a caption.
    if (name.rfind("first-", 0) == 0 && name.size() > 10) {
      ++dialogs;
      EXPECT_FALSE(QImage(QString::fromStdString(entry.path().string())).isNull()) << name;
    }
  }
  EXPECT_GE(dialogs, 1);
}

TEST_F(ProgramTest, ASecondInstanceIsRefused) {
  QProcess first;
  // The first instance waits four seconds before its shot, which keeps it running while the second
  // starts.
  Start(&first, {"--screenshot", QString::fromStdString(m_dir.File("a.png")), "--after", "4"});
  ASSERT_TRUE(WaitFor(
      [&] { return FileText(Home("VX1.log")).find("Main window shown") != std::string::npos; },
      20000));
  const CRun second =
      Run({"--screenshot", QString::fromStdString(m_dir.File("b.png")), "--after", "0.5"});
  // The refused instance exits with status 1 and writes no log, so it neither rotates nor touches
  // the first instance's log.
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("There is another copy of Veltrix running\nNo more than one copy of "
                            "Veltrix may run at a time."),
            std::string::npos)
      << second.err;
  // The refused instance opened no log and left the first alone.
  EXPECT_FALSE(fs::exists(Home("VX2.log")));
  ASSERT_TRUE(first.waitForFinished(30000));
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_NE(FileText(Home("VX1.log")).find("OnAppExitInstance: done"), std::string::npos);
}

TEST_F(ProgramTest, ALockFileThatCannotBeOpenedIsNotAnotherCopy) {
  // The lock file's name is taken by a folder: the file cannot be opened, as in a read-only
  // home folder.
  fs::create_directories(Home("Veltrix.lock"));
  const CRun run =
      Run({"--screenshot", QString::fromStdString(m_dir.File("x.png")), "--after", "0.5"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.find("There is another copy"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Cannot open the lock file Veltrix.lock in the folder " + m_home + ":"),
            std::string::npos)
      << run.err;
}

// A save that cannot be written raises a message in the close sequence; the screenshot run
// dismisses it like any other dialog and ends.
TEST_F(ProgramTest, TheScreenshotRunDismissesTheCloseSequenceMessages) {
  // The folder blocks the save of that preference file, so the close sequence shows an error
  // message that the screenshot run must dismiss.
  fs::create_directories(Home("indformats.pref"));  // cannot be replaced by a file
  const CRun run =
      Run({"--screenshot", QString::fromStdString(m_dir.File("x.png")), "--after", "3"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(FileText(Home("VX1.log")).find("OnAppExitInstance: done"), std::string::npos);
  // The failed save does not stop the later preference files from being written.
  EXPECT_TRUE(fs::exists(Home("mmgmt.pref")));
}

TEST_F(ProgramTest, StaleTemporariesOfKilledSavesAreRemovedAtStartUp) {
  // The child exits at once and is reaped, so its process number belongs to no running process.
  // The test's own number stands for a save still in progress.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  const std::string gone = std::to_string(child);
  const std::string alive = std::to_string(::getpid());
  fs::create_directories(m_home);
  const std::vector<std::pair<std::string, bool>> files = {
      {"indformats.pref.tmp" + gone + ".0", false},
      {"hft.pref.tmp" + gone + ".4", false},
      {"Holidays.tmp" + gone + ".1", false},
      {"mmgmt.pref.tmp" + alive + ".2", true},  // a save still running
      {"other.txt.tmp" + gone + ".0", true},    // not one of the program's files
      {"workspaces/ws.aws.tmp" + gone + ".0", false},
      {"workspaces/ws.aws.tmp" + alive + ".1", true},
      {"lists/spx.lst.tmp" + gone + ".0", false},
      {"lists/notes.txt.tmp" + gone + ".0", true},
  };
  fs::create_directories(Home("workspaces"));
  fs::create_directories(Home("lists"));
  for (const auto& [name, kept] : files) PutFile(Home(name), "x");
  const CRun run =
      Run({"--screenshot", QString::fromStdString(m_dir.File("x.png")), "--after", "0.2"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Each file is checked on its own: a temporary of a dead process in the program's folders is
  // gone; the rest stay.
  for (const auto& [name, kept] : files) EXPECT_EQ(fs::exists(Home(name)), kept) << name;
  EXPECT_NE(FileText(Home("VX1.log")).find("Removed the stale temporary hft.pref.tmp" + gone),
            std::string::npos);
}

// What `./run` does on a first start: the test account goes into the program's own stores, and
// the next start logs on without a Login dialog.
TEST_F(ProgramTest, AStoredTestAccountStartsWithoutTheLoginDialog) {
  fs::remove(m_dir.File("config/Quenmark/Veltrix.conf"));
  fs::remove(m_dir.File("config/Quenmark"));
  QProcess store;
  // The account option reads the password from standard input, so it is written and the channel
  // closed before waiting.
  Start(&store, {"--store-test-account", "trader"});
  ASSERT_TRUE(store.waitForStarted());
  store.write("pw-1234\n");
  store.closeWriteChannel();
  ASSERT_TRUE(store.waitForFinished(20000));
  EXPECT_EQ(store.exitCode(), 0) << store.readAllStandardError().toStdString();
  const std::string conf = FileText(m_dir.File("config/Quenmark/Veltrix.conf"));
  EXPECT_NE(conf.find("mdcusername=trader"), std::string::npos) << conf;
  EXPECT_NE(conf.find("mdcshowdialog=no"), std::string::npos) << conf;
  const std::string passwords = m_dir.File("config/Quenmark/Veltrix.passwords");
  struct stat st {};
  ASSERT_EQ(::stat(passwords.c_str(), &st), 0);
  // The password store must be readable by its owner only and must not hold the password as plain
  // text.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(FileText(passwords).find("pw-1234"), std::string::npos);

  const std::string shot = m_dir.File("first.png");
  const CRun run = Run({"--screenshot", QString::fromStdString(shot), "--after", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  // With the stored account, no Login dialog opens, so no picture with that caption is written.
  EXPECT_FALSE(fs::exists(m_dir.File("first-Login.png")));
}

TEST_F(ProgramTest, TheOldestOfThreeLogsIsRecreated) {
  struct Case {
    std::vector<std::pair<std::string, int>> logs;  // name, age in minutes
    std::string recreated;
  };
  // With three logs, the oldest, VX2 at 90 minutes, is recreated. With two, the next number, VX3,
  // is started. In the last case the two existing logs make the count point at number 3, so VX3 is
  // recreated even though VX2 is missing.
  const Case cases[] = {
      {{{"VX1.log", 30}, {"VX2.log", 90}, {"VX3.log", 60}}, "VX2.log"},
      {{{"VX1.log", 30}, {"VX2.log", 10}}, "VX3.log"},
      {{{"VX1.log", 90}, {"VX3.log", 30}}, "VX3.log"},  // count 2 points at number 3
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recreated);
    fs::remove_all(m_home);
    fs::create_directories(m_home);
    const auto now = fs::file_time_type::clock::now();
    for (const auto& [name, age] : c.logs) {
      PutFile(Home(name), "old " + name + "\n");
      fs::last_write_time(Home(name), now - std::chrono::minutes(age));
    }
    const CRun run =
        Run({"--screenshot", QString::fromStdString(m_dir.File("x.png")), "--after", "0.2"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const auto& [name, age] : c.logs) {
      if (name != c.recreated) {
        EXPECT_EQ(FileText(Home(name)), "old " + name + "\n") << name;
      }
    }
    const std::string text = FileText(Home(c.recreated));
    // The recreated log must start afresh with this run's lines and none of the old text.
    EXPECT_EQ(text.find("old "), std::string::npos);
    EXPECT_NE(text.find("Loading DLLs"), std::string::npos);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Settings written by the tests stay in a scratch folder.
  static CTempDir config;
  setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  QApplication app(argc, argv);
  QApplication::setOrganizationName("Quenmark");
  // These names decide where the settings are stored, so they must match what the program itself
  // uses.
  QApplication::setApplicationName("Veltrix");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
