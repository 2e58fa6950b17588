/*
 * Keeps the feed account: the user name, proxy values and flags in QSettings, and the two
 * passwords in a password store. The store is the desktop keyring reached through QtKeychain when
 * a session bus answers a probe. Otherwise it is a file of name=hex lines in a private folder,
 * each value masked byte by byte before it is hex-encoded. LoadAccountSettings reads every value
 * and, when forced or when the stored flag asks for it, shows the login dialog on a copy and
 * writes the result back to both stores.
 */
#include "feed/accountsettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <cerrno>
#include <cstdlib>
#include <map>

#include "base/fileio.h"
#include "base/prompts.h"
#include "feed/feedtexts.h"
#include "qt6keychain/keychain.h"

namespace {

// A reversible byte-by-byte scramble: the stored bytes do not read as the password.
std::string Scramble(const std::string& text) {
  // Each byte is XORed with a mask that depends only on its position modulo 31, so the same call
  // both masks and unmasks: Write applies it before encoding and Read after decoding.
  std::string out = text;
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<char>(out[i] ^ (0x5a + 7 * (i % 31)));
  }
  return out;
}

// Each byte becomes two lowercase digits, high nibble first; the byte 60 gives "3c".
std::string ToHex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Only lowercase digits in pairs are accepted; an odd length or any other character gives no value
// at all rather than a partial one, while an empty string gives an empty value.
std::optional<std::string> FromHex(const std::string& hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const auto nibble = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      return -1;
    };
    const int hi = nibble(hex[i]);
    const int lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi << 4 | lo);
  }
  return out;
}

// name=hex lines.
std::map<std::string, std::string> ParsePasswordFile(const std::string& text) {
  std::map<std::string, std::string> entries;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    const size_t eq = line.find('=');
    // The split is at the first '='; lines without one are skipped, and a later line for the same
    // name replaces an earlier one.
    if (eq != std::string::npos) entries[line.substr(0, eq)] = line.substr(eq + 1);
    // The last line counts even without a trailing newline, and stepping past the end of the text
    // ends the loop.
    pos = end + 1;
  }
  return entries;
}

// "a/b/c" gives "a/b", "/x" gives "/" and "x" gives "."; the parent of "/" is "/" itself, which
// ends the recursion in MakePrivateFolder.
std::string ParentFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

const QString kKeyringService = QStringLiteral("Veltrix");

// Runs a keychain job to its end.
bool RunJob(QKeychain::Job* job) {
  // The local event loop lets the job finish while the caller waits; auto-delete is off because
  // every caller here passes a job on its own stack and reads the error once the job has finished.
  QEventLoop loop;
  QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job->setAutoDelete(false);
  job->start();
  loop.exec();
  return job->error() == QKeychain::NoError;
}

}  // namespace

// A missing file, a missing entry or a value that is not valid hex each give no password, the same
// as one never stored.
std::optional<std::string> CPasswordFile::Read(const std::string& name) {
  const std::optional<std::string> text = ReadWholeFile(m_path);
  if (!text) return std::nullopt;
  const auto entries = ParsePasswordFile(*text);
  const auto it = entries.find(name);
  if (it == entries.end()) return std::nullopt;
  const std::optional<std::string> bytes = FromHex(it->second);
  if (!bytes) return std::nullopt;
  return Scramble(*bytes);
}

bool CPasswordFile::Write(const std::string& name, const std::string& password) {
  // The folder and the file are private from their creation: the file is written under a
  // temporary name made with owner-only permissions and renamed into place, so no password is
  // ever readable by another user, not even for a moment. A file that was loosened by hand is
  // restricted again before anything new goes into it.
  if (!MakePrivateFolder(ParentFolder(m_path))) return false;
  // ENOENT only means the file does not exist yet; any other chmod failure stops the write before
  // the password goes in.
  if (::chmod(m_path.c_str(), 0600) != 0 && errno != ENOENT) return false;
  // Entries for other names are kept, and they are written sorted by name because the map orders
  // them.
  auto entries = ParsePasswordFile(ReadWholeFile(m_path).value_or(""));
  entries[name] = ToHex(Scramble(password));
  std::string text;
  for (const auto& [key, value] : entries) text += key + "=" + value + "\n";
  return WriteFileAtomically(m_path, text, 0600);
}

// Any job error, a missing entry included, gives no password.
std::optional<std::string> CKeyringPasswords::Read(const std::string& name) {
  QKeychain::ReadPasswordJob job(kKeyringService);
  job.setKey(QString::fromStdString(name));
  if (!RunJob(&job)) return std::nullopt;
  return job.textData().toStdString();
}

bool CKeyringPasswords::Write(const std::string& name, const std::string& password) {
  QKeychain::WritePasswordJob job(kKeyringService);
  job.setKey(QString::fromStdString(name));
  job.setTextData(QString::fromStdString(password));
  return RunJob(&job);
}

std::unique_ptr<IPasswordStore> MakeUserPasswordStore(const std::string& fallbackPath) {
  // A keyring answers on the session bus; without one (a console or a test run) the file is
  // the store, and no call waits for a keyring that is not there.
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // No bus or no application object means the file store is used without a job ever being started.
  if (bus != nullptr && *bus != '\0' && QCoreApplication::instance() != nullptr) {
    QKeychain::ReadPasswordJob probe(kKeyringService);
    probe.setKey(QStringLiteral("probe"));
    RunJob(&probe);
    // A missing probe entry still shows that the keyring answers; any other error falls back to
    // the file.
    if (probe.error() == QKeychain::NoError || probe.error() == QKeychain::EntryNotFound) {
      return std::make_unique<CKeyringPasswords>();
    }
  }
  return std::make_unique<CPasswordFile>(fallbackPath);
}

bool MakePrivateFolder(const std::string& folder) {
  struct stat st {};
  // An existing path is accepted only if it is a directory, and its permissions are left as they
  // are.
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  // The missing folders are made one by one, each readable by the user only from the start.
  const std::string parent = ParentFolder(folder);
  if (parent != folder && !MakePrivateFolder(parent)) return false;
  // EEXIST counts as success, which covers a folder made between the stat and the mkdir.
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string DefaultPasswordFilePath() {
  const QString folder =
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Quenmark";
  // The result is not checked here; CPasswordFile::Write makes the folder again before each write.
  MakePrivateFolder(folder.toStdString());
  return (folder + "/Veltrix.passwords").toStdString();
}

TestAccountStore StoreTestAccount(QSettings* settings, IPasswordStore* passwords,
                                  const std::string& user, const std::string& password) {
  if (settings == nullptr || passwords == nullptr || settings->status() != QSettings::NoError) {
    return TestAccountStore::Failed;
  }
  const std::string storedUser = settings->value(kMdcUserValue).toString().toStdString();
  // A different stored user is kept as it is; the given account is stored only where none is
  // stored or the same user is stored.
  if (!storedUser.empty() && storedUser != user) return TestAccountStore::OtherAccountKept;
  if (storedUser == user && passwords->Read(kMdcPasswordValue) == password) {
    return TestAccountStore::AlreadyStored;
  }
  // The password goes first; the name and the "no" dialog flag are set only after it is written,
  // so a failed password write leaves the settings untouched.
  if (!passwords->Write(kMdcPasswordValue, password)) return TestAccountStore::Failed;
  settings->setValue(kMdcUserValue, QString::fromStdString(user));
  settings->setValue(kShowDialogValue, "no");
  settings->sync();
  // The status after sync tells whether the settings reached their file.
  return settings->status() == QSettings::NoError ? TestAccountStore::Stored
                                                  : TestAccountStore::Failed;
}

CFeedAccount::CFeedAccount(QSettings* settings, IPasswordStore* passwords, ILoginDialog* dialog)
    : m_store(settings), m_passwords(passwords), m_dialog(dialog) {}

void CFeedAccount::LoadAccountSettings(bool force) {
  // The reset to defaults makes any value missing from both stores read as empty rather than
  // keeping an earlier value.
  m_settings = CAccountSettings();
  // Each read starts afresh: a QUIT of an earlier "Change Password" must not stop a later OK
  // from being applied.
  m_quit = false;
  std::string showDialog = "yes";
  const bool storeOk = m_store != nullptr && m_store->status() == QSettings::NoError;
  const auto read = [&](const char* name, std::string* into) {
    if (!storeOk || !m_store->contains(name)) return;
    const std::string value = m_store->value(name).toString().toStdString();
    // A value longer than kMaxStoredValueBytes is ignored, and the field stays empty.
    if (value.size() <= kMaxStoredValueBytes) *into = value;
  };
  const auto readPassword = [&](const char* name, std::string* into) {
    if (m_passwords == nullptr) return;
    if (const std::optional<std::string> value = m_passwords->Read(name)) {
      if (value->size() <= kMaxStoredValueBytes) *into = *value;
    }
  };
  read(kMdcUserValue, &m_settings.mdcUser);
  readPassword(kMdcPasswordValue, &m_settings.mdcPassword);
  read(kProxyServerValue, &m_settings.proxyServer);
  read(kProxyPortValue, &m_settings.proxyPort);
  read(kProxyUserValue, &m_settings.proxyUser);
  readPassword(kProxyPasswordValue, &m_settings.proxyPassword);
  read(kShowDialogValue, &showDialog);
  if (m_store != nullptr) {
    // This flag is read whenever a store exists, even one whose status is an error, and defaults
    // to 0.
    m_settings.useLocalHost = m_store->value(kLocalHostValue, 0).toInt() != 0;
  }

  // Without force, the dialog shows only when the flag is exactly "yes"; a missing or unreadable
  // flag reads as "yes".
  if (!force && showDialog != "yes") return;
  m_settings.savePasswords = true;
  m_settings.dontShowAgain = false;
  // The dialog edits a copy, so a cancelled dialog leaves the values just read in place and only
  // sets m_quit.
  CAccountSettings shown = m_settings;
  if (m_dialog != nullptr && m_dialog->Show(&shown)) {
    m_settings = shown;
  } else {
    m_quit = true;
  }
  // These writes run whether or not the dialog was accepted; after a cancel they write back the
  // values just read, with the show flag "yes".
  if (storeOk) {
    m_store->setValue(kMdcUserValue, QString::fromStdString(m_settings.mdcUser));
    m_store->setValue(kProxyServerValue, QString::fromStdString(m_settings.proxyServer));
    m_store->setValue(kProxyPortValue, QString::fromStdString(m_settings.proxyPort));
    m_store->setValue(kProxyUserValue, QString::fromStdString(m_settings.proxyUser));
    m_store->setValue(kShowDialogValue, m_settings.dontShowAgain ? "no" : "yes");
  }
  // After a cancel, savePasswords is still true from above, so the passwords just read are written
  // back as well.
  if (m_settings.savePasswords && m_passwords != nullptr) {
    m_passwords->Write(kMdcPasswordValue, m_settings.mdcPassword);
    m_passwords->Write(kProxyPasswordValue, m_settings.proxyPassword);
  }
  if (m_store != nullptr) {
    m_store->setValue(kLocalHostValue, m_settings.useLocalHost ? 1 : 0);
    m_store->sync();
  }
  // The warning comes after everything is saved, so an empty name or password is stored as it
  // stands first.
  if (m_settings.mdcUser.empty() || m_settings.mdcPassword.empty()) {
    UserPrompts().ShowMessageBox(kInvalidAccountText);
  }
}
