/*
 * Builds and drives the dialog in which a table is designed: schema and name boxes, a grid of
 * columns, a grid of indexes, and a read-only SQL view that takes the form's place. The grid cells
 * hold the state, and the Read and Set methods convert between them and the rows of TableDesign. A
 * hidden last column keeps each row's Loaded position, so it travels with the row. Inserting,
 * moving and switching the view first call EndEdits, so that text still being typed counts.
 * SetupGrids and SetupSchemaBox fit the form to the database after construction.
 */
#include "desktop/tables/UTableDesignDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QStyle>
#include <QVBoxLayout>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include "database/UDBDictionary.h"
#include "database/UTableCreator.h"
#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UQtText.h"
#include "desktop/app/UUIHelpers.h"

using namespace TableDesign;

// The parent owns the editor. The read-only flag stops only the user's typing and the calls that
// edit like a user; the text can still be set by setText only where the editor permits it.
QsciScintilla* MakeSqlEditor(QWidget* parent, const QString& name, bool readOnly)
{
    auto* editor = new QsciScintilla(parent);
    editor->setObjectName(name);
    editor->setAccessibleName(QStringLiteral("SQL"));
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The editor does not take ownership of its lexer, so the lexer is made the editor's child and
    // goes with it.
    auto* lexer = new QsciLexerSQL(editor);
    lexer->setDefaultFont(font);
    // Without a style number this sets the font of all the lexer's styles; the default font alone
    // would not reach styles that have their own.
    lexer->setFont(font);
    editor->setLexer(lexer);
    editor->setMarginType(0, QsciScintilla::NumberMargin);
    // The margin becomes as wide as this text, which leaves room for four digits.
    editor->setMarginWidth(0, QStringLiteral("0000"));
    editor->setMarginLineNumbers(0, true);
    editor->setReadOnly(readOnly);
    // Without UTF-8 mode the editor keeps its text as Latin-1, and other characters in names would
    // be lost.
    editor->setUtf8(true);
    // No horizontal scroll bar for a script that fits.
    editor->setScrollWidth(1);
    // Tracking widens the scroll range to the longest line shown but never narrows it, which is
    // why the start value is a single pixel.
    editor->setScrollWidthTracking(true);
    return editor;
}

namespace {

// A "pick list" cell: an editable drop-down list of the given texts.
class TPickListDelegate : public QStyledItemDelegate {
public:
    // The items are suggestions only: the box is editable, so a text outside the list can be
    // entered.
    TPickListDelegate(QStringList items, QObject* parent) : QStyledItemDelegate(parent), FItems(std::move(items)) {}
    // Takes effect with the next editor opened; one already open has its own copy of the list.
    void SetItems(const QStringList& items) { FItems = items; }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QComboBox(parent);
        box->setEditable(true);
        box->addItems(FItems);
        // Enter would otherwise take the list's entry that differs only in case ("integer"
        // became "INTEGER"), a type change the user never made.
        if (QCompleter* completer = box->completer())
            completer->setCaseSensitivity(Qt::CaseSensitive);
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // An editable box takes this text even when the list lacks it, so a type such as
        // "varchar(37)" appears unchanged instead of turning into the first entry.
        static_cast<QComboBox*>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // With "integer" in the cell and "INTEGER" in the box nothing is written. The cell keeps
        // its text, and BuildAlterScript sees no type change.
        const QString text = static_cast<QComboBox*>(editor)->currentText();
        // Type names differ only in case where they name the same type.
        if (text.compare(index.data(Qt::EditRole).toString(), Qt::CaseInsensitive) != 0)
            model->setData(index, text, Qt::EditRole);
    }

private:
    QStringList FItems;
};

// A check-box cell with its box in the middle of the cell, where the eye looks for it
// under a centred caption; a click toggles it only on the box, as a left-aligned box would.
class TCentredCheckDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws in two passes: the style paints the cell as if it had no check box, then the box alone
    // is drawn at the place CheckRect gives.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // Read before the feature is cleared below; a cell without a check state ends after its
        // background.
        const bool hasCheck = opt.features & QStyleOptionViewItem::HasCheckIndicator;
        const Qt::CheckState state = opt.checkState;
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        // The cell's background, selection and focus frame, without the box...
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        if (!hasCheck)
            return;
        // ...and the box in the middle.
        QStyleOptionViewItem box = opt;
        // Computed from the option as received, just as editorEvent does, so the box drawn and the
        // area that answers a click are the same.
        box.rect = CheckRect(option);
        // The cell's focus frame is already painted; left set, the flag could make the style mark
        // the box as focused as well.
        box.state &= ~QStyle::State_HasFocus;
        box.state |= state == Qt::Checked ? QStyle::State_On
                     : state == Qt::PartiallyChecked ? QStyle::State_NoChange : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, opt.widget);
    }

    // Handles the three mouse events itself and leaves the others, the keyboard among them, to the
    // base class. True means the event was used up here.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick &&
            type != QEvent::MouseButtonPress)
            return QStyledItemDelegate::editorEvent(event, model, option, index);  // Space, Select
        const Qt::ItemFlags flags = model->flags(index);
        if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled))
            return false;
        // The cast is valid because only mouse event types get past the first test.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !CheckRect(option).contains(mouse->position().toPoint()))
            return false;
        // Toggling on release alone gives one change per click. A double click on the box brings
        // two releases, so it toggles twice and ends where it began.
        if (type != QEvent::MouseButtonRelease)
            return true;  // the press and a double click's second press only aim at the box
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // A partially checked box becomes checked, since only the fully checked state leads to
        // unchecked.
        return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

private:
    // Centres a box of the style's own size in the cell: a 14 by 14 indicator in a cell 58 wide
    // and 26 high starts 22 from the left and 6 from the top.
    static QRect CheckRect(const QStyleOptionViewItem& option)
    {
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget),
                         style->pixelMetric(QStyle::PM_IndicatorHeight, &option, widget));
        return QStyle::alignedRect(option.direction, Qt::AlignCenter, size, option.rect);
    }
};

// The titles include one for the hidden ID column, which must come last. The widths may stop short
// of it, but there must not be more widths than titles.
QTableWidget* MakeGrid(QWidget* parent, const QString& name, const QStringList& titles, const QList<int>& widths)
{
    auto* grid = new QTableWidget(0, static_cast<int>(titles.size()), parent);
    grid->setObjectName(name);
    grid->setAccessibleName(name == QLatin1String("grdColumns") ? QStringLiteral("Columns") : QStringLiteral("Indexes"));
    grid->setHorizontalHeaderLabels(titles);
    // A caption wider than its column in the user's font widens the column.
    const QFontMetrics header(grid->horizontalHeader()->font());
    // The header margin on both sides plus 12 pixels of slack. With a margin of 4 that makes 20,
    // so a caption 70 pixels wide in a column asked to be 58 gets 90.
    const int padding = 2 * grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grid) + 12;
    for (int i = 0; i < widths.size(); ++i)
        grid->setColumnWidth(i, std::max(widths[i], header.horizontalAdvance(titles[i]) + padding));
    // Hiding affects the display only; the cells can be read and written like any others.
    grid->setColumnHidden(static_cast<int>(titles.size()) - 1, true);  // the row's ID
    grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Typing, F2 or a double click edits a cell; merely arriving on one does not, so the
    // arrow keys keep moving between cells.
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Tab leaves the grid for its row buttons; the arrows move between cells.
    grid->setTabKeyNavigation(false);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The last shown column takes the width the others leave (the row ID is hidden).
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 10);
    return grid;
}

QToolButton* MakeRowButton(QWidget* parent, const QString& name, const QString& text, const QString& hint,
                           const QString& accessible, const QKeySequence& shortcut)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    // The text has to come before the shortcut: setting a button's text replaces its shortcut with
    // the text's mnemonic, or clears it when there is none.
    button->setText(text);
    // Both pages carry the same keys: only the shown page's buttons answer them.
    button->setShortcut(shortcut);
    button->setToolTip(hint + QStringLiteral(" (") + shortcut.toString(QKeySequence::NativeText) +
                       QStringLiteral(")"));
    button->setAccessibleName(accessible);
    button->setAutoRaise(true);
    // Reached by Tab, not taken by a click: the grid keeps its focus and current row (a
    // button's key takes it; the button gives it back).
    button->setFocusPolicy(Qt::TabFocus);
    button->setMinimumSize(28, 28);
    return button;
}

// The page starts without a parent and gets one when it is added to the tab widget. Its layout
// takes the grid and the buttons over as children of the page, so they are shown and hidden with
// it.
QWidget* GridPage(QTableWidget* grid, const QList<QToolButton*>& rowButtons, const QString& name)
{
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* buttons = new QVBoxLayout;
    for (QToolButton* b : rowButtons) buttons->addWidget(b);
    // The stretch takes the spare height, so the buttons stay together at the top.
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);
    return page;
}

// The editable flag is left out, so typing or a double click opens no text editor in the cell. The
// state is set even when unchecked, because an item without any check state shows no box.
QTableWidgetItem* CheckItem(bool checked)
{
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// A cell without an item reads as empty text; in the ID column that makes the row count as added.
QString CellText(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

bool CellChecked(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item && item->checkState() == Qt::Checked;
}

// Replaces the whole item, and the grid deletes the former one. A check cell must not be filled
// this way, as it would lose its box and its flags.
void SetText(QTableWidget* grid, int row, int column, const std::string& text)
{
    grid->setItem(row, column, new QTableWidgetItem(QStr(text)));
}

}  // namespace

// Creates every widget in one go and leaves the contents that depend on the database to the Setup
// methods. The dialog and its panels own the widgets, so nothing is deleted by hand.
TTableDesignDlg::TTableDesignDlg(QWidget* parent, const QString& name, const QString& caption, bool fieldTypeMode)
    : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(caption);

    pnlDesign = new QWidget(this);
    pnlDesign->setObjectName(QStringLiteral("pnlDesign"));
    auto* form = new QFormLayout;
    lblSchema = new QLabel(QStringLiteral("&Schema"), pnlDesign);
    lblSchema->setObjectName(QStringLiteral("lblSchema"));
    cbbSchema = new QComboBox(pnlDesign);
    cbbSchema->setObjectName(QStringLiteral("cbbSchema"));
    lblSchema->setBuddy(cbbSchema);
    form->addRow(lblSchema, cbbSchema);
    edtTableName = new QLineEdit(pnlDesign);
    edtTableName->setObjectName(QStringLiteral("edtTableName"));
    auto* lblTableName = new QLabel(QStringLiteral("&Table Name"), pnlDesign);
    lblTableName->setObjectName(QStringLiteral("lblTableName"));
    lblTableName->setBuddy(edtTableName);
    form->addRow(lblTableName, edtTableName);
    lblFieldTypeMode = new QLabel(QStringLiteral("&Field Type "), pnlDesign);
    lblFieldTypeMode->setObjectName(QStringLiteral("lblFieldTypeMode"));
    cbbFieldTypeMode = new QComboBox(pnlDesign);
    cbbFieldTypeMode->setObjectName(QStringLiteral("cbbFieldTypeMode"));
    lblFieldTypeMode->setBuddy(cbbFieldTypeMode);
    form->addRow(lblFieldTypeMode, cbbFieldTypeMode);
    lblFieldTypeMode->setVisible(fieldTypeMode);
    cbbFieldTypeMode->setVisible(fieldTypeMode);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);

    grdColumns = MakeGrid(pnlDesign, QStringLiteral("grdColumns"),
                          {QStringLiteral("Field Name"), QStringLiteral("Data Type"), QStringLiteral("Default"),
                           QStringLiteral("Not Null"), QStringLiteral("Primary Key"), QStringLiteral("Auto Increament"),
                           QStringLiteral("ColumnID")},
                          {140, 120, 85, 58, 75, 105});
    // The list starts empty and is filled by SetupGrids, which casts this column's delegate back
    // to TPickListDelegate.
    grdColumns->setItemDelegateForColumn(ccType, new TPickListDelegate({}, grdColumns));
    for (int c : {ccNotNull, ccPrimaryKey, ccAutoIncrement})
        grdColumns->setItemDelegateForColumn(c, new TCentredCheckDelegate(grdColumns));
    const QKeySequence insertKey(Qt::ALT | Qt::Key_Insert), deleteKey(Qt::ALT | Qt::Key_Delete),
        upKey(Qt::ALT | Qt::Key_Up), downKey(Qt::ALT | Qt::Key_Down);
    btnInsertColumn = MakeRowButton(pnlDesign, QStringLiteral("btnInsertColumn"), QStringLiteral("+"),
                                    QStringLiteral("Insert Column"), QStringLiteral("Insert Column"), insertKey);
    btnDeleteColumn = MakeRowButton(pnlDesign, QStringLiteral("btnDeleteColumn"), QStringLiteral("\u2212"),
                                    QStringLiteral("Delete Column"), QStringLiteral("Delete Column"), deleteKey);
    btnColumnUp = MakeRowButton(pnlDesign, QStringLiteral("btnColumnUp"), QStringLiteral("\u2191"),
                                QStringLiteral("Move Column Up"), QStringLiteral("Move Column Up"), upKey);
    btnColumnDown = MakeRowButton(pnlDesign, QStringLiteral("btnColumnDown"), QStringLiteral("\u2193"),
                                  QStringLiteral("Move Column Down"), QStringLiteral("Move Column Down"), downKey);
    grdIndexes = MakeGrid(pnlDesign, QStringLiteral("grdIndexes"),
                          {QStringLiteral("Index Name"), QStringLiteral("Columns"), QStringLiteral("Index Type"),
                           QStringLiteral("IndexID")},
                          {200, 240, 120});
    grdIndexes->setItemDelegateForColumn(
        icType, new TPickListDelegate({QStringLiteral("UNIQUE"), QStringLiteral("NON_UNIQUE")}, grdIndexes));
    btnInsertIndex = MakeRowButton(pnlDesign, QStringLiteral("btnInsertIndex"), QStringLiteral("+"),
                                   QStringLiteral("Insert Index"), QStringLiteral("Insert Index"), insertKey);
    btnDeleteIndex = MakeRowButton(pnlDesign, QStringLiteral("btnDeleteIndex"), QStringLiteral("\u2212"),
                                   QStringLiteral("Delete Index"), QStringLiteral("Delete Index"), deleteKey);

    pcTable = new QTabWidget(pnlDesign);
    pcTable->setObjectName(QStringLiteral("pcTable"));
    pcTable->setAccessibleName(QStringLiteral("Columns and indexes"));
    tsColumns = GridPage(grdColumns, {btnInsertColumn, btnDeleteColumn, btnColumnUp, btnColumnDown},
                         QStringLiteral("tsColumns"));
    tsIndexes = GridPage(grdIndexes, {btnInsertIndex, btnDeleteIndex}, QStringLiteral("tsIndexes"));
    pcTable->addTab(tsColumns, QStringLiteral("&Columns"));
    pcTable->addTab(tsIndexes, QStringLiteral("&Indexes"));

    auto* design = new QVBoxLayout(pnlDesign);
    design->setContentsMargins(0, 0, 0, 0);
    design->addLayout(form);
    design->addWidget(pcTable, 1);

    pnlSql = new QWidget(this);
    pnlSql->setObjectName(QStringLiteral("pnlSql"));
    synSql = MakeSqlEditor(pnlSql, QStringLiteral("synSql"), true);
    auto* sql = new QVBoxLayout(pnlSql);
    sql->setContentsMargins(0, 0, 0, 0);
    sql->addWidget(synSql);
    pnlSql->hide();

    cbbChangeView = new QComboBox(this);
    cbbChangeView->setObjectName(QStringLiteral("cbbChangeView"));
    cbbChangeView->addItems({QStringLiteral("View Form"), QStringLiteral("View SQL")});
    cbbChangeView->setAccessibleName(QStringLiteral("View"));
    auto* lblChangeView = new QLabel(QStringLiteral("Vie&w"), this);
    lblChangeView->setObjectName(QStringLiteral("lblChangeView"));
    lblChangeView->setBuddy(cbbChangeView);
    ButtonBox = new QDialogButtonBox(this);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblChangeView);
    bottom->addWidget(cbbChangeView);
    bottom->addStretch(1);
    bottom->addWidget(ButtonBox);
    auto* layout = new QVBoxLayout(this);
    // Both panels sit in the layout with the same stretch, but ShowScriptView shows one at a time,
    // and that one gets all the height.
    layout->addWidget(pnlDesign, 1);
    layout->addWidget(pnlSql, 1);
    layout->addLayout(bottom);
    resize(720, 560);
    setMinimumSize(480, 360);

    // Top to bottom, each grid followed by its own row buttons; the dialogs' buttons
    // follow the view box.
    QWidget* order[] = {cbbSchema,       edtTableName,    cbbFieldTypeMode, pcTable,        grdColumns,
                        btnInsertColumn, btnDeleteColumn, btnColumnUp,      btnColumnDown,  grdIndexes,
                        btnInsertIndex,  btnDeleteIndex,  synSql,           cbbChangeView,  ButtonBox};
    // Each call links one neighbouring pair, so the 15 widgets take 14 calls. This comes after the
    // pages and layouts are built, because both widgets of a pair must be in the same window.
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    // Connected only after the box was filled: adding the first item already changes the current
    // index and would run OnChangeView in the middle of construction.
    connect(cbbChangeView, &QComboBox::currentIndexChanged, this, [this] { OnChangeView(); });
    connect(btnInsertColumn, &QToolButton::clicked, this, [this] { InsertRow(grdColumns); });
    connect(btnInsertIndex, &QToolButton::clicked, this, [this] { InsertRow(grdIndexes); });
    connect(btnDeleteColumn, &QToolButton::clicked, this,
            [this] { DeleteRow(grdColumns, QStringLiteral("Please select the COLUMN you want to delete.")); });
    connect(btnDeleteIndex, &QToolButton::clicked, this,
            [this] { DeleteRow(grdIndexes, QStringLiteral("Please select the INDEX you want to delete.")); });
    connect(btnColumnUp, &QToolButton::clicked, this, [this] { MoveRow(grdColumns, -1); });
    connect(btnColumnDown, &QToolButton::clicked, this, [this] { MoveRow(grdColumns, 1); });
    ShowIndexesThenColumns();
}

// Hides the parts that the creator says its database does not allow. Hidden columns keep their
// cells, so ReadColumnRows still reads whatever values were put there.
void TTableDesignDlg::SetupGrids(const TTableCreator& creator)
{
    QStringList types;
    for (const std::string& t : creator.FieldTypes) types << QStr(t);
    // The static cast relies on the delegate the constructor set for this column; a delegate of
    // another class there would break it.
    static_cast<TPickListDelegate*>(grdColumns->itemDelegateForColumn(ccType))->SetItems(types);
    grdColumns->setColumnHidden(ccAutoIncrement, !creator.AllowsAutoIncrement());
    grdColumns->setColumnHidden(ccDefault, !creator.AllowsDefault());
    grdColumns->setColumnHidden(ccNotNull, !creator.AllowsNotNull());
    pcTable->setTabVisible(pcTable->indexOf(tsIndexes), creator.AllowsIndexes());
}

// Accepts a null dictionary, which is treated like a database without schemas: the box is hidden
// and left empty.
void TTableDesignDlg::SetupSchemaBox(TDBDictionary* dictionary)
{
    const bool visible = dictionary && dictionary->HasSchemas();
    lblSchema->setVisible(visible);
    cbbSchema->setVisible(visible);
    // Cleared before the early return, so a second call neither keeps old schemas nor lists them
    // twice.
    cbbSchema->clear();
    if (!visible) return;
    for (const std::string& s : dictionary->GetSchemas()) cbbSchema->addItem(QStr(s));
    // The schema currently in use is preferred; the default one stands in only when none is set.
    SelectSchema(dictionary->CurrentSchema.empty() ? dictionary->GetDefaultSchema() : dictionary->CurrentSchema);
}

void TTableDesignDlg::SelectSchema(const std::string& schema)
{
    // The match is exact, case included. A schema that is not found gives index -1, which leaves
    // nothing selected and makes SchemaText return an empty text.
    cbbSchema->setCurrentIndex(cbbSchema->findText(QStr(schema), Qt::MatchExactly));
}

std::string TTableDesignDlg::SchemaText() const
{
    // Asks whether the box would be visible within the dialog, so the answer also holds before the
    // dialog is shown. A hidden form panel counts as well: while the SQL view is on the result is
    // empty, so the schema has to be read while the form is showing.
    return cbbSchema->isVisibleTo(this) ? StdStr(cbbSchema->currentText()) : std::string();
}

// Returns the rows from top to bottom as the grid shows them. Text still in an open cell editor is
// not in the cell yet, so EndEdits has to come first where it should count.
std::vector<TColumnRow> TTableDesignDlg::ReadColumnRows() const
{
    std::vector<TColumnRow> rows;
    for (int r = 0; r < grdColumns->rowCount(); ++r) {
        TColumnRow row;
        row.Name = StdStr(CellText(grdColumns, r, ccName));
        row.FieldType = StdStr(CellText(grdColumns, r, ccType));
        row.DefaultValue = StdStr(CellText(grdColumns, r, ccDefault));
        row.NotNull = CellChecked(grdColumns, r, ccNotNull);
        row.PrimaryKey = CellChecked(grdColumns, r, ccPrimaryKey);
        row.AutoIncrement = CellChecked(grdColumns, r, ccAutoIncrement);
        bool ok = false;
        // The success flag is needed because a failed conversion also gives 0, and 0 is the valid
        // position of the first loaded column. An empty cell thus becomes -1, an added row.
        const int id = CellText(grdColumns, r, ccColumnID).toInt(&ok);
        row.Loaded = ok ? id : -1;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<TIndexRow> TTableDesignDlg::ReadIndexRows() const
{
    std::vector<TIndexRow> rows;
    for (int r = 0; r < grdIndexes->rowCount(); ++r) {
        TIndexRow row;
        row.Name = StdStr(CellText(grdIndexes, r, icName));
        row.Columns = StdStr(CellText(grdIndexes, r, icColumns));
        row.IndexType = StdStr(CellText(grdIndexes, r, icType));
        bool ok = false;
        // As in the column grid, an empty ID cell marks an index the user added.
        const int id = CellText(grdIndexes, r, icIndexID).toInt(&ok);
        row.Loaded = ok ? id : -1;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Replaces the grid's whole content. Passing the result of ReadColumnRows back in restores the
// same rows, Loaded included.
void TTableDesignDlg::SetColumnRows(const std::vector<TColumnRow>& rows)
{
    grdColumns->setRowCount(0);
    for (const TColumnRow& row : rows) {
        // The new row comes with an item in each cell, so the item calls below never meet a null
        // pointer.
        const int r = InsertColumnRow(grdColumns->rowCount());
        SetText(grdColumns, r, ccName, row.Name);
        SetText(grdColumns, r, ccType, row.FieldType);
        SetText(grdColumns, r, ccDefault, row.DefaultValue);
        // Changes the state of the existing item; SetText would put a plain text item in its
        // place.
        grdColumns->item(r, ccNotNull)->setCheckState(row.NotNull ? Qt::Checked : Qt::Unchecked);
        grdColumns->item(r, ccPrimaryKey)->setCheckState(row.PrimaryKey ? Qt::Checked : Qt::Unchecked);
        grdColumns->item(r, ccAutoIncrement)->setCheckState(row.AutoIncrement ? Qt::Checked : Qt::Unchecked);
        // For an added row the ID cell stays empty, which ReadColumnRows turns back into -1.
        if (row.Loaded >= 0) SetText(grdColumns, r, ccColumnID, std::to_string(row.Loaded));
    }
}

void TTableDesignDlg::SetIndexRows(const std::vector<TIndexRow>& rows)
{
    grdIndexes->setRowCount(0);
    for (const TIndexRow& row : rows) {
        const int r = InsertIndexRow(grdIndexes->rowCount());
        SetText(grdIndexes, r, icName, row.Name);
        SetText(grdIndexes, r, icColumns, row.Columns);
        // Overwrites the NON_UNIQUE that InsertIndexRow puts in as the starting value.
        SetText(grdIndexes, r, icType, row.IndexType);
        if (row.Loaded >= 0) SetText(grdIndexes, r, icIndexID, std::to_string(row.Loaded));
    }
}

// The position must lie between 0 and the row count, the latter meaning below the last row. Flags
// start unticked and the ID cell empty, so the row reads as added by the user.
int TTableDesignDlg::InsertColumnRow(int at)
{
    grdColumns->insertRow(at);
    for (int c : {ccName, ccType, ccDefault, ccColumnID}) grdColumns->setItem(at, c, new QTableWidgetItem);
    for (int c : {ccNotNull, ccPrimaryKey, ccAutoIncrement}) grdColumns->setItem(at, c, CheckItem(false));
    return at;
}

int TTableDesignDlg::InsertIndexRow(int at)
{
    grdIndexes->insertRow(at);
    for (int c : {icName, icColumns, icIndexID}) grdIndexes->setItem(at, c, new QTableWidgetItem);
    // A new index starts with a valid type, so the user need not open the list for the ordinary
    // case.
    grdIndexes->setItem(at, icType, new QTableWidgetItem(QStringLiteral("NON_UNIQUE")));
    return at;
}

void TTableDesignDlg::InsertRow(QTableWidget* grid)
{
    // Comes before the position is worked out and the rows shift, so the text being typed lands in
    // the row it was typed in.
    EndEdits();
    int current = grid->currentRow();
    if (current >= grid->rowCount()) current = grid->rowCount() - 1;
    // The new row goes below the current one: with row 2 current it becomes row 3. Without a
    // current row, as in an empty grid, it becomes row 0.
    const int at = current < 0 ? 0 : current + 1;
    if (grid == grdColumns)
        InsertColumnRow(at);
    else
        InsertIndexRow(at);
    // Makes the new row current, so repeated inserts run downwards and the user can type the name
    // at once.
    grid->setCurrentCell(at, 0);
    grid->setFocus();
}

void TTableDesignDlg::EndEdits()
{
    for (QTableWidget* grid : {grdColumns, grdIndexes}) {
        // A cell still being typed in when a shortcut runs the dialog's work: its text
        // counts, as it would had the user clicked elsewhere first. The grids' only
        // widgets inside their viewports are cell editors.
        QWidget* editor = QApplication::focusWidget();
        // A viewport is not its own ancestor, so a grid that merely has the focus is passed over,
        // as is the grid the editor does not belong to.
        if (!editor || !grid->viewport()->isAncestorOf(editor)) continue;
        while (editor->parentWidget() != grid->viewport()) editor = editor->parentWidget();  // a pick list's own box
        // Both slots are protected in the view class, so they are called by name. Committing must
        // come first, because closing the editor discards text that was not committed. NoHint
        // keeps the view from opening another cell afterwards.
        QMetaObject::invokeMethod(grid, "commitData", Q_ARG(QWidget*, editor));
        QMetaObject::invokeMethod(grid, "closeEditor", Q_ARG(QWidget*, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
}

// Swaps the row with its neighbour item by item. The loop runs over the hidden ID column too, so
// the Loaded position moves along with the row.
void TTableDesignDlg::MoveRow(QTableWidget* grid, int delta)
{
    EndEdits();
    const int from = grid->currentRow();
    const int to = from + delta;
    // The start row needs its own test: without a current row it is -1, and moving down would give
    // the valid target 0. At the top or bottom edge nothing moves.
    if (from < 0 || from >= grid->rowCount() || to < 0 || to >= grid->rowCount()) return;
    for (int c = 0; c < grid->columnCount(); ++c) {
        // Taking an item empties its cell and hands over ownership. That is required here, since
        // the grid refuses an item that still belongs to a table.
        QTableWidgetItem* a = grid->takeItem(from, c);
        QTableWidgetItem* b = grid->takeItem(to, c);
        grid->setItem(from, c, b);
        grid->setItem(to, c, a);
    }
    // Follows the moved row and stays in the same column, so pressing the key again moves the same
    // row further.
    grid->setCurrentCell(to, grid->currentColumn() < 0 ? 0 : grid->currentColumn());
    grid->setFocus();  // a button's key took it
}

// Removes the current row only, even when the selection spans several. An empty grid is left
// without a message; the message is for a grid that has rows but no current one.
void TTableDesignDlg::DeleteRow(QTableWidget* grid, const QString& what)
{
    if (grid->rowCount() == 0) return;
    int current = grid->currentRow();
    if (current >= grid->rowCount()) current = grid->rowCount() - 1;
    if (current < 0) {
        TGUIAgent::Get()->ShowMessage(what, QMessageBox::Information, QString(), this);
        return;
    }
    // Called while the row is still in the grid, so its ID can still be read; removeRow deletes
    // the cells.
    RowDeleting(grid, current);
    grid->removeRow(current);
    grid->setFocus();
}

// Expects a real problem, because the message is shown without a test. A page other than Table and
// Indexes leads to the column grid.
void TTableDesignDlg::ShowProblem(const TProblem& problem)
{
    TGUIAgent::Get()->ShowMessage(QStr(problem.Message), QMessageBox::Information, QString(), this);
    if (problem.Page == TPage::Table) {
        FocusIfPossible(edtTableName);
        return;
    }
    QTableWidget* grid = problem.Page == TPage::Indexes ? grdIndexes : grdColumns;
    // The page has to be in front before the grid is given the focus, as a grid on a hidden page
    // cannot take it.
    pcTable->setCurrentWidget(problem.Page == TPage::Indexes ? tsIndexes : tsColumns);
    // A problem without a row, such as a table with no columns, leaves the current cell as it is.
    if (problem.Row >= 0) grid->setCurrentCell(problem.Row, problem.Cell);
    FocusIfPossible(grid);
}

void TTableDesignDlg::ShowScriptView(bool sql)
{
    // Setting the index would otherwise signal a change and run OnChangeView again from within its
    // own call to this method.
    QSignalBlocker block(cbbChangeView);
    cbbChangeView->setCurrentIndex(sql ? 1 : 0);
    pnlDesign->setVisible(!sql);
    pnlSql->setVisible(sql);
}

void TTableDesignDlg::ShowIndexesThenColumns()
{
    pcTable->setCurrentWidget(tsIndexes);
    pcTable->setCurrentWidget(tsColumns);
}

void TTableDesignDlg::OnChangeView()
{
    // The script is built from the cells, so the text in an open editor has to reach its cell
    // before the rows are read.
    EndEdits();
    if (cbbChangeView->currentIndex() == 0) {
        ShowScriptView(false);
        return;
    }
    // The script view only once the script could be built.
    ShowScriptView(false);
    // When the user picks the SQL view, the line above puts the form and the box back first, so
    // SchemaText can see the schema box during the build. If the build answers false, the dialog
    // simply stays on the form.
    if (BuildScriptView()) ShowScriptView(true);
}
