// RTF reading and writing of our own (Qt reads no RTF): the part of RTF that plain
// documents use — paragraphs, line breaks, tabs, bold, italic, underline, strike-out, the
// font table, font sizes, the colour table and Unicode characters.
#pragma once
#include <QByteArray>

class QTextDocument;

// Replaces the document's content with the RTF text; what is not understood is skipped.
void ReadRtf(const QByteArray& rtf, QTextDocument& document);
// The document as RTF (7-bit text: everything else is written as \u escapes).
QByteArray WriteRtf(const QTextDocument& document);
