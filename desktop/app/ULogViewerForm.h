// Shows the debug memory log as it stood when the window opened.
#pragma once
#include <QDialog>

class QPlainTextEdit;

class TLogViewerForm : public QDialog {
    Q_OBJECT
public:
    explicit TLogViewerForm(QWidget* parent = nullptr);
    // Puts the debug memory log's text into memLog.
    void LoadLog();
    QPlainTextEdit* memLog;
};
