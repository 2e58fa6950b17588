/*
 * Converts a workspace between its in-memory form and the fixed-block file image, and reads or
 * writes it as a file. EncodeWorkspace writes the tag, header, one frame block, placement and
 * chart record per saved chart, then the end block. DecodeWorkspace walks the same layout with a
 * CByteReader and stops at the first problem with a status and a detail text. The file functions
 * wrap these two, log failures and name a read workspace after its path.
 */
#include "workspace/workspacefile.h"

#include <charconv>

#include "base/bytecodec.h"
#include "base/fileio.h"
#include "base/log.h"
#include "base/strprintf.h"

namespace {

// Pads `text` to one zero-filled block of kWorkspaceBlockSize bytes.
std::string Block(const std::string& text) {
  CByteWriter out;
  out.FixedText(text, kWorkspaceBlockSize);
  return out.TakeString();
}

// The text of a block, up to its first zero byte.
std::string BlockText(CByteReader& block) {
  std::string text;
  block.FixedText(block.Remaining(), &text);
  return text;
}

// Writes the eleven fields as int32 in the order DecodePlacement reads them back; the two must
// stay in step.
void EncodePlacement(const CWindowPlacement& p, CByteWriter& out) {
  out.I32(p.length);
  out.I32(p.flags);
  out.I32(p.showState);
  out.I32(p.minX);
  out.I32(p.minY);
  out.I32(p.maxX);
  out.I32(p.maxY);
  out.I32(p.left);
  out.I32(p.top);
  out.I32(p.right);
  out.I32(p.bottom);
}

bool DecodePlacement(CByteReader& in, CWindowPlacement* p) {
  // The placement is cut out as its own 44-byte block, so a misread cannot run into the chart
  // record behind it.
  CByteReader block = in.Block(kWindowPlacementSize);
  // Fields go into a local copy, so `*p` is only changed once the whole block has decoded.
  CWindowPlacement q;
  block.I32(&q.length);
  block.I32(&q.flags);
  block.I32(&q.showState);
  block.I32(&q.minX);
  block.I32(&q.minY);
  block.I32(&q.maxX);
  block.I32(&q.maxY);
  block.I32(&q.left);
  block.I32(&q.top);
  block.I32(&q.right);
  block.I32(&q.bottom);
  // Fails when the reads did not use up exactly the 44-byte block.
  if (!block.AtEnd()) return false;
  *p = q;
  return true;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The length of "#Frame L\n"; false when the text says anything else.
bool FrameLength(std::string_view text, int64_t* length) {
  constexpr std::string_view kFrame = "#Frame";
  if (!StartsWith(text, kFrame)) return false;
  text.remove_prefix(kFrame.size());
  const size_t start = text.find_first_not_of(" \t");
  // A start of 0 means no blank followed the keyword ("#Frame12" fails), and npos means nothing
  // followed the blanks.
  if (start == 0 || start == std::string_view::npos) return false;
  text.remove_prefix(start);
  // Example: "#Frame 120\n" leaves " 120\n", start is 1, from_chars gives 120 and the rest "\n"
  // passes; "#Frame 12x" fails on the "x", and "#Frame -5" parses but fails the sign check.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *length);
  if (ec != std::errc() || *length < 0) return false;
  const std::string_view rest(end, text.data() + text.size() - end);
  return rest.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

CWorkspaceRead Fail(WorkspaceReadStatus status, std::string detail) {
  CWorkspaceRead read;
  read.status = status;
  read.detail = std::move(detail);
  return read;
}

}  // namespace

const char* WorkspaceReadStatusName(WorkspaceReadStatus status) {
  switch (status) {
    case WorkspaceReadStatus::kOk:
      return "ok";
    case WorkspaceReadStatus::kCannotOpen:
      return "cannot open";
    case WorkspaceReadStatus::kForeignTag:
      return "foreign tag";
    case WorkspaceReadStatus::kShortHeader:
      return "short header";
    case WorkspaceReadStatus::kBadFrameBlock:
      return "bad frame block";
    case WorkspaceReadStatus::kShortFrame:
      return "short frame";
    case WorkspaceReadStatus::kBadChartRecord:
      return "bad chart record";
    case WorkspaceReadStatus::kNoEndBlock:
      return "no end block";
  }
  return "?";
}

std::string EncodeWorkspace(const CWorkspaceFile& workspace) {
  CByteWriter tag;
  tag.FixedText(kWorkspaceVersionTag, kWorkspaceTagSize);
  std::string out = tag.TakeString();
  out += Block(StrPrintf("#Workspace\n#Name %s\n", workspace.name.c_str()));
  // Counts only the charts that are written, so skipped autoscan charts do not use up one of the
  // ten slots.
  int written = 0;
  for (const CWorkspaceChart& chart : workspace.charts) {
    if (chart.record.m_views[0].m_autoscan != 0) continue;
    if (written == kMaxWorkspaceCharts) break;
    // The record is built first because its byte size goes into the frame block ahead of it.
    const std::string record = WriteChartRecord(chart.record);
    out += Block(StrPrintf("#Frame %zu\n", record.size()));
    CByteWriter placement;
    EncodePlacement(chart.placement, placement);
    out += placement.TakeString();
    out += record;
    ++written;
  }
  out += Block("#End\n");
  return out;
}

CWorkspaceRead DecodeWorkspace(std::string_view bytes, const CChartRecord& blankRecord) {
  CByteReader in(bytes);
  CByteReader tagBlock = in.Block(kWorkspaceTagSize);
  const uint8_t* tag = nullptr;
  // Only the first four of the ten tag bytes are compared; the zero bytes after them are not
  // checked.
  if (!tagBlock.View(4, &tag) || std::string_view(reinterpret_cast<const char*>(tag), 4) !=
                                     std::string_view(kWorkspaceVersionTag)) {
    return Fail(WorkspaceReadStatus::kForeignTag, "no \"V.67\" tag");
  }
  // The header block is skipped unread, since the name comes from the file path instead.
  if (!in.Skip(kWorkspaceBlockSize)) return Fail(WorkspaceReadStatus::kShortHeader, in.Error());

  CWorkspaceRead read;
  while (true) {
    const size_t at = in.Position();
    CByteReader block = in.Block(kWorkspaceBlockSize);
    if (!block.Ok()) {
      return Fail(WorkspaceReadStatus::kNoEndBlock, StrPrintf("file ends at offset %zu", at));
    }
    const std::string text = BlockText(block);
    // Any block text beginning with "#End" ends the loop, and bytes after it are not looked at.
    if (StartsWith(text, "#End")) break;
    int64_t length = 0;
    if (!FrameLength(text, &length)) {
      return Fail(WorkspaceReadStatus::kBadFrameBlock,
                  StrPrintf("block at offset %zu is neither a frame nor the end", at));
    }
    // Ten charts are already read and another frame block follows.
    if (read.workspace.charts.size() == size_t(kMaxWorkspaceCharts)) {
      return Fail(WorkspaceReadStatus::kNoEndBlock,
                  StrPrintf("an eleventh chart at offset %zu", at));
    }
    CWorkspaceChart chart;
    // The record starts as a blank chart, so keys the stored record lacks keep the blank values.
    chart.record = blankRecord;
    if (!DecodePlacement(in, &chart.placement)) {
      return Fail(WorkspaceReadStatus::kShortFrame, in.Error());
    }
    // The length is checked against the bytes left before any are taken; FrameLength has already
    // ruled out negative lengths, so the cast is exact.
    if (uint64_t(length) > in.Remaining()) {
      return Fail(WorkspaceReadStatus::kShortFrame,
                  StrPrintf("chart record of %lld bytes at offset %zu runs past the %zu bytes "
                            "left",
                            (long long)length, in.Position(), in.Remaining()));
    }
    CByteReader record = in.Block(size_t(length));
    const uint8_t* data = nullptr;
    record.View(record.Remaining(), &data);
    const ChartRecordStatus status = ReadChartRecord(
        std::string_view(reinterpret_cast<const char*>(data), size_t(length)), &chart.record);
    if (status != ChartRecordStatus::kOk) {
      return Fail(
          WorkspaceReadStatus::kBadChartRecord,
          StrPrintf("chart %zu: %s", read.workspace.charts.size(), ChartRecordStatusName(status)));
    }
    read.workspace.charts.push_back(std::move(chart));
  }
  return read;
}

std::string WorkspaceNameFromPath(const std::string& path) {
  // With no slash, npos + 1 wraps to 0 and the whole path is kept; "/a/b/day.aws" gives "day.aws"
  // here.
  std::string name = path.substr(path.find_last_of('/') + 1);
  const size_t ext = name.rfind(".aws");
  // Cuts ".aws" only as the final suffix: "day.aws" becomes "day", while "day.aws.bak" stays
  // whole.
  if (ext != std::string::npos && ext + 4 == name.size()) name.resize(ext);
  return name;
}

CWorkspaceRead ReadWorkspaceFile(const std::string& path, const CChartRecord& blankRecord) {
  const std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes) return Fail(WorkspaceReadStatus::kCannotOpen, "cannot read " + path);
  CWorkspaceRead read = DecodeWorkspace(*bytes, blankRecord);
  // On failure the workspace is returned unnamed, with no charts.
  if (!read.Ok()) {
    LogPrintf("Workspace %s not read: %s (%s)", path.c_str(), WorkspaceReadStatusName(read.status),
              read.detail.c_str());
    return read;
  }
  read.workspace.name = WorkspaceNameFromPath(path);
  return read;
}

WorkspaceWriteStatus WriteWorkspaceFile(const std::string& path, const CWorkspaceFile& workspace) {
  if (WriteFileAtomically(path, EncodeWorkspace(workspace))) return WorkspaceWriteStatus::kOk;
  LogPrintf("Cannot write workspace %s", path.c_str());
  return WorkspaceWriteStatus::kCannotWrite;
}
