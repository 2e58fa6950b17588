// The "Market Time Zone" dialog (Tools menu): the zone in which bar files, sessions, day
// boundaries, holidays and order hours are taken. The choice is kept in the program's settings
// and takes effect at the next start, when the program makes it the zone of every calendar
// field before it reads a file or opens a chart (a chart already open keeps the bars it read).
// User-interface thread only.
#pragma once

#include <QDialog>
#include <string>

class QComboBox;
class QSettings;

inline constexpr const char* kMarketZoneCaption = "Market Time Zone";
inline constexpr const char* kMarketZoneLabel =
    "Bar files, trading sessions, days, holidays and order hours are taken in this zone:";
inline constexpr const char* kThisComputerZoneText = "This computer's zone";
inline constexpr const char* kMarketZoneRestartText =
    "The market time zone takes effect when Veltrix is started again.";
// The settings key of the choice: an IANA zone name, or "local" for this computer's zone.
inline constexpr const char* kMarketZoneSettingKey = "Settings/MarketTimeZone";

// The zone the program starts in: $VELTRIX_MARKET_TZ when set, else the stored choice, else
// New York's.
std::string StartupMarketZone(const QSettings& settings);

class CMarketZoneDlg final : public QDialog {
  Q_OBJECT
 public:
  // `settings` (not owned) holds the choice that OK stores. The zone list carries the object
  // name "zone".
  explicit CMarketZoneDlg(QSettings* settings, QWidget* parent = nullptr);

  // Runs the dialog modally; true when a changed zone was stored.
  bool Run();
  // The zone the list shows: an IANA name, or "local".
  std::string ChosenZone() const;

 private:
  void OnOk();

  QSettings* m_settings;
  std::string m_stored;
  QComboBox* m_zone;
  bool m_changed = false;
};
