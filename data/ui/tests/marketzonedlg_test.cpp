// The "Market Time Zone" dialog, driven through its widgets under the offscreen platform by a
// scripted user, and the zone the workstation starts in.
#include "data/ui/marketzonedlg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QSettings>
#include <cstdlib>

#include "base/localtime.h"
#include "base/tests/tempdir.h"
#include "gui/tests/scripteduser.h"

namespace {

using ::testing::HasSubstr;

class MarketZoneDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* variable = std::getenv(kMarketZoneVariable);
    m_variable = variable != nullptr ? variable : "";
    unsetenv(kMarketZoneVariable);
  }
  void TearDown() override {
    if (!m_variable.empty()) setenv(kMarketZoneVariable, m_variable.c_str(), 1);
  }

  // Runs the dialog; the scripted user types `zone` and clicks OK, then closes each message.
  bool Choose(const std::string& zone, int messages) {
    m_user.Then([zone](QDialog* dialog) {
      dialog->findChild<QComboBox*>(QStringLiteral("zone"))
          ->setEditText(QString::fromStdString(zone));
      Click(dialog, "OK");
    });
    for (int i = 0; i < messages; ++i) m_user.ThenClick("Close");
    CMarketZoneDlg dialog(&m_settings);
    return dialog.Run();
  }
  std::string Stored() { return m_settings.value(kMarketZoneSettingKey).toString().toStdString(); }

  std::string m_variable;
  CTempDir m_dir;
  QSettings m_settings{QString::fromStdString(m_dir.File("profile.ini")), QSettings::IniFormat};
  CScriptedUser m_user;
};

TEST_F(MarketZoneDialogTest, OpensOnNewYorkAndStoresAChosenZoneForTheNextStart) {
  std::string shown;
  m_user.Then([&](QDialog* dialog) {
    shown = dialog->findChild<QComboBox*>(QStringLiteral("zone"))->currentText().toStdString();
    Click(dialog, "Cancel");
  });
  CMarketZoneDlg first(&m_settings);
  EXPECT_FALSE(first.Run());
  EXPECT_EQ(shown, "America/New_York");
  EXPECT_EQ(StartupMarketZone(m_settings), "America/New_York");

  EXPECT_TRUE(Choose("Europe/London", 1));
  EXPECT_EQ(Stored(), "Europe/London");
  EXPECT_EQ(m_user.texts.back(), kMarketZoneRestartText);
  EXPECT_EQ(StartupMarketZone(m_settings), "Europe/London");
  // The zone in force is not changed under the charts already open.
  EXPECT_EQ(MarketTimeZoneName(), ChosenMarketZone(""));
}

TEST_F(MarketZoneDialogTest, ThisComputersZoneIsStoredAsLocal) {
  EXPECT_TRUE(Choose(kThisComputerZoneText, 1));
  EXPECT_EQ(Stored(), kThisComputerZone);
  EXPECT_EQ(StartupMarketZone(m_settings), kThisComputerZone);
}

TEST_F(MarketZoneDialogTest, AnUnknownZoneIsRefusedAndNothingIsStored) {
  m_settings.setValue(kMarketZoneSettingKey, "Asia/Tokyo");
  // The message names the zone; the dialog stays open and is then left alone (rejected).
  EXPECT_FALSE(Choose("Atlantis/Capital", 1));
  ASSERT_EQ(m_user.captions.size(), 2u);
  EXPECT_THAT(m_user.texts[1], HasSubstr("Unknown market time zone \"Atlantis/Capital\""));
  EXPECT_EQ(Stored(), "Asia/Tokyo");
}

TEST_F(MarketZoneDialogTest, TheEnvironmentChoosesOverTheStoredZone) {
  m_settings.setValue(kMarketZoneSettingKey, "Asia/Tokyo");
  setenv(kMarketZoneVariable, "UTC", 1);
  EXPECT_EQ(StartupMarketZone(m_settings), "UTC");
  unsetenv(kMarketZoneVariable);
  EXPECT_EQ(StartupMarketZone(m_settings), "Asia/Tokyo");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
