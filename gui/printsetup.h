// Print dialogs that work on a machine without a printer (most desktops): printing to a PDF
// file is always among the dialog's destinations, and when no printer is installed the dialog
// starts on it, with a PDF file in the home folder, and says why in its caption. User-interface
// thread only.
#pragma once

#include <QString>

class QPrintDialog;
class QPrinter;

inline constexpr const char* kPrintCaption = "Print";
inline constexpr const char* kNoPrinterCaption =
    "Print - no printer is installed: printing to a PDF file";
inline constexpr const char* kPrintPdfSuffix = ".pdf";

// Whether the machine has any printer installed.
bool HasPrinter();

// Readies `printer` before its dialog is made: with no printer installed, output goes to the
// PDF file named after `docName` in the home folder. Returns whether a printer is installed.
bool PreparePrinter(QPrinter& printer, const QString& docName);

// Offers printing to a PDF file in `dialog` and, when `hasPrinter` is false, says in its
// caption that no printer is installed.
void OfferPrintToFile(QPrintDialog& dialog, bool hasPrinter);
