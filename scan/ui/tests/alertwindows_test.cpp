// The alert windows through their widgets: the Alert Center's rows and menu, the pool of 20
// pop-ups with "Close" and "Goto Chart", and the alert sounds played from real wave files.
#include "scan/ui/alertwindows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>
#include <memory>

#include "base/fileio.h"
#include "base/tests/tempdir.h"
#include "data/barset.h"
#include "data/tests/testsupport.h"
#include "gui/msgdlg.h"
#include "gui/tests/scripteduser.h"
#include "scan/ui/soundplayer.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int32_t kNow = 1733150000;  // 2 Dec 2024, 09:33 in New York

QAction* MenuAction(QMenuBar* menu, const char* text) {
  for (QAction* top : menu->actions()) {
    for (QAction* action : top->menu()->actions()) {
      if (action->text() == text) return action;
    }
  }
  ADD_FAILURE() << "no menu item " << text;
  return nullptr;
}

std::vector<std::string> Row(QTableWidget* table, int row) {
  std::vector<std::string> cells;
  for (int c = 0; c < table->columnCount(); ++c) {
    cells.push_back(table->item(row, c)->text().toStdString());
  }
  return cells;
}

class AlertWindows : public ::testing::Test {
 protected:
  // A chart's bar set: registered, with `owner` as its chart frame.
  CBarSet* NewSet(const std::string& symbol, IBarSetOwner* owner) {
    CBarSetRequest request;
    request.symbol = symbol;
    request.interval = BarInterval::Daily;
    m_sets.push_back(std::make_unique<CBarSet>(request));
    m_sets.back()->SetOwnerFrame(owner);
    return m_sets.back().get();
  }
  CAlertRecord Alert(const CBarSet* set, const std::string& name, float price) {
    CAlertRecord alert;
    alert.time = kNow;
    alert.symbol = set->GetSymbol();
    alert.intervalName = "Daily";
    alert.alertName = name;
    alert.price = price;
    alert.workspaceName = "Tech";
    alert.workspaceNumber = 2;
    alert.barSetId = set->GetId();
    return alert;
  }

  CZoneScope m_zone{"America/New_York"};
  CScriptedUser m_user;
  CCallLog m_calls;
  CRecordingOwner m_chart{&m_calls};
  std::vector<std::unique_ptr<CBarSet>> m_sets;
  QWidget m_main;
  CAlertRouter m_router{[] { return kNow; }};
  CAlertWindows m_windows{&m_router, &m_main};
};

TEST_F(AlertWindows, TwentyPopupsAtMostAndAFreedOneIsUsedAgain) {
  CBarSet* set = NewSet("IBM", &m_chart);
  for (int i = 0; i < kAlertPopupCount + 1; ++i) {
    m_router.AddAlert(Alert(set, "Veltrix1 Buy Setup", 100.0f + static_cast<float>(i)));
  }
  EXPECT_EQ(m_windows.ShownPopups(), kAlertPopupCount);
  EXPECT_EQ(m_router.Log().Count(), kAlertPopupCount + 1);  // the 21st is logged only
  EXPECT_EQ(m_windows.Popup(0)->windowTitle().toStdString(), kAlertPopupCaption);
  EXPECT_EQ(m_windows.Popup(0)->Text().toStdString(),
            "IBM Daily - December 02, 2024\nVeltrix1 Buy Setup Alert\nWorkspace: Tech");

  // "Close" on pop-up 4: the next alert takes it, and it comes back where it first stood.
  const QPoint shownAt = m_windows.Popup(4)->pos();
  m_windows.Popup(4)->move(shownAt + QPoint(50, 50));
  Click(m_windows.Popup(4), kCloseButtonText);
  EXPECT_FALSE(m_windows.Popup(4)->isVisible());
  EXPECT_EQ(m_windows.Popup(4)->pos(), shownAt);
  m_router.AddAlert(Alert(set, "Bollinger Bands Sell", 99.5f));
  EXPECT_TRUE(m_windows.Popup(4)->isVisible());
  EXPECT_THAT(m_windows.Popup(4)->Text().toStdString(),
              ::testing::HasSubstr("Bollinger Bands Sell"));
  EXPECT_EQ(m_windows.ShownPopups(), kAlertPopupCount);
  EXPECT_THAT(m_user.captions, IsEmpty());
}

TEST_F(AlertWindows, GotoChartLeadsToTheChartWhileItsSetLives) {
  std::vector<std::pair<IBarSetOwner*, int32_t>> gone;
  m_windows.SetGotoChart([&](IBarSetOwner* frame, int32_t ws) { gone.emplace_back(frame, ws); });
  CBarSet* kept = NewSet("IBM", &m_chart);
  CBarSet* closed = NewSet("MSFT", &m_chart);
  m_router.AddAlert(Alert(kept, "Veltrix1 Buy Setup", 1));
  m_router.AddAlert(Alert(closed, "Veltrix1 Sell Setup", 2));
  m_sets.pop_back();  // the MSFT chart closed meanwhile
  Click(m_windows.Popup(1), kGotoChartButtonText);
  Click(m_windows.Popup(0), kGotoChartButtonText);
  EXPECT_THAT(gone, ElementsAre(std::make_pair(static_cast<IBarSetOwner*>(&m_chart), 2)));
  EXPECT_EQ(m_windows.ShownPopups(), 0);
  EXPECT_EQ(m_router.Popups().InUseCount(), 0);
}

TEST_F(AlertWindows, TheAlertCenterShowsTheLogNewestFirstAndEditsIt) {
  CBarSet* ibm = NewSet("IBM", &m_chart);
  CBarSet* spy = NewSet("SPY", &m_chart);
  m_router.AddAlert(Alert(ibm, "Veltrix1 Buy Setup", 101.25f));
  m_windows.ShowAlertCenter();
  CAlertCenterWnd* center = m_windows.AlertCenter();
  EXPECT_TRUE(center->isVisible());
  EXPECT_EQ(center->windowTitle().toStdString(), kAlertCenterCaption);
  // Alerts that come while it is shown appear at once, at the top.
  m_router.AddAlert(Alert(spy, "VeltrixTS Sell", 4.5f));
  m_router.AddAlert(Alert(ibm, "Bollinger Bands Buy", 99));
  QTableWidget* table = center->Table();
  ASSERT_EQ(table->rowCount(), 3);
  EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Date/Time");
  EXPECT_THAT(Row(table, 0),
              ElementsAre("02Dec24", "IBM", "Daily", "Bollinger Bands Buy", "99.000", "Tech"));
  EXPECT_THAT(Row(table, 2),
              ElementsAre("02Dec24", "IBM", "Daily", "Veltrix1 Buy Setup", "101.250", "Tech"));
  // The list keeps the margin inside the window.
  center->resize(700, 400);
  QApplication::processEvents();
  EXPECT_EQ(table->geometry().left(), kAlertLogMargin);
  EXPECT_EQ(table->geometry().right(), 700 - kAlertLogMargin - 1);

  // "Save As" through the menu and its file dialog.
  CTempDir dir;
  const std::string path = dir.File("alerts.txt");
  m_user.Then([&](QDialog* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr);
    files->selectFile(QString::fromStdString(path));
    dialog->accept();
  });
  MenuAction(center->Menu(), kAlertCenterSaveAsText)->trigger();
  EXPECT_EQ(ReadWholeFile(path).value_or(""), m_router.Log().FileText());

  // "Delete line" on the last of three selects the new last; "Delete all" empties it.
  table->selectRow(2);
  MenuAction(center->Menu(), kDeleteLineText)->trigger();
  ASSERT_EQ(table->rowCount(), 2);
  EXPECT_EQ(table->currentRow(), 1);
  EXPECT_EQ(m_router.Log().Line(1).symbol, "SPY");
  MenuAction(center->Menu(), kDeleteAllText)->trigger();
  EXPECT_EQ(table->rowCount(), 0);
  EXPECT_EQ(m_router.Log().Count(), 0);

  // "Close" hides it and says so; showing it again works.
  int hidden = 0;
  QObject::connect(center, &CAlertCenterWnd::Hidden, [&] { ++hidden; });
  MenuAction(center->Menu(), kAlertCenterCloseText)->trigger();
  EXPECT_FALSE(center->isVisible());
  EXPECT_EQ(hidden, 1);
  m_windows.ShowAlertCenter();
  EXPECT_TRUE(center->isVisible());
}

TEST(AlertSounds, PlayThePendingSoundOnceAfterEachResponseWhileOn) {
  CTempDir sounds;
  // up.wav and dn.wav only: the others are missing and play nothing.
  for (const char* name : {"up.wav", "dn.wav"}) {
    fs::copy_file(std::string(SCANUI_SOUNDS) + "/" + name, sounds.File(name));
  }
  CSoundPlayer player({sounds.Path()});
  CAlertSounds alerts(&player);
  struct Case {
    std::vector<int32_t> pending;  // codes set by the indicators during one response
    bool afterDialog;
    const char* played;
  };
  const Case cases[] = {
      {{}, false, ""},
      {{kAlertSoundUp}, false, "up.wav"},
      {{kAlertSoundUp, kAlertSoundDown}, false, "dn.wav"},  // the last one set
      {{kAlertSoundSecondUp}, false, ""},                   // dup.wav is missing
      {{kAlertSoundSecondDown}, true, ""},                  // dialogs play up and down only
      {{kAlertSoundDown}, true, "dn.wav"},
  };
  for (const Case& c : cases) {
    alerts.Begin();
    for (int32_t code : c.pending) SetPendingAlertSound(code);
    EXPECT_EQ(alerts.End(c.afterDialog), c.played);
  }
  EXPECT_THAT(player.Played(), ElementsAre("up.wav", "dn.wav", "dn.wav"));
  EXPECT_FALSE(player.Play("order.wav"));

  // "Music Alert": off silences the alerts; on plays up.wav first.
  EXPECT_STREQ(alerts.Toggle(), kSoundNowOffText);
  alerts.Begin();
  SetPendingAlertSound(kAlertSoundUp);
  EXPECT_EQ(alerts.End(), "");
  EXPECT_STREQ(alerts.Toggle(), kSoundNowOnText);
  EXPECT_THAT(player.Played(), ElementsAre("up.wav", "dn.wav", "dn.wav", "up.wav"));
  EXPECT_TRUE(alerts.On());
}

}  // namespace
