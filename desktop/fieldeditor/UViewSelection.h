// What the field editor decides without a window: which view shows a value first, from the
// field's type and the value's first bytes or last line, and the stored font text of the
// text view.
#pragma once
#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "database/dac/UUniDAC.h"

class QTextDocument;

// The views of a BLOB editor, in tab order.
enum class TViewKind { Text, Rich, Xml, Html, Json, Image, Hex };

// How many leading bytes the content tests look at (the picture test looks at more).
constexpr size_t ContentHeadBytes = 20;
constexpr size_t PictureHeadBytes = 512;
constexpr size_t XmlTailBytes = 100;

bool IsRtfContent(std::string_view head);
bool IsJsonContent(std::string_view head);
bool IsHtmlContent(std::string_view head);
// `head` the first bytes, `tail` the last XmlTailBytes (or the whole value when shorter);
// `size` the value's whole size.
bool IsXmlContent(std::string_view head, std::string_view tail, int64_t size);

// What the choice needs of a value; the tail and the picture test are asked only when the
// rules get that far, so a large value is read no further than its head.
struct TValueProbe {
    bool Null = true;
    int64_t Size = 0;
    std::string Head;                          // at least ContentHeadBytes when the value has them
    std::function<std::string()> Tail;         // the last XmlTailBytes
    std::function<bool()> IsPicture;           // the value loads as a picture
};

TViewKind SelectBlobView(TFieldType type, const TValueProbe& value);

// What the view of `kind` would hold of `value` that its engine cannot lay out within about a
// second and a bounded memory ("tables nested 4,000 deep", "a line of 50,000,000 bytes");
// empty when it can. Qt's rich-text layout takes time exponential in the depth of nested
// tables and quadratic in the length of a word; the text editors slow down on a long line
// and the plain one on many lines. One pass over the value.
std::string WhatViewCannotHold(TViewKind kind, std::string_view value);

// What of an HTML document, read but not yet laid out, Qt's layout cannot lay out in time
// (tables as Qt built them, nested too deep), as WhatViewCannotHold says it; empty when it
// can. The reading of the value above only estimates Qt's parser: this is the last word.
std::string WhatLayoutCannotHold(const QTextDocument& document);

// The view `value` opens in: `wanted`, or when that cannot hold it the text view, or the hex
// view, which holds anything; `why` gets what `wanted` could not hold, or is cleared.
TViewKind ViewThatHolds(TViewKind wanted, std::string_view value, std::string& why);
// The same for a value of `size` bytes that `value` reads when asked, which it is only
// when its size alone does not decide.
TViewKind ViewThatHolds(TViewKind wanted, int64_t size, const std::function<std::string_view()>& value,
                        std::string& why);

// `0, "Sans", 10, [Bold|Italic], [clBlack]`; the colour part only when `colour` is given.
QString FontToString(const QFont& font, const QColor* colour = nullptr);
// Reads the same form; a part that cannot be read ends the reading, keeping what came before.
void StringToFont(const QString& text, QFont& font, QColor* colour = nullptr);
QString ColourToString(const QColor& colour);
bool StringToColour(const QString& text, QColor& colour);
