/*
 * Shows the debug log's text in a read-only, unwrapped box that fills the dialog. The constructor
 * leaves the box empty; LoadLog fills it with a copy of the text, which doesn't follow later log
 * lines. Calling LoadLog again replaces the text rather than adding to it.
 */
#include "desktop/app/ULogViewerForm.h"

#include "core/ULog.h"
#include "desktop/app/UQtText.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

TLogViewerForm::TLogViewerForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LogViewerForm"));
    setWindowTitle(QStringLiteral("Log"));
    memLog = new QPlainTextEdit(this);
    memLog->setObjectName(QStringLiteral("memLog"));
    memLog->setAccessibleName(QStringLiteral("Log"));
    memLog->setReadOnly(true);
    memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Must come before the tab stops, which are measured from this font: with spaces 7 pixels wide
    // a stop is 56 pixels.
    memLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Tab stops every 8 characters, as a terminal shows the log file.
    memLog->setTabStopDistance(QFontMetricsF(memLog->font()).horizontalAdvance(QLatin1Char(' ')) * 8);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memLog);
    resize(584, 362);
}

void TLogViewerForm::LoadLog()
{
    memLog->setPlainText(QStr(TDebugHelper::GetLogText()));
    // Newest at the end: show the end.
    memLog->moveCursor(QTextCursor::End);
    // Set after the text is in, as the maximum depends on the number of lines.
    memLog->verticalScrollBar()->setValue(memLog->verticalScrollBar()->maximum());
}
