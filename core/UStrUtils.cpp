// Searches, cuts, pads and case-folds byte strings and runs regular expressions over them. The
// plain helpers work on their arguments alone; positions and widths count bytes, so a non-ASCII
// UTF-8 letter counts as more than one. The two regex functions share one path: Compile hands out
// the calling thread's cached pattern with its match buffer, pcre2_match fills the buffer, and the
// offsets found there are cut out of the text. The define must come before pcre2.h, which needs it
// to select the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "core/UStrUtils.h"

#include <pcre2.h>

#include <memory>

#include "core/UException.h"

void SplitString(const std::string& text, const std::string& delimiter, TStringList& list) {
  list.clear();
  // Only the two ends are trimmed, not the pieces: " a, b " split at "," gives "a" and " b".
  std::string rest = Trim(text);
  // An empty delimiter would be found at position 0 again and again without using up any text, so
  // the loop below would not end.
  if (delimiter.empty()) {
    list.push_back(rest);
    return;
  }
  size_t p;
  while ((p = rest.find(delimiter)) != std::string::npos) {
    list.push_back(rest.substr(0, p));
    rest.erase(0, p + delimiter.size());
  }
  list.push_back(rest);
}

int CountOccurrences(const std::string& part, const std::string& text) {
  // An empty part is found at once and the step below would be 0, so the loop would not end.
  if (part.empty()) return 0;
  int n = 0;
  // Steps past the whole hit: "aa" counts once in "aaa" and twice in "aaaa".
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + part.size())) ++n;
  return n;
}

bool TextContains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int LastCharPos(const std::string& text, char c) {
  size_t p = text.rfind(c);
  return p == std::string::npos ? -1 : static_cast<int>(p) + 1;
}

std::string TextAfterLastChar(const std::string& text, char c) {
  size_t p = text.rfind(c);
  return p == std::string::npos ? text : text.substr(p + 1);
}

std::string TextAfter(const std::string& text, const std::string& marker) {
  size_t p = text.find(marker);
  return p == std::string::npos ? std::string() : text.substr(p + marker.size());
}

std::string TextBefore(const std::string& text, const std::string& marker) {
  size_t p = text.find(marker);
  return p == std::string::npos ? std::string() : text.substr(0, p);
}

std::string TextBetween(const std::string& text, const std::string& startMarker, const std::string& endMarker) {
  // The end marker is searched only behind the start marker, so "]a[b]" between "[" and "]" gives
  // "b"; if either is missing the result is "".
  return TextBefore(TextAfter(text, startMarker), endMarker);
}

std::string PadLeft(const std::string& text, int width, char c) {
  // Pads but does not cut: "7" at width 3 with '0' becomes "007". Testing for width <= 0 first
  // keeps a negative width from turning into a huge size_t.
  if (width <= 0 || text.size() >= static_cast<size_t>(width)) return text;
  return std::string(static_cast<size_t>(width) - text.size(), c) + text;
}

std::string RightChars(const std::string& text, int n) {
  if (n <= 0) return "";
  if (static_cast<size_t>(n) >= text.size()) return text;
  return text.substr(text.size() - static_cast<size_t>(n));
}

// The counterpart of RightChars: for the same n, this result followed by that one is the whole
// text again, also when n is negative or beyond the length.
std::string DropRightChars(const std::string& text, int n) {
  if (n <= 0) return text;
  if (static_cast<size_t>(n) >= text.size()) return "";
  return text.substr(0, text.size() - static_cast<size_t>(n));
}

std::string RemoveTrailingChar(const std::string& text, char c) {
  if (!text.empty() && text.back() == c) return text.substr(0, text.size() - 1);
  return text;
}

std::vector<uint8_t> StringToBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::string Trim(const std::string& text) {
  // The bytes are compared as unsigned char; where char is signed, UTF-8 bytes from 0x80 up would
  // be negative, count as below 33 and be stripped.
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) < 33) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) < 33) --e;
  return text.substr(b, e - b);
}

std::string LowerCase(const std::string& text) {
  std::string r = text;
  for (auto& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

std::string UpperCase(const std::string& text) {
  std::string r = text;
  for (auto& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

bool SameText(const std::string& a, const std::string& b) {
  // Folding ASCII case does not change the length, so different sizes already decide the answer.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

namespace {
struct CodeFree {
  void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchFree {
  void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};
using CodePtr = std::unique_ptr<pcre2_code, CodeFree>;
using MatchPtr = std::unique_ptr<pcre2_match_data, MatchFree>;

CodePtr CompileNew(const std::string& pattern) {
  int err = 0;
  PCRE2_SIZE off = 0;
  pcre2_code* c = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &err, &off, nullptr);
  if (!c) {
    PCRE2_UCHAR msg[256];
    pcre2_get_error_message(err, msg, sizeof msg);
    throw Exception("Invalid regular expression \"" + pattern + "\" at " + std::to_string(off) + ": " +
                    reinterpret_cast<const char*>(msg));
  }
  return CodePtr(c);
}

// The last compiled expression of this thread: callers match one pattern against many
// names in a row.
struct TCompiled {
  std::string Pattern;
  CodePtr Code;
  // Created from Code and sized for its groups, so the two must be replaced together.
  MatchPtr Match;
};

// The reference points into the thread's single slot: a later call with another pattern frees the
// code and buffer behind it, and the next match overwrites the offsets.
TCompiled& Compile(const std::string& pattern) {
  thread_local TCompiled last;
  // Testing Code too covers a first call with an empty pattern, which would equal the still empty
  // Pattern.
  if (!last.Code || last.Pattern != pattern) {
    // Both objects are made before the slot is changed, so an invalid pattern raises here and
    // leaves the previous entry intact.
    CodePtr code = CompileNew(pattern);
    MatchPtr md(pcre2_match_data_create_from_pattern(code.get(), nullptr));
    last.Pattern = pattern;
    last.Match = std::move(md);
    last.Code = std::move(code);
  }
  return last;
}

// Length of the UTF-8 character starting at pos (1 for a stray byte).
size_t CharLen(const std::string& s, size_t pos) {
  unsigned char c = static_cast<unsigned char>(s[pos]);
  // The lead byte tells the length: 0xC3 announces two bytes. The checks below fall back to 1 when
  // the text ends too early or a following byte is not of the form 10xxxxxx.
  size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  if (pos + n > s.size()) return 1;
  for (size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(s[pos + i]) & 0xC0) != 0x80) return 1;
  return n;
}
}  // namespace

void RegexMatches(const std::string& text, const std::string& pattern, TStringList& list) {
  list.clear();
  // Returns before the pattern is compiled, so empty text gives no match even for a pattern that
  // accepts it.
  if (text.empty()) return;
  TCompiled& c = Compile(pattern);
  pcre2_code* code = c.Code.get();
  pcre2_match_data* md = c.Match.get();
  size_t start = 0;
  while (start <= text.size()) {
    int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start, 0, md,
                         nullptr);
    if (rc < 0) {
      if (rc == PCRE2_ERROR_NOMATCH) break;
      throw Exception("Regular expression \"" + pattern + "\" failed (code " + std::to_string(rc) + ")");
    }
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    size_t b = ov[0], e = ov[1];
    if (e < b) break;  // \K tricks can report an end before the start
    list.push_back(text.substr(b, e - b));
    // "a*" on "aab" gives "aa", then an empty match at 2 and another at 3; start goes 0, 2, 3, 4,
    // and 4 is past the size, which ends the loop.
    if (e > b && e > start) {
      start = e;
    } else {  // an empty match (or no progress): step over one character so the search moves on
      size_t at = e > start ? e : start;
      start = at < text.size() ? at + CharLen(text, at) : text.size() + 1;
    }
  }
}

void RegexGroups(const std::string& text, const std::string& pattern, TStringList& list) {
  list.clear();
  if (text.empty()) return;
  TCompiled& c = Compile(pattern);
  pcre2_code* code = c.Code.get();
  pcre2_match_data* md = c.Match.get();
  int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, md, nullptr);
  if (rc < 0) {
    if (rc == PCRE2_ERROR_NOMATCH) return;
    throw Exception("Regular expression \"" + pattern + "\" failed (code " + std::to_string(rc) + ")");
  }
  uint32_t groups = 0;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
  PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
  for (uint32_t g = 1; g <= groups; ++g) {
    PCRE2_SIZE b = ov[2 * g], e = ov[2 * g + 1];
    // rc is one more than the highest group that took part, and offsets from there on are not
    // read. "(a)|(b)" on "a" gives rc 2, so group 2 is empty; on "b" rc is 3 and group 1 is
    // PCRE2_UNSET.
    if (static_cast<int>(g) >= rc || b == PCRE2_UNSET || e < b)
      list.emplace_back();
    else
      list.push_back(text.substr(b, e - b));
  }
}
