/*
 * Stateless text functions: SQL or a figure goes in, a cleaned string, a position or a yes/no
 * answer comes out. ReturnsRows and ChangesRows share one route: Trim drops the outer blanks,
 * LowerFirstWord takes the leading letters, and the result is looked up in a fixed list. Bracket
 * removal goes through the lexer instead, because a plain search could not tell a name from a
 * string. Input that does not fit mostly comes back unchanged rather than raising an error.
 */
#include "desktop/query/USqlText.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "database/dac/USqlLexer.h"

namespace SqlText {
namespace {

// The cast is needed because isspace is undefined for negative values, which bytes above 0x7F are
// where char is signed.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Stops at the first character that is no letter: "SELECT*" gives "select", while "(select 1)"
// gives an empty word that matches no list.
std::string LowerFirstWord(const std::string& s)
{
    const std::string t = Trim(s);
    std::string word;
    for (char c : t) {
        if (!std::isalpha(static_cast<unsigned char>(c)))
            break;
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return word;
}

}  // namespace

bool IsQueryText(const std::string& sql)
{
    const std::string t = Trim(sql);
    if (t.size() < 6)
        return false;
    std::string head = t.substr(0, 6);
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return head == "select";
}

std::string QueryText(const std::string& sql)
{
    std::string t = Trim(sql);
    // Blanks before the semicolon stay: "select 1 ;" becomes "select 1 ".
    if (!t.empty() && t.back() == ';')
        t.pop_back();
    return t;
}

std::string WithoutNameBrackets(const std::string& sql)
{
    std::string out;
    out.reserve(sql.size());
    TSqlLexer lexer(sql, TScriptDialect::Generic);
    TSqlToken t;
    while (lexer.Next(t)) {
        if (t.Kind == TSqlTokenKind::QuotedName && sql[t.Begin] == '[')
            out += lexer.Unquoted(t);
        else
            out.append(sql, t.Begin, t.End - t.Begin);
    }
    return out;
}

std::string FirstLine(const std::string& text)
{
    const size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

std::string RecordsText(long long records, double seconds)
{
    char buf[96];
    if (records < 0)
        std::snprintf(buf, sizeof buf, "Records not counted, %.3f seconds.", seconds);
    else
        std::snprintf(buf, sizeof buf, "%lld records, %.3f seconds.", records, seconds);
    return buf;
}

std::string SecondsText(double seconds)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", seconds);
    return std::string(buf) + " seconds. ";
}

bool ReturnsRows(const std::string& statement)
{
    static const char* const words[] = {"select", "with", "values", "pragma", "show", "explain", "describe", "desc"};
    const std::string w = LowerFirstWord(statement);
    return std::any_of(std::begin(words), std::end(words), [&](const char* x) { return w == x; });
}

bool ChangesRows(const std::string& statement)
{
    static const char* const words[] = {"insert", "update", "delete", "merge", "replace"};
    const std::string w = LowerFirstWord(statement);
    return std::any_of(std::begin(words), std::end(words), [&](const char* x) { return w == x; });
}

std::string RowsAffectedText(long long rows)
{
    return rows == 1 ? std::string("1 row affected.") : std::to_string(rows) + " rows affected.";
}

size_t StatementOffset(const std::string& script, size_t line, const std::string& statementText)
{
    size_t pos = 0;
    for (size_t l = 1; l < line; ++l) {
        pos = script.find('\n', pos);
        if (pos == std::string::npos)
            return script.size();
        ++pos;
    }
    // The statement's first characters on its line (it may be preceded by another one).
    const size_t lineEnd = std::min(script.find('\n', pos), script.size());
    const std::string head = statementText.substr(0, std::min(statementText.size(), lineEnd - pos));
    const size_t at = head.empty() ? std::string::npos : script.find(head, pos);
    // A match beyond the line's end belongs to later text, so the start of the line is returned
    // instead.
    return at == std::string::npos || at > lineEnd ? pos : at;
}

std::string FormatNumber(const std::string& value, const std::string& format)
{
    if (format.empty() || value.empty())
        return value;
    // from_chars and to_chars ignore the C locale, which the application takes from the
    // user's environment: a German one would read "1.5" as 1 and write "1,5".
    double v = 0;
    const char* first = value.data();
    const char* last = value.data() + value.size();
    if (*first == '+')
        ++first;
    const auto [end, ec] = std::from_chars(first, last, v);
    // The number must fill the whole text: "12abc" stops at the "a" and is returned as it came, as
    // are infinities and NaN.
    if (ec != std::errc() || end != last || !std::isfinite(v))
        return value;
    const size_t dot = format.find('.');
    if (dot == std::string::npos) {
        // An integer field: its own digits, which a double could round.
        if (value.find_first_of(".eE") == std::string::npos)
            return value;
        v = std::nearbyint(v);
    }
    const int decimals =
        dot == std::string::npos ? 0 : static_cast<int>(std::count(format.begin() + static_cast<long>(dot), format.end(), '#'));
    // The largest double has 309 integer digits, so sign and point leave room for 89 decimals; a
    // longer format makes to_chars fail and the text is returned as is.
    char buf[400];
    const auto out = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (out.ec != std::errc())
        return value;
    std::string s(buf, out.ptr);
    // The "#" count is an upper limit, so "1.500" under "#0.###" ends as "1.5". Without a point
    // nothing is stripped, or "100" would become "1".
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // "-0.0004" under "#0.###" is written "-0.000" and stripped to "-0".
    if (s == "-0")
        s = "0";
    return s;
}

}  // namespace SqlText
