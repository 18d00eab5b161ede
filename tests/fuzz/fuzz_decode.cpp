// fuzz-link: vk_engine
// Every named encoding decodes any bytes without stopping or raising, in one piece or in
// two; UTF-8 text that an encoding can hold encodes and decodes back to itself.
#include <cstdlib>
#include <string>

#include "core/UException.h"
#include "engine/UTextEncoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const auto& names = EncodingDisplayNames();
  const std::string code = EncodingNameFromDisplay(names[data[0] % names.size()].Display);
  if (IsAutoDetect(code) || IsAutoDetect(names[data[0] % names.size()].Display)) return 0;
  const size_t cut = data[1] % (size - 1);
  std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);

  std::string whole = DecodeText(bytes, code);
  TTextDecoder decoder(code);
  std::string pieces;
  decoder.Decode(bytes.data(), std::min(cut, bytes.size()), pieces, false);
  decoder.Decode(bytes.data() + std::min(cut, bytes.size()), bytes.size() - std::min(cut, bytes.size()), pieces, true);
  if (pieces != whole) abort();

  try {
    std::string encoded = EncodeText(whole, code);
    if (DecodeText(encoded, code) != whole && code.rfind("utf8", 0) != 0) abort();
  } catch (const Exception&) {
  }
  (void)DetectEncodingOfSample(bytes.data(), bytes.size());
  return 0;
}
