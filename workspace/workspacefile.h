// Workspace files (".aws"): the chart windows of one screen workspace, each with its window
// placement and its chart record, as other installations read and write them:
//
//   10 bytes   version tag "V.67", then zero bytes
//   255 bytes  header block "#Workspace\n#Name NAME\n"
//   per chart window, slot order, at most ten:
//     255 bytes  frame block "#Frame L\n"
//     44 bytes   window placement, eleven little-endian int32
//     L bytes    chart record
//   255 bytes  end block "#End\n"
//
// The text blocks are zero-terminated texts in zero-filled fixed blocks. The name in the header
// is not read back: an opened workspace is named after its file.
//
// The reader takes a file whole or not at all: a foreign tag, a block that is short or says
// something else than it must, a length running past the data, a chart record that does not
// read, or a file ending before its end block gives a named status, message 30014 and no
// charts. Nothing is read beyond the bytes the file has, whatever its lengths state. The windows
// fill a CWorkspaceFile from their charts and apply the one read; this code only converts.
// Plain data and functions without state; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chart/record/chartrecord.h"
#include "workspace/messages.h"

inline constexpr size_t kWorkspaceTagSize = 10;
inline constexpr const char* kWorkspaceVersionTag = "V.67";
inline constexpr size_t kWorkspaceBlockSize = 255;
inline constexpr size_t kWindowPlacementSize = 44;
inline constexpr int kMaxWorkspaceCharts = 10;

// The windowing system's placement of a chart frame: show state 1 normal, 2 minimised,
// 3 maximised; the normal rectangle in the main window's client coordinates.
struct CWindowPlacement {
  int32_t length = int32_t(kWindowPlacementSize);
  int32_t flags = 0;
  int32_t showState = 1;
  int32_t minX = -1;
  int32_t minY = -1;
  int32_t maxX = -1;
  int32_t maxY = -1;
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool operator==(const CWindowPlacement&) const = default;
};

struct CWorkspaceChart {
  CWindowPlacement placement;
  CChartRecord record;
};

struct CWorkspaceFile {
  std::string name;                     // written into the header; a read gives the file's name
  std::vector<CWorkspaceChart> charts;  // slot order; slots fill from the front when read
};

enum class WorkspaceReadStatus {
  kOk,
  kCannotOpen,      // the file could not be opened or read
  kForeignTag,      // shorter than the tag, or another tag than "V.67"
  kShortHeader,     // the file ends inside the header block
  kBadFrameBlock,   // a block that is neither a frame nor the end, or a frame without length
  kShortFrame,      // a placement or chart record running past the data
  kBadChartRecord,  // a chart record that does not read
  kNoEndBlock,      // the file ends before its end block, or an eleventh chart follows ten
};

struct CWorkspaceRead {
  WorkspaceReadStatus status = WorkspaceReadStatus::kOk;
  CWorkspaceFile workspace;  // empty unless status is kOk
  std::string detail;        // where and why, for the log ("" when ok)

  bool Ok() const { return status == WorkspaceReadStatus::kOk; }
  // The message the user sees: kUnrecognizedFormat for every failure.
  WorkspaceMessage Message() const { return WorkspaceMessage::kUnrecognizedFormat; }
  const char* MessageText() const { return WorkspaceMessageText(Message()); }
};

// A short lower-case description for the log ("ok", "foreign tag", ...).
const char* WorkspaceReadStatusName(WorkspaceReadStatus status);

// The file image. Charts whose pane-0 request has the autoscan flag are left out (the autoscan's
// window is never saved), as is every chart beyond the tenth.
std::string EncodeWorkspace(const CWorkspaceFile& workspace);
// Reads an image; every chart record is read over `blankRecord`, what a new chart holds (keys
// a record lacks keep those values). The name is left empty.
CWorkspaceRead DecodeWorkspace(std::string_view bytes, const CChartRecord& blankRecord);

// The file name without its folder and without ".aws".
std::string WorkspaceNameFromPath(const std::string& path);
// Reads a file and names the workspace after it.
CWorkspaceRead ReadWorkspaceFile(const std::string& path, const CChartRecord& blankRecord);

enum class WorkspaceWriteStatus {
  kOk,
  kCannotWrite,  // the file could not be created or written; an old file is left as it was
};
// Replaces the file atomically with the image of `workspace`.
WorkspaceWriteStatus WriteWorkspaceFile(const std::string& path, const CWorkspaceFile& workspace);

// What `veltrix-cli workspace` prints: per chart its slot, the title it would get, its request
// fields, the lowest pane in use and each inserted indicator with its pane and parameters.
// Dates are local times.
std::string DescribeWorkspace(const CWorkspaceFile& workspace);
