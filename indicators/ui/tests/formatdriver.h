// Test support: driving "Format Indicators" through its controls as a user does (choosing a
// kind in the list, typing into the values box) and finding its named controls.
// User-interface thread only.
#pragma once

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPlainTextEdit>
#include <algorithm>
#include <vector>

#include "indicators/ui/formatindicatorsdlg.h"

// The child control named `name`; a test failure when there is none.
template <class W>
W* Child(QWidget* parent, const char* name) {
  W* w = parent->findChild<W*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// Chooses `kind` in the dialog's kind list.
inline void ChooseKind(CFormatIndicatorsDlg& dlg, int kind) {
  const std::vector<int>& kinds = dlg.ListedKinds();
  const auto at = std::find(kinds.begin(), kinds.end(), kind);
  ASSERT_NE(at, kinds.end()) << kind;
  Child<QListWidget>(&dlg, "kinds")->setCurrentRow(static_cast<int>(at - kinds.begin()));
}

// Replaces the text of the values box.
inline void TypeValues(QWidget* dlg, const char* text) {
  Child<QPlainTextEdit>(dlg, "values")->setPlainText(text);
}
