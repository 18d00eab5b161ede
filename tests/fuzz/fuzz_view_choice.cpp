// fuzz-link: vk_desktop
// The field editor's choice of a view by content, and its check of what a view can hold,
// on any value: no crash, no hang; a view that cannot hold the value says what, and the
// view chosen instead holds it. HTML is also read by Qt as the view reads it, and the
// tables Qt built are counted: no crash, no hang there either.
#include <QGuiApplication>

#include <cstdlib>
#include <string>

#include "desktop/app/UQtText.h"
#include "desktop/fieldeditor/UHtmlDBViewForm.h"
#include "desktop/fieldeditor/UViewSelection.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz_view_choice";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);  // fonts of the document need a GUI application
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string value(reinterpret_cast<const char*>(data), size);
  for (TFieldType type : {ftBlob, ftMemo, ftWideMemo, ftFmtMemo, ftOraClob, ftString}) {
    TValueProbe probe;
    probe.Null = false;
    probe.Size = static_cast<int64_t>(size);
    probe.Head = value.substr(0, PictureHeadBytes);
    probe.Tail = [&] { return value.size() > XmlTailBytes ? value.substr(value.size() - XmlTailBytes) : value; };
    probe.IsPicture = [] { return false; };
    const TViewKind kind = SelectBlobView(type, probe);
    std::string why;
    const TViewKind shown = ViewThatHolds(kind, value, why);
    if ((shown == kind) != why.empty()) abort();
    if (!WhatViewCannotHold(shown, value).empty()) abort();
  }
  if (WhatViewCannotHold(TViewKind::Html, value).empty()) {
    TSealedDocument document;
    document.setHtml(QStr(value));
    (void)WhatLayoutCannotHold(document);
  }
  return 0;
}
