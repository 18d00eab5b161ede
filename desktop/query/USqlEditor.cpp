/*
 * Sets up the QScintilla editors and converts their text between QString and std::string. The base
 * constructor runs first, so the SQL lexer takes over the font it set.
 */
#include "desktop/query/USqlEditor.h"

#include "desktop/app/UQtText.h"

#include <Qsci/qscilexersql.h>
#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QKeyEvent>

TExtendedScintilla::TExtendedScintilla(QWidget* parent) : QsciScintilla(parent)
{
    setUtf8(true);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    setFont(font);
    setMarginType(0, QsciScintilla::NumberMargin);
    setMarginLineNumbers(0, true);
    setMarginsFont(font);
    // The horizontal scroll bar follows the longest line, not a fixed width.
    setScrollWidth(1);
    setScrollWidthTracking(true);
    // linesChanged comes only on a change, so the first width is set here.
    UpdateLineNumberWidth();
    connect(this, &QsciScintilla::linesChanged, this, &TExtendedScintilla::UpdateLineNumberWidth);
}

std::string TExtendedScintilla::SelectionOrText() const
{
    return StdStr(hasSelectedText() ? selectedText() : text());
}

std::string TExtendedScintilla::Text() const
{
    return StdStr(text());
}

void TExtendedScintilla::SetText(const std::string& text)
{
    setText(QStr(text));
}

void TExtendedScintilla::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && (event->modifiers() & Qt::ControlModifier)) {
        // Shift+Tab can arrive as Backtab or as Tab with Shift; both go back.
        const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        QWidget::focusNextPrevChild(!back);  // QScintilla refuses to let Tab go
        return;
    }
    QsciScintilla::keyPressEvent(event);
}

void TExtendedScintilla::UpdateLineNumberWidth()
{
    // 120 lines give "999", so the margin fits "0999": a digit to spare, and a width that changes
    // only with the number of digits.
    setMarginWidth(0, QStringLiteral("0") + QString::number(lines()).fill(QLatin1Char('9')));
}

TSqlTextEdit::TSqlTextEdit(QWidget* parent) : TExtendedScintilla(parent)
{
    auto* lexer = new QsciLexerSQL(this);
    lexer->setDefaultFont(font());
    // With no style named this sets every style, so it must precede the bold keyword font, which
    // it would overwrite.
    lexer->setFont(font());
    // Keywords stand out in bold blue; the lexer's own navy is hard to tell from black.
    QFont bold = font();
    bold.setBold(true);
    lexer->setFont(bold, QsciLexerSQL::Keyword);
    lexer->setColor(QColor(0x00, 0x00, 0xc0), QsciLexerSQL::Keyword);
    setLexer(lexer);
}
