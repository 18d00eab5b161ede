// fuzz-link: vk_desktop
// The update check's reply as a version: any text either reads as numbers that compare
// equal to themselves and read back the same when written out, or is refused.
#include <cstdlib>

#include <QStringList>

#include "desktop/dialogs/UVersion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QList<qulonglong> numbers;
  if (!ParseVersion(text, numbers)) return 0;
  if (numbers.isEmpty() || CompareVersions(numbers, numbers) != 0) abort();
  QStringList parts;
  for (qulonglong n : numbers) parts << QString::number(n);
  QList<qulonglong> again;
  if (!ParseVersion(parts.join(u'.'), again) || again != numbers) abort();
  return 0;
}
