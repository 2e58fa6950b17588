// Test support for the program's dialogs: a scripted user who answers each modal dialog run
// through RunModalDialog, by typing into its fields and clicking its buttons, and the small
// look-ups the dialog tests share. User-interface thread only.
#pragma once

#include <QDialog>
#include <deque>
#include <functional>
#include <string>
#include <vector>

// The texts of a dialog's buttons, in layout order.
std::vector<std::string> ButtonTexts(QWidget* dialog);
// Clicks the button with `text`; a test failure when there is none.
void Click(QWidget* dialog, const char* text);
// The text a message dialog or message box shows.
std::string ShownText(QWidget* dialog);

// Runs the event loop until `done` holds; false when `ms` milliseconds passed first.
bool ProcessEventsUntil(const std::function<bool()>& done, int ms = 5000);

// Shows `dialog`, checks its caption and that its picture can be taken and saved at `file`,
// and hides it again.
void ExpectCapturedUnderCaption(QDialog* dialog, const std::string& caption,
                                const std::string& file);

// A user who answers the modal dialogs in turn: each opened dialog is recorded by its caption
// and gets the next scripted action; a dialog without one is left alone (and so rejected).
class CScriptedUser {
 public:
  using Action = std::function<void(QDialog*)>;
  CScriptedUser();
  ~CScriptedUser();
  void Then(Action action) { m_actions.push_back(std::move(action)); }
  void ThenClick(const char* button) {
    Then([button](QDialog* dialog) { Click(dialog, button); });
  }
  size_t Pending() const { return m_actions.size(); }

  std::vector<std::string> captions;
  std::vector<std::string> texts;

 private:
  std::deque<Action> m_actions;
};
