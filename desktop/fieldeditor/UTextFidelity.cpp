/*
 * Turns stored bytes into text with LF line ends for editing, and edited text back into bytes. A
 * value passes only if its decoded text encodes to the same bytes and its line ends are of one
 * kind. That kind is kept beside the text and must be handed back when writing.
 */
#include "desktop/fieldeditor/UTextFidelity.h"

#include <QStringDecoder>

bool DecodeTextValue(const QByteArray& bytes, QString& text)
{
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    text = decode(bytes);
    // A character cut short at the end is held back by the decoder, not reported as an error.
    // The mark is in the text as U+FEFF, and is written back with it.
    return !decode.hasError() && text.toUtf8() == bytes;
}

QByteArray BytesFromEditedText(const QString& text, const QByteArray& lineEnd)
{
    QByteArray bytes = text.toUtf8();
    // Expects bare LFs: a CR LF already in the text would come out as CR CR LF.
    if (lineEnd != "\n")
        bytes.replace('\n', lineEnd);
    return bytes;
}

TEditableText TextForEditing(const QByteArray& bytes)
{
    TEditableText result;
    if (!DecodeTextValue(bytes, result.Text))
        result.ReadOnlyReason = QStringLiteral(
            "the value is not valid UTF-8 text, and writing it back would replace its invalid bytes");
    qsizetype crlf = 0, lf = 0, cr = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++crlf;
                // Steps over the pair's LF, so "a\r\nb\n" counts one CR LF and one LF, hence
                // mixed.
                ++i;
            } else {
                ++cr;
            }
        } else if (bytes[i] == '\n') {
            ++lf;
        }
    }
    if (cr > 0 || (crlf > 0 && lf > 0)) {
        // An invalid UTF-8 reason found earlier takes precedence.
        if (result.ReadOnlyReason.isEmpty())
            result.ReadOnlyReason = cr > 0 ? QStringLiteral("its lines end in lone CR characters, which this view "
                                                            "would turn into LF")
                                           : QStringLiteral("its lines end partly in CR LF and partly in LF, and "
                                                            "this view would give them all one kind");
        return result;
    }
    // A value without line ends keeps the default LF.
    if (crlf > 0) {
        result.LineEnd = "\r\n";
        result.Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    return result;
}
