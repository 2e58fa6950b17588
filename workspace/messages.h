// The fixed table of workspace messages, shown by code in the error dialog, and the other fixed
// texts of opening a workspace file. Plain data; any thread.
#pragma once

#include <cstdint>

enum class WorkspaceMessage : int32_t {
  kTooManyCharts = 30000,
  kAllWorkspacesInUse = 30001,
  kCloseEmptyWorkspace = 30002,
  kSaveEmptyWorkspace = 30003,
  kChooseAwsExtension = 30004,
  kEnterAwsExtension = 30005,
  kNoWindowToDelete = 30006,
  kDeleteEmptyWorkspace = 30007,
  kNoFilesPlaceholder = 30008,
  kQueueNoFreeWorkspace = 30009,
  kQueueBadFileName = 30010,
  kNothingToPrint = 30011,
  kEnterSymbolName = 30012,
  kAlreadyOpen = 30013,
  kUnrecognizedFormat = 30014,
};

// The text of a code of the table; "" for a value outside it.
const char* WorkspaceMessageText(WorkspaceMessage code);

// What Open Workspace shows when a file could be opened but not read.
inline constexpr const char* kWorkspaceOtherVersionText =
    "File open failed.  Workspace file created by different software version. Please delete old "
    "workspace files and create new workspaces";
