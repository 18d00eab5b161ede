// Small widgets the task dialogs share: a file or folder box with a browse button, a radio
// group with an item index, and a label that reads like a link.
#pragma once
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QRadioButton;
class QToolButton;

// A line edit with a "..." button whose choice goes through the GUI agent. The edit carries
// the component name; the button is named after it with "Browse" appended.
class TFileEdit : public QWidget {
    Q_OBJECT
public:
    enum class TKind { OpenFile, SaveFile, Folder };
    TFileEdit(const QString& name, TKind kind, QWidget* parent = nullptr);
    QLineEdit* Edit() const { return FEdit; }
    QToolButton* Button() const { return FButton; }
    QString Text() const { return FEdit->text(); }
    void SetText(const QString& text) { FEdit->setText(text); }
    // Whether the path can be typed (otherwise it is chosen only).
    void SetTypingAllowed(bool allowed);
    // The label names the box: its buddy, and the edit's accessible name (a screen reader
    // finds a buddy only when label and field share a parent).
    void SetLabel(QLabel* label);

    QString Filter;         // LCL form "Text|*.ext|..."
    QString DefaultExt;     // without the dot; added to a chosen name without extension
    QString InitialDir;     // where the choice starts when the box is empty
    QString Title;

signals:
    // After a choice was put into the box.
    void Chosen(const QString& path);

private:
    void Browse();
    TKind FKind;
    QLineEdit* FEdit;
    QToolButton* FButton;
};

// A group box of radio buttons, one chosen; the LCL radio group.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& name, const QString& title, const QStringList& items, QWidget* parent = nullptr,
                Qt::Orientation orientation = Qt::Horizontal);
    int ItemIndex() const;
    // Out-of-range indexes choose nothing.
    void SetItemIndex(int index);
    QString ItemText(int index) const;
    QRadioButton* Button(int index) const;
    int Count() const;

signals:
    // The user chose an item (not emitted by SetItemIndex).
    void Clicked(int index);

private:
    QButtonGroup* FGroup;
};

// A flat button drawn as a link: blue, underlined, hand cursor.
class TLinkButton : public QPushButton {
    Q_OBJECT
public:
    TLinkButton(const QString& name, const QString& caption, QWidget* parent = nullptr);
};
