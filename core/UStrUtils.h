#pragma once
// Text helpers. Texts are byte strings (UTF-8); comparisons are exact unless named
// otherwise.

#include <cstdint>
#include <string>
#include <vector>

#include "core/UTypes.h"

// Strips characters below code 33 from both ends, then splits at every occurrence of
// the delimiter; always adds the rest, so "" gives one empty piece and "a|b|" three.
void SplitString(const std::string& text, const std::string& delimiter, TStringList& list);
// Non-overlapping occurrences, searched from the left; 0 for an empty part.
int CountOccurrences(const std::string& part, const std::string& text);
bool TextContains(const std::string& text, const std::string& part);
// 1-based position of the last occurrence of c, -1 when absent.
int LastCharPos(const std::string& text, char c);
// After the last c; the whole text when c does not occur.
std::string TextAfterLastChar(const std::string& text, char c);
// After / before the first occurrence of marker; "" when it does not occur.
std::string TextAfter(const std::string& text, const std::string& marker);
std::string TextBefore(const std::string& text, const std::string& marker);
std::string TextBetween(const std::string& text, const std::string& startMarker, const std::string& endMarker);
std::string PadLeft(const std::string& text, int width, char c);
std::string RightChars(const std::string& text, int n);
std::string DropRightChars(const std::string& text, int n);
std::string RemoveTrailingChar(const std::string& text, char c);
std::vector<uint8_t> StringToBytes(const std::string& text);

std::string Trim(const std::string& text);  // characters below code 33 off both ends
std::string LowerCase(const std::string& text);  // ASCII only
std::string UpperCase(const std::string& text);  // ASCII only
// True when a and b are equal ignoring ASCII case.
bool SameText(const std::string& a, const std::string& b);

// Perl-compatible regular expressions (UTF-8; invalid UTF-8 in the text is tolerated).
// An invalid pattern raises Exception with the compiler's message.
// Every whole match, left to right; an empty match advances one character, so a
// pattern that matches empty text cannot loop.
void RegexMatches(const std::string& text, const std::string& pattern, TStringList& list);
// Capture groups 1..n of the first match; an unmatched group gives "".
void RegexGroups(const std::string& text, const std::string& pattern, TStringList& list);
