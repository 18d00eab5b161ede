// A modal window that shows a text file (the shell file just written).
#pragma once
#include <QDialog>

#include <string>

class QPlainTextEdit;
class QTabWidget;
class QWidget;

class TTextViewerForm : public QDialog {
    Q_OBJECT
public:
    explicit TTextViewerForm(QWidget* parent = nullptr);
    // The memo takes the text, the Text page comes to the front, and the form is shown modally.
    void ShowText(const QString& text);

    QTabWidget* pgType;
    QWidget* tsText;
    QPlainTextEdit* memLog;
    QWidget* tsHtml;
    std::string FileName;
};

// The caption and text the viewer shows for a file of lineCount lines: all of it, or with
// 0 < maxLines < lineCount the first maxLines lines followed by a "..." line.
struct TTextViewerContent {
    QString Caption;
    QString Text;
};
TTextViewerContent TextViewerContent(const std::string& file, const std::string& encoding, int64_t maxLines);

void ShowTextFile(const std::string& file, const std::string& encoding, int64_t maxLines);
