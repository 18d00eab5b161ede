// Small widgets the task dialogs share: a radio group with an item index and a label that
// reads like a link. The file-name box is desktop/app/UFileNameBox.h.
#pragma once
#include "desktop/app/UFileNameBox.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QRadioButton;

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

// A label whose text never widens its window: it wraps where it may and the lines fit,
// else it shows one line with the middle left out, so that both ends of a message that
// names a long path stay in sight. text() stays whole.
class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
