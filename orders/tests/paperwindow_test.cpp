// The paper-trading plug-in's window, shown by SetupClient inside a running Qt application
// (offscreen): the positions of the ledger, the profit figures, and Reset.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <cstdlib>

#include "base/tests/tempdir.h"
#include "orders/orderclient.h"
#include "orders/plugins/paperledger.h"

namespace {

QWidget* PaperWindow() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowTitle() == QStringLiteral("Paper Trading") && w->isVisible()) return w;
  }
  return nullptr;
}

TEST(PaperWindowTest, ShowsTheLedgerAndResets) {
  CTempDir home;
  setenv("VELTRIX_HOME", home.Path().c_str(), 1);
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  {
    COrderClient client;
    ASSERT_TRUE(client.Load(ODEXPAPER_PATH)) << client.Error();
    client.MakeOrder("IBM", "BUY", 100, "MARKET", 10, "FULL AUTO", "A-1");
    client.MakeOrder("IBM", "SELL", 40, "MARKET", 12, "FULL AUTO", "A-1");
    client.MakeOrder("MSFT", "SHORT", 5, "MARKET", 300, "FULL AUTO", "B-2");
    client.SetupClient();
    QWidget* window = PaperWindow();
    ASSERT_NE(window, nullptr);
    auto* table = window->findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 0)->text(), "A-1");
    EXPECT_EQ(table->item(0, 1)->text(), "IBM");
    EXPECT_EQ(table->item(0, 2)->text(), "60");
    EXPECT_EQ(table->item(0, 5)->text(), "120.00");  // 60 held at 10, last 12
    EXPECT_EQ(table->item(1, 2)->text(), "-5");
    const QString totals = window->findChild<QLabel*>()->text();
    EXPECT_TRUE(totals.contains("A-1: realised 80.00, open 120.00")) << totals.toStdString();

    // An order while the window is shown updates it.
    client.MakeOrder("IBM", "SELL", 60, "MARKET", 11, "FULL AUTO", "A-1");
    EXPECT_EQ(table->item(0, 2)->text(), "0");

    // Reset asks first; Yes empties the ledger and the window.
    QTimer::singleShot(0, [] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        box->button(QMessageBox::Yes)->click();
      }
    });
    window->findChild<QPushButton*>("reset")->click();
    EXPECT_EQ(table->rowCount(), 0);
  }
  // Unloading the plug-in takes its window with it.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    EXPECT_NE(w->windowTitle().toStdString(), "Paper Trading");
  }
  paper::CPaperBook book(home.File("paper"));
  EXPECT_TRUE(book.Ledger().Accounts().empty());
  unsetenv("VELTRIX_HOME");
}

}  // namespace
