// fuzz-link: vk_desktop
// The RTF reader on any bytes: no crash, no hang, no leak; what it reads writes back as
// RTF that reads to the same text (but for control characters, which RTF text cannot hold).
#include <QGuiApplication>
#include <QTextDocument>

#include <cstdlib>

namespace {
QString Printable(QString text) {
  text.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != u'\n'; });
  return text;
}
}  // namespace

#include "desktop/fieldeditor/widgets/URtf.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz_rtf";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);  // fonts of the document need a GUI application
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray rtf(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QTextDocument doc;
  ReadRtf(rtf, doc);
  const QByteArray written = WriteRtf(doc);
  QTextDocument back;
  ReadRtf(written, back);
  if (Printable(back.toPlainText()) != Printable(doc.toPlainText())) abort();
  return 0;
}
