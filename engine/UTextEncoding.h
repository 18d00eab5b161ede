#pragma once
// Named text encodings and whole-file text helpers. Text inside the system is UTF-8;
// files are decoded from their named encoding when read.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/UFileUtils.h"

class TIconv;

// One row of the encoding list: code name and display name.
struct TEncodingName {
  std::string Code;
  std::string Display;
};

// The 28 named encodings in list order.
const std::vector<TEncodingName>& EncodingDisplayNames();

// Code name of a code or display name: the part before " (", ASCII lower case, "-" removed.
std::string EncodingNameFromDisplay(const std::string& name);
// Display name of a code name; the name itself when it is not in the list.
std::string EncodingDisplayName(const std::string& codeName);

enum class TEncodingDecoder { Utf8, Utf16LE, Utf16BE, Ansi };
// "ucs2be" and "ucs2le" are UTF-16, "ansi" the default code page, everything else UTF-8
// (named code pages are converted to UTF-8 first).
TEncodingDecoder EncodingFromName(const std::string& name);

// True when the text, in ASCII lower case, is "auto detect".
bool IsAutoDetect(const std::string& text);

// Display name of the encoding guessed from the file's first bytes: the byte-order mark,
// else UTF-16 when the sample's byte pairs are mostly half zero, else UTF-8.
// A file that cannot be opened raises.
std::string DetectFileEncoding(const std::string& file);
// The same guess for bytes already read.
std::string DetectEncodingOfSample(const char* data, size_t size);

// Streaming decoder from a named encoding to UTF-8. Invalid input never stops it: each bad
// byte (a bad unit for UTF-16) becomes U+FFFD, and a zero byte is decoded like any other.
// "utf8" and "utf8bom" pass the bytes through unchanged. An unknown encoding raises.
class TTextDecoder {
public:
  explicit TTextDecoder(const std::string& encodingName);
  ~TTextDecoder();
  TTextDecoder(const TTextDecoder&) = delete;
  TTextDecoder& operator=(const TTextDecoder&) = delete;

  // Appends the UTF-8 text of the bytes to out. Unless last is set, a sequence cut at the
  // end is kept and completed by the next call.
  void Decode(const char* data, size_t size, std::string& out, bool last);
  // Starts again as new (drops a kept partial sequence).
  void Reset();

private:
  std::string code_;
  std::unique_ptr<TIconv> cd_;  // none for the UTF-8 pass-through
  size_t unit_ = 1;
  std::string kept_;
};

// Whole buffer decoded (no byte-order mark removed).
std::string DecodeText(const std::string& bytes, const std::string& encodingName);
// UTF-8 text encoded in the named encoding; "utf8bom" puts the mark in front, the UTF-16
// encodings write none. Invalid UTF-8 or a character the encoding cannot hold raises.
std::string EncodeText(const std::string& text, const std::string& encodingName);

// The whole file as UTF-8 text in the named encoding (empty: UTF-8; "Auto Detect": the
// detected one), its byte-order mark removed. A file that cannot be read raises.
std::string ReadTextFileInEncoding(const std::string& file, const std::string& encodingName);
// A leading UTF-8 mark is removed; a text that is exactly FE FF or FF FE becomes empty.
std::string StripBOM(const std::string& text);

// The file's lines (split at CR LF, LF or CR) joined with LF after every line.
std::string ReadTextFile(const std::string& file);
// Creates or replaces the file with the text's bytes and one LF; nothing for an empty name.
void WriteTextFile(const std::string& text, const std::string& file);
// "" when an empty text can be written to the file, else the error message.
std::string TryCreateFile(const std::string& file);
