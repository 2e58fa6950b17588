/*
 * Maps each WorkspaceMessage code to its fixed English text. The switch covers every enumerator,
 * and any other value cast into the enum falls past it to an empty string. Each returned pointer
 * is a string literal, so it stays valid for the whole run and must not be freed.
 */
#include "workspace/messages.h"

const char* WorkspaceMessageText(WorkspaceMessage code) {
  // There is no default label, so a compiler warning on unhandled enumerators can catch a new code
  // that was added without a text.
  switch (code) {
    case WorkspaceMessage::kTooManyCharts:
      return "Too many symbol windows in workspace";
    case WorkspaceMessage::kAllWorkspacesInUse:
      return "Please delete or close a screen workspace.  All screen workspace areas are in use.";
    case WorkspaceMessage::kCloseEmptyWorkspace:
      return "The Workspace you are looking at is empty.  It is not necessary to close an empty "
             "workspace";
    case WorkspaceMessage::kSaveEmptyWorkspace:
      return "The Workspace you are looking at is empty.  It is meaningless to save an empty "
             "workspace.";
    case WorkspaceMessage::kChooseAwsExtension:
      return "Workspace filenames have the form *.aws.  You may not choose a filename with a "
             "different extension.";
    case WorkspaceMessage::kEnterAwsExtension:
      return "Workspace filenames have the form *.aws.  You may not enter a filename with a "
             "different extension.";
    case WorkspaceMessage::kNoWindowToDelete:
      return "There must be a symbol window with focus in order to delete a window";
    case WorkspaceMessage::kDeleteEmptyWorkspace:
      return "The workspace has no windows and no workspace tab name.  Deleting the workspace is "
             "meaningless";
    case WorkspaceMessage::kNoFilesPlaceholder:
      return "The 'No Files' menu item is a placeholder. No such workspace exists";
    case WorkspaceMessage::kQueueNoFreeWorkspace:
      return "All screen workspaces are in use, multiple workspace open aborted.";
    case WorkspaceMessage::kQueueBadFileName:
      return "Multiple workspace open aborted due to invalid file name.";
    case WorkspaceMessage::kNothingToPrint:
      return "There is no active window in the workspace to print.";
    case WorkspaceMessage::kEnterSymbolName:
      return "Please enter a symbol name.";
    case WorkspaceMessage::kAlreadyOpen:
      return "You have attempted to open a workspace that is already open. Resubmit open request.";
    case WorkspaceMessage::kUnrecognizedFormat:
      return "This file can not be opened, it may have unrecognized format.";
  }
  // Reached only for a value outside 30000..30014, such as 30015. The empty result lets callers
  // tell it apart from a real message.
  return "";
}
