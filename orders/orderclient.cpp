/*
 * Finds order client plug-in files in absolute folders, loads each with dlopen, checks its exports
 * and keeps the usable ones in a map keyed by the name each reports. LoadOrderClients walks the
 * folders that OrderPluginFolders gives. It lists each folder with PluginFilesIn and hands every
 * path to a fresh COrderClient, whose Load decides whether Add takes it. A client owns its library
 * handle, so a failed load, a replacement by name or UnloadOrderClients each unload a file.
 */
#include "orders/orderclient.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/fileio.h"
#include "base/log.h"
#include "base/marketclock.h"
#include "base/prompts.h"
#include "base/strprintf.h"

namespace {

// Plug-in files: "odex" + anything + ".so".
bool IsPluginFileName(const std::string& name) {
  // The length test lets "odex.so" itself pass, with nothing between prefix and suffix.
  constexpr std::string_view kPrefix = "odex";
  constexpr std::string_view kSuffix = ".so";
  return name.size() >= kPrefix.size() + kSuffix.size() && name.starts_with(kPrefix) &&
         name.ends_with(kSuffix);
}

// The plug-in files of one folder, sorted by name; none when the folder cannot be read.
std::vector<std::string> PluginFilesIn(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::error_code error;
  // Errors come back through error codes, not exceptions: an unreadable folder yields an empty
  // list, and a failure part-way keeps the files found so far.
  fs::directory_iterator it(folder, error);
  if (error) return files;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    // A failed type query sets typeError and makes is_directory return false, so such an entry is
    // kept and left for dlopen to judge.
    if (IsPluginFileName(name) && !it->is_directory(typeError)) {
      files.push_back(it->path().string());
    }
  }
  // Within one folder, sorting full paths sorts by file name, which decides which of two
  // same-named plug-ins Add keeps.
  std::sort(files.begin(), files.end());
  return files;
}

// The market clock as a plug-in calls it.
int32_t ODEX_CALL PluginMarketClock() {
  // Narrowed to the 32-bit seconds the interface passes.
  return static_cast<int32_t>(MarketNow());
}

}  // namespace

bool OrderClientVersionAccepted(const char* version) {
  // Byte-wise strcmp, not numeric: "1.1" passes because its third byte '1' exceeds the '0' of
  // "1.01", while "1.00" fails at its last byte.
  return std::strcmp(version != nullptr ? version : "", kOrderClientMinVersion) >= 0;
}

COrderClient::~COrderClient() {
  // Also runs for a client whose Load failed after dlopen, so a rejected library is unloaded when
  // LoadOrderClients drops it.
  if (m_module != nullptr) dlclose(m_module);
}

// Returning false lets each check in Load end with return Fail(...).
bool COrderClient::Fail(std::string error) {
  m_error = std::move(error);
  m_ok = false;
  return false;
}

bool COrderClient::Load(const std::string& path) {
  // Loaded by its full path only: a bare name would let the library search (and so the
  // current folder or LD_LIBRARY_PATH) decide which file runs.
  m_module = path.starts_with('/') ? dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (m_module == nullptr) {
    // dlerror is null when dlopen was never called for a relative path, hence the fallback reason.
    const char* reason = dlerror();
    LogPrintf("Order client %s: %s", path.c_str(), reason != nullptr ? reason : "not absolute");
    return Fail(orderclienttext::kCannotLoad + path);
  }
  m_fileName = path;

  auto find = [this](const char* name) { return dlsym(m_module, name); };
  auto missing = [](const char* name) {
    return StrPrintf(orderclienttext::kCannotLoadFunction, name);
  };
  // GetClientVersion is fetched and called before any other export is looked up, so an out-of-date
  // plug-in is rejected without touching the rest.
  m_getClientVersion = reinterpret_cast<OdexGetClientVersionFn>(find(ODEX_GET_CLIENT_VERSION));
  if (m_getClientVersion == nullptr) return Fail(missing(ODEX_GET_CLIENT_VERSION));
  if (!OrderClientVersionAccepted(m_getClientVersion())) return Fail(orderclienttext::kOutOfDate);
  m_makeOrder = reinterpret_cast<OdexMakeOrderFn>(find(ODEX_MAKE_ORDER));
  if (m_makeOrder == nullptr) return Fail(missing(ODEX_MAKE_ORDER));
  m_getClientName = reinterpret_cast<OdexGetClientNameFn>(find(ODEX_GET_CLIENT_NAME));
  if (m_getClientName == nullptr) return Fail(missing(ODEX_GET_CLIENT_NAME));
  m_setupClient = reinterpret_cast<OdexSetupClientFn>(find(ODEX_SETUP_CLIENT));
  if (m_setupClient == nullptr) return Fail(missing(ODEX_SETUP_CLIENT));

  // The name is asked for only after all four required exports were found; a null name becomes the
  // empty key.
  const char* name = m_getClientName();
  m_clientName = name != nullptr ? name : "";
  // Optional: a plug-in that stamps its orders learns the market's time; one without the
  // export is used as it is.
  if (auto setClock = reinterpret_cast<OdexSetMarketClockFn>(find(ODEX_SET_MARKET_CLOCK))) {
    setClock(PluginMarketClock);
  }
  // m_ok is set only here, so MakeOrder and SetupClient do nothing on a client whose load stopped
  // early.
  m_ok = true;
  return true;
}

void COrderClient::MakeOrder(const char* symbol, const char* side, int32_t quantity,
                             const char* orderType, float price, const char* mode,
                             const char* account) const {
  if (m_ok) m_makeOrder(symbol, side, quantity, orderType, price, mode, account);
}

void COrderClient::SetupClient() const {
  if (m_ok) m_setupClient();
}

int COrderClientMap::LoadOrderClients(const std::vector<std::string>& folders,
                                      IUserPrompts& prompts) {
  int tried = 0;
  for (const std::string& folder : folders) {
    // Relative folders are skipped without counting, so the result counts only files from absolute
    // folders.
    if (!folder.starts_with('/')) continue;
    for (const std::string& path : PluginFilesIn(folder)) {
      ++tried;
      auto client = std::make_unique<COrderClient>();
      if (client->Load(path)) {
        LogPrintf("Order client \"%s\" loaded from %s", client->ClientName().c_str(), path.c_str());
        Add(std::move(client));
      } else {
        // The failed client is destroyed at the end of this pass, unloading its library.
        prompts.ShowMessage(StrPrintf(orderclienttext::kErrorWhileLoading, path.c_str()) +
                            client->Error());
      }
    }
  }
  return tried;
}

void COrderClientMap::Add(std::unique_ptr<COrderClient> client) {
  const std::string name = client->ClientName();
  // Assigning over an existing key destroys the earlier client and unloads its library, so the
  // plug-in loaded later keeps the name.
  m_clients[name] = std::move(client);
}

COrderClient* COrderClientMap::FindOrderClient(const std::string& name) const {
  const auto it = m_clients.find(name);
  return it != m_clients.end() ? it->second.get() : nullptr;
}

std::vector<std::string> COrderClientMap::GetOrderClientNames() const {
  std::vector<std::string> names;
  names.reserve(m_clients.size());
  // The order is the unordered_map's, not load order.
  for (const auto& entry : m_clients) names.push_back(entry.first);
  return names;
}

std::vector<std::string> OrderPluginFolders(const std::string& homeFolder) {
  std::vector<std::string> folders;
  const std::string program = RunningProgramFolder();
  // Program folder first, home folder second, so a home plug-in wins a name clash.
  if (!program.empty()) folders.push_back(program + "/plugins");
  if (homeFolder.starts_with('/')) folders.push_back(homeFolder + "/plugins");
  return folders;
}

int SelectStoredClient(const std::vector<std::string>& names, const std::string& stored,
                       bool* missing) {
  *missing = false;
  // An empty stored name picks the first entry without flagging anything missing.
  if (stored.empty()) return names.empty() ? -1 : 0;
  if (names.empty()) {
    *missing = true;
    return -1;
  }
  auto lower = [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    // Case-insensitive prefix match: with names {"Alpha", "Beta"}, stored "be" gives 1; stored
    // "gamma" matches nothing, sets missing and falls back to 0.
    if (name.size() < stored.size()) continue;
    if (std::equal(stored.begin(), stored.end(), name.begin(),
                   [&](char a, char b) { return lower(a) == lower(b); })) {
      return static_cast<int>(i);
    }
  }
  *missing = true;
  return 0;
}
