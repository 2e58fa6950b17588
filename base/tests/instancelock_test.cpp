// The single-instance lock: who may hold it, when it is let go, and what stays on disk.
#include "base/instancelock.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/tests/tempdir.h"

namespace {

// Each test gets a fresh temporary folder and a lock path inside it, so no test sees another's
// lock file.
class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty path means the temporary folder could not be made; errno's text is printed as the
    // reason.
    ASSERT_FALSE(m_folder.Path().empty()) << std::strerror(errno);
    m_path = m_folder.File(kLockFileName);
  }
  CTempDir m_folder;
  std::string m_path;
};

// Whether a fresh process could take the lock now.
bool AnotherProcessCanAcquire(const std::string& path) {
  // The child tries the lock in its own process and reports through its exit status: 0 if it
  // acquired, 1 otherwise. _exit skips the parent's atexit handlers and static destructors in the
  // child.
  const pid_t child = ::fork();
  if (child == 0) {
    CInstanceLock lock;
    ::_exit(lock.Acquire(path) == LockResult::Acquired ? 0 : 1);
  }
  int status = 0;
  // A failed fork, a failed wait or a child that did not exit normally is reported as a test
  // failure and returns false, not as "held".
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    ADD_FAILURE() << "could not run the second process";
    return false;
  }
  return WEXITSTATUS(status) == 0;
}

TEST_F(InstanceLockTest, OneHolderAtATime) {
  CInstanceLock first;
  ASSERT_EQ(first.Acquire(m_path), LockResult::Acquired);
  EXPECT_TRUE(first.IsHeld());
  ASSERT_TRUE(std::filesystem::is_regular_file(m_path));
  // While held, the lock file exists and is empty.
  EXPECT_EQ(std::filesystem::file_size(m_path), 0u);

  CInstanceLock second;
  EXPECT_EQ(second.Acquire(m_path), LockResult::HeldByAnother);
  EXPECT_FALSE(second.IsHeld());
  EXPECT_TRUE(first.IsHeld());
  // The lock also holds against a separate process, not just a second object in this one.
  EXPECT_FALSE(AnotherProcessCanAcquire(m_path));

  first.Release();
  EXPECT_FALSE(first.IsHeld());
  // Release leaves the file on disk; only the hold ends.
  EXPECT_TRUE(std::filesystem::is_regular_file(m_path));
  EXPECT_TRUE(AnotherProcessCanAcquire(m_path));
  // An object that was refused earlier can retry and take the lock once it is free.
  EXPECT_EQ(second.Acquire(m_path), LockResult::Acquired);
  EXPECT_TRUE(second.IsHeld());
}

TEST_F(InstanceLockTest, DestroyingTheHolderLetsGo) {
  {
    CInstanceLock first;
    ASSERT_EQ(first.Acquire(m_path), LockResult::Acquired);
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(m_path));
  CInstanceLock second;
  EXPECT_EQ(second.Acquire(m_path), LockResult::Acquired);
}

TEST_F(InstanceLockTest, AcquiringAnotherPathLetsGoOfTheFirst) {
  const std::string other = m_folder.File("Other.lock");
  CInstanceLock lock;
  ASSERT_EQ(lock.Acquire(m_path), LockResult::Acquired);
  // Taking a second path with the same object lets go of the first path.
  ASSERT_EQ(lock.Acquire(other), LockResult::Acquired);
  CInstanceLock onFirst;
  EXPECT_EQ(onFirst.Acquire(m_path), LockResult::Acquired);
  CInstanceLock onOther;
  EXPECT_EQ(onOther.Acquire(other), LockResult::HeldByAnother);
}

TEST_F(InstanceLockTest, LeftoverContentIsEmptiedByTheNewHolder) {
  // Stale text from an earlier run must not survive a new acquire.
  std::ofstream(m_path) << "left by an earlier run";
  CInstanceLock lock;
  ASSERT_EQ(lock.Acquire(m_path), LockResult::Acquired);
  EXPECT_EQ(std::filesystem::file_size(m_path), 0u);
}

TEST_F(InstanceLockTest, FailsWhereTheFileCannotBeCreated) {
  const struct {
    const char* what;
    std::string path;
  } cases[] = {
      {"folder does not exist", m_folder.File("missing/") + kLockFileName},
      {"path is a folder", m_folder.Path()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CInstanceLock lock;
    // Not another instance: the file itself cannot be opened, and the reason is kept.
    EXPECT_EQ(lock.Acquire(c.path), LockResult::CannotOpen);
    EXPECT_FALSE(lock.Error().empty());
    EXPECT_FALSE(lock.IsHeld());
  }
  // A failed acquire does not create the missing folder.
  EXPECT_FALSE(std::filesystem::exists(m_folder.File("missing")));
  EXPECT_EQ(CannotOpenLockText("/home/u/ro", "Read-only file system"),
            "Cannot open the lock file Veltrix.lock in the folder /home/u/ro: Read-only file "
            "system.");
}

}  // namespace
