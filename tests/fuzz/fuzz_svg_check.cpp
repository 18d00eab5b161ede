// fuzz-link: vk_desktop
// The picture view's check that an SVG refers to nothing outside itself, on any bytes: no
// crash, no hang; and an SVG held in another's data: reference is judged as it is alone
// (one small enough that the pictures it holds in turn cannot reach the depth looked into).
#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>

#include <cstdlib>

#include "desktop/fieldeditor/UAlterImageDBViewForm.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz_svg_check";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);  // the picture readers are plugins of the GUI library
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray svg(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const bool alone = SvgIsSelfContained(svg);
  QBuffer buffer(&svg);
  buffer.open(QIODevice::ReadOnly);
  if (size > 512 || QImageReader::imageFormat(&buffer) != "svg") return 0;
  const QByteArray outer = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><image href='data:image/svg+xml;base64," +
                           svg.toBase64() + "'/></svg>";
  if (SvgIsSelfContained(outer) != alone) abort();
  return 0;
}
