// Small pieces the trade signal's settings windows share: remembered window sizes, and reading
// a number field under its rule (showing the rule's message and putting the cursor in the
// field when the value breaks it). User-interface thread only.
#pragma once

#include <QString>
#include <optional>

#include "tradesignal/ui/settingsform.h"

class QLineEdit;
class QWidget;

// The size `window` had when it was last closed under `name`, if any.
void RestoreWindowSize(QWidget* window, const char* name);
void SaveWindowSize(const QWidget* window, const char* name);

// The value of `edit` under `rule`; a bad value shows the rule's message, selects the field's
// text and gives nothing.
std::optional<double> ReadField(QLineEdit* edit, const CFieldRule& rule);
