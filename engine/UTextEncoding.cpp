/*
 * Converts text between the UTF-8 held in memory and the encodings of files, and reads and writes
 * whole text files. A display or code name is first reduced to a code, which is then mapped to an
 * iconv name; an empty iconv name means the bytes pass through unconverted. Decoding replaces bad
 * input with a mark and goes on, while encoding raises an Exception at the first character it
 * cannot convert. A TTextDecoder keeps a cut sequence between calls, so the pieces of one text
 * must come in order and the final call must pass last = true.
 */
#include "engine/UTextEncoding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "core/UException.h"
#include "core/UFileUtils.h"
#include "core/UIconv.h"

namespace {

// Each code must equal what EncodingNameFromDisplay makes of its display name ("ISO-8859-15 (Latin
// 9)" gives "iso885915"), because lookups compare codes exactly.
const std::vector<TEncodingName> kEncodings = {
    {"utf8", "UTF-8"},
    {"utf8bom", "UTF-8BOM"},
    {"ansi", "ANSI"},
    {"cp1250", "CP1250 (Central European)"},
    {"cp1251", "CP1251 (Cyrillic)"},
    {"cp1252", "CP1252 (Western European)"},
    {"cp1253", "CP1253 (Greek)"},
    {"cp1254", "CP1254 (Turkish )"},
    {"cp1255", "CP1255 (Hebrew)"},
    {"cp1256", "CP1256 (Arabic)"},
    {"cp1257", "CP1257 (Baltic)"},
    {"cp1258", "CP1258 (Vietnamese)"},
    {"cp437", "CP437 (United States)"},
    {"cp850", "CP850 (Western European)"},
    {"cp852", "CP852 (Central European)"},
    {"cp866", "CP866 (Cyrillic)"},
    {"cp874", "CP874 (Thai)"},
    {"cp932", "CP932 (Japanese)"},
    {"cp936", "CP936 (Chinese Simplified)"},
    {"cp949", "CP949 (Korean)"},
    {"cp950", "CP950 (Chinese Traditional)"},
    {"iso88591", "ISO-8859-1 (Western European)"},
    {"iso88592", "ISO-8859-2 (Central European)"},
    {"iso885915", "ISO-8859-15 (Latin 9)"},
    {"koi8", "KOI-8 (Cyrillic)"},
    {"macintosh", "Macintosh (Western European)"},
    {"ucs2le", "UCS-2LE (Unicode Little Endian)"},
    {"ucs2be", "UCS-2BE (Unicode Big Endian)"},
};

// U+FFFD in UTF-8, put in place of input that cannot be decoded.
const char kReplacement[] = "\xEF\xBF\xBD";

// The system's default code page, from the locale variables; UTF-8 when they name none.
std::string DefaultCharset() {
  // The first variable that is set and not empty decides, even when it names no charset: LC_ALL=C
  // gives UTF-8 whatever LANG holds. "de_DE.ISO-8859-15@euro" yields "ISO-8859-15", used only if
  // iconv can convert it to UTF-8.
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    std::string s(v);
    auto dot = s.find('.');
    if (dot == std::string::npos) return "UTF-8";
    std::string cs = s.substr(dot + 1);
    auto at = cs.find('@');
    if (at != std::string::npos) cs.resize(at);
    if (cs.empty()) return "UTF-8";
    return TIconv::Available(cs, "UTF-8") ? cs : "UTF-8";
  }
  return "UTF-8";
}

// The iconv name of a code name; "" for the UTF-8 pass-through. The UCS-2 names map to
// UTF-16 because iconv's UCS-2 cannot carry characters beyond the basic plane.
std::string IconvName(const std::string& code) {
  if (code == "utf8" || code == "utf8bom") return "";
  if (code == "ansi") return DefaultCharset();
  if (code == "ucs2le") return "UTF-16LE";
  if (code == "ucs2be") return "UTF-16BE";
  if (code == "iso88591") return "ISO-8859-1";
  if (code == "iso88592") return "ISO-8859-2";
  if (code == "iso885915") return "ISO-8859-15";
  if (code == "koi8") return "KOI8-R";
  if (code == "macintosh") return "MACINTOSH";
  // A code page must be in the table to be accepted: "cp1252" becomes "CP1252", while an unlisted
  // number falls through to the exception.
  if (code.size() > 2 && code.compare(0, 2, "cp") == 0) {
    for (const auto& e : kEncodings)
      if (e.Code == code) return "CP" + code.substr(2);
  }
  throw Exception(fmt::format("Unsupported encoding \"{}\"", code));
}

// An empty name counts as UTF-8; an unknown one passes through here and is refused by IconvName.
std::string ResolveCode(const std::string& encodingName) {
  std::string code = EncodingNameFromDisplay(encodingName);
  return code.empty() ? std::string("utf8") : code;
}


}  // namespace

const std::vector<TEncodingName>& EncodingDisplayNames() { return kEncodings; }

// Cuts the name at " (", drops hyphens and lowers ASCII letters, so "KOI-8 (Cyrillic)" gives
// "koi8". A code name comes out unchanged, so callers may pass either form.
std::string EncodingNameFromDisplay(const std::string& name) {
  std::string s = name;
  auto p = s.find(" (");
  if (p != std::string::npos) s.resize(p);
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == '-') continue;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

std::string EncodingDisplayName(const std::string& codeName) {
  for (const auto& e : kEncodings)
    if (e.Code == codeName) return e.Display;
  return codeName;
}

TEncodingDecoder EncodingFromName(const std::string& name) {
  std::string code = EncodingNameFromDisplay(name);
  if (code == "ucs2be") return TEncodingDecoder::Utf16BE;
  if (code == "ucs2le") return TEncodingDecoder::Utf16LE;
  if (code == "ansi") return TEncodingDecoder::Ansi;
  return TEncodingDecoder::Utf8;
}

bool IsAutoDetect(const std::string& text) {
  std::string s = text;
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s == "auto detect";
}

// Returns a display name, not a code. Byte order marks are tested first; zero bytes are counted
// only when there is no mark, and a sample without either gives UTF-8.
std::string DetectEncodingOfSample(const char* data, size_t size) {
  auto b = reinterpret_cast<const unsigned char*>(data);
  std::string code = "utf8";
  if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    code = "utf8bom";
  } else if (size >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    code = "ucs2le";
  } else if (size >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    code = "ucs2be";
  } else if (size >= 2 && std::memchr(data, 0, size)) {
    // No mark: text in UTF-16 has one zero byte in most pairs, always on the same side.
    size_t pairs = size / 2, le = 0, be = 0;
    for (size_t i = 0; i + 1 < size; i += 2) {
      if (b[i] != 0 && b[i + 1] == 0) ++le;
      if (b[i] == 0 && b[i + 1] != 0) ++be;
    }
    // One side must lead and cover at least half of the pairs. The bytes "A", 0, "B", 0 give pairs
    // = 2 and le = 2, hence UCS-2LE; a tie stays UTF-8.
    if (le > be && le * 2 >= pairs) code = "ucs2le";
    else if (be > le && be * 2 >= pairs) code = "ucs2be";
  }
  return EncodingDisplayName(code);
}

std::string DetectFileEncoding(const std::string& file) {
  TFdCloser f{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.Fd < 0) throw Exception(FileErrorText("Unable to open file", file, errno));
  char buf[4096];
  size_t got = 0;
  // A read may return fewer bytes than asked, so the loop goes on until the buffer is full or the
  // file ends. An empty file leaves got at 0 and is reported as UTF-8.
  while (got < sizeof buf) {
    ssize_t n = ::read(f.Fd, buf + got, sizeof buf - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Exception(FileErrorText("Unable to read file", file, errno));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return DetectEncodingOfSample(buf, got);
}

TTextDecoder::TTextDecoder(const std::string& encodingName) : code_(ResolveCode(encodingName)) {
  std::string from = IconvName(code_);
  if (from.empty()) return;
  cd_ = std::make_unique<TIconv>(from, "UTF-8", fmt::format("Unsupported encoding \"{}\"", encodingName));
  // The smallest step in bytes when skipping bad input: two for UTF-16, so that later units stay
  // aligned.
  unit_ = (code_ == "ucs2le" || code_ == "ucs2be") ? 2 : 1;
}

TTextDecoder::~TTextDecoder() = default;

void TTextDecoder::Reset() {
  kept_.clear();
  if (cd_) cd_->Reset();
}

void TTextDecoder::Decode(const char* data, size_t size, std::string& out, bool last) {
  if (!cd_) {
    out.append(data, size);
    return;
  }
  std::string joined;
  // Bytes kept from the previous call go in front of the new ones. The joined string must live
  // until the loop ends, since data points into it.
  if (!kept_.empty()) {
    joined = std::move(kept_);
    kept_.clear();
    joined.append(data, size);
    data = joined.data();
    size = joined.size();
  }
  const char* in = data;
  size_t inLeft = size;
  while (inLeft > 0) {
    TIconv::TStop stop = cd_->Convert(in, inLeft, out);
    if (stop == TIconv::TStop::Done) break;
    if (stop == TIconv::TStop::Incomplete) {
      // A sequence cut at the end of the input: completed by the next call, unless none comes.
      if (!last) {
        kept_.assign(in, inLeft);
      } else {
        // One mark for each unit begun, rounded up: 3 bytes left in UTF-16 give (3 + 2 - 1) / 2 =
        // 2 marks.
        for (size_t n = (inLeft + unit_ - 1) / unit_; n > 0; --n) out += kReplacement;
      }
      break;
    }
    // Invalid input: one unit becomes one mark, and the converter is reset before it resumes at
    // the next unit.
    size_t skip = std::min(unit_, inLeft);
    out += kReplacement;
    in += skip;
    inLeft -= skip;
    cd_->Reset();
  }
  if (last) cd_->Finish(out);
}

std::string DecodeText(const std::string& bytes, const std::string& encodingName) {
  TTextDecoder decoder(encodingName);
  std::string out;
  decoder.Decode(bytes.data(), bytes.size(), out, true);
  return out;
}

std::string EncodeText(const std::string& text, const std::string& encodingName) {
  std::string code = ResolveCode(encodingName);
  std::string to = IconvName(code);
  // Only "utf8bom" gets a mark in front; the UTF-16 names used here state their byte order, so
  // iconv adds none.
  if (to.empty()) return code == "utf8bom" ? "\xEF\xBB\xBF" + text : text;
  TIconv cd("UTF-8", to, fmt::format("Unsupported encoding \"{}\"", encodingName));
  std::string out;
  size_t at = 0;
  if (!cd.ConvertAll(text, out, true, "", 1, &at))
    throw Exception(fmt::format("Cannot encode the text in {}: {} at byte {}", EncodingDisplayName(code),
                                "no such character or invalid UTF-8", at));
  return out;
}

std::string ReadTextFileInEncoding(const std::string& file, const std::string& encodingName) {
  std::string name = IsAutoDetect(encodingName) ? DetectFileEncoding(file) : encodingName;
  TTextDecoder decoder(name);
  std::string bytes = ReadFileBytes(file);
  std::string text;
  decoder.Decode(bytes.data(), bytes.size(), text, true);
  // Stripping after decoding covers UTF-16 too, whose mark has by then become the same three UTF-8
  // bytes.
  return StripBOM(text);
}

std::string StripBOM(const std::string& text) {
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) return text.substr(3);
  if (text == "\xFE\xFF" || text == "\xFF\xFE") return "";
  return text;
}

// Does no decoding. CR LF and a lone CR become LF, and a missing final newline is added: "a\r\nb"
// gives "a\nb\n". An empty file stays empty.
std::string ReadTextFile(const std::string& file) {
  std::string bytes = ReadFileBytes(file);
  std::string text;
  text.reserve(bytes.size() + 1);
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\r') {
      text += '\n';
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      text += c;
    }
  }
  if (!text.empty() && text.back() != '\n') text += '\n';
  return text;
}

// Replaces the file's content and adds a newline even when the text already ends with one. An
// empty file name does nothing and raises no error.
void WriteTextFile(const std::string& text, const std::string& file) {
  if (file.empty()) return;
  TFdCloser f{::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
  if (f.Fd < 0) throw Exception(FileErrorText("Unable to create file", file, errno));
  std::string data = text + "\n";
  if (int err = WriteAllBytes(f.Fd, data); err != 0)
    throw Exception(FileErrorText("Unable to write file", file, err));
  int fd = f.Fd;
  // The descriptor is taken from the closer and closed by hand, because a write error may show up
  // only at close and must be reported.
  f.Fd = -1;
  if (::close(fd) != 0) throw Exception(FileErrorText("Unable to write file", file, errno));
}

// Returns "" on success, otherwise the error message. An existing file is truncated, and the file
// is left holding a single newline.
std::string TryCreateFile(const std::string& file) {
  try {
    // Tested here because WriteTextFile returns quietly for an empty name, which would look like
    // success.
    if (file.empty()) return "Unable to create file \"\": empty file name";
    WriteTextFile("", file);
    return "";
  } catch (const std::exception& e) {
    return e.what();
  }
}
