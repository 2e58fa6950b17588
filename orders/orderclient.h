// Order client plug-ins: the shared libraries "odex*.so" that take orders to a broker or an
// order-entry program (the interface is orders/odexapi.h). They are found and loaded once at
// start-up from fixed folders by absolute path, kept in a map under the name each reports, and
// unloaded at exit. User-interface thread only; plug-ins are called one at a time.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "orders/odexapi.h"

class IUserPrompts;

namespace orderclienttext {
inline constexpr const char* kErrorWhileLoading = "Error occurs while loading %s:\n";
inline constexpr const char* kCannotLoad = "Can not load ";
inline constexpr const char* kCannotLoadFunction = "Can not load function \"%s\"";
inline constexpr const char* kOutOfDate =
    "The version of this order client plug-in is out of date, please download a new one from "
    "its maker's web site.";
inline constexpr const char* kClientNoLongerAvailable =
    "Your Order Execution Client no long available, please choose another one.";
}  // namespace orderclienttext

// The oldest interface version a plug-in may report.
inline constexpr const char* kOrderClientMinVersion = "1.01";

// One loaded plug-in. Owns the library: destroying the client unloads it.
class COrderClient {
 public:
  COrderClient() = default;
  COrderClient(const COrderClient&) = delete;
  COrderClient& operator=(const COrderClient&) = delete;
  ~COrderClient();

  // Loads the library at the absolute `path` and checks it in this order: the library loads,
  // GetClientVersion exists and reports at least "1.01", MakeOrder, GetClientName and
  // SetupClient exist; then takes the name and, when the plug-in exports SetMarketClock, gives
  // it the market clock. The first failure sets Error() and leaves the client unusable (the
  // library stays loaded until the client is destroyed).
  bool Load(const std::string& path);

  bool Ok() const { return m_ok; }
  const std::string& Error() const { return m_error; }
  const std::string& ClientName() const { return m_clientName; }
  const std::string& FileName() const { return m_fileName; }  // the full path

  // Entry points; only while Ok().
  void MakeOrder(const char* symbol, const char* side, int32_t quantity, const char* orderType,
                 float price, const char* mode, const char* account) const;
  void SetupClient() const;

 private:
  bool Fail(std::string error);

  OdexMakeOrderFn m_makeOrder = nullptr;
  OdexSetupClientFn m_setupClient = nullptr;
  OdexGetClientVersionFn m_getClientVersion = nullptr;
  std::string m_error;
  bool m_ok = false;
  std::string m_clientName;
  std::string m_fileName;
  void* m_module = nullptr;
  OdexGetClientNameFn m_getClientName = nullptr;
};

// True when `version` is not older than "1.01" by plain byte-wise comparison (so "1.1" and
// "2.0" pass, "1.00" and "0.9" fail). Null counts as empty.
bool OrderClientVersionAccepted(const char* version);

// The application's plug-ins by exact (case-sensitive) name; the map owns them. Iteration order
// is the map's own, not load order.
class COrderClientMap {
 public:
  COrderClientMap() = default;
  COrderClientMap(const COrderClientMap&) = delete;
  COrderClientMap& operator=(const COrderClientMap&) = delete;

  // Loads every "odex*.so" of each folder, folders in the order given and the files of a folder
  // in file-name order. Relative folders are skipped: plug-ins come only from absolute paths.
  // A usable plug-in enters the map under its name, replacing an earlier one of the same name;
  // a bad file gets one message through `prompts` ("Error occurs while loading <file>:\n" and
  // the reason) and loading goes on with the next file. Returns the number of files tried.
  int LoadOrderClients(const std::vector<std::string>& folders, IUserPrompts& prompts);
  // Adds one client that loaded; it replaces an earlier one of the same name.
  void Add(std::unique_ptr<COrderClient> client);
  // The client named exactly `name`, or null.
  COrderClient* FindOrderClient(const std::string& name) const;
  // Every name, in map order.
  std::vector<std::string> GetOrderClientNames() const;
  // Unloads every plug-in and empties the map.
  void UnloadOrderClients() { m_clients.clear(); }
  size_t Size() const { return m_clients.size(); }

 private:
  std::unordered_map<std::string, std::unique_ptr<COrderClient>> m_clients;
};

// The folders plug-ins are loaded from: "plugins" beside the running program, then "plugins"
// in `homeFolder` (the user's Veltrix home; skipped when empty or relative).
std::vector<std::string> OrderPluginFolders(const std::string& homeFolder);

// The settings page's choice of client: the index in `names` of the first entry that begins
// with `stored`, ignoring case, else 0; `missing` is set when `stored` is not empty and no entry
// matches (the page then shows kClientNoLongerAvailable). -1 when `names` is empty.
int SelectStoredClient(const std::vector<std::string>& names, const std::string& stored,
                       bool* missing);
