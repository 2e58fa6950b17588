// How the core talks to the user without showing anything itself: the program installs
// an implementation backed by its message dialogs, the command-line tool one that writes to
// standard error, and tests a recorder with scripted answers.
// User-interface thread only.
#pragma once

#include <string>
#include <vector>

class IUserPrompts {
 public:
  virtual ~IUserPrompts() = default;
  // A message with one button to close it.
  virtual void ShowMessage(const std::string& text) = 0;
  // A message in the toolkit's plain message box with an "OK" button, for the few texts that
  // are shown that way; where there is no such box it is a message like any other.
  virtual void ShowMessageBox(const std::string& text) { ShowMessage(text); }
  // A question; returns the index of the chosen button in `buttons`.
  virtual int Ask(const std::string& text, const std::vector<std::string>& buttons) = 0;
  // A short tone that signals a poor outcome without interrupting; the default is silent.
  virtual void Beep(int frequencyHz, int milliseconds) {}
};

// Installs the process-wide prompts (not owned); null restores the silent default, which
// shows nothing and answers every question with its first button.
// Both user-interface thread only; a search reports to the user after its workers finished.
void SetUserPrompts(IUserPrompts* prompts);
IUserPrompts& UserPrompts();
