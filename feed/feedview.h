// The main window as the feed sees it: the connection indicators of the status bar, the status
// text, the signal sounds the indicators choose while a feed record is handled, and the
// workspaces bar sets are filed under. The default shows nothing. User-interface thread only.
#pragma once

#include <string>

class IFeedView {
 public:
  virtual ~IFeedView() = default;
  // Server 1 "TIC", 2 "HIST", 3 "DM"; state 3 connected (green), 1 closed (red), else yellow.
  virtual void SetServerStatus(int server, int state) {}
  virtual void ShowStatusText(const std::string& text) {}
  // Around the handling of one feed record: the signal-sound code starts at 1, and afterwards
  // the sound the indicators chose is played when signal sounds are switched on.
  virtual void BeginFeedRecord() {}
  virtual void EndFeedRecord() {}
  virtual int CurrentWorkspaceIndex() const { return 0; }
  virtual bool GetWorkspaceName(int index, std::string* name) const { return false; }
};
