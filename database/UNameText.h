#pragma once
// Small text routines shared by the dialects and the table creators (trimming and case
// folding are core's). Texts are UTF-8 bytes.

#include <string>
#include <vector>

#include "core/UStrUtils.h"

namespace vkdb {

bool StartsWith(const std::string& text, const std::string& prefix);
bool EndsWith(const std::string& text, const std::string& suffix);
bool Contains(const std::string& text, const std::string& part);
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);
// Splits at every `separator`, keeping empty pieces and blanks; "" gives one empty piece.
std::vector<std::string> Split(const std::string& text, char separator);
std::string Join(const std::vector<std::string>& parts, const std::string& separator);
// The longest prefix of at most `maxBytes` bytes that does not end inside a UTF-8
// character.
std::string CutUtf8(const std::string& text, size_t maxBytes);
// `text` enclosed in `open` and `close`, every `close` inside doubled.
std::string EncloseEscaped(const std::string& text, char open, char close);
// True when `text` is one identifier already enclosed in `open`...`close`, with every
// `close` inside doubled.
bool IsEnclosed(const std::string& text, char open, char close);

}  // namespace vkdb
