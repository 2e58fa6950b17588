/*
 * Builds the login dialog for the feed account and an optional proxy, and moves values between its
 * fields and a CAccountSettings. Show fills the fields from the settings, runs the dialog modally,
 * copies the fields back only when it was accepted, and in every case empties both password fields
 * afterwards. Each field and check box carries an object name equal to its member, so callers such
 * as tests can find it with findChild.
 */
#include "feed/ui/logindlg.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "gui/msgdlg.h"

namespace {

// Makes a line edit under `parent` with the object name `name`; `hidden` masks the typed
// characters.
QLineEdit* MakeField(QWidget* parent, const char* name, bool hidden) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QString::fromUtf8(name));
  // A longer value would be stored but never read back at the next start.
  field->setMaxLength(static_cast<int>(kMaxStoredValueBytes));
  if (hidden) field->setEchoMode(QLineEdit::Password);
  return field;
}

QCheckBox* MakeBox(QWidget* parent, const char* text, const char* name) {
  auto* box = new QCheckBox(QString::fromUtf8(text), parent);
  box->setObjectName(QString::fromUtf8(name));
  return box;
}

// Q and S convert between std::string and QString; S reads a field's current text.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

std::string S(const QLineEdit* field) {
  return field->text().toStdString();
}

}  // namespace

// Every widget is parented to the dialog or to one of its group boxes, so Qt deletes them with the
// dialog and the member pointers stay valid for its whole life.
CLoginDlg::CLoginDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8(kLoginCaption));
  setObjectName(QStringLiteral("CLoginDlg"));

  auto* feed = new QGroupBox(QString::fromUtf8(kFeedGroupText), this);
  auto* feedForm = new QFormLayout(feed);
  m_mdcUser = MakeField(feed, "m_mdcUser", false);
  m_mdcPassword = MakeField(feed, "m_mdcPassword", true);
  m_useLocalHost = MakeBox(feed, kLocalHostText, "m_useLocalHost");
  feedForm->addRow(QString::fromUtf8(kFeedUserLabel), m_mdcUser);
  feedForm->addRow(QString::fromUtf8(kFeedPasswordLabel), m_mdcPassword);
  feedForm->addRow(m_useLocalHost);

  auto* proxy = new QGroupBox(QString::fromUtf8(kProxyGroupText), this);
  auto* proxyForm = new QFormLayout(proxy);
  m_proxyServer = MakeField(proxy, "m_proxyServer", false);
  m_proxyPort = MakeField(proxy, "m_proxyPort", false);
  // The validator accepts zero to five digits, so the field may stay empty while letters and signs
  // are refused as they are typed: "10x8-0" ends up as "1080".
  m_proxyPort->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), this));
  // The placeholder is only shown while the field is empty; an empty port is taken as an empty
  // string.
  m_proxyPort->setPlaceholderText(QStringLiteral("1080"));
  m_proxyUser = MakeField(proxy, "m_proxyUser", false);
  m_proxyPassword = MakeField(proxy, "m_proxyPassword", true);
  proxyForm->addRow(QString::fromUtf8(kProxyServerLabel), m_proxyServer);
  proxyForm->addRow(QString::fromUtf8(kProxyPortLabel), m_proxyPort);
  proxyForm->addRow(QString::fromUtf8(kProxyUserLabel), m_proxyUser);
  proxyForm->addRow(QString::fromUtf8(kProxyPasswordLabel), m_proxyPassword);
  auto* note = new QLabel(QString::fromUtf8(kBlankServerNote), proxy);
  note->setWordWrap(true);
  proxyForm->addRow(note);

  m_savePasswords = MakeBox(this, kSavePasswordsText, "m_savePasswords");
  m_dontShowAgain = MakeBox(this, kDontShowAgainText, "m_dontShowAgain");

  auto* ok = new QPushButton(QString::fromUtf8(kLoginOkText), this);
  auto* quit = new QPushButton(QString::fromUtf8(kLoginQuitText), this);
  // OK is the default button, so Enter accepts the dialog.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(quit, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(quit);
  buttons->addStretch(1);

  auto* top = new QVBoxLayout(this);
  top->addWidget(feed);
  top->addWidget(proxy);
  top->addWidget(m_savePasswords);
  top->addWidget(m_dontShowAgain);
  top->addLayout(buttons);
  // With a fixed size constraint the dialog takes its layout's size and cannot be resized.
  top->setSizeConstraint(QLayout::SetFixedSize);
  setMinimumWidth(360);
}

bool CLoginDlg::Show(CAccountSettings* settings) {
  // Fill runs at every showing, so the fields always start from the caller's current settings,
  // stored passwords included.
  Fill(*settings);
  m_mdcUser->setFocus();
  const bool ok = RunModalDialog(this) == QDialog::Accepted;
  if (ok) Take(settings);
  // The dialog lives for the whole run: no password stays in it between showings.
  ClearPasswords();
  return ok;
}

void CLoginDlg::Fill(const CAccountSettings& settings) {
  m_mdcUser->setText(Q(settings.mdcUser));
  m_mdcPassword->setText(Q(settings.mdcPassword));
  m_useLocalHost->setChecked(settings.useLocalHost);
  m_proxyServer->setText(Q(settings.proxyServer));
  m_proxyPort->setText(Q(settings.proxyPort));
  m_proxyUser->setText(Q(settings.proxyUser));
  m_proxyPassword->setText(Q(settings.proxyPassword));
  m_savePasswords->setChecked(settings.savePasswords);
  m_dontShowAgain->setChecked(settings.dontShowAgain);
}

// Copies every field and box back; texts are copied as they stand, so an empty field gives an
// empty string.
void CLoginDlg::Take(CAccountSettings* settings) const {
  settings->mdcUser = S(m_mdcUser);
  settings->mdcPassword = S(m_mdcPassword);
  settings->useLocalHost = m_useLocalHost->isChecked();
  settings->proxyServer = S(m_proxyServer);
  settings->proxyPort = S(m_proxyPort);
  settings->proxyUser = S(m_proxyUser);
  settings->proxyPassword = S(m_proxyPassword);
  settings->savePasswords = m_savePasswords->isChecked();
  settings->dontShowAgain = m_dontShowAgain->isChecked();
}

// Only the two password fields are emptied; the user name and proxy fields keep their text until
// the next Fill.
void CLoginDlg::ClearPasswords() {
  m_mdcPassword->clear();
  m_proxyPassword->clear();
}
