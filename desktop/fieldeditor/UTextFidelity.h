// What a text view may change of a value: the text it shows, the line end it writes back,
// and why it must not edit the value at all, so that an edit alters only what the user
// typed.
#pragma once
#include <QByteArray>
#include <QString>

struct TEditableText {
    QString Text;                 // lines ended by LF
    QByteArray LineEnd = "\n";    // the value's own line end, written back on an edit
    QString ReadOnlyReason;       // empty when the view may edit the value
};

// The value's bytes as a text view shows them. A value that is not valid UTF-8, or whose
// line ends are mixed (CR LF and LF, or a lone CR), comes with a reason, since writing the
// view's text back would change bytes the user never touched.
TEditableText TextForEditing(const QByteArray& bytes);
// Text with LF line ends as bytes with the given line end.
QByteArray BytesFromEditedText(const QString& text, const QByteArray& lineEnd);
// The value as text: its bytes decoded as UTF-8 with an initial byte-order mark kept; false
// when they are not valid UTF-8.
bool DecodeTextValue(const QByteArray& bytes, QString& text);
