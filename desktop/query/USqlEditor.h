// The SQL editors of the desktop: TExtendedScintilla holds what every editor shares (UTF-8,
// a fixed-pitch font, line numbers, the selection or whole text); TSqlTextEdit adds the SQL
// lexer.
#pragma once
#include <Qsci/qsciscintilla.h>

#include <string>

class TExtendedScintilla : public QsciScintilla {
    Q_OBJECT
public:
    explicit TExtendedScintilla(QWidget* parent = nullptr);
    // The selected text when there is a selection, else the whole text (UTF-8).
    std::string SelectionOrText() const;
    std::string Text() const;
    void SetText(const std::string& text);
    // Widens the line-number margin to the number of lines.
    void UpdateLineNumberWidth();

protected:
    // Tab is text here; Ctrl+Tab and Ctrl+Shift+Tab move the focus on, as in other editors.
    void keyPressEvent(QKeyEvent* event) override;
};

class TSqlTextEdit : public TExtendedScintilla {
    Q_OBJECT
public:
    explicit TSqlTextEdit(QWidget* parent = nullptr);
};
