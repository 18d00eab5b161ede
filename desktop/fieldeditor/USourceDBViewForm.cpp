/*
 * Shows a value as source text with line numbers and folding, and writes it back as UTF-8.
 * ReloadEditor decodes the field, takes off a byte-order mark, and makes the editor read-only when
 * the text could not be written back unchanged; ApplyToField puts the mark back in front. FLoading
 * keeps the editor's change signal from setting FModified while code fills or clears it. The XML
 * and JSON views differ in their lexer and names and share the rest.
 */
#include "desktop/fieldeditor/USourceDBViewForm.h"

#include "desktop/app/UQtText.h"
#include "desktop/data/UFieldDataLink.h"
#include "desktop/fieldeditor/UTextFidelity.h"

#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciscintilla.h>
#include <QFontDatabase>
#include <QVBoxLayout>

TSourceDBViewForm::TSourceDBViewForm(QWidget* parent, const QString& editorName, QsciLexer* lexer) : TDBViewForm(parent)
{
    FEditor = new QsciScintilla(this);
    FEditor->setObjectName(editorName);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Attached for folding, but switched off: every style in the plain text colour and font,
    // on the plain background (some of its styles bring their own paper).
    lexer->setParent(FEditor);
    // Style -1 in the calls below means every style of the lexer.
    lexer->setDefaultFont(fixed);
    lexer->setFont(fixed, -1);
    lexer->setColor(palette().color(QPalette::Text), -1);
    lexer->setDefaultPaper(palette().color(QPalette::Base));
    lexer->setPaper(palette().color(QPalette::Base), -1);
    FEditor->setLexer(lexer);
    FEditor->setMarginType(0, QsciScintilla::NumberMargin);
    // The margin is as wide as six digits.
    FEditor->setMarginWidth(0, QStringLiteral("000000"));
    FEditor->setMarginLineNumbers(0, true);
    // Folding marks go into margin 2, apart from the line numbers in margin 0.
    FEditor->setFolding(QsciScintilla::BoxedTreeFoldStyle, 2);
    FEditor->setUtf8(true);
    // The horizontal scroll bar follows the longest line, not a fixed width.
    FEditor->setScrollWidth(1);
    FEditor->setScrollWidthTracking(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FEditor);
    connect(FEditor, &QsciScintilla::textChanged, this, [this] {
        if (!FLoading)
            FModified = true;
    });
}

void TSourceDBViewForm::ReloadEditor()
{
    // Held until the text is in, since setText also emits textChanged.
    FLoading = true;
    const std::string value = FieldBytes();
    QString text;
    FReadOnlyReason.clear();
    if (!DecodeTextValue(QByteArray::fromRawData(value.data(), static_cast<qsizetype>(value.size())), text))
        FReadOnlyReason = QStringLiteral("the value is not valid UTF-8 text, and writing it back would replace its "
                                         "invalid bytes");
    // Taken off before setText, so the comparison below is between texts without the mark.
    FByteOrderMark = text.startsWith(QChar(QChar::ByteOrderMark));
    if (FByteOrderMark)
        text.remove(0, 1);
    FEditor->setText(text);
    // Reads the text back to see whether the editor took all of it; a decoding failure found
    // earlier keeps its own reason.
    if (FReadOnlyReason.isEmpty() && FEditor->text() != text)
        FReadOnlyReason = QStringLiteral("it holds a NUL character, where this view would cut it short");
    FEditor->setReadOnly(ReadOnlyView() || !FReadOnlyReason.isEmpty());
    ShowReadOnlyReason(FReadOnlyReason);
    FLoading = false;
}

void TSourceDBViewForm::SetDataLink(TFieldDataLink* link)
{
    TDBViewForm::SetDataLink(link);
    ReloadEditor();
    // ReloadEditor leaves FModified alone, so each caller sets it: false here, true after loading
    // a file.
    FModified = false;
}

void TSourceDBViewForm::ApplyToField()
{
    TEditField* f = Field();
    if (!f)
        return;
    FDataLink->Edit();
    // The three bytes are U+FEFF in UTF-8, the mark that ReloadEditor removed.
    f->SetAsString((FByteOrderMark ? std::string("\xEF\xBB\xBF") : std::string()) + StdStr(FEditor->text()));
    FModified = false;
}

void TSourceDBViewForm::ClearView()
{
    FLoading = true;
    FEditor->clear();
    FLoading = false;
    FModified = false;
    FReadOnlyReason.clear();
    // Reset so that a mark from the old value is not written before the next one.
    FByteOrderMark = false;
    ShowReadOnlyReason(QString());
    FDataLink = nullptr;
}

void TSourceDBViewForm::LoadFromFile()
{
    if (!LoadBlobFromFile() || !LoadedValueFits())
        return;
    ReloadEditor();
    FModified = true;
}

TXmlDBViewForm::TXmlDBViewForm(QWidget* parent) : TSourceDBViewForm(parent, "XmlSynEdit", new QsciLexerXML)
{
    setObjectName("TXmlDBViewForm");
    // Called here and not in the base constructor, where a virtual call would not reach this
    // class's Caption.
    Editor()->setAccessibleName(Caption());
}

// JSON is written like JavaScript literals, so the JavaScript lexer can find its braces for
// folding.
TJsonDBViewForm::TJsonDBViewForm(QWidget* parent) : TSourceDBViewForm(parent, "JsonSynEdit", new QsciLexerJavaScript)
{
    setObjectName("TJsonDBViewForm");
    Editor()->setAccessibleName(Caption());
}
