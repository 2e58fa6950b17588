/*
 * Holds the shell state that needs no window. It finds the home folder from the environment,
 * creates it, and sweeps save temporaries left by dead processes out of the folders the program
 * writes. CWorkspaceSet owns nine workspace records, where slot 0 is scratch and several queries
 * look only at 1 to 8. It also owns a queue of workspace files: QueueLastSession or
 * QueueChosenFiles fill it, and TakeQueued drains it one name at a time. ResolveQueuedName turns a
 * queued name and its folder into a path. The free functions build captions, pick each refresh
 * turn's chart windows and age the status text.
 */
#include "app/shellstate.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <system_error>

#include "base/fileio.h"
#include "base/localtime.h"
#include "base/strprintf.h"
#include "data/calendar.h"
#include "indicators/settings.h"

std::string HomeFolderFromEnvironment() {
  // An empty value counts as unset, so an exported but blank variable falls through to the next
  // choice.
  const char* home = std::getenv("VELTRIX_HOME");
  if (home != nullptr && *home != '\0') return home;
  const char* user = std::getenv("HOME");
  if (user != nullptr && *user != '\0') return std::string(user) + "/.local/share/veltrix";
  // With neither variable set, the result is a relative path, so the folder then depends on the
  // current working folder.
  return "veltrix";
}

std::string PrepareHomeFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  // The empty entry stands for the folder itself and comes first, so a failure to make the home
  // folder is reported before either sub-folder is tried.
  for (const char* sub : {"", "workspaces", "lists"}) {
    const fs::path path = *sub != '\0' ? fs::path(folder) / sub : fs::path(folder);
    std::error_code error;
    // The result and error of the creation are not checked here. The is_directory test below
    // decides instead, because creating a folder that already exists is not a failure and must
    // pass.
    fs::create_directories(path, error);
    if (!fs::is_directory(path, error)) {
      // The message uses the error left by the check when there is one. Otherwise it says "not a
      // folder", for example when a regular file already has the name.
      return StrPrintf("Cannot create the folder %s: %s", path.c_str(),
                       error ? error.message().c_str() : "not a folder");
    }
  }
  // An empty string means success; callers test for emptiness, not for a flag.
  return std::string();
}

namespace {

namespace fs = std::filesystem;

// The home folder's own files: the ".pref" files, the holiday list, the custom chart defaults.
bool IsHomeFile(std::string_view target) {
  // The length test keeps a bare ".pref" from matching, so only a real name with that suffix
  // counts.
  constexpr std::string_view kPrefSuffix = ".pref";
  return (target.size() > kPrefSuffix.size() && target.ends_with(kPrefSuffix)) ||
         target == kHolidaysFileName || target == kCustomDefaultsFileName;
}

}  // namespace

std::vector<std::string> RemoveStaleHomeTemporaries(const std::string& folder) {
  // IsHomeFile limits the sweep to this program's own home files, so temporaries of unrelated
  // files in the same folder stay.
  return RemoveStaleTemporaries(folder, IsHomeFile);
}

std::vector<std::string> RemoveStaleProgramTemporaries(
    const std::string& home, const std::vector<std::string>& workspaceFiles) {
  // The outer lambda returns a matcher for one suffix. As in IsHomeFile, the target must be longer
  // than the suffix itself.
  auto endsWith = [](std::string_view suffix) {
    return [suffix](std::string_view target) {
      return target.size() > suffix.size() && target.ends_with(suffix);
    };
  };
  std::vector<std::string> removed;
  auto sweep = [&](const std::string& folder, const std::function<bool(std::string_view)>& own) {
    for (const std::string& name : RemoveStaleTemporaries(folder, own)) {
      // Names found in the home folder are reported bare, as RemoveStaleHomeTemporaries reports
      // them. Names from any other folder are joined to their folder, so every entry can be told
      // apart.
      removed.push_back(folder == home ? name : (fs::path(folder) / name).string());
    }
  };
  sweep(home, IsHomeFile);
  // A set, so a workspace file in the home "workspaces" folder, or two files in one folder, sweep
  // that folder only once.
  std::set<std::string> workspaceFolders = {(fs::path(home) / "workspaces").string()};
  for (const std::string& file : workspaceFiles) {
    // Empty entries, such as unused recent or last-session slots, add no folder.
    if (!file.empty()) workspaceFolders.insert(fs::path(file).parent_path().string());
  }
  for (const std::string& folder : workspaceFolders) sweep(folder, endsWith(".aws"));
  sweep((fs::path(home) / "lists").string(), endsWith(".lst"));
  return removed;
}

CWorkspaceSet::CWorkspaceSet() {
  // Gives each record its own slot number, which captions and menus print. Reset leaves this
  // number untouched.
  for (int i = 0; i < kWorkspaceCount; ++i) m_workspaces[i].m_index = i;
}

bool CWorkspaceSet::SetCurrent(int index) {
  // Slot 0 is refused as well as out-of-range values. The current workspace stays as it was and
  // false is returned.
  if (index < 1 || index >= kWorkspaceCount) return false;
  m_current = index;
  return true;
}

int CWorkspaceSet::FirstEmptyWorkspace() const {
  for (int i = 1; i < kWorkspaceCount; ++i) {
    if (!m_workspaces[i].HasCharts()) return i;
  }
  // 0 doubles as "none free" because the scratch slot is never a candidate.
  return 0;
}

bool CWorkspaceSet::AnyUnsavedCharts() const {
  for (int i = 1; i < kWorkspaceCount; ++i) {
    // Slot 0 is skipped, so scratch charts never trigger the exit question about unsaved work.
    if (m_workspaces[i].HasCharts() && m_workspaces[i].m_modified) return true;
  }
  return false;
}

bool CWorkspaceSet::AnyCharts() const {
  // Unlike the checks above, this loop and OpenWorkspacePaths include the scratch slot 0.
  for (const CScreenWorkspace& w : m_workspaces) {
    if (w.HasCharts()) return true;
  }
  return false;
}

std::vector<std::string> CWorkspaceSet::OpenWorkspacePaths() const {
  std::vector<std::string> paths;
  for (const CScreenWorkspace& w : m_workspaces) {
    // A workspace with charts but no path (never saved) is left out, and so is a saved workspace
    // whose charts are all closed.
    if (w.HasCharts() && !w.m_path.empty()) paths.push_back(w.m_path);
  }
  return paths;
}

void CWorkspaceSet::Reset(int index) {
  // No range check: index must be 0 to 8.
  CScreenWorkspace& w = m_workspaces[index];
  w.m_name.clear();
  w.m_path.clear();
  w.m_modified = false;
  w.m_chartCount = 0;
}

void CWorkspaceSet::ResetAll() {
  for (int i = 0; i < kWorkspaceCount; ++i) Reset(i);
}

void CWorkspaceSet::QueueLastSession(const std::array<std::string, kLastSessionSlots>& last) {
  // Only the folder is cleared. The paths are appended to whatever is already queued, and with no
  // folder each entry is a full path.
  m_queueFolder.clear();
  for (const std::string& path : last) {
    // Stops at the first gap, so entries after an empty slot are dropped. For example, {a, b, "",
    // d} queues a and b only.
    if (path.empty()) break;
    m_openQueue.push_back(path);
  }
}

void CWorkspaceSet::QueueChosenFiles(const std::string& folder,
                                     const std::vector<std::string>& names) {
  // Replaces the folder for the whole queue, so names queued earlier are then read against this
  // folder too.
  m_queueFolder = folder;
  m_openQueue.insert(m_openQueue.end(), names.begin(), names.end());
}

std::vector<int> PeriodicRefreshTurn(int* counter, int charts) {
  std::vector<int> turn;
  // Zero or negative window counts give an empty turn, and the counter is left untouched.
  if (charts <= 0) return turn;
  for (int k = 0; k < kChartsRefreshedPerSecond; ++k) {
    // The counter is checked before every pick, so a stale or negative value restarts at 0. For
    // example, counter 2 with 3 charts yields 2, then 3 wraps to 0, giving {2, 0} with 1 left for
    // the next turn.
    if (*counter < 0 || *counter >= charts) *counter = 0;
    turn.push_back((*counter)++);
  }
  return turn;
}

CQueuedFile ResolveQueuedName(const std::string& folder, const std::string& name) {
  CQueuedFile file;
  // With no folder, the name is taken as a full path with no extension check at all.
  if (folder.empty()) {
    file.path = name;
    return file;
  }
  const bool dotted = name.find('.') != std::string::npos;
  // The check only asks whether ".aws" appears anywhere. So "old.aws.bak" passes as is, while
  // "bonds.txt" is refused with an empty path.
  if (dotted && name.find(".aws") == std::string::npos) {
    file.check = QueuedNameCheck::kBadExtension;
    return file;
  }
  // Only an undotted name gets ".aws": "bonds" becomes "folder/bonds.aws".
  file.path = folder + "/" + name + (dotted ? "" : ".aws");
  return file;
}

std::string NameUpToFirstDot(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // The directory part is cut off first, so dots in folder names do not shorten the result. For
  // example, "/w/x.y/bonds.2024.aws" gives "bonds".
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.substr(0, name.find('.'));
}

std::string CWorkspaceSet::TakeQueued() {
  // An empty queue yields an empty string.
  if (m_openQueue.empty()) return std::string();
  std::string name = std::move(m_openQueue.front());
  m_openQueue.pop_front();
  return name;
}

std::string CWorkspaceSet::MenuText(int index) const {
  const CScreenWorkspace& w = m_workspaces[index];
  // A name wins over the chart count, so a named workspace with no charts still shows its name
  // rather than "Empty".
  if (!w.m_name.empty()) return StrPrintf("Workspace %d: %s", index, w.m_name.c_str());
  if (w.HasCharts()) return StrPrintf("Workspace %d: UnNamed", index);
  return StrPrintf("Workspace %d: Empty", index);
}

std::string CWorkspaceSet::TabText(int index) const {
  const CScreenWorkspace& w = m_workspaces[index];
  return w.m_name.empty() ? StrPrintf("Workspace %d", index) : w.m_name;
}

std::string StartCaption(int64_t now) {
  // The workspace part is fixed text and does not read the current workspace.
  return std::string("Veltrix    ") + "Workspace 1    " + FormatLocalTime(now, "%m/%d/%Y %H:%M:%S");
}

std::string WorkspaceCaption(const CScreenWorkspace& current, int64_t now) {
  std::string caption = "Veltrix    ";
  if (!current.m_name.empty()) {
    // A named workspace reads "Workspace: NAME" with a colon, while an unnamed one reads
    // "Workspace N" with its slot number and no colon.
    caption += "Workspace: " + current.m_name + "    ";
  } else {
    caption += StrPrintf("Workspace %d    ", current.m_index);
  }
  return caption + FormatLocalTime(now, "%m/%d/%Y %H:%M:%S");
}

bool CStatusTextAge::ClearDue(int64_t now) {
  // The text must be strictly older than ten seconds: written at 1000, it is kept at 1010 and
  // cleared at 1011. Clearing resets the flag, so later calls return false until Written is called
  // again.
  if (!m_hasText || now - m_written <= 10) return false;
  m_hasText = false;
  return true;
}
