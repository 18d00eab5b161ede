/*
 * Shows a text file, or its first lines, in a modal read-only window. ShowTextFile has
 * TextViewerContent build the caption and the text, then puts both into a form that lives on the
 * stack until the user closes it. The content is worked out without any widget, so the cutting
 * rule can be used apart from the window.
 */
#include "desktop/tasks/UTextViewerForm.h"

#include "desktop/app/UQtText.h"
#include "engine/UTextEncoding.h"
#include "engine/UTxtFileLineCounter.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

TTextViewerForm::TTextViewerForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TextViewerForm"));
    setWindowTitle(QStringLiteral("Text"));
    resize(720, 540);
    pgType = new QTabWidget(this);
    pgType->setObjectName(QStringLiteral("pgType"));
    // Made without a parent because addTab below hands the page to the tab widget.
    tsText = new QWidget;
    tsText->setObjectName(QStringLiteral("tsText"));
    memLog = new QPlainTextEdit(tsText);
    memLog->setObjectName(QStringLiteral("memLog"));
    memLog->setAccessibleName(QStringLiteral("Text"));
    memLog->setReadOnly(true);
    memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* textLayout = new QVBoxLayout(tsText);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->addWidget(memLog);
    pgType->addTab(tsText, QStringLiteral("Text"));
    tsHtml = new QWidget(this);
    tsHtml->setObjectName(QStringLiteral("tsHtml"));
    tsHtml->hide();
    // The HTML page is never shown; the tab bar with one page is not needed either.
    pgType->tabBar()->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pgType);
}

void TTextViewerForm::ShowText(const QString& text)
{
    memLog->setPlainText(text);
    pgType->setCurrentWidget(tsText);
    exec();
}

TTextViewerContent TextViewerContent(const std::string& file, const std::string& encoding, int64_t maxLines)
{
    // The file is gone through twice: here for its line count, which decides on the cut, and below
    // for its decoded text.
    const int64_t lines = CountFileLines(file).Count;
    TTextViewerContent content;
    content.Caption = QStr(file);
    // Zero or a negative maximum means no limit, and a maximum equal to the line count cuts
    // nothing: of 10 lines, 10 shows all and 3 shows the first three.
    const bool cut = maxLines > 0 && maxLines < lines;
    if (cut)
        content.Caption = QStringLiteral("The first %1 lines of ").arg(maxLines) + QStr(file);
    const QString whole = QStr(ReadTextFileInEncoding(file, encoding));
    if (!cut) {
        content.Text = whole;
        return content;
    }
    // The first maxLines lines (at CR LF, LF or CR), then a line of "...".
    int64_t seen = 0;
    // Ends just behind the last line end that is kept. With maxLines 2, "a\r\nb\nc" stops at i =
    // 5, so the head is "a\r\nb\n" before its end is trimmed.
    qsizetype i = 0;
    for (; i < whole.size() && seen < maxLines; ++i) {
        if (whole[i] == QLatin1Char('\n')) {
            ++seen;
        } else if (whole[i] == QLatin1Char('\r')) {
            // CR LF is one line end; without this skip it would count as two lines.
            if (i + 1 < whole.size() && whole[i + 1] == QLatin1Char('\n'))
                ++i;
            ++seen;
        }
    }
    QString head = whole.left(i);
    // Blank lines at the end of the head go too, so exactly one empty line stands before the dots.
    while (head.endsWith(QLatin1Char('\n')) || head.endsWith(QLatin1Char('\r')))
        head.chop(1);
    content.Text = head + QStringLiteral("\r\n\r\n...\r\n");
    return content;
}

void ShowTextFile(const std::string& file, const std::string& encoding, int64_t maxLines)
{
    const TTextViewerContent content = TextViewerContent(file, encoding, maxLines);
    // An open modal dialog comes first as the parent, so the viewer lies above the dialog that
    // called it; otherwise the active window is taken, which may be null.
    QWidget* parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    TTextViewerForm form(parent);
    form.FileName = file;
    form.setWindowTitle(content.Caption);
    form.ShowText(content.Text);
}
