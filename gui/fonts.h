// The faces the program draws reports, charts and PDFs with: font files it installs itself
// (Debian's fonts-liberation2, whose Sans has the advances of the classic report face), loaded
// by file into the application's font database, so a page lays out the same whatever fonts
// the machine has and however its font configuration maps names. Any thread that may make
// fonts (after the QGuiApplication exists).
#pragma once

#include <QFont>
#include <QString>

// The family the program draws with, and the folder and files it is loaded from.
inline constexpr const char* kProgramFontFamily = "Liberation Sans";
inline constexpr const char* kProgramFontFolder = "/usr/share/fonts/truetype/liberation2";
inline constexpr const char* kProgramFontFiles[] = {
    "LiberationSans-Regular.ttf",
    "LiberationSans-Bold.ttf",
    "LiberationSans-Italic.ttf",
    "LiberationSans-BoldItalic.ttf",
};

// Loads the program's font files into the application's font database, once; later calls
// return the first answer. False when a file is missing or unreadable (the face then falls
// back to what the machine maps the family to, and this is logged once).
bool LoadProgramFonts();

// The program's face (regular; size and weight are the caller's). Loads the fonts first. The
// font does not merge glyphs from other faces, so every text is measured and drawn with it.
QFont ProgramFont();
