// The "Login" dialog: the vendor account and the optional SOCKS5 proxy the feed logs on with.
// One instance is made at start-up and kept for the run; CFeedAccount shows it through
// ILoginDialog when the settings are read. The two passwords are typed into hidden fields,
// are never shown or logged, and are cleared from the fields whenever the dialog closes.
// User-interface thread only.
#pragma once

#include <QDialog>

#include "feed/accountsettings.h"

class QCheckBox;
class QLineEdit;

inline constexpr const char* kLoginCaption = "Login";
inline constexpr const char* kFeedGroupText = "Feed";
inline constexpr const char* kProxyGroupText = "Feed Proxy Settings (if required)";
inline constexpr const char* kFeedUserLabel = "Feed Username";
inline constexpr const char* kFeedPasswordLabel = "Feed Password";
inline constexpr const char* kLocalHostText = "Send Through Local Host";
inline constexpr const char* kProxyServerLabel = "Server";
inline constexpr const char* kProxyPortLabel = "SOCKS5 port";
inline constexpr const char* kProxyUserLabel = "proxy login userid";
inline constexpr const char* kProxyPasswordLabel = "proxy login password";
inline constexpr const char* kBlankServerNote =
    "Be sure to leave the Server field blank to avoid using proxy";
inline constexpr const char* kSavePasswordsText = "Save passwords";
inline constexpr const char* kDontShowAgainText = "Don't show this dialog again";
inline constexpr const char* kLoginOkText = "OK";
inline constexpr const char* kLoginQuitText = "QUIT";

class CLoginDlg final : public QDialog, public ILoginDialog {
  Q_OBJECT
 public:
  // The fields carry the object names of their members ("m_mdcUser", "m_mdcPassword",
  // "m_proxyServer", "m_proxyPort", "m_proxyUser", "m_proxyPassword", "m_savePasswords",
  // "m_dontShowAgain", "m_useLocalHost").
  explicit CLoginDlg(QWidget* parent = nullptr);

  // Opens the dialog modally with `settings`. "OK" takes the fields into `settings` and
  // returns true; "QUIT", the close box or Escape leave `settings` as they were and return
  // false.
  bool Show(CAccountSettings* settings) override;

 private:
  void Fill(const CAccountSettings& settings);
  void Take(CAccountSettings* settings) const;
  void ClearPasswords();

  QLineEdit* m_mdcUser;
  QLineEdit* m_mdcPassword;
  QCheckBox* m_useLocalHost;
  QLineEdit* m_proxyServer;
  QLineEdit* m_proxyPort;
  QLineEdit* m_proxyUser;
  QLineEdit* m_proxyPassword;
  QCheckBox* m_savePasswords;
  QCheckBox* m_dontShowAgain;
};
