/*
 * Chooses the market zone the program starts in and lets the user pick the zone to store for the
 * next start. StartupMarketZone tries the environment variable first, then the stored setting,
 * then the default zone. The dialog fills an editable list with this computer's zone, the default
 * zone and every zone name the program knows, and opens on the stored choice. On OK it checks the
 * chosen name and stores it only when it differs from the stored one, then says it applies after a
 * restart.
 */
#include "data/ui/marketzonedlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTimeZone>
#include <QVBoxLayout>
#include <cstdlib>

#include "base/localtime.h"
#include "gui/msgdlg.h"

// An empty variable counts as unset and an empty stored value as no choice, so each falls through
// to the next source; the variable set to "" with nothing stored gives the default zone.
std::string StartupMarketZone(const QSettings& settings) {
  const char* env = std::getenv(kMarketZoneVariable);
  if (env != nullptr && *env != 0) return env;
  const std::string stored = settings.value(kMarketZoneSettingKey).toString().toStdString();
  return stored.empty() ? std::string(kDefaultMarketZone) : stored;
}

CMarketZoneDlg::CMarketZoneDlg(QSettings* settings, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
  setWindowTitle(QString::fromUtf8(kMarketZoneCaption));
  setObjectName(QStringLiteral("CMarketZoneDlg"));
  // An empty stored choice is treated as the default, so accepting the default unchanged on a
  // fresh profile stores nothing.
  m_stored = m_settings->value(kMarketZoneSettingKey).toString().toStdString();
  if (m_stored.empty()) m_stored = kDefaultMarketZone;

  m_zone = new QComboBox(this);
  m_zone->setObjectName(QStringLiteral("zone"));
  // A zone may be typed too; the list completes it.
  m_zone->setEditable(true);
  // Typed text is never added as an item, so a name that matches no item stays edit text and
  // ChosenZone returns it as typed.
  m_zone->setInsertPolicy(QComboBox::NoInsert);
  // Each item's data is the value that gets stored; only this first item's text differs from its
  // data.
  m_zone->addItem(QString::fromUtf8(kThisComputerZoneText), QString::fromUtf8(kThisComputerZone));
  m_zone->addItem(QString::fromUtf8(kDefaultMarketZone), QString::fromUtf8(kDefaultMarketZone));
  for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) {
    const QString name = QString::fromUtf8(id);
    // Only names of the zone database the program reads (Qt also lists fixed offsets).
    if (name == QString::fromUtf8(kDefaultMarketZone) || !IsKnownTimeZone(name.toStdString())) {
      continue;
    }
    m_zone->addItem(name, name);
  }
  // Items are matched by their data; a stored zone that is not listed still shows as edit text, so
  // the dialog opens on the stored choice either way.
  const int current = m_zone->findData(QString::fromStdString(m_stored));
  if (current >= 0) {
    m_zone->setCurrentIndex(current);
  } else {
    m_zone->setEditText(QString::fromStdString(m_stored));
  }

  auto* label = new QLabel(QString::fromUtf8(kMarketZoneLabel), this);
  label->setWordWrap(true);
  auto* note = new QLabel(QString::fromUtf8(kMarketZoneRestartText), this);
  note->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
  connect(buttons, &QDialogButtonBox::accepted, this, &CMarketZoneDlg::OnOk);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* top = new QVBoxLayout(this);
  top->addWidget(label);
  top->addWidget(m_zone);
  top->addWidget(note);
  top->addStretch(1);
  top->addWidget(buttons);
}

bool CMarketZoneDlg::Run() {
  // Accepted with the zone unchanged gives false, because only OnOk sets m_changed.
  return RunModalDialog(this) == QDialog::Accepted && m_changed;
}

std::string CMarketZoneDlg::ChosenZone() const {
  // A typed name that is an item's text (or its zone) is that item.
  const QString text = m_zone->currentText().trimmed();
  const int index = m_zone->findText(text);
  if (index >= 0) return m_zone->itemData(index).toString().toStdString();
  return text.toStdString();
}

void CMarketZoneDlg::OnOk() {
  const std::string zone = ChosenZone();
  // An unknown name leaves the dialog open after the message, with nothing stored and m_changed as
  // it was.
  if (!IsKnownTimeZone(zone)) {
    CMessageDlg(UnknownZoneText(zone), this).Run();
    return;
  }
  m_changed = zone != m_stored;
  if (m_changed) {
    m_settings->setValue(kMarketZoneSettingKey, QString::fromStdString(zone));
    // The choice is written out now, before the restart message is shown.
    m_settings->sync();
    CMessageDlg(kMarketZoneRestartText, this).Run();
  }
  accept();
}
