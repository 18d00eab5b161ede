// The query window's grid: its rows with numbers in their display formats and blocks sized
// by their time, the cells' field-editor buttons and measures, and the row headers with the
// indicator of the current record.
#pragma once
#include "desktop/app/UQtText.h"
#include "desktop/data/UDataSetModel.h"
#include "desktop/fieldeditor/UFieldEditor.h"
#include "desktop/query/UGridCellPainter.h"
#include "desktop/query/USqlForm.h"
#include "desktop/query/USqlText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>

// The grid's rows with numbers in the database types' display formats, in the text that is
// painted and the text a screen reader reads alike.
class TQueryDataModel : public TDataSetModel {
public:
    using TDataSetModel::TDataSetModel;
    std::map<int, std::string> Formats;  // column -> display format

    // Each block read while the grid scrolls is sized to take about BlockTimeNs: blocks grow
    // with the rows already read, so the end of a long table is a few dozen drags away,
    // but never so far that a key press waits long for rows of large values to be read.
    void fetchMore(const QModelIndex& parent) override
    {
        QElapsedTimer clock;
        clock.start();
        const int before = rowCount();
        TDataSetModel::fetchMore(parent);
        const int got = rowCount() - before;
        if (got > 0)
            FNsPerRow = static_cast<double>(clock.nsecsElapsed()) / got;
        SizeBlocks();
    }
    void SizeBlocks()
    {
        // The first block is small: its time tells how large the next may be, where 256
        // rows of pictures took the best part of a second.
        if (FNsPerRow <= 0) {
            FetchRows = FirstBlock;
            return;
        }
        const int rows = std::clamp(rowCount() / 4, 256, 50000);
        FetchRows = static_cast<int>(std::min<double>(rows, std::max<double>(FirstBlock, BlockTimeNs / FNsPerRow)));
    }
    void ForgetBlockTime() { FNsPerRow = 0; }

private:
    static constexpr double BlockTimeNs = 25e6;
    static constexpr int FirstBlock = 16;
    double FNsPerRow = 0;  // of the last block read

    QVariant data(const QModelIndex& index, int role) const override
    {
        QVariant value = TDataSetModel::data(index, role);
        if (role != Qt::DisplayRole || value.isNull() || value.toString() == LoadingText)
            return value;
        const auto f = Formats.find(index.column());
        return f == Formats.end() ? value : QVariant(QStr(SqlText::FormatNumber(StdStr(value.toString()), f->second)));
    }
};

// A button at the right of every byte-array and BLOB cell that opens its field editor; a
// click on a string cell opens the string editor.
class TQueryGridDelegate : public QStyledItemDelegate {
public:
    explicit TQueryGridDelegate(TSqlForm* form) : QStyledItemDelegate(form) {}
    std::map<int, TFieldEditorKind> Kinds;  // column -> field editor of its cells
    std::function<void(const QModelIndex&)> OnButton;
    std::function<void(const QModelIndex&)> OnStringClick;
    std::function<void(int row)> OnEditorOpened;
    std::function<void()> OnEditorClosed;

    // While the columns are sized to their rows: a cell's measure depends only on its
    // column and its text here, so each text of a column is measured once.
    void SizeColumns(QTableView* grid)
    {
        FShaped.Clear();
        FMeasured.emplace();
        const auto done = qScopeGuard([this] { FMeasured.reset(); });
        grid->resizeColumnsToContents();
    }

    // What SizeColumns gives one column, for the rows now on the screen.
    int ContentWidth(QTableView* grid, int column)
    {
        FMeasured.emplace();
        const auto done = qScopeGuard([this] { FMeasured.reset(); });
        const int cells = static_cast<QAbstractItemView*>(grid)->sizeHintForColumn(column);  // public there
        return std::max(cells, grid->horizontalHeader()->sectionSizeHint(column));
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!FMeasured)
            return QStyledItemDelegate::sizeHint(option, index);
        const QVariant text = index.data(Qt::DisplayRole);
        const auto key = std::make_tuple(index.column(), text.isNull(), text.toString());
        const auto known = FMeasured->find(key);
        if (known != FMeasured->end())
            return known->second;
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        // The texts measured are those on the screen, painted next: each is shaped once.
        const std::optional<QSize> plain = GridCellPainter::PlainCellSize(cell, &FShaped);
        const QSize size = plain ? *plain : QStyledItemDelegate::sizeHint(option, index);
        FMeasured->emplace(key, size);
        return size;
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        Editor = editor;
        if (editor && OnEditorOpened)
            OnEditorOpened(index.row());
        return editor;
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        if (Editor == editor)
            Editor = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
        if (OnEditorClosed)
            OnEditorClosed();
    }

    // The cell editor open now, if any.
    mutable QPointer<QWidget> Editor;

    static QRect ButtonRect(const QRect& cell) { return QRect(cell.right() - 17, cell.top() + 1, 17, cell.height() - 2); }

    TFieldEditorKind KindOf(int column) const
    {
        const auto k = Kinds.find(column);
        return k == Kinds.end() ? TFieldEditorKind::None : k->second;
    }

    bool HasButton(int column) const
    {
        const TFieldEditorKind kind = KindOf(column);
        return kind == TFieldEditorKind::Binary || kind == TFieldEditorKind::Blob;
    }
    bool HasButton(const QModelIndex& index) const { return HasButton(index.column()); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const bool button = HasButton(index) && option.rect.width() >= 40;
        if (button)
            cell.rect.setRight(ButtonRect(option.rect).left() - 1);  // the text ends where the button begins
        if (!GridCellPainter::PaintPlainCell(painter, cell, &FShaped)) {
            const QWidget* view = option.widget;
            (view ? view->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &cell, painter, view);
        }
        if (button)
            GridCellPainter::PaintButton(painter, ButtonRect(option.rect), QStringLiteral("..."), option.widget);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        if (event->type() == QEvent::MouseButtonRelease && HasButton(index) && option.rect.width() >= 40) {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton && ButtonRect(option.rect).contains(me->position().toPoint())) {
                if (OnButton)
                    OnButton(index);
                return true;
            }
        }
        if (event->type() == QEvent::MouseButtonRelease && KindOf(index.column()) == TFieldEditorKind::String &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && OnStringClick) {
            OnStringClick(index);
            return true;
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

private:
    mutable std::optional<std::map<std::tuple<int, bool, QString>, QSize>> FMeasured;
    mutable GridCellPainter::TShapedTexts FShaped;
};

// The grid's row headers: the row number, and at their left the indicator of the current
// record: an arrow when browsing, an I-beam while it is edited, the arrow and the "*" of a
// new row while it is inserted.
class TGridIndicator : public QHeaderView {
public:
    static constexpr int GlyphWidth = 14;

    explicit TGridIndicator(TSqlForm* form) : QHeaderView(Qt::Vertical, form), FForm(form)
    {
        setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setSectionsClickable(true);
        setHighlightSections(true);
    }

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
        return GridCellPainter::KeptSectionSize(text, this, [&] {
            return QHeaderView::sectionSizeFromContents(logicalIndex) + QSize(GlyphWidth, 0);
        });
    }

    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        if (rect.isValid()) {
            // As the header paints a section, from a kept picture.
            QStyleOptionHeaderV2 section;
            initStyleOption(&section);
            initStyleOptionForIndex(&section, logicalIndex);
            section.rect = rect;
            GridCellPainter::PaintHeaderSection(painter, section, this);
        }
        const TSqlForm::TRowIndicator what = FForm->RowIndicator(logicalIndex);
        if (what == TSqlForm::TRowIndicator::None)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QColor ink = palette().color(QPalette::ButtonText);
        const QPointF c(rect.left() + 3 + GlyphWidth / 2.0, rect.center().y() + 0.5);
        if (what == TSqlForm::TRowIndicator::Editing) {
            painter->setPen(QPen(ink, 1.4));
            painter->drawLine(QPointF(c.x(), c.y() - 5), QPointF(c.x(), c.y() + 5));
            painter->drawLine(QPointF(c.x() - 3, c.y() - 5.5), QPointF(c.x() + 3, c.y() - 5.5));
            painter->drawLine(QPointF(c.x() - 3, c.y() + 5.5), QPointF(c.x() + 3, c.y() + 5.5));
        } else {
            const QPointF arrow[] = {{c.x() - 3, c.y() - 5}, {c.x() + 3, c.y()}, {c.x() - 3, c.y() + 5}};
            painter->setPen(Qt::NoPen);
            painter->setBrush(ink);
            painter->drawPolygon(arrow, 3);
        }
        painter->restore();
    }

private:
    TSqlForm* FForm;
};
