/*
 * Loads the program's font files into the application font database under a once-only guard, and
 * builds the program's face from them. ProgramFont calls LoadProgramFonts first, so the family is
 * registered before a QFont names it.
 */
#include "gui/fonts.h"

#include <QFontDatabase>
#include <QStringList>
#include <mutex>

#include "base/log.h"

namespace {

bool LoadFontFiles() {
  bool all = true;
  for (const char* file : kProgramFontFiles) {
    const QString path = QString(kProgramFontFolder) + "/" + file;
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList families =
        id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    // A file counts only when its id is valid and it registers the expected family; each failing
    // file is logged and turns the result false, but the remaining files are still tried.
    if (!families.contains(kProgramFontFamily)) {
      LogPrintf("Font file %s could not be loaded", qPrintable(path));
      all = false;
    }
  }
  return all;
}

}  // namespace

bool LoadProgramFonts() {
  static std::once_flag once;
  static bool loaded = false;
  std::call_once(once, [] { loaded = LoadFontFiles(); });
  return loaded;
}

QFont ProgramFont() {
  LoadProgramFonts();
  QFont font(kProgramFontFamily);
  font.setFamilies(QStringList{kProgramFontFamily});
  font.setStyleHint(QFont::SansSerif);
  font.setStyleStrategy(QFont::NoFontMerging);
  return font;
}
