// The parts of the workstation shell that need no window: where the home folder is, the
// workspaces as the shell sees them (numbers, names, paths, whether they hold charts), the
// list of workspace files to reopen, the caption and the age of the status text.
// User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "prefs/prefs.h"  // the slot counts of the workspace lists

// --- home folder ---
// The folder the program works in: $VELTRIX_HOME when set and not empty, otherwise
// $HOME/.local/share/veltrix (or ./veltrix without a HOME).
std::string HomeFolderFromEnvironment();
// Creates the folder with its "workspaces" and "lists" sub-folders when missing. Returns "" on
// success, otherwise the reason.
std::string PrepareHomeFolder(const std::string& folder);

// Removes the temporaries that saves of this program's home-folder files (the ".pref" files,
// the holiday list, the custom chart defaults) left behind when their process was killed;
// those of a running process stay. Returns the names removed.
std::vector<std::string> RemoveStaleHomeTemporaries(const std::string& folder);

// The same for every file this program saves where it knows it saves: the home folder's own
// files (as above), the workspace files of its "workspaces" folder and of the folders of
// `workspaceFiles` (the recent and last-session files, which may lie anywhere), and the symbol
// lists of its "lists" folder. Returns the paths removed.
std::vector<std::string> RemoveStaleProgramTemporaries(
    const std::string& home, const std::vector<std::string>& workspaceFiles);

// --- workspaces ---
inline constexpr int kWorkspaceCount = 9;  // 0 is the scratch slot, 1 to 8 the user's
inline constexpr int kWorkspaceSlots = 10;

struct CScreenWorkspace {
  int m_index = 0;
  std::string m_name;
  std::string m_path;
  bool m_modified = false;
  // Chart windows of the workspace; the chart windows fill and empty it.
  int m_chartCount = 0;

  bool HasCharts() const { return m_chartCount > 0; }
};

class CWorkspaceSet {
 public:
  CWorkspaceSet();

  CScreenWorkspace& At(int index) { return m_workspaces[index]; }
  const CScreenWorkspace& At(int index) const { return m_workspaces[index]; }
  int Current() const { return m_current; }
  // 1 to 8; other values are ignored.
  bool SetCurrent(int index);

  // The lowest workspace 1-8 without charts, or 0.
  int FirstEmptyWorkspace() const;
  // Some workspace 1-8 has charts and unsaved changes.
  bool AnyUnsavedCharts() const;
  bool AnyCharts() const;
  // The lines of "files.pref": the path of each workspace 0-8, in index order, that has charts
  // and a path.
  std::vector<std::string> OpenWorkspacePaths() const;
  // Empties a workspace: no name, no path, not modified, no charts.
  void Reset(int index);
  void ResetAll();

  // --- the queue of workspace files opened one per idle pass ---
  // Queues the last session's paths in order, up to the first empty one: full paths, no folder.
  void QueueLastSession(const std::array<std::string, kLastSessionSlots>& lastSession);
  // Queues the files chosen together in Open Workspace after the first: names in `folder`.
  void QueueChosenFiles(const std::string& folder, const std::vector<std::string>& names);
  bool QueueEmpty() const { return m_openQueue.empty(); }
  std::string TakeQueued();
  void ClearQueue() {
    m_openQueue.clear();
    m_queueFolder.clear();
  }
  const std::deque<std::string>& Queue() const { return m_openQueue; }
  // The folder of the queued names; empty when they are full paths.
  const std::string& QueueFolder() const { return m_queueFolder; }

  // "Workspace 1: Empty", "Workspace 2: UnNamed", "Workspace 3: Bonds".
  std::string MenuText(int index) const;
  // The tab text: the name or "Workspace i".
  std::string TabText(int index) const;

 private:
  std::array<CScreenWorkspace, kWorkspaceCount> m_workspaces;
  int m_current = 0;
  std::deque<std::string> m_openQueue;
  std::string m_queueFolder;
};

// The chart windows (by position, 0 to `charts` - 1) the once-a-second refresh visits now: two
// in turn, `*counter` naming the next and wrapping to the first past the last, so a single
// window is visited twice.
inline constexpr int kChartsRefreshedPerSecond = 2;
std::vector<int> PeriodicRefreshTurn(int* counter, int charts);

// A queued workspace name made into the file to open.
enum class QueuedNameCheck {
  kOk,
  kBadExtension,  // a name in a folder with a "." but not ".aws"
};
struct CQueuedFile {
  QueuedNameCheck check = QueuedNameCheck::kOk;
  std::string path;
};
// With a folder: the name in it, ".aws" added when the name has no "."; without one the name
// is already the full path.
CQueuedFile ResolveQueuedName(const std::string& folder, const std::string& name);
// The name Open Workspace compares with the open workspaces' names: the file name up to its
// first ".".
std::string NameUpToFirstDot(const std::string& path);

// The main window caption at start-up: "Veltrix    Workspace 1    " and the local time.
std::string StartCaption(int64_t now);
// The caption rebuilt every idle second: the current workspace's name or number and the time.
std::string WorkspaceCaption(const CScreenWorkspace& current, int64_t now);

// The message pane's text is cleared by the ten-second tick once it is more than ten seconds
// old.
class CStatusTextAge {
 public:
  void Written(int64_t now) {
    m_written = now;
    m_hasText = true;
  }
  // True when the text should be cleared at `now`; it then counts as cleared.
  bool ClearDue(int64_t now);

 private:
  int64_t m_written = 0;
  bool m_hasText = false;
};
