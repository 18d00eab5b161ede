/*
 * Holds a settings file in memory as a list of sections, each with its lines in file order, and
 * writes it back from that list. Parse builds the list and Render turns it into text again, with
 * comments and unknown lines kept raw. Lookups walk the list and take the first name that matches.
 * The writing and erasing methods change the list and then call Changed, which saves the whole
 * file unless CacheUpdates leaves that to a later UpdateFile.
 */
#include "core/UIniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/UException.h"
#include "core/UStrUtils.h"
#include "core/USysUtils.h"

static std::string TrimBlanks(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// Blanks, and byte-order marks left by editors that prepend one to each saved line.
static std::string TrimName(const std::string& s) {
  std::string t = TrimBlanks(s);
  while (t.compare(0, 3, "\xEF\xBB\xBF") == 0) t = TrimBlanks(t.substr(3));
  return t;
}

static bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

TIniFile::TIniFile(std::string fileName, int fileMode, TLinkAtName link)
    : FFileName(std::move(fileName)), FFileMode(fileMode), FLinkAtName(link) {
  const int noFollow = link == TLinkAtName::Replace ? O_NOFOLLOW : 0;
  int fd = ::open(FFileName.c_str(), O_RDONLY | O_CLOEXEC | noFollow);
  if (fd < 0) {
    // Returning here leaves no sections, so the first write starts a new file. O_NOFOLLOW makes
    // open fail with ELOOP on a link at the name; without that flag ELOOP is a real error and
    // raises.
    if (errno == ENOENT || (noFollow && errno == ELOOP)) return;
    throw Exception("Cannot open settings file \"" + FFileName + "\": " + std::strerror(errno));
  }
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close may change errno, so it is saved for the message.
      int err = errno;
      ::close(fd);
      throw Exception("Cannot read settings file \"" + FFileName + "\": " + std::strerror(err));
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  Parse(text);
}

void TIniFile::Parse(const std::string& textIn) {
  std::string_view text(textIn);
  while (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  FSections.clear();
  // This nameless section takes the lines before the first header. Header is false, so FindSection
  // passes over it and its entries are kept but cannot be read by name.
  FSections.push_back(TSection{"", false, {}});
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line(text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos));
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    while (!line.empty() && line.back() == '\r') line.pop_back();  // CR LF files, stray CRs
    // The trimmed copy only decides what kind of line this is; the value is cut from the untrimmed
    // line. " Key = v " gives the key "Key" and the value " v ".
    std::string t = TrimName(line);
    // This test comes before the search for "=", so "[a=b]" is a header, while "[a]=b" is an entry
    // with the key "[a]".
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
      FSections.push_back(TSection{TrimBlanks(t.substr(1, t.size() - 2)), true, {}});
      continue;
    }
    TLine l;
    size_t eq = line.find('=');
    if (!t.empty() && t[0] != ';' && t[0] != '#' && eq != std::string::npos) {
      l.IsEntry = true;
      l.Key = TrimName(line.substr(0, eq));
      l.Value = line.substr(eq + 1);
    } else {
      l.Raw = line;
    }
    FSections.back().Lines.push_back(std::move(l));
  }
  // With no lines before the first header the nameless section is dropped, and an empty text
  // leaves no sections at all.
  if (FSections.front().Lines.empty()) FSections.erase(FSections.begin());
}

// Each line ends in LF, so CR LF files change to LF on a save and a last line without a break
// gains one. Blanks around keys and section names are gone too, as Parse trimmed them.
std::string TIniFile::Render() const {
  std::string out;
  for (const auto& s : FSections) {
    if (s.Header) out += "[" + s.Name + "]\n";
    for (const auto& l : s.Lines) {
      if (l.IsEntry)
        out += l.Key + "=" + l.Value + "\n";
      else
        out += l.Raw + "\n";
    }
  }
  return out;
}

// When a section name occurs twice, only the first is found, and entries under the second are not
// seen by key.
const TIniFile::TSection* TIniFile::FindSection(const std::string& name) const {
  for (const auto& s : FSections)
    if (s.Header && SameText(s.Name, name)) return &s;
  return nullptr;
}

TIniFile::TSection* TIniFile::FindSection(const std::string& name) {
  // The cast is valid because this overload runs on an object that is not const.
  return const_cast<TSection*>(static_cast<const TIniFile*>(this)->FindSection(name));
}

const TIniFile::TLine* TIniFile::FindEntry(const TSection& s, const std::string& key) const {
  for (const auto& l : s.Lines)
    if (l.IsEntry && SameText(l.Key, key)) return &l;
  return nullptr;
}

// The list is changed before this is called, so when the save raises, the new content stays in
// memory.
void TIniFile::Changed() {
  if (!CacheUpdates) UpdateFile();
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
  const TSection* s = FindSection(section);
  if (!s) return def;
  const TLine* l = FindEntry(*s, key);
  return l ? l->Value : def;
}

// The names and the value are checked before anything changes, so a rejected call leaves the
// content as it was.
void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  // A line break, or a "=" or "]" in a name, would change the structure of the file.
  if (HasLineBreak(section) || section.find(']') != std::string::npos || TrimBlanks(section) != section)
    throw Exception("Invalid settings section name \"" + section + "\"");
  // A key that starts with ";" or "#" would be read back as a comment, and one with "[" could turn
  // into a header: "[a" with the value "b]" gives "[a=b]".
  if (key.empty() || HasLineBreak(key) || key.find('=') != std::string::npos || TrimBlanks(key) != key ||
      key[0] == ';' || key[0] == '#' || key[0] == '[')
    throw Exception("Invalid settings key name \"" + key + "\"");
  if (HasLineBreak(value)) throw Exception("Settings value of \"" + key + "\" holds a line break");
  TSection* s = FindSection(section);
  if (!s) {
    FSections.push_back(TSection{section, true, {}});
    // Taken after push_back, which may move the sections and make earlier pointers invalid.
    s = &FSections.back();
  }
  if (auto* l = const_cast<TLine*>(FindEntry(*s, key))) {
    // An unchanged value returns before Changed, so the file is not written again.
    if (l->Value == value) return;
    l->Value = value;
  } else {
    // New keys go after the last entry, so trailing blank lines stay between sections.
    auto it = s->Lines.end();
    while (it != s->Lines.begin() && !(it - 1)->IsEntry && TrimBlanks((it - 1)->Raw).empty()) --it;
    TLine nl;
    nl.IsEntry = true;
    nl.Key = key;
    nl.Value = value;
    // For the lines "A=1", "; note" and a blank one, the new entry goes between the note and the
    // blank: only blank lines are stepped over.
    s->Lines.insert(it, std::move(nl));
  }
  Changed();
}

int64_t TIniFile::ReadInteger(const std::string& section, const std::string& key, int64_t def) const {
  std::string v = TrimBlanks(ReadString(section, key, ""));
  if (v.empty()) return def;
  int base = 10;
  size_t i = 0;
  bool neg = false;
  // The sign comes before the base prefix, so "-$1F" is read as "1F" in base 16 and gives -31.
  if (v[0] == '-' || v[0] == '+') {
    neg = v[0] == '-';
    i = 1;
  }
  if (v.compare(i, 1, "$") == 0) {
    base = 16;
    i += 1;
  } else if (v.size() > i + 1 && v[i] == '0' && (v[i + 1] == 'x' || v[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Nothing is left after a lone sign or prefix, such as "-" or "0x".
  if (i >= v.size()) return def;
  try {
    size_t used = 0;
    std::string digits = v.substr(i);
    // stoll accepts a sign of its own, so without this test "--5" would be read as 5.
    if (digits[0] == '-' || digits[0] == '+' || digits[0] == ' ') return def;
    long long r = std::stoll(digits, &used, base);
    // stoll stops at the first character it cannot use: "12abc" uses 2 of 5 characters and gives
    // def.
    if (used != digits.size()) return def;
    return neg ? -r : r;
  } catch (const std::exception&) {
    // stoll throws when there are no digits, as in "abc", and when the number does not fit; both
    // give def.
    return def;
  }
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int64_t value) {
  WriteString(section, key, std::to_string(value));
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  std::string v = ReadString(section, key, "");
  if (v.empty()) return def;
  // Only the first character counts: "no" is true, "0" and "01" are false.
  return v[0] != '0';
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

// keys is emptied even when the section does not exist, so results of an earlier call do not
// remain.
void TIniFile::ReadSection(const std::string& section, TStringList& keys) const {
  keys.clear();
  if (const TSection* s = FindSection(section))
    for (const auto& l : s->Lines)
      if (l.IsEntry) keys.push_back(l.Key);
}

void TIniFile::ReadSections(TStringList& sections) const {
  sections.clear();
  for (const auto& s : FSections)
    if (s.Header) sections.push_back(s.Name);
}

void TIniFile::ReadSectionValues(const std::string& section, TStringList& lines) const {
  lines.clear();
  if (const TSection* s = FindSection(section))
    for (const auto& l : s->Lines)
      if (l.IsEntry) lines.push_back(l.Key + "=" + l.Value);
}

bool TIniFile::SectionExists(const std::string& section) const { return FindSection(section) != nullptr; }

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  const TSection* s = FindSection(section);
  return s && FindEntry(*s, key);
}

// Removes every section of that name, where the lookups stop at the first; otherwise a second one
// would come into view. The file is saved once, after the loop, and not at all when nothing
// matched.
void TIniFile::EraseSection(const std::string& section) {
  bool any = false;
  for (auto it = FSections.begin(); it != FSections.end();) {
    if (it->Header && SameText(it->Name, section)) {
      it = FSections.erase(it);
      any = true;
    } else {
      ++it;
    }
  }
  if (any) Changed();
}

// Removes only the first match, so a repeated key further down becomes the one that is read.
void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  TSection* s = FindSection(section);
  if (!s) return;
  for (auto it = s->Lines.begin(); it != s->Lines.end(); ++it)
    if (it->IsEntry && SameText(it->Key, key)) {
      s->Lines.erase(it);
      Changed();
      // erase has made the iterator invalid, so the loop must not go on.
      return;
    }
}

void TIniFile::UpdateFile() { WriteFileAtomically(FFileName, Render(), FFileMode, FLinkAtName); }
