/*
 * Provides a radio group addressed by item index, a push button styled as a link and a label that
 * shortens its text while painting. The radio group uses each item's position as the button's id
 * in its QButtonGroup, so reading, choosing and looking up an item all go through that id. The
 * label reports modest size hints to the layout, then decides at paint time whether the whole text
 * fits or one shortened line is drawn.
 */
#include "desktop/tasks/UTaskWidgets.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

TRadioGroup::TRadioGroup(const QString& name, const QString& title, const QStringList& items, QWidget* parent,
                         Qt::Orientation orientation)
    : QGroupBox(title, parent), FGroup(new QButtonGroup(this))
{
    setObjectName(name);
    QBoxLayout* box = orientation == Qt::Horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(this))
                                                    : static_cast<QBoxLayout*>(new QVBoxLayout(this));
    box->setContentsMargins(6, 2, 6, 2);
    if (title.isEmpty()) {
        // Untitled, the group is a row of choices in a form: no frame, the first choice
        // in line with the fields above and below.
        setStyleSheet(QStringLiteral("QGroupBox { border: 0; margin: 0; padding: 0; }"));
        box->setContentsMargins(0, 2, 6, 2);
    }
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        b->setObjectName(name + QStringLiteral("_") + QString::number(i));
        // The id is the position from 0 up, which lets ItemIndex return the checked id unchanged;
        // it is -1 while nothing is chosen.
        FGroup->addButton(b, i);
        box->addWidget(b);
    }
    box->addStretch(1);
    // idClicked follows a click and not setChecked, which keeps SetItemIndex silent.
    connect(FGroup, &QButtonGroup::idClicked, this, &TRadioGroup::Clicked);
}

int TRadioGroup::ItemIndex() const
{
    return FGroup->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton* b = FGroup->button(index)) {
        b->setChecked(true);
        return;
    }
    // No button has this id, for example -1, so the present choice is taken away. An exclusive
    // group refuses to uncheck its checked button, hence exclusivity is lifted for that one step.
    if (QAbstractButton* checked = FGroup->checkedButton()) {
        FGroup->setExclusive(false);
        checked->setChecked(false);
        FGroup->setExclusive(true);
    }
}

QString TRadioGroup::ItemText(int index) const
{
    QAbstractButton* b = FGroup->button(index);
    return b ? b->text() : QString();
}

QRadioButton* TRadioGroup::Button(int index) const
{
    return qobject_cast<QRadioButton*>(FGroup->button(index));
}

int TRadioGroup::Count() const
{
    return static_cast<int>(FGroup->buttons().size());
}

TLinkButton::TLinkButton(const QString& name, const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    setObjectName(name);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QPushButton { color: blue; text-decoration: underline; border: none; "
                                 "text-align: left; padding: 1px 2px; }"
                                 "QPushButton:focus { outline: 1px dotted; }"));
}

// ------------------------------------------------------------------ elided label

QSize TElidedLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    // Room for about eight average characters and one line, whatever the text: at 7 pixels a
    // character and no margins, 56 pixels wide.
    return {fontMetrics().averageCharWidth() * 8 + m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom()};
}

QSize TElidedLabel::sizeHint() const
{
    QSize size = QLabel::sizeHint();
    // The preferred width stops at 60 average characters, 420 pixels at 7 each, so a long path
    // cannot stretch the layout.
    size.setWidth(std::min(size.width(), fontMetrics().averageCharWidth() * 60));
    return size.expandedTo(minimumSizeHint());
}

void TElidedLabel::paintEvent(QPaintEvent* event)
{
    const QRect area = contentsRect();
    const QString whole = text();
    // Measured with the alignment and wrapping QLabel is set to, so a wrapped text that fits in
    // height is left to QLabel.
    const int flags = static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
    const QRect needed = fontMetrics().boundingRect(area, flags, whole);
    if (needed.width() <= area.width() && needed.height() <= area.height()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // The wrap flag is left out here: the shortened text is cut to the width of a single line.
    style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(),
                          fontMetrics().elidedText(whole, Qt::ElideMiddle, area.width()), foregroundRole());
}
