// The main window's chart windows and workspace files: creating and formatting charts, the
// chart windows of each workspace, opening and saving ".aws" files, Copy Window and Paste.
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QPushButton>
#include <filesystem>

#include "app/apptexts.h"
#include "app/chartwindow.h"
#include "app/commands.h"
#include "app/mainframe.h"
#include "base/log.h"
#include "base/marketclock.h"
#include "base/prompts.h"
#include "base/strprintf.h"
#include "chart/split.h"
#include "chart/ui/chartformatdlg.h"
#include "chart/ui/symbolformatdlg.h"
#include "data/bartextfile.h"
#include "gui/msgdlg.h"
#include "workspace/workspacefile.h"

namespace fs = std::filesystem;

namespace {

// File name of the sample workspace. OfferSampleWorkspace copies it into the home folder's
// "workspaces", and the Open dialog proposes it on a first start.
inline constexpr const char* kSampleWorkspaceName = "Sample.aws";

// The market's time: a new chart's dates follow a replayed day.
int64_t Now() {
  return MarketNow();
}

inline constexpr const char* kNoChartToFormatText =
    "You must create a symbol window via the file menu or insert menu.";
// Save and Save All show this text when their file dialog is cancelled. Save As shows the next one
// instead, which differs only in its double space.
inline constexpr const char* kNoFileSavedText = "No file chosen. Workspace not saved.";
inline constexpr const char* kNoFileSavedAsText = "No file chosen.  Workspace not saved.";
inline constexpr const char* kNoFileOpenedText = "No file chosen. Workspace not opened";
// Shown when Save fails to write. Save As and Save All show the next text instead.
inline constexpr const char* kSaveFailedText =
    "System error. No workspace opened. Contact your Quenmark Representative.";
inline constexpr const char* kSaveAsFailedText =
    "System Error. No workspace opened. Contact your Quenmark Representative.";
inline constexpr const char* kOpenFailedText =
    "File open failed.  System error. No workspace opened. Contact your Quenmark "
    "Representative.";
// DeleteWorkspace asks this when the workspace has charts and a file. It asks the next question
// when there are charts but no file, and the one after as a Yes/No/Cancel when only the file is
// left.
inline constexpr const char* kDeleteWithFileQuestion =
    "Please confirm that you wish to delete this workspace and its accompanying file.";
inline constexpr const char* kDeleteQuestion =
    "Please confirm that you wish to delete this workspace.";
inline constexpr const char* kDeleteTabNameQuestion =
    "Veltrix will delete the workspace tab name.  Would you like to delete the accompanying disk "
    "file?";
inline constexpr const char* kChangeHistSimQuestion =
    "Please confirm that you wish to change a history simulation window";
// OpenQueuedWorkspace shows this for a missing queued file when the queue has a folder. It shows
// the next text when the folder is empty, that is, for last-session names.
inline constexpr const char* kQueuedOpenFailedText = "System error. Unable to open Workspace.";
inline constexpr const char* kLastSessionGoneText =
    "A workspace from last session no longer exists.";
inline constexpr const char* kRecentFileGoneText = "System Error. File no longer exists.";
inline constexpr const char* kCloseSaveQuestion =
    "Would you like to save this workspace before closing?";
inline constexpr const char* kDeleteWindowQuestion =
    "Please confirm that you wish to delete the most recently highlighted symbol window.";
inline constexpr const char* kNothingToPasteText = "There is nothing in the clipboard to paste.";
inline constexpr const char* kPasteHistSimQuestion =
    "Please confirm that you wish to paste a symbol window with historical simulation";
// The %d is the workspace index, 1 to 8, that SaveWorkspaceCommand is saving under Save All.
inline constexpr const char* kSaveAllTitleFormat =
    "Provide filename for windows in screen workspace %d";
inline constexpr const char* kAwsFilter = "Veltrix Workspace Files (*.aws)";
inline constexpr const char* kImportFilter = "Text Files (*.txt);;All Files (*)";
inline constexpr const char* kExportFilter = "Text File (*.txt);;Dat File (*.dat);;All Files (*)";
inline constexpr const char* kExportFailedFormat = "%s could not be written.";

// What a file dialog is asked for.
struct CFileChoice {
  // A plain pointer, so the text it points at must outlive the ChooseFiles call.
  const char* title;
  QString folder;
  const char* filters;
  // ExistingFile and ExistingFiles pick files to open; AnyFile turns the dialog into a save
  // dialog.
  QFileDialog::FileMode mode = QFileDialog::ExistingFile;
  QString proposed;  // a save dialog's proposed name
  QString suffix;    // added to a save dialog's name typed without one
};

// The toolkit's own file dialog run through RunModalDialog, so the chosen files come back the
// same way whoever answers it. Empty when cancelled.
QStringList ChooseFiles(QWidget* parent, const CFileChoice& choice) {
  QFileDialog dialog(parent, choice.title, choice.folder, choice.filters);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(choice.mode);
  // In the save case the accept button saves, and the suffix is appended to a name typed without
  // one, e.g. "Grains" becomes "Grains.aws".
  if (choice.mode == QFileDialog::AnyFile) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(choice.suffix);
  }
  // Preselects a name in the dialog, e.g. the symbol's ".txt" file on export or the sample on a
  // first start.
  if (!choice.proposed.isEmpty()) dialog.selectFile(choice.proposed);
  // Any result other than Accepted gives an empty list, which every caller reads as "no file
  // chosen".
  if (RunModalDialog(&dialog) != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

// Shows a numbered workspace message as a modal error box.
void ShowCode(WorkspaceMessage code, QWidget* parent) {
  CErrorDlg(static_cast<int>(code), parent).Run();
}

// Turns a sub-window's place into a file placement. A maximized window stores its normal
// rectangle, so reopening restores that size. showState is 3 for maximized, 2 for minimized and 1
// otherwise, and OpenWorkspaceFile acts only on 3. Right and bottom are exclusive: QRect::right()
// is left+width-1, so 10 plus width 760 stores 770, and 770-10 gives back 760.
CWindowPlacement PlacementOf(const QMdiSubWindow* window) {
  CWindowPlacement placement;
  const QRect r = window->isMaximized() ? window->normalGeometry() : window->geometry();
  placement.showState = window->isMaximized() ? 3 : (window->isMinimized() ? 2 : 1);
  placement.left = r.left();
  placement.top = r.top();
  placement.right = r.right() + 1;
  placement.bottom = r.bottom() + 1;
  return placement;
}

// The "Change Symbol" box: an edit of at most 15 characters with "1 &Chart" and "&All".
class CChangeSymbolDlg : public QDialog {
 public:
  // Codes passed to done() and returned by RunModalDialog. Closing the box any other way gives
  // neither code, and ChangeSymbolBox then does nothing.
  enum Choice { kOneChart = 1, kAllCharts = 2 };
  CChangeSymbolDlg(const QString& typed, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Change Symbol");
    auto* layout = new QHBoxLayout(this);
    m_edit = new QLineEdit(typed);
    m_edit->setMaxLength(15);
    // The cursor goes after the text handed over from the chart, so typing carries on from there.
    m_edit->setCursorPosition(typed.size());
    layout->addWidget(m_edit);
    auto* one = new QPushButton("1 &Chart");
    auto* all = new QPushButton("&All");
    // Enter presses "1 &Chart", so the plain case changes only the active chart.
    one->setDefault(true);
    layout->addWidget(one);
    layout->addWidget(all);
    connect(one, &QPushButton::clicked, this, [this] { done(kOneChart); });
    connect(all, &QPushButton::clicked, this, [this] { done(kAllCharts); });
  }
  std::string Text() const { return m_edit->text().trimmed().toStdString(); }

 private:
  QLineEdit* m_edit;
};

}  // namespace

// The ids RunChartCommand takes; for any other id it returns false, so the caller can try its
// other handlers.
bool CMainFrame::ChartCommandBuilt(int id) {
  switch (id) {
    case ID_NEW_CHART_WINDOW:
    case ID_INSERT_SYMBOL:
    case ID_FORMAT_SYMBOL:
    case ID_MODIFY_SYMBOL:
    case ID_OPEN_WORKSPACE:
    case ID_OPEN_WS_BUTTON:
    case ID_SAVE_WORKSPACE:
    case ID_SAVE_WS_BUTTON:
    case ID_SAVE_WORKSPACE_AS:
    case ID_SAVE_ALL_WORKSPACES:
    case ID_CLOSE_WORKSPACE:
    case ID_CLOSE_WS_BUTTON:
    case ID_NEW_WORKSPACE:
    case ID_COPY_WINDOW:
    case ID_PASTE_WINDOW:
    case ID_DELETE_WINDOW:
    case ID_DELETE_WORKSPACE:
    case ID_FORMAT_CHART:
    case ID_IMPORT_FILE:
    case ID_EXPORT_FILE:
    case ID_RECENT_FILE_FIRST + 1:
    case ID_RECENT_FILE_FIRST + 2:
    case ID_RECENT_FILE_LAST:
      return true;
    default:
      return false;
  }
}

// Returns false only for ids ChartCommandBuilt rejects. A built command that waits for start-up,
// run before start-up is complete, is swallowed: it returns true and does nothing.
bool CMainFrame::RunChartCommand(int id) {
  if (!ChartCommandBuilt(id)) return false;
  const CCommandDef* command = FindCommand(id);
  if (command != nullptr && command->waitsForStartup && !m_state->startupComplete) return true;
  // The current workspace is read once here. Later steps such as SelectWorkspace may change it,
  // but the command keeps acting on this index.
  const int current = m_workspaces.Current();
  switch (id) {
    case ID_NEW_CHART_WINDOW:
    case ID_INSERT_SYMBOL:
      NewChartWindowCommand();
      break;
    case ID_FORMAT_SYMBOL:
    case ID_MODIFY_SYMBOL:
      FormatSymbolCommand();
      break;
    case ID_OPEN_WORKSPACE:
    case ID_OPEN_WS_BUTTON:
      OpenWorkspaceCommand();
      break;
    case ID_RECENT_FILE_FIRST + 1:
    case ID_RECENT_FILE_FIRST + 2:
    case ID_RECENT_FILE_LAST:
      OnRecentFile(id - ID_RECENT_FILE_FIRST);
      break;
    case ID_DELETE_WORKSPACE:
      DeleteWorkspace(current);
      break;
    case ID_IMPORT_FILE:
      ImportTextFileCommand();
      break;
    case ID_EXPORT_FILE:
      ExportTextFileCommand();
      break;
    case ID_FORMAT_CHART: {
      // The dialog edits the working chart format against the factory format and the
      // custom-defaults file in the home folder. On accept only the working format and the active
      // chart change; other open charts keep their format.
      CChartFormatDlg dlg(m_state->workingChartFormat, m_state->factoryChartFormat,
                          (fs::path(m_homeDir) / kCustomDefaultsFileName).string(), this);
      if (RunModalDialog(&dlg) != QDialog::Accepted) break;
      m_state->workingChartFormat = dlg.Result();
      if (auto* chart = dynamic_cast<CAppChartFrame*>(ActiveChart())) {
        chart->ApplyChartFormat(m_state->workingChartFormat);
      }
      break;
    }
    case ID_SAVE_WORKSPACE:
    case ID_SAVE_WS_BUTTON:
      SaveWorkspaceCommand(current, WorkspaceSave::kSave);
      break;
    case ID_SAVE_WORKSPACE_AS:
      SaveWorkspaceCommand(current, WorkspaceSave::kSaveAs);
      break;
    case ID_SAVE_ALL_WORKSPACES:
      SaveAllWorkspaces();
      break;
    case ID_CLOSE_WORKSPACE:
    case ID_CLOSE_WS_BUTTON: {
      CScreenWorkspace& ws = m_workspaces.At(current);
      const std::vector<CAppChartFrame*> charts = ChartsOfWorkspace(current);
      // There is nothing to close when the workspace has neither charts nor a file.
      if (charts.empty() && ws.m_path.empty()) {
        ShowCode(WorkspaceMessage::kCloseEmptyWorkspace, this);
        break;
      }
      // The save question comes only for a modified workspace with charts. Cancel stops the close,
      // Yes saves first and No closes unsaved. After Yes the close goes on whatever the save did.
      if (!charts.empty() && ws.m_modified) {
        const CConfirmDlg::Answer answer = CConfirmDlg(kCloseSaveQuestion, this).Ask();
        if (answer == CConfirmDlg::Answer::Cancel) break;
        if (answer == CConfirmDlg::Answer::Yes) SaveWorkspaceCommand(current, WorkspaceSave::kSave);
      }
      // Charts close without their own questions, then the slot is reset.
      for (CAppChartFrame* chart : charts) chart->CloseWithoutAsking();
      ResetWorkspace(current);
      RefreshWorkspaceMenus();
      break;
    }
    case ID_NEW_WORKSPACE: {
      // FirstEmptyWorkspace gives 0 when every workspace is in use.
      const int empty = m_workspaces.FirstEmptyWorkspace();
      if (empty == 0) {
        ShowCode(WorkspaceMessage::kAllWorkspacesInUse, this);
      } else {
        SelectWorkspace(empty);
      }
      break;
    }
    case ID_DELETE_WINDOW: {
      // The active chart is taken before the confirmation. An empty workspace is refused before
      // asking, and a missing active chart only after the user agreed.
      auto* chart = dynamic_cast<CAppChartFrame*>(ActiveChart());
      if (ChartsOfWorkspace(current).empty()) {
        ShowCode(WorkspaceMessage::kNoWindowToDelete, this);
        break;
      }
      if (!COkCancelDlg(kDeleteWindowQuestion, this).Confirm()) break;
      if (chart == nullptr) {
        ShowCode(WorkspaceMessage::kNoWindowToDelete, this);
        break;
      }
      chart->CloseWithoutAsking();
      break;
    }
    case ID_COPY_WINDOW: {
      // CheckCopyWindow may refuse the copy. Otherwise the chart's record and its window rectangle
      // (the normal one when maximized) are kept in this process only.
      if (!m_chartCommands.CheckCopyWindow()) break;
      auto* chart = dynamic_cast<CAppChartFrame*>(ActiveChart());
      if (chart == nullptr) break;
      m_copiedChart = chart->MakeRecord();
      if (auto* window = qobject_cast<QMdiSubWindow*>(chart->parentWidget())) {
        m_copiedGeometry = window->isMaximized() ? window->normalGeometry() : window->geometry();
      }
      break;
    }
    case ID_PASTE_WINDOW: {
      if (!m_copiedChart) {
        ShowMessage(kNothingToPasteText);
        break;
      }
      // A copy whose trade signal simulates history needs the user's agreement before it is
      // pasted.
      if (m_copiedChart->m_indicatorSettings[kTradeSignalKind].m_format.hist.m_histEnabled != 0 &&
          !COkCancelDlg(kPasteHistSimQuestion, this).Confirm()) {
        break;
      }
      // A full workspace ends the paste here, with no message.
      if (ChartsOfWorkspace(current).size() >= kMaxWorkspaceCharts) break;
      CAppChartFrame* chart = CreateChartWindow(*m_copiedChart, true, current);
      // The paste lands 20 pixels right of and below the copied place, e.g. a copy at (0,0) opens
      // at (20,20). Each paste of the same copy uses the same offset.
      if (chart != nullptr && !m_copiedGeometry.isEmpty()) {
        chart->parentWidget()->setGeometry(m_copiedGeometry.translated(20, 20));
      }
      MarkCurrentWorkspaceModified();
      RefreshWorkspaceMenus();
      break;
    }
    default:
      break;
  }
  return true;
}

// Walks every MDI sub-window in creation order and keeps those whose widget is a chart frame of
// workspace `index`. Other windows are skipped, and the result is empty before the MDI area
// exists.
std::vector<CAppChartFrame*> CMainFrame::ChartsOfWorkspace(int index) const {
  std::vector<CAppChartFrame*> charts;
  if (m_mdi == nullptr) return charts;
  for (QMdiSubWindow* window : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
    auto* chart = dynamic_cast<CAppChartFrame*>(window->widget());
    if (chart != nullptr && chart->Workspace() == index) charts.push_back(chart);
  }
  return charts;
}

CAppChartFrame* CMainFrame::CreateChartWindow(const CChartRecord& record, bool loaded, int index) {
  // The per-workspace limit: the kTooManyCharts message is shown and nothing is made.
  if (static_cast<int>(ChartsOfWorkspace(index).size()) >= kMaxWorkspaceCharts) {
    ShowCode(WorkspaceMessage::kTooManyCharts, this);
    return nullptr;
  }
  // Holds `index` only while the chart's constructor runs and is 0 again right after.
  m_creatingWorkspace = index;
  auto* chart = new CAppChartFrame(m_chartContext, record, loaded, index);
  m_creatingWorkspace = 0;
  auto* window = m_mdi->addSubWindow(chart);
  // Closing the window deletes it, which fires `destroyed` below and lowers the workspace's chart
  // count.
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(chart->windowTitle());
  // The starting size; OpenWorkspaceFile then applies the stored placement over it.
  window->resize(760, 480);
  connect(chart, &CChildFrame::TitleChanged, window, &QMdiSubWindow::setWindowTitle);
  connect(chart, &CChildFrame::MenuCommand, this, &CMainFrame::OnChartMenuCommand);
  connect(chart, &CChildFrame::SymbolTyped, this, &CMainFrame::ChangeSymbolBox);
  AttachChartOrders(chart, window);
  connect(chart, &CChildFrame::Modified, this,
          [this, index] { m_workspaces.At(index).m_modified = true; });
  ++m_workspaces.At(index).m_chartCount;
  connect(window, &QObject::destroyed, this, [this, index] {
    CScreenWorkspace& ws = m_workspaces.At(index);
    // std::max keeps the count at 0 or more.
    ws.m_chartCount = std::max(0, ws.m_chartCount - 1);
    RefreshWorkspaceMenus();
  });
  // Only charts of the current workspace are shown and activated. The rest stay hidden until
  // ShowWorkspaceCharts reveals them.
  if (index == m_workspaces.Current()) {
    window->show();
    m_mdi->setActiveSubWindow(window);
  } else {
    window->hide();
  }
  // A newly made chart marks its workspace modified. Loaded charts leave the flag alone, and
  // OpenWorkspaceFile clears it once all are made.
  if (!loaded) m_workspaces.At(index).m_modified = true;
  RefreshWorkspaceMenus();
  return chart;
}

void CMainFrame::RefreshChartsOfCurrentWorkspace() {
  const std::vector<CAppChartFrame*> charts = ChartsOfWorkspace(m_workspaces.Current());
  // PeriodicRefreshTurn returns positions into `charts` and advances m_refreshCounter, so later
  // ticks continue with the following charts.
  for (int position : PeriodicRefreshTurn(&m_refreshCounter, static_cast<int>(charts.size()))) {
    charts[position]->RefreshPanes();
  }
}

// Shows the current workspace's charts and hides all others. A maximized chart is set back to
// normal before it is hidden. The last shown chart in creation order becomes active.
void CMainFrame::ShowWorkspaceCharts() {
  if (m_mdi == nullptr) return;
  QMdiSubWindow* top = nullptr;
  for (QMdiSubWindow* window : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
    auto* chart = dynamic_cast<CAppChartFrame*>(window->widget());
    if (chart == nullptr) continue;
    const bool shown = chart->Workspace() == m_workspaces.Current();
    if (!shown && window->isMaximized()) window->showNormal();
    window->setVisible(shown);
    if (shown) top = window;
  }
  if (top != nullptr) m_mdi->setActiveSubWindow(top);
}

void CMainFrame::NewChartWindowCommand() {
  if (!m_state->startupComplete) return;
  // Workspace 0 is treated as workspace 1, since charts live in workspaces 1 to 8.
  const int current = std::max(1, m_workspaces.Current());
  if (ChartsOfWorkspace(current).size() >= kMaxWorkspaceCharts) {
    ShowCode(WorkspaceMessage::kTooManyCharts, this);
    return;
  }
  // A maximized active window is restored to normal before the dialog opens.
  if (QMdiSubWindow* active = m_mdi->activeSubWindow(); active && active->isMaximized()) {
    active->showNormal();
  }
  // The offered format is the last one used, dated by market time, so a replayed day shows its own
  // dates.
  const CSymbolWindowFormat offered = InsertSymbolFormat(m_lastFormat, Now());
  CSymbolFormatDlg dlg(kInsertSymbolCaption, offered, FilterSources(current, nullptr), this);
  if (RunModalDialog(&dlg) != QDialog::Accepted) return;
  m_lastFormat = dlg.Result();
  // The new chart takes the current indicator defaults and the default format block with the
  // chosen request. It is made as not loaded, so its workspace becomes modified.
  const CChartRecord record = NewChartRecord(m_state->indicatorDefaults,
                                             m_state->formatBlocks.m_default, m_lastFormat.request);
  CreateChartWindow(record, false, current);
}

// Excludes `formatted` so a chart cannot follow itself, and excludes Filter Charts and charts
// without a trade signal.
std::vector<CFilterSourceChoice> CMainFrame::FilterSources(int index,
                                                           const CAppChartFrame* formatted) const {
  std::vector<CFilterSourceChoice> sources;
  for (CAppChartFrame* other : ChartsOfWorkspace(index)) {
    if (other == formatted || other->IsFilterChart() || !other->HasTradeSignal()) continue;
    sources.push_back({FilterSourceLabel(other->Request()), other->ChartId(), other->Request()});
  }
  return sources;
}

void CMainFrame::FormatSymbolCommand() {
  auto* chart = dynamic_cast<CAppChartFrame*>(ActiveChart());
  // A hidden active chart, such as one in another workspace, counts as none.
  if (chart == nullptr || !chart->isVisible()) {
    ShowMessage(kNoChartToFormatText);
    return;
  }
  // Starts from the last format but with this chart's own request, so the dialog shows what the
  // chart uses.
  CSymbolWindowFormat format = m_lastFormat;
  format.request = chart->Request();
  CSymbolFormatDlg dlg(kFormatSymbolCaption, format, FilterSources(chart->Workspace(), chart),
                       this);
  if (RunModalDialog(&dlg) != QDialog::Accepted) return;
  // The last format is remembered even when nothing changed. Only a changed request reloads the
  // chart; otherwise it is just repainted.
  m_lastFormat = dlg.Result();
  if (dlg.Changed()) {
    chart->ApplyRequest(dlg.Result().request);
  } else {
    chart->update();
  }
}

void CMainFrame::ChangeSymbolBox(const QString& typed) {
  auto* active = dynamic_cast<CAppChartFrame*>(ActiveChart());
  if (active == nullptr) return;
  // Autoscan charts refuse a symbol change.
  if (active->IsAutoscanChart()) {
    ShowMessage(kAutoscanSymbolText);
    return;
  }
  CChangeSymbolDlg box(typed, this);
  // The box opens at the active chart's top-left corner.
  box.move(active->mapToGlobal(QPoint(0, 0)));
  const int choice = RunModalDialog(&box);
  // A chart simulating its history asks first; "&All" passes word 8 of its block as the file
  // flag.
  auto change = [&](CAppChartFrame* chart, bool all) {
    const CIndicatorSettings& ts = chart->Split()->m_indicatorSettings[kTradeSignalKind];
    const CHistSimBlock& hist = ts.m_format.hist;
    if (ts.m_inserted != 0 && hist.m_histEnabled != 0 && hist.m_word8 == 0 &&
        CConfirmDlg(kChangeHistSimQuestion, this).Ask() != CConfirmDlg::Answer::Yes) {
      return;
    }
    // The file flag can be set only under "&All", for a chart with simulation on and word 8
    // non-zero. "1 &Chart" always passes false.
    const bool fileFlag = all && hist.m_histEnabled != 0 && hist.m_word8 != 0;
    chart->ChangeSymbol(box.Text(), fileFlag);
  };
  if (choice == CChangeSymbolDlg::kOneChart) {
    change(active, false);
  } else if (choice == CChangeSymbolDlg::kAllCharts) {
    std::vector<CAppChartFrame*> charts = ChartsOfWorkspace(active->Workspace());
    // "&All" goes through the workspace's charts in reverse creation order, skipping autoscan
    // charts without a message.
    for (auto it = charts.rbegin(); it != charts.rend(); ++it) {
      if (!(*it)->IsAutoscanChart()) change(*it, true);
    }
  }
}

void CMainFrame::ShowChangeSymbolBox() {
  ChangeSymbolBox(QString());
}

// Commands from a chart's own menu go through RunCommand, so they pass the same start-up and
// handler checks as the main menu. EditThisBar does nothing.
void CMainFrame::OnChartMenuCommand(ChartMenuCommand command) {
  switch (command) {
    case ChartMenuCommand::FormatSymbol:
      return RunCommand(ID_FORMAT_SYMBOL);
    case ChartMenuCommand::FormatChart:
      return RunCommand(ID_FORMAT_CHART);
    case ChartMenuCommand::FormatTradeSignal:
      return RunCommand(ID_FORMAT_TS);
    case ChartMenuCommand::FormatIndicators:
      return RunCommand(ID_FORMAT_INDICATORS);
    case ChartMenuCommand::InsertAnalysis:
      return RunCommand(ID_INSERT_ANALYSIS);
    case ChartMenuCommand::DailyChart:
      return RunCommand(ID_DAILY_CHART);
    case ChartMenuCommand::WeeklyChart:
      return RunCommand(ID_WEEKLY_CHART);
    case ChartMenuCommand::MonthlyChart:
      return RunCommand(ID_MONTHLY_CHART);
    case ChartMenuCommand::IndicatorReport:
      return RunCommand(ID_TRADESIGNAL_REPORT);
    case ChartMenuCommand::ExportToFile:
      return RunCommand(ID_EXPORT_FILE);
    case ChartMenuCommand::ImportFromFile:
      return RunCommand(ID_IMPORT_FILE);
    case ChartMenuCommand::NewChartWindow:
      return RunCommand(ID_NEW_CHART_WINDOW);
    case ChartMenuCommand::AlertCenter:
      return RunCommand(ID_ALERT_CENTER);
    case ChartMenuCommand::Refresh:
      return RunCommand(ID_REFRESH);
    case ChartMenuCommand::RefreshAllCharts:
      return RunCommand(ID_REFRESH_ALL);
    case ChartMenuCommand::VptAtThisBar:
      return RunCommand(ID_VPT_AT_BAR);
    case ChartMenuCommand::EditThisBar:
      return;
  }
}

// --- bar text files ---

void CMainFrame::ImportTextFileCommand() {
  auto* chart = dynamic_cast<CAppChartFrame*>(ActiveChart());
  // Import needs an active chart to turn into a file chart.
  if (chart == nullptr) return ShowMessage(kNeedChartWindowText);
  const CFileChoice choice{"Open", QString::fromStdString(m_homeDir), kImportFilter};
  // A name that does not fit reopens the dialog after the message. Only cancelling or a fitting
  // name ends the loop.
  for (;;) {
    const QStringList files = ChooseFiles(this, choice);
    if (files.isEmpty()) return;
    const std::string path = files.front().toStdString();
    if (!ImportFileNameFits(path)) {
      ShowMessage(kFileNameTooLongText);
      continue;
    }
    LogPrintf("Import from text file %s", path.c_str());
    chart->ImportBarFile(path);
    return;
  }
}

void CMainFrame::ExportTextFileCommand() {
  auto* chart = dynamic_cast<CAppChartFrame*>(ActiveChart());
  // Export needs an active chart that has bars.
  if (chart == nullptr || chart->BarSet() == nullptr) return;
  CFileChoice choice{"Save As", QString::fromStdString(m_homeDir), kExportFilter,
                     QFileDialog::AnyFile};
  // Proposes the symbol's name with ".txt", and "txt" is appended to a name typed without a
  // suffix.
  choice.proposed = QString::fromStdString(chart->BarSet()->GetSymbol() + ".txt");
  choice.suffix = "txt";
  const QStringList files = ChooseFiles(this, choice);
  if (files.isEmpty()) return;
  const std::string path = files.front().toStdString();
  if (!WriteBarExport(path, *chart->BarSet())) {
    return ShowMessage(StrPrintf(kExportFailedFormat, path.c_str()).c_str());
  }
  ShowMessage(StrPrintf(kWrittenOkFormat, path.c_str()).c_str());
}

// --- workspace files ---

void CMainFrame::OpenWorkspaceCommand() {
  if (!m_state->startupComplete) return;
  // The target is the current workspace, with 0 taken as 1. If it has charts, the first empty
  // workspace is selected before the dialog opens; when none is free, the command stops with a
  // message.
  int target = std::max(1, m_workspaces.Current());
  if (!ChartsOfWorkspace(target).empty()) {
    target = m_workspaces.FirstEmptyWorkspace();
    if (target == 0) return ShowCode(WorkspaceMessage::kAllWorkspacesInUse, this);
    SelectWorkspace(target);
  }
  CFileChoice choice{"Open A Workspace", QString::fromStdString(m_homeDir + "/workspaces"),
                     kAwsFilter, QFileDialog::ExistingFiles};
  // A first start has only the sample to open: it is proposed.
  if (!HasLastSession() &&
      fs::exists(fs::path(m_homeDir) / "workspaces" / kSampleWorkspaceName)) {
    choice.proposed = kSampleWorkspaceName;
  }
  const QStringList files = ChooseFiles(this, choice);
  // Cancelling the dialog shows the "not opened" text.
  if (files.isEmpty()) return ShowMessage(kNoFileOpenedText);
  // If any chosen file's name, up to its first dot, matches an open workspace, nothing is opened.
  for (const QString& file : files) {
    if (WorkspaceNameOpen(NameUpToFirstDot(file.toStdString()))) {
      return ShowCode(WorkspaceMessage::kAlreadyOpen, this);
    }
  }
  const QFileInfo first(files.front());
  const std::string name = first.fileName().toStdString();
  // Only the first file's name is checked. A dot without ".aws" is refused, and a name without a
  // dot gets ".aws", e.g. "Grains" opens "Grains.aws".
  if (name.empty() ||
      (name.find('.') != std::string::npos && name.find(".aws") == std::string::npos)) {
    return ShowCode(WorkspaceMessage::kChooseAwsExtension, this);
  }
  std::string path = first.absoluteFilePath().toStdString();
  if (path.find(".aws") == std::string::npos) path += ".aws";
  // If the first file fails, the other chosen files are not queued.
  if (!OpenWorkspaceFile(path, target)) return;
  // The others open one per idle pass, each into the next empty workspace.
  std::vector<std::string> others;
  // Only the bare names are queued, with the first file's folder. OpenQueuedWorkspace joins them
  // again on later idle passes.
  for (int i = 1; i < files.size(); ++i)
    others.push_back(QFileInfo(files[i]).fileName().toStdString());
  if (!others.empty()) m_workspaces.QueueChosenFiles(first.absolutePath().toStdString(), others);
  RebuildRecentMenu();
}

bool CMainFrame::WorkspaceNameOpen(const std::string& name) const {
  // Looks at workspaces 1 up to kWorkspaceCount-1 and counts a name only where the workspace has
  // charts.
  for (int i = 1; i < kWorkspaceCount; ++i) {
    if (!ChartsOfWorkspace(i).empty() && m_workspaces.At(i).m_name == name) return true;
  }
  return false;
}

bool CMainFrame::OpenWorkspaceFile(const std::string& path, int index) {
  // The reader gets a blank record built from the current defaults and the last request.
  const CChartRecord blank = NewChartRecord(m_state->indicatorDefaults,
                                            m_state->formatBlocks.m_default, m_lastFormat.request);
  const CWorkspaceRead read = ReadWorkspaceFile(path, blank);
  if (!read.Ok()) {
    LogPrintf("Workspace %s not opened: %s %s", path.c_str(), WorkspaceReadStatusName(read.status),
              read.detail.c_str());
    // A file that cannot be opened shows the fixed failure text; every other read failure shows
    // the reader's numbered message.
    if (read.status == WorkspaceReadStatus::kCannotOpen) {
      ShowMessage(kOpenFailedText);
    } else {
      ShowCode(read.Message(), this);
    }
    return false;
  }
  // Only a file that read well enters the recent list.
  AddRecent(path);
  CScreenWorkspace& ws = m_workspaces.At(index);
  ws.m_name = read.workspace.name;
  ws.m_path = path;
  for (const CWorkspaceChart& chart : read.workspace.charts) {
    CAppChartFrame* frame = CreateChartWindow(chart.record, true, index);
    // If a window is refused because the workspace is full, the remaining charts of the file are
    // not made.
    if (frame == nullptr) break;
    const CWindowPlacement& p = chart.placement;
    // A stored rectangle is applied only when it has width and height; otherwise the 760 by 480
    // default stays.
    if (p.right > p.left && p.bottom > p.top) {
      frame->parentWidget()->setGeometry(p.left, p.top, p.right - p.left, p.bottom - p.top);
    }
    if (p.showState == 3) frame->parentWidget()->showMaximized();
  }
  // Cleared last, so the workspace counts as unmodified right after opening.
  ws.m_modified = false;
  RefreshWorkspaceMenus();
  LogPrintf("Workspace %s opened into %d with %zu charts", path.c_str(), index,
            read.workspace.charts.size());
  return true;
}

void CMainFrame::OpenQueuedWorkspace(const std::string& name) {
  int target = m_workspaces.Current();
  // The target rule is the same as for Open, but when no workspace is free the whole queue is
  // dropped.
  if (target < 1 || !ChartsOfWorkspace(target).empty()) {
    target = m_workspaces.FirstEmptyWorkspace();
    if (target == 0) {
      m_workspaces.ClearQueue();
      return ShowCode(WorkspaceMessage::kQueueNoFreeWorkspace, this);
    }
    SelectWorkspace(target);
  }
  const std::string& folder = m_workspaces.QueueFolder();
  const CQueuedFile file = ResolveQueuedName(folder, name);
  // A bad extension also drops the whole queue, so later names are not tried.
  if (file.check == QueuedNameCheck::kBadExtension) {
    m_workspaces.ClearQueue();
    return ShowCode(WorkspaceMessage::kQueueBadFileName, this);
  }
  std::error_code error;
  if (!fs::is_regular_file(file.path, error)) {
    // A missing file shows a message but keeps the queue. An empty queue folder means last-session
    // names, hence the "no longer exists" text.
    return ShowMessage(folder.empty() ? kLastSessionGoneText : kQueuedOpenFailedText);
  }
  OpenWorkspaceFile(file.path, target);
}

// Builds the file from each chart's record and window placement, in creation order. If the write
// fails, the workspace's name, path and modified flag stay as they were.
bool CMainFrame::SaveWorkspaceFile(int index, const std::string& path) {
  CWorkspaceFile file;
  file.name = WorkspaceNameFromPath(path);
  for (CAppChartFrame* chart : ChartsOfWorkspace(index)) {
    CWorkspaceChart entry;
    entry.record = chart->MakeRecord();
    if (auto* window = qobject_cast<QMdiSubWindow*>(chart->parentWidget())) {
      entry.placement = PlacementOf(window);
    }
    file.charts.push_back(std::move(entry));
  }
  if (WriteWorkspaceFile(path, file) != WorkspaceWriteStatus::kOk) return false;
  AddRecent(path);
  CScreenWorkspace& ws = m_workspaces.At(index);
  ws.m_name = file.name;
  ws.m_path = path;
  ws.m_modified = false;
  RefreshWorkspaceMenus();
  return true;
}

void CMainFrame::SaveWorkspaceCommand(int index, WorkspaceSave kind) {
  // A workspace without charts cannot be saved.
  if (ChartsOfWorkspace(index).empty())
    return ShowCode(WorkspaceMessage::kSaveEmptyWorkspace, this);
  std::string path = m_workspaces.At(index).m_path;
  // The file dialog opens when the workspace has no file yet, or under Save As. Save and Save All
  // otherwise rewrite the known file.
  if (path.empty() || kind == WorkspaceSave::kSaveAs) {
    CFileChoice choice{"Save A Workspace", QString::fromStdString(m_homeDir + "/workspaces"),
                       kAwsFilter, QFileDialog::AnyFile};
    choice.suffix = "aws";
    // Save All names the workspace whose file it asks for.
    const std::string saveAllTitle = StrPrintf(kSaveAllTitleFormat, index);
    if (kind == WorkspaceSave::kSaveAll) choice.title = saveAllTitle.c_str();
    const QStringList files = ChooseFiles(this, choice);
    if (files.isEmpty()) {
      return ShowMessage(kind == WorkspaceSave::kSaveAs ? kNoFileSavedAsText : kNoFileSavedText);
    }
    path = files.front().toStdString();
    const std::string name = QFileInfo(files.front()).fileName().toStdString();
    // Same rule as Open: a dot without ".aws" is refused, and a name without a dot gets ".aws".
    if (name.find('.') != std::string::npos && name.find(".aws") == std::string::npos) {
      return ShowCode(WorkspaceMessage::kEnterAwsExtension, this);
    }
    if (path.find(".aws") == std::string::npos) path += ".aws";
  }
  if (!SaveWorkspaceFile(index, path)) {
    ShowMessage(kind == WorkspaceSave::kSave ? kSaveFailedText : kSaveAsFailedText);
  }
}

// Saves only workspaces that have charts and are modified. Each is selected first so its windows
// are on screen while its file is asked for. The workspace current before the loop is selected
// again if it was 1 or more.
void CMainFrame::SaveAllWorkspaces() {
  const int before = m_workspaces.Current();
  for (int i = 1; i < kWorkspaceCount; ++i) {
    CScreenWorkspace& ws = m_workspaces.At(i);
    if (ChartsOfWorkspace(i).empty() || !ws.m_modified) continue;
    SelectWorkspace(i);
    SaveWorkspaceCommand(i, WorkspaceSave::kSaveAll);
  }
  if (before >= 1) SelectWorkspace(before);
}

// A file goes into the next workspace only when it opens. Duplicates and failures reuse the slot,
// e.g. of three files where the second fails, the first opens into 1 and the third into 2. Files
// beyond the last workspace stop the loop with a message, and workspace 1 is selected at the end.
void CMainFrame::OpenStartupFiles() {
  int index = 1;
  for (const std::string& path : m_startupFiles) {
    if (index >= kWorkspaceCount) {
      ShowCode(WorkspaceMessage::kQueueNoFreeWorkspace, this);
      break;
    }
    if (WorkspaceNameOpen(NameUpToFirstDot(path))) {
      ShowCode(WorkspaceMessage::kAlreadyOpen, this);
      continue;
    }
    SelectWorkspace(index);
    if (OpenWorkspaceFile(path, index)) ++index;
  }
  m_startupFiles.clear();
  SelectWorkspace(1);
}

// Acts only when the folder exists and holds no ".aws" file. A missing sample does nothing, and a
// failed copy is only logged.
void CMainFrame::OfferSampleWorkspace() {
  const fs::path folder = fs::path(m_homeDir) / "workspaces";
  std::error_code error;
  if (!fs::is_directory(folder, error)) return;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".aws") return;
  }
  const fs::path sample = fs::path(QCoreApplication::applicationDirPath().toStdString()) /
                          "samples" / "workspaces" / kSampleWorkspaceName;
  if (!fs::exists(sample, error)) return;
  fs::copy_file(sample, folder / kSampleWorkspaceName, error);
  LogPrintf("Sample workspace offered: %s", error ? error.message().c_str() : "copied");
}

void CMainFrame::OpenRecentFile(const std::string& path) {
  // The target rule is the same as for Open: the current workspace, or the first empty one when it
  // has charts.
  int target = std::max(1, m_workspaces.Current());
  if (!ChartsOfWorkspace(target).empty()) {
    target = m_workspaces.FirstEmptyWorkspace();
    if (target == 0) return ShowCode(WorkspaceMessage::kAllWorkspacesInUse, this);
    SelectWorkspace(target);
  }
  std::error_code error;
  // A missing file shows the text, and its recent entry stays in the list.
  if (!fs::exists(path, error)) return ShowMessage(kRecentFileGoneText);
  OpenWorkspaceFile(path, target);
}

// With charts, a single confirmation clears the workspace, drops its file from the recent list and
// deletes the file. With only a file, Yes deletes the file and No keeps it, and both clear the
// slot.
void CMainFrame::DeleteWorkspace(int index) {
  const std::string path = m_workspaces.At(index).m_path;
  const bool charts = !ChartsOfWorkspace(index).empty();
  std::error_code error;
  if (!charts && path.empty()) return ShowCode(WorkspaceMessage::kDeleteEmptyWorkspace, this);
  if (charts) {
    if (!COkCancelDlg(path.empty() ? kDeleteQuestion : kDeleteWithFileQuestion, this).Confirm()) {
      return;
    }
    ResetWorkspace(index);
    if (!path.empty()) {
      RemoveRecent(path);
      fs::remove(path, error);
    }
  } else {
    const CConfirmDlg::Answer answer = CConfirmDlg(kDeleteTabNameQuestion, this).Ask();
    if (answer == CConfirmDlg::Answer::Cancel) return;
    ResetWorkspace(index);
    if (answer == CConfirmDlg::Answer::Yes) fs::remove(path, error);
  }
  RefreshWorkspaceMenus();
}

// Compacts the list in order and clears the freed tail, e.g. [A,B,C] without B becomes [A,C,""]
// with count 2.
void CMainFrame::RemoveRecent(const std::string& path) {
  int kept = 0;
  for (int k = 0; k < m_recentCount; ++k) {
    if (m_recentFiles[k] != path) m_recentFiles[kept++] = m_recentFiles[k];
  }
  for (int k = kept; k < m_recentCount; ++k) m_recentFiles[k].clear();
  m_recentCount = kept;
  // The menu is rebuilt from the event loop, not inside this call.
  QMetaObject::invokeMethod(
      this, [this] { RebuildRecentMenu(); }, Qt::QueuedConnection);
}

// A chart window prints through its split at the printer's settings; any other window prints as a
// capture. A failure is logged and shown in a message box, and only kOk returns true.
bool CMainFrame::PrintActiveWindow(QPrinter* printer, QMdiSubWindow* window) {
  auto* chart = qobject_cast<CChildFrame*>(window->widget());
  if (chart == nullptr) return PrintCapture(printer, window);
  printer->setDocName(kPrintDocumentName);
  const CKitPrintStatus status = chart->Split()->Print(*printer);
  if (status != CKitPrintStatus::kOk) {
    LogPrintf("Print: %s", KitPrintStatusText(status));
    UserPrompts().ShowMessageBox(KitPrintStatusText(status));
  }
  return status == CKitPrintStatus::kOk;
}
