// A file or folder name box: a line edit with a "..." button whose choice goes through the
// GUI agent (which tests answer). The logon dialogs and the task dialogs use the same box.
#pragma once
#include <QLineEdit>
#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

// The edit carries the component name; the box is named after it with "Box" appended, the
// button with "Browse".
class TFileNameBox : public QWidget {
    Q_OBJECT
public:
    // OpenFile: a file that exists. SaveFile: a file to write; choosing one that exists asks
    // first. OpenOrNew: a file opened or made (a database): one that exists is no question.
    enum class TKind { OpenFile, SaveFile, OpenOrNew, Folder };
    TFileNameBox(const QString& name, TKind kind, QWidget* parent = nullptr);
    QLineEdit* Edit() const { return FEdit; }
    QToolButton* Button() const { return FButton; }
    TKind Kind() const { return FKind; }
    QString Text() const { return FEdit->text(); }
    void SetText(const QString& text) { FEdit->setText(text); }
    // The label names the box: its buddy, the edit's accessible name (a screen reader finds a
    // buddy only when label and field share a parent) and, when none is set, the title.
    void SetLabel(QLabel* label);

    QString Filter;      // LCL form "Text|*.ext|..." or Qt's
    QString DefaultExt;  // without the dot; added to a chosen file name without extension
    QString InitialDir;  // where the choice starts when the box is empty
    QString Title;       // of the choice dialog

signals:
    // After a choice was put into the box.
    void Chosen(const QString& path);

private:
    void Browse();
    TKind FKind;
    QLineEdit* FEdit;
    QToolButton* FButton;
};
