// The paper-trading window: one row per holding of every account, the realised and open profit
// per account, and Reset. Made on first use, kept until the plug-in is unloaded.
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>

#include "orders/plugins/paperledger.h"
#include "orders/plugins/paperwindow.h"

namespace paper {

namespace {

class CPaperWindow final : public QWidget {
 public:
  explicit CPaperWindow(CPaperBook& book) : m_book(book) {
    setWindowTitle(QStringLiteral("Paper Trading"));
    // Closing this window does not count towards quitting the application when the program's last
    // window closes.
    setAttribute(Qt::WA_QuitOnClose, false);
    m_table = new QTableWidget(0, 7, this);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Account"), QStringLiteral("Symbol"),
                                        QStringLiteral("Position"), QStringLiteral("Average"),
                                        QStringLiteral("Last"), QStringLiteral("Open Profit"),
                                        QStringLiteral("")});
    // The seventh column is empty and hidden; Refresh fills only the first six.
    m_table->setColumnHidden(6, true);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_totals = new QLabel(this);
    auto* reset = new QPushButton(QStringLiteral("Reset"), this);
    reset->setObjectName(QStringLiteral("reset"));
    // Reset asks first. It empties the ledger and rewrites ledger.csv, leaving orders.csv
    // untouched, then rebuilds the table.
    connect(reset, &QPushButton::clicked, this, [this] {
      if (QMessageBox::question(this, windowTitle(),
                                QStringLiteral("Clear every position and balance of the paper "
                                               "ledger? The order file is kept.")) ==
          QMessageBox::Yes) {
        m_book.Reset();
        Refresh();
      }
    });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_totals, 1);
    buttons->addWidget(reset);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addLayout(buttons);
    resize(640, 320);
  }

  // Rebuilds from scratch: all rows are dropped and every holding of every account is added again,
  // so a holding that went flat still shows a row with position 0.
  void Refresh() {
    m_table->setRowCount(0);
    QString totals;
    for (const auto& [name, a] : m_book.Ledger().Accounts()) {
      const QString account = QString::fromStdString(name);
      // An account with an empty name is labelled "(no account)" in the totals, while its rows
      // keep the empty cell.
      totals += QStringLiteral("%1: realised %2, open %3, cash %4\n")
                    .arg(account.isEmpty() ? QStringLiteral("(no account)") : account)
                    .arg(a.realised, 0, 'f', 2)
                    .arg(a.OpenProfit(), 0, 'f', 2)
                    .arg(a.cash, 0, 'f', 2);
      for (const auto& [symbol, h] : a.holdings) {
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        const QString cells[] = {account,
                                 QString::fromStdString(symbol),
                                 QString::number(h.position),
                                 QString::number(h.average, 'f', 4),
                                 QString::number(h.last, 'f', 4),
                                 QString::number((h.last - h.average) * h.position, 'f', 2)};
        for (int c = 0; c < 6; ++c) m_table->setItem(row, c, new QTableWidgetItem(cells[c]));
      }
    }
    // trimmed drops the newline after the last account.
    m_totals->setText(totals.trimmed());
  }

 private:
  CPaperBook& m_book;
  QTableWidget* m_table = nullptr;
  QLabel* m_totals = nullptr;
};

// The window's code lives in this library: it is destroyed when the library is unloaded, never
// left behind for the application to delete later.
struct CWindowHolder {
  ~CWindowHolder() {
    // Deletes only while a Qt application object exists. A window that Qt has already deleted
    // shows as null through the QPointer and is skipped.
    if (!window.isNull() && QCoreApplication::instance() != nullptr) delete window.data();
  }
  QPointer<CPaperWindow> window;
};

// The holder is made on the first call and destroyed with the library's statics.
QPointer<CPaperWindow>& Window() {
  static CWindowHolder holder;
  return holder.window;
}

}  // namespace

void ShowPaperWindow(CPaperBook& book) {
  // Without a QApplication (none at all, or one without widgets), nothing is made or shown.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  // One window per library, made with the first book passed; later calls reuse it, and with it
  // that first book.
  if (Window().isNull()) Window() = new CPaperWindow(book);
  Window()->Refresh();
  Window()->show();
  Window()->raise();
  Window()->activateWindow();
}

void LedgerChanged(CPaperBook& book) {
  // A hidden or unmade window is not refreshed; ShowPaperWindow refreshes it when it is next
  // shown.
  if (!Window().isNull() && Window()->isVisible()) Window()->Refresh();
}

}  // namespace paper
