/*
 * Builds the Qt windows for alerts. CAlertCenterWnd shows the rows of a CAlertLog in a line list
 * with File and Edit menus. CAlertPopupWnd is a reusable non-modal pop-up tied to one slot number.
 * CAlertWindows creates the centre and a fixed pool of pop-ups, registers itself as the router's
 * window side, and relays pop-up buttons back to the router. The router holds the log and the slot
 * texts. It calls ShowPopup and OnLogChanged; a Close or Goto releases the slot and hides the
 * pop-up at its remembered place.
 */
#include "scan/ui/alertwindows.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include "gui/msgdlg.h"
#include "scan/ui/filedialogs.h"

// --- the Alert Center ---

CAlertCenterWnd::CAlertCenterWnd(CAlertLog* log, QWidget* parent)
    : CLineListWnd(
          kAlertCenterCaption, "AlertLog",
          QStringList(std::begin(kAlertLogColumnTitles), std::end(kAlertLogColumnTitles)),
          std::vector<int>(std::begin(kAlertLogColumnWidths), std::end(kAlertLogColumnWidths)),
          parent),
      m_log(log) {
  setObjectName("AlertCenter");
  QMenu* file = m_menu->addMenu("&File");
  // Each action runs on this window; Close only hides it, so the window and its log stay for later
  // showing.
  file->addAction(kAlertCenterSaveAsText, this, [this] { SaveAs(); });
  file->addAction(kAlertCenterCloseText, this, [this] { hide(); });
  QMenu* edit = m_menu->addMenu("&Edit");
  edit->addAction(kDeleteLineText, this, [this] { DeleteSelectedLine(); });
  edit->addAction(kDeleteAllText, this, [this] { DeleteAllLines(); });
  resize(620, 300);
}

// The menu and table are placed by hand on every resize rather than by a layout.
void CAlertCenterWnd::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The list fills the window less the margin on every side (below the menu).
  const int top = m_menu->sizeHint().height() + kAlertLogMargin;
  m_menu->setGeometry(0, 0, width(), m_menu->sizeHint().height());
  // std::max keeps the size from going negative when the window is smaller than the margins.
  m_table->setGeometry(kAlertLogMargin, top, std::max(0, width() - 2 * kAlertLogMargin),
                       std::max(0, height() - top - kAlertLogMargin));
}

// Every row is rebuilt from the log on each call, in the log's order, with six columns.
void CAlertCenterWnd::Refresh() {
  std::vector<QStringList> rows;
  for (int row = 0; row < m_log->Count(); ++row) {
    const CAlertLogLine& line = m_log->Line(row);
    rows.push_back({QString::fromStdString(line.timeText), QString::fromStdString(line.symbol),
                    QString::fromStdString(line.intervalName),
                    QString::fromStdString(line.alertName), QString::fromStdString(line.priceText),
                    QString::fromStdString(line.workspaceName)});
  }
  FillRows(rows, Qt::AlignCenter);
}

void CAlertCenterWnd::DeleteAllLines() {
  m_log->DeleteAll();
  Refresh();
}

// An empty path means the dialog was cancelled, and nothing is written.
void CAlertCenterWnd::SaveAs() {
  const QString path =
      ChooseSaveFile(this, kAlertCenterSaveAsText, QString(), QString(), QString(), QString());
  if (!path.isEmpty()) SaveTo(path.toStdString());
}

bool CAlertCenterWnd::SaveTo(const std::string& path) {
  if (SaveAlertLog(*m_log, path)) return true;
  // The message dialog runs before returning, so the caller sees false only after the user has
  // dismissed it.
  CMessageDlg(kAlertLogNotSavedText, this).Run();
  return false;
}

// --- the pop-ups ---

CAlertPopupWnd::CAlertPopupWnd(int slot, QWidget* parent) : QDialog(parent), m_slot(slot) {
  setWindowTitle(kAlertPopupCaption);
  // The name carries the slot, e.g. "AlertPopup3", so each pop-up is distinct.
  setObjectName(QString("AlertPopup%1").arg(slot));
  // Non-modal, so the main window stays usable while pop-ups are shown.
  setModal(false);
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  m_text = new QPlainTextEdit(this);
  m_text->setReadOnly(true);
  auto* gotoButton = new QPushButton(kGotoChartButtonText, this);
  auto* closeButton = new QPushButton(kCloseButtonText, this);
  // The buttons only emit their slot; CAlertWindows releases the slot and hides the window.
  connect(gotoButton, &QPushButton::clicked, this, [this] { emit GotoClicked(m_slot); });
  connect(closeButton, &QPushButton::clicked, this, [this] { emit CloseClicked(m_slot); });
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addWidget(m_text, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(gotoButton);
  buttons->addWidget(closeButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
  resize(300, 150);
}

void CAlertPopupWnd::SetText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  // CRLF line ends become the LF that the text box uses.
  shown.replace("\r\n", "\n");
  m_text->setPlainText(shown);
}

QString CAlertPopupWnd::Text() const {
  return m_text->toPlainText();
}

void CAlertPopupWnd::ShowAlert() {
  show();
  raise();
  // The place is read after show(), so PutBack restores where the pop-up first appeared, even if
  // the user moved it.
  m_placement = geometry();
}

void CAlertPopupWnd::PutBack() {
  // Before any ShowAlert the rectangle is null, and the window is only hidden.
  if (!m_placement.isNull()) setGeometry(m_placement);
  hide();
}

// Escape and closing the dialog come here. The slot is released the same way as with Close,
// instead of the window just hiding.
void CAlertPopupWnd::reject() {
  emit CloseClicked(m_slot);
}

// --- the window side of the router ---

CAlertWindows::CAlertWindows(CAlertRouter* router, QWidget* parent) : m_router(router) {
  // The centre draws the router's own log, so deletions in it change that log.
  m_center = new CAlertCenterWnd(&router->Log(), parent);
  for (int slot = 0; slot < kAlertPopupCount; ++slot) {
    auto* popup = new CAlertPopupWnd(slot, parent);
    // Each pop-up a little below and right of the one before, so several stay readable.
    popup->move(40 + 24 * slot, 40 + 24 * slot);
    connect(popup, &CAlertPopupWnd::CloseClicked, this, &CAlertWindows::OnPopupClose);
    connect(popup, &CAlertPopupWnd::GotoClicked, this, &CAlertWindows::OnPopupGoto);
    m_popups[static_cast<size_t>(slot)] = popup;
  }
  // From here on the router calls this object. The destructor unregisters it so the router never
  // calls a destroyed object.
  router->SetWindows(this);
}

CAlertWindows::~CAlertWindows() {
  m_router->SetWindows(nullptr);
}

void CAlertWindows::ShowAlertCenter() {
  // An already shown centre is neither refreshed nor raised.
  if (m_center->isVisible()) return;
  m_center->Refresh();
  m_center->show();
  m_center->raise();
}

int CAlertWindows::ShownPopups() const {
  int shown = 0;
  for (const CAlertPopupWnd* popup : m_popups) shown += popup->isVisible() ? 1 : 0;
  return shown;
}

void CAlertWindows::OnLogChanged() {
  // A hidden centre is skipped, since ShowAlertCenter refreshes it when shown.
  if (m_center->isVisible()) m_center->Refresh();
}

void CAlertWindows::ShowPopup(int slot) {
  // Slots outside the pool are ignored.
  if (slot < 0 || slot >= kAlertPopupCount) return;
  CAlertPopupWnd* popup = m_popups[static_cast<size_t>(slot)];
  popup->SetText(m_router->Popups().Slot(slot).text);
  popup->ShowAlert();
}

void CAlertWindows::OnPopupClose(int slot) {
  m_router->Popups().Release(slot);
  m_popups[static_cast<size_t>(slot)]->PutBack();
}

void CAlertWindows::OnPopupGoto(int slot) {
  // The target is read while the slot still holds its alert, before the release.
  const CGotoChart target = GotoChartTarget(m_router->Popups().Slot(slot));
  m_router->Popups().Release(slot);
  m_popups[static_cast<size_t>(slot)]->PutBack();
  // The chart is reached only when the target allows it and a callback has been set.
  if (target.go && m_gotoChart) m_gotoChart(target.frame, target.workspaceNumber);
}
