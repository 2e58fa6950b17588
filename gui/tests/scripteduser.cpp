/*
 * Test helpers that drive dialogs: CScriptedUser installs the process-wide modal-dialog hook when
 * constructed and removes it when destroyed, recording each dialog's caption and shown text and
 * then running the next queued action. The free helpers find buttons by their text, read a
 * dialog's text, handle events until a condition holds, and capture dialog pictures.
 */
#include "gui/tests/scripteduser.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "gui/msgdlg.h"

std::vector<std::string> ButtonTexts(QWidget* dialog) {
  std::vector<std::string> texts;
  for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
    texts.push_back(button->text().toStdString());
  }
  return texts;
}

void Click(QWidget* dialog, const char* text) {
  for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
    if (button->text() == QString::fromUtf8(text)) {
      button->click();
      return;
    }
  }
  ADD_FAILURE() << "no button " << text << " in " << dialog->windowTitle().toStdString();
}

std::string ShownText(QWidget* dialog) {
  if (const auto* box = qobject_cast<QMessageBox*>(dialog)) return box->text().toStdString();
  // A program dialog's text is found through a label whose object name is "text"; without such a
  // label the result is empty.
  const QLabel* label = dialog->findChild<QLabel*>(QStringLiteral("text"));
  return label != nullptr ? label->text().toStdString() : std::string();
}

bool ProcessEventsUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    // Each pass handles pending events for at most 20 ms, so done and the deadline are checked
    // again between passes.
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

void ExpectCapturedUnderCaption(QDialog* dialog, const std::string& caption,
                                const std::string& file) {
  dialog->show();
  EXPECT_EQ(dialog->windowTitle().toStdString(), caption);
  const QImage shot = dialog->grab().toImage();
  EXPECT_FALSE(shot.isNull()) << caption;
  EXPECT_GT(shot.width(), 100) << caption;
  EXPECT_TRUE(shot.save(QString::fromStdString(file))) << caption;
  dialog->hide();
}

CScriptedUser::CScriptedUser() {
  SetModalDialogHook([this](QDialog* dialog) {
    captions.push_back(dialog->windowTitle().toStdString());
    texts.push_back(ShownText(dialog));
    // A dialog with no action left is still recorded but stays open, and RunModalDialog then
    // rejects it.
    if (m_actions.empty()) return;
    const Action action = std::move(m_actions.front());
    m_actions.pop_front();
    action(dialog);
  });
}

CScriptedUser::~CScriptedUser() {
  SetModalDialogHook(nullptr);
}
