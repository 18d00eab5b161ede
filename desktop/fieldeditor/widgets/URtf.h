// RTF reading and writing of our own (Qt reads no RTF): the part of RTF that plain
// documents use — paragraphs, line breaks, tabs, bold, italic, underline, strike-out, the
// font table, font sizes, the colour table, Unicode characters, and what word processors
// write of languages and paragraph spacing.
#pragma once
#include <QByteArray>
#include <QStringList>

class QTextDocument;

// Replaces the document's content with the RTF text; what is not understood is skipped, and
// its control words (\trowd, \qc, \pict...) are listed in `unkept`, once each, in order:
// writing the document back would lose them. Text without a size is 12 pt, as in RTF.
// Escaped bytes are read in their font's or the document's code page; `undecoded` is set
// when that is one the reader does not decode (a double-byte one) and they were read as
// Windows-1252 instead.
void ReadRtf(const QByteArray& rtf, QTextDocument& document, QStringList* unkept = nullptr,
             bool* undecoded = nullptr);
// The document as RTF (7-bit text: everything else is written as \u escapes).
QByteArray WriteRtf(const QTextDocument& document);
