// Atomic file replacement and whole-file reads, on real files in a scratch folder. Besides
// the content, every case checks what is left in the folder: a replacement must never leave
// its temporary behind.
#include "base/fileio.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/tests/tempdir.h"

namespace {

// Bytes of every value, line ends and NULs included, that no chunk boundary can hide.
std::string Content(size_t size) {
  std::string out(size, '\0');
  uint32_t x = 12345;
  for (char& c : out) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 23);
  }
  return out;
}

class FileIoTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(m_folder.Path().empty()) << std::strerror(errno); }

  // The names in the scratch folder, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  CTempDir m_folder;
};

using Names = std::vector<std::string>;

TEST_F(FileIoTest, WriteFileAtomicallyReplacesContent) {
  const struct {
    const char* what;
    std::optional<std::string> before;
    std::string after;
  } cases[] = {
      {"new file", std::nullopt, "20240102 0930    1.000\r\n"},
      {"shorter than the old content", std::string(5000, 'o'), "new"},
      {"longer than the old content", "old", std::string(5000, 'n')},
      {"empty", "old content", ""},
      {"NULs and line ends", "old", std::string("a\0b\r\nc\n\0", 8)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = m_folder.File("prices.txt");
    std::filesystem::remove(path);
    if (c.before) PutFile(path, *c.before);
    EXPECT_TRUE(WriteFileAtomically(path, c.after));
    EXPECT_EQ(FileText(path), c.after);
    EXPECT_EQ(Entries(), Names{"prices.txt"});
  }
}

// Several megabytes in pieces of many sizes, so the content crosses the writer's buffer in
// every way: pieces that fit, pieces that straddle it, and pieces larger than it.
TEST_F(FileIoTest, LargeContentRoundTripsWhateverThePieces) {
  const std::string content = Content(5 * 1024 * 1024 + 7);
  const struct {
    const char* what;
    std::vector<size_t> pieces;  // sizes, repeated until the content is used up
  } cases[] = {
      {"one piece", {content.size()}},
      {"7-byte pieces", {7}},
      {"4093-byte pieces", {4093}},
      {"buffer-sized pieces", {1 << 20}},
      {"just over the buffer", {(1 << 20) + 1}},
      {"small, large, small", {10, 3 * 1024 * 1024, 10}},
      {"large after a nearly full buffer", {(1 << 20) - 1, 2 * 1024 * 1024}},
  };
  const std::string path = m_folder.File("big.txt");
  PutFile(path, "old");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CAtomicFile file;
    ASSERT_TRUE(file.Open(path)) << file.Error();
    size_t done = 0;
    for (size_t i = 0; done < content.size(); ++i) {
      const size_t n = std::min(c.pieces[i % c.pieces.size()], content.size() - done);
      ASSERT_TRUE(file.Write(std::string_view(content).substr(done, n))) << file.Error();
      done += n;
    }
    // Until the commit, readers still see the previous file.
    const std::string previous = FileText(path);
    EXPECT_TRUE(previous == "old" || previous == content);
    ASSERT_TRUE(file.Commit()) << file.Error();
    EXPECT_EQ(file.Error(), "");
    const std::optional<std::string> read = ReadWholeFile(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), content.size());
    EXPECT_TRUE(*read == content);
    EXPECT_EQ(Entries(), Names{"big.txt"});
  }
}

TEST_F(FileIoTest, WithoutCommitTheOldFileStays) {
  const std::string path = m_folder.File("Holidays");
  const struct {
    const char* what;
    bool targetExists;
    void (*finish)(CAtomicFile& file);  // what happens instead of a plain commit
  } cases[] = {
      {"abort", true, [](CAtomicFile& file) { file.Abort(); }},
      {"abort, then commit", true,
       [](CAtomicFile& file) {
         file.Abort();
         EXPECT_FALSE(file.Commit());
       }},
      {"destroyed", true, [](CAtomicFile&) {}},
      {"abort of a new file", false, [](CAtomicFile& file) { file.Abort(); }},
      {"new file destroyed", false, [](CAtomicFile&) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path);
    if (c.targetExists) PutFile(path, "20240704\n");
    {
      CAtomicFile file;
      ASSERT_TRUE(file.Open(path));
      ASSERT_TRUE(file.Write(Content(3 * 1024 * 1024)));
      ASSERT_TRUE(file.Write("tail"));
      c.finish(file);
    }
    if (c.targetExists) {
      EXPECT_EQ(FileText(path), "20240704\n");
      EXPECT_EQ(Entries(), Names{"Holidays"});
    } else {
      EXPECT_EQ(Entries(), Names{});
    }
  }
}

TEST_F(FileIoTest, ReopeningDropsTheUnfinishedReplacement) {
  PutFile(m_folder.File("a.txt"), "a");
  CAtomicFile file;
  ASSERT_TRUE(file.Open(m_folder.File("a.txt")));
  ASSERT_TRUE(file.Write("replacement of a"));
  ASSERT_TRUE(file.Open(m_folder.File("b.txt")));
  ASSERT_TRUE(file.Write("b"));
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(FileText(m_folder.File("a.txt")), "a");
  EXPECT_EQ(FileText(m_folder.File("b.txt")), "b");
  EXPECT_EQ(Entries(), (Names{"a.txt", "b.txt"}));
}

TEST_F(FileIoTest, WriteIntoMissingFolderFailsAndLeavesNothing) {
  const std::string path = m_folder.File("missing/out.txt");
  EXPECT_FALSE(WriteFileAtomically(path, "bars"));

  CAtomicFile file;
  EXPECT_FALSE(file.Open(path));
  EXPECT_NE(file.Error(), "");
  EXPECT_FALSE(file.Write("bars"));
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(Entries(), Names{});
}

// The rename is the last step that can fail; its temporary must go too.
TEST_F(FileIoTest, FailedRenameLeavesNoTemporary) {
  const std::string path = m_folder.File("export");
  std::filesystem::create_directory(path);
  PutFile(path + "/inside", "kept");
  CAtomicFile file;
  ASSERT_TRUE(file.Open(path));
  ASSERT_TRUE(file.Write("bars"));
  EXPECT_FALSE(file.Commit());
  EXPECT_NE(file.Error(), "");
  EXPECT_EQ(Entries(), Names{"export"});
  EXPECT_EQ(FileText(path + "/inside"), "kept");
  EXPECT_FALSE(WriteFileAtomically(path, "bars"));
  EXPECT_EQ(Entries(), Names{"export"});
}

TEST_F(FileIoTest, ReplacedFileKeepsItsPermissions) {
  const std::string path = m_folder.File("secret");
  PutFile(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  ASSERT_TRUE(WriteFileAtomically(path, "new"));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(FileText(path), "new");
}

// The temporary is the file others could open while it is written: it must carry the final
// permissions from its creation, for a new file as for a replaced one.
TEST_F(FileIoTest, TheTemporaryIsPrivateFromItsCreation) {
  const mode_t oldMask = ::umask(022);
  const struct {
    const char* what;
    bool exists;
    mode_t existingMode;
    mode_t newFileMode;
    mode_t expected;
  } cases[] = {
      {"new private file", false, 0, 0600, 0600},
      {"new plain file", false, 0, 0666, 0644},
      {"replaced private file", true, 0600, 0666, 0600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = m_folder.File("secret");
    std::filesystem::remove(path);
    if (c.exists) {
      PutFile(path, "old");
      ASSERT_EQ(::chmod(path.c_str(), c.existingMode), 0);
    }
    CAtomicFile file;
    ASSERT_TRUE(file.Open(path, c.newFileMode));
    for (const std::string& name : Entries()) {
      if (name == "secret") continue;
      struct stat st {};
      ASSERT_EQ(::stat(m_folder.File(name).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, c.expected) << name;
    }
    ASSERT_TRUE(file.Write("new"));
    ASSERT_TRUE(file.Commit());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.expected);
  }
  ::umask(oldMask);
}

// A process id that no longer runs: a child that has ended and been waited for.
pid_t EndedProcessId() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST_F(FileIoTest, StaleTemporariesOfEndedProcessesAreRemoved) {
  const std::string gone = std::to_string(EndedProcessId());
  const std::string alive = std::to_string(::getpid());
  const Names names = {
      "indformats.pref",
      "indformats.pref.tmp" + gone + ".0",  // stale: removed
      "mmgmt.pref.tmp" + gone + ".17",      // stale: removed
      "hft.pref.tmp" + alive + ".3",        // its process runs: kept
      "notes.txt.tmp" + gone + ".0",        // not one of ours: kept
      "indformats.pref.tmp" + gone + ".x",  // not a temporary's name: kept
      "indformats.pref.tmp.0",              // no process: kept
      "indformats.pref.tmpabc.0",           // no process: kept
  };
  for (const std::string& name : names) PutFile(m_folder.File(name), "x");
  std::filesystem::create_directory(m_folder.File("lists.pref.tmp" + gone + ".1"));  // a folder
  const auto isPref = [](std::string_view target) {
    return target.size() > 5 && target.substr(target.size() - 5) == ".pref";
  };
  const std::vector<std::string> removed = RemoveStaleTemporaries(m_folder.Path(), isPref);
  EXPECT_EQ(std::set<std::string>(removed.begin(), removed.end()),
            (std::set<std::string>{names[1], names[2]}));
  Names expected = {
      names[0], names[3], names[4], names[5], names[6], names[7], "lists.pref.tmp" + gone + ".1"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(), expected);
  EXPECT_TRUE(RemoveStaleTemporaries(m_folder.File("missing"), isPref).empty());
}

TEST_F(FileIoTest, ReadWholeFile) {
  std::filesystem::create_directory(m_folder.File("folder"));
  ASSERT_EQ(::mkfifo(m_folder.File("pipe").c_str(), 0600), 0);
  PutFile(m_folder.File("empty.txt"), "");
  const char raw[] = "Date     Time\r\n\0\x01\xff end";
  const std::string bytes(raw, sizeof raw - 1);
  PutFile(m_folder.File("bytes.txt"), bytes);
  const struct {
    const char* name;
    std::optional<std::string> expected;
  } cases[] = {
      {"missing.txt", std::nullopt}, {"folder", std::nullopt},
      {"pipe", std::nullopt},  // would block with no writer
      {"empty.txt", std::string()},  {"bytes.txt", bytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadWholeFile(m_folder.File(c.name)), c.expected);
  }
}

}  // namespace
