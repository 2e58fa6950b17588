// Order client plug-ins: real libraries built by this test's CMake, copied into scratch plug-in
// folders and loaded with dlopen as the program loads them.
#include "orders/orderclient.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "base/strprintf.h"
#include "base/tests/tempdir.h"
#include "data/tests/testsupport.h"

namespace {

namespace fs = std::filesystem;

std::string Built(const std::string& name) {
  return std::string(ORDERS_TEST_PLUGIN_DIR) + "/" + name + ".so";
}

// Copies the built plug-in `name` into `folder` as `as` (default: the same file name).
std::string Install(const CTempDir& folder, const std::string& name, std::string as = "") {
  if (as.empty()) as = name + ".so";
  const std::string target = folder.File(as);
  fs::copy_file(Built(name), target, fs::copy_options::overwrite_existing);
  return target;
}

std::string MissingFunction(const char* name) {
  return StrPrintf(orderclienttext::kCannotLoadFunction, name);
}

// Every way a single file loads or fails, in the order the checks are made.
TEST(OrderClientTest, LoadingOneFile) {
  struct Case {
    const char* plugin;
    bool ok;
    std::string nameOrError;
  };
  const std::vector<Case> cases = {
      {"odexgood", true, "Good"},
      {"odexv11", true, "V11"},
      {"odexv20", true, "V20"},
      {"odexv100", false, orderclienttext::kOutOfDate},
      {"odexv09", false, orderclienttext::kOutOfDate},
      {"odexnoversion", false, MissingFunction("GetClientVersion")},
      {"odexnomake", false, MissingFunction("MakeOrder")},
      {"odexnoname", false, MissingFunction("GetClientName")},
      {"odexnosetup", false, MissingFunction("SetupClient")},
  };
  CTempDir folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plugin);
    const std::string path = Install(folder, c.plugin);
    COrderClient client;
    EXPECT_EQ(client.Load(path), c.ok);
    EXPECT_EQ(client.Ok(), c.ok);
    EXPECT_EQ(c.ok ? client.ClientName() : client.Error(), c.nameOrError);
    EXPECT_EQ(client.FileName(), path);  // recorded once the library loaded
  }
}

TEST(OrderClientTest, FilesThatAreNotLibrariesAndRelativePathsDoNotLoad) {
  CTempDir folder;
  const std::string junk = folder.Write("odexjunk.so", "not a library\n");
  for (const std::string& path : {junk, std::string("odexjunk.so"), folder.File("odexnone.so")}) {
    COrderClient client;
    EXPECT_FALSE(client.Load(path)) << path;
    EXPECT_EQ(client.Error(), orderclienttext::kCannotLoad + path);
  }
}

TEST(OrderClientTest, VersionTextsComparedBytewise) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"1.01", true}, {"1.1", true}, {"2.0", true},    {"1.01a", true}, {"1.00", false},
      {"0.9", false}, {"", false},   {nullptr, false}, {"1.0", false},  {"10", true}};
  for (const auto& [version, accepted] : cases) {
    EXPECT_EQ(OrderClientVersionAccepted(version), accepted) << (version ? version : "(null)");
  }
}

// A folder mixing good and bad files: one message per bad file, naming the file, and every
// good file after a bad one still loads.
TEST(OrderClientTest, FolderLoadReportsEachBadFileAndGoesOn) {
  CTempDir folder;
  std::vector<std::string> bad;
  for (const char* name : {"odexgood", "odexv100", "odexnomake", "odexnosetup", "odexv20"}) {
    const std::string path = Install(folder, name);
    if (std::string(name) != "odexgood" && std::string(name) != "odexv20") bad.push_back(path);
  }
  bad.push_back(folder.Write("odexjunk.so", "junk"));
  folder.Write("notaplugin.so", "ignored: wrong name");
  Install(folder, "odexv11", "odexv11.so.bak");  // not "*.so": ignored
  std::sort(bad.begin(), bad.end());

  CRecordingPrompts prompts;
  COrderClientMap map;
  EXPECT_EQ(map.LoadOrderClients({folder.Path()}, prompts), 6);
  std::vector<std::string> names = map.GetOrderClientNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Good", "V20"}));

  ASSERT_EQ(prompts.messages.size(), bad.size());
  const std::vector<std::string> reasons = {
      orderclienttext::kCannotLoad + bad[0], MissingFunction("MakeOrder"),
      MissingFunction("SetupClient"), orderclienttext::kOutOfDate};
  for (size_t i = 0; i < bad.size(); ++i) {
    EXPECT_EQ(prompts.messages[i],
              StrPrintf(orderclienttext::kErrorWhileLoading, bad[i].c_str()) + reasons[i]);
  }
  // The libraries that failed were unloaded again.
  for (const std::string& path : bad) {
    EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << path;
  }
}

std::string ReadLog(const std::string& path) {
  return FileText(path);
}

// The plug-in found later wins a name: within a folder the later file name, across folders the
// later folder (the user's plug-ins after the program's).
TEST(OrderClientTest, SameNameTheLaterOneWins) {
  CTempDir programPlugins;
  CTempDir userPlugins;
  CTempDir scratch;
  const std::string log = scratch.File("calls.log");
  setenv("ODEX_TEST_LOG", log.c_str(), 1);
  CRecordingPrompts prompts;

  struct Case {
    std::vector<std::pair<const CTempDir*, const char*>> installs;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {{{&programPlugins, "odextwina"}, {&programPlugins, "odextwinb"}}, "twin-b|setup\n"},
      {{{&programPlugins, "odextwinb"}, {&userPlugins, "odextwina"}}, "twin-a|setup\n"},
  };
  for (const Case& c : cases) {
    for (const CTempDir* dir : {&programPlugins, &userPlugins}) {
      for (const auto& entry : fs::directory_iterator(dir->Path())) fs::remove(entry.path());
    }
    for (const auto& [dir, name] : c.installs) Install(*dir, name);
    fs::remove(log);
    COrderClientMap map;
    map.LoadOrderClients({programPlugins.Path(), userPlugins.Path()}, prompts);
    EXPECT_EQ(map.Size(), 1u);
    ASSERT_NE(map.FindOrderClient("Twin"), nullptr);
    map.FindOrderClient("Twin")->SetupClient();
    EXPECT_EQ(ReadLog(log), c.expected);
  }
  EXPECT_TRUE(prompts.messages.empty());
  unsetenv("ODEX_TEST_LOG");
}

TEST(OrderClientTest, NamesAreFoundExactlyAndUnloadFreesTheLibraries) {
  CTempDir folder;
  const std::string path = Install(folder, "odexgood");
  CRecordingPrompts prompts;
  COrderClientMap map;
  map.LoadOrderClients({folder.Path()}, prompts);
  EXPECT_NE(map.FindOrderClient("Good"), nullptr);
  EXPECT_EQ(map.FindOrderClient("good"), nullptr);
  EXPECT_EQ(map.FindOrderClient("GOOD"), nullptr);
  EXPECT_EQ(map.FindOrderClient("Goo"), nullptr);
  void* probe = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(probe, nullptr);
  if (probe != nullptr) dlclose(probe);  // the probe's own reference
  map.UnloadOrderClients();
  EXPECT_EQ(map.Size(), 0u);
  EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

// A plug-in in the current folder is never loaded: relative folders are skipped and files are
// opened by absolute path only.
TEST(OrderClientTest, CurrentFolderIsNotSearched) {
  CTempDir cwd;
  CTempDir empty;
  Install(cwd, "odexgood");
  fs::create_directory(cwd.File("plugins"));
  fs::copy_file(Built("odexv20"), cwd.File("plugins/odexv20.so"));
  const fs::path previous = fs::current_path();
  fs::current_path(cwd.Path());
  CRecordingPrompts prompts;
  COrderClientMap map;
  EXPECT_EQ(map.LoadOrderClients({".", "plugins", "", empty.Path()}, prompts), 0);
  fs::current_path(previous);
  EXPECT_EQ(map.Size(), 0u);
  EXPECT_TRUE(prompts.messages.empty());
}

TEST(OrderClientTest, PluginFolders) {
  const std::vector<std::string> folders = OrderPluginFolders("/home/trader/veltrix");
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0], RunningProgramFolder() + "/plugins");
  EXPECT_TRUE(folders[0].starts_with('/'));
  EXPECT_EQ(folders[1], "/home/trader/veltrix/plugins");
  EXPECT_EQ(OrderPluginFolders("veltrix").size(), 1u);  // a relative home is skipped
  EXPECT_EQ(OrderPluginFolders("").size(), 1u);
}

// The settings page's "Select Client:" choice from the stored name.
TEST(OrderClientTest, StoredClientSelection) {
  const std::vector<std::string> names = {"Paper Trading", "Broker One", "Broker Two"};
  struct Case {
    std::vector<std::string> names;
    std::string stored;
    int index;
    bool missing;
  };
  const std::vector<Case> cases = {
      {names, "", 0, false},      {names, "Broker Two", 2, false},  {names, "broker", 1, false},
      {names, "PAPER", 0, false}, {names, "Broker Three", 0, true}, {{}, "Paper", -1, true},
      {{}, "", -1, false},
  };
  for (const Case& c : cases) {
    bool missing = false;
    EXPECT_EQ(SelectStoredClient(c.names, c.stored, &missing), c.index) << c.stored;
    EXPECT_EQ(missing, c.missing) << c.stored;
  }
}

}  // namespace
