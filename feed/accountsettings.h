// The vendor account and proxy settings the feed worker logs on with, their storage, and
// LoadAccountSettings, which reads them and shows the "Login" dialog when needed. The plain
// settings live in the user's settings store (organisation "Quenmark", application "Veltrix");
// the two passwords never go there, nor into a log or onto the screen: they are kept in the
// user's keyring when one is running, otherwise in a file that only the user can read.
// User-interface thread only; the feed thread reads its own copy of CAccountSettings.
#pragma once

#include <memory>
#include <optional>
#include <string>

class QSettings;

struct CAccountSettings {
  std::string mdcUser;
  std::string mdcPassword;
  std::string proxyServer;  // SOCKS5 proxy host; empty: no proxy
  std::string proxyPort;    // as text; empty means 1080
  std::string proxyUser;
  std::string proxyPassword;
  bool useLocalHost = false;  // open the tick and history connections to "localhost"
  bool savePasswords = false;
  bool dontShowAgain = false;
};

// Names of the stored values.
inline constexpr const char* kMdcUserValue = "mdcusername";
inline constexpr const char* kMdcPasswordValue = "mdcpassword";
inline constexpr const char* kProxyServerValue = "mdcproxy";
inline constexpr const char* kProxyPortValue = "proxyport";
inline constexpr const char* kProxyUserValue = "proxyid";
inline constexpr const char* kProxyPasswordValue = "proxypw";
inline constexpr const char* kShowDialogValue = "mdcshowdialog";
inline constexpr const char* kLocalHostValue = "localhost";
// Longest stored value that is read; a longer one leaves its setting as it was.
inline constexpr size_t kMaxStoredValueBytes = 254;

// Where the two passwords are kept.
class IPasswordStore {
 public:
  virtual ~IPasswordStore() = default;
  // Empty when there is no such password or it cannot be read.
  virtual std::optional<std::string> Read(const std::string& name) = 0;
  virtual bool Write(const std::string& name, const std::string& password) = 0;
};

// A file readable and writable by the user only (mode 0600, in a folder of mode 0700 when the
// folder has to be made), replaced atomically; the passwords in it are scrambled so they do not
// show in a casual look at the file.
class CPasswordFile final : public IPasswordStore {
 public:
  explicit CPasswordFile(std::string path) : m_path(std::move(path)) {}
  std::optional<std::string> Read(const std::string& name) override;
  bool Write(const std::string& name, const std::string& password) override;

 private:
  std::string m_path;
};

// The user's keyring through QtKeychain (service "Veltrix"). Needs a QCoreApplication; each call
// waits for the keyring's answer.
class CKeyringPasswords final : public IPasswordStore {
 public:
  std::optional<std::string> Read(const std::string& name) override;
  bool Write(const std::string& name, const std::string& password) override;
};

// The keyring when one is running on the session bus, otherwise the file `fallbackPath`.
std::unique_ptr<IPasswordStore> MakeUserPasswordStore(const std::string& fallbackPath);
// The default fallback file beside the user's settings; its folder is made (mode 0700) when
// missing.
std::string DefaultPasswordFilePath();
// Makes `folder` and any missing folder above it with mode 0700; true when it exists as a
// folder afterwards. An existing folder is left as it is.
bool MakePrivateFolder(const std::string& folder);

// What StoreTestAccount did.
enum class TestAccountStore {
  Stored,            // the account is now the stored one
  AlreadyStored,     // it was stored with this password already: nothing changed
  OtherAccountKept,  // another account is stored: it stays, the dialog goes on showing it
  Failed,            // the settings or the password could not be written
};

// Stores the market-data stand-in's test account as the "Login" dialog does after OK with
// "Save passwords" and "Don't show this dialog again" set, so the program logs on with it
// without asking. A stored account of another name is never replaced; the same name with
// another password (a renewed test account) is updated.
TestAccountStore StoreTestAccount(QSettings* settings, IPasswordStore* passwords,
                                  const std::string& user, const std::string& password);

// The "Login" dialog. Show opens it modally with `settings` ("Save passwords" set, "Don't show
// this dialog again" cleared). OK: the dialog's values go into `settings` and it returns true.
// QUIT or the close box: `settings` stay as they were and it returns false.
class ILoginDialog {
 public:
  virtual ~ILoginDialog() = default;
  virtual bool Show(CAccountSettings* settings) = 0;
};

// The holder of the account settings for the whole run.
class CFeedAccount {
 public:
  // `settings` is the user's settings store, `passwords` the password store; neither is owned.
  CFeedAccount(QSettings* settings, IPasswordStore* passwords, ILoginDialog* dialog);

  // Reads the stored settings; shows the dialog when `force` is set or the user has not asked
  // to skip it, then writes the values back (the passwords only with "Save passwords") and
  // warns about an empty user name or password. With force clear and the dialog skipped,
  // nothing is written and nothing shown.
  void LoadAccountSettings(bool force);
  const CAccountSettings& Settings() const { return m_settings; }
  // The dialog was left with QUIT or its close box at the last read: at start-up the program
  // ends; after "Change Password" the feed keeps its settings.
  bool QuitRequested() const { return m_quit; }

 private:
  QSettings* m_store;
  IPasswordStore* m_passwords;
  ILoginDialog* m_dialog;
  CAccountSettings m_settings;
  bool m_quit = false;
};
