// fuzz-link: vk_desktop
// A value as the text views take it: what they may edit writes back byte for byte when
// nothing was typed, and what decodes as UTF-8 encodes back to the same bytes.
#include <cstdlib>

#include "desktop/fieldeditor/UTextFidelity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const TEditableText editable = TextForEditing(bytes);
  if (editable.ReadOnlyReason.isEmpty() && BytesFromEditedText(editable.Text, editable.LineEnd) != bytes) abort();
  QString text;
  if (DecodeTextValue(bytes, text) && text.toUtf8() != bytes) abort();
  return 0;
}
