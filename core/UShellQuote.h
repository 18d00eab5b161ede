#pragma once
// Quoting of values for a POSIX shell command line (sh, bash, dash), for the shell files
// that run the console program with a logon's parameters.

#include <string>

#include "core/UTypes.h"

// The value between double quotes, with the four characters that keep a meaning inside
// double quotes ("\"", "$", "`" and "\\") escaped by a backslash, so that the shell
// hands the program exactly the value: no expansion, no command substitution, no end
// of the word. Other bytes (blanks, ";", "'", line ends, UTF-8) pass unchanged.
// A value with a NUL cannot be a shell word; the NUL and all after it are dropped.
std::string ShellDoubleQuote(const std::string& value);

// The words of one command line as the shell splits them, for lines such as the shell files
// hold: blanks and tabs separate words; double quotes (with ShellDoubleQuote's backslash
// escapes inside), single quotes and a backslash outside quotes are taken off. No
// expansion is made: "$HOME" stays as written.
TStringList ShellWords(const std::string& line);
