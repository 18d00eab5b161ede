// fuzz-link: vk_desktop
// A font or colour text as the settings file keeps it (a file the user may edit): any text
// reads without a crash, and what it reads writes out to a text that reads back the same.
#include <QGuiApplication>

#include <cstdlib>

#include "desktop/fieldeditor/UViewSelection.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz_font_text";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);  // a font needs a GUI application
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // As the program reads a setting: over its defaults.
  QFont font;
  QColor colour(Qt::black);
  StringToFont(text, font, &colour);
  const QString written = FontToString(font, &colour);
  QFont again;
  QColor againColour(Qt::black);
  StringToFont(written, again, &againColour);
  // A family name with a quote or a comma in it cannot be told from the end of the name
  // (and Qt takes a comma as a list of families); no installed font is named so.
  const QString family = font.family();
  if (!family.contains(u'"') && !family.contains(u',') && FontToString(again, &againColour) != written) abort();

  QColor c;
  if (StringToColour(text, c)) {
    QColor back;
    if (!StringToColour(ColourToString(c), back) || back != c) abort();
  }
  return 0;
}
