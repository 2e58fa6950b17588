/*
 * Prepares printing on a machine with no printer installed by sending output to a PDF file;
 * PreparePrinter must run before the dialog is built, OfferPrintToFile on the dialog afterwards.
 */
#include "gui/printsetup.h"

#include <QDir>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

bool HasPrinter() {
  return !QPrinterInfo::availablePrinterNames().isEmpty();
}

bool PreparePrinter(QPrinter& printer, const QString& docName) {
  const bool hasPrinter = HasPrinter();
  if (!hasPrinter) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    // For a docName of "report" the output goes to report.pdf in the home folder.
    printer.setOutputFileName(QDir::home().filePath(docName + kPrintPdfSuffix));
  }
  return hasPrinter;
}

void OfferPrintToFile(QPrintDialog& dialog, bool hasPrinter) {
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  dialog.setWindowTitle(hasPrinter ? kPrintCaption : kNoPrinterCaption);
}
