/*
 * Fills a tree with the tables and views of the connected database and runs the actions on them.
 * The constructor makes the actions; Load then takes the factory's objects, wires the signals,
 * fills the schema box, builds the root with its two folders and has Refresh fill them. Choosing
 * another schema, and dropping, editing or creating a table, lead back to Refresh. The tree's
 * current item is the shared state: it decides which actions are enabled and which name they work
 * on.
 */
#include "desktop/tree/UDBObjectView.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeWidget>

#include "database/UDBDictionary.h"
#include "database/UDBHelper.h"
#include "database/UDBLogon.h"
#include "database/UDBObjectFactory.h"
#include "database/UUniSqlExecutor.h"
#include "database/dac/UDriverFeatures.h"
#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UQtText.h"
#include "desktop/data/UDatabaseCall.h"

namespace {

// A folder's text doubles as its key: BuildTree writes these captions, and FindChildNode and
// GetSelectedTable compare with them.
const QString KTables = QStringLiteral("Tables");
const QString KViews = QStringLiteral("Views");
// BuildMenus recognises a menu it has already filled by this text, so it must stay equal to the
// caption of actRefresh without the ampersand.
const QString KRefreshCaption = QStringLiteral("Refresh Database Objects");

// Counts the parents: 0 is the database root, 1 a folder, 2 a table or view.
int Level(const QTreeWidgetItem* item)
{
    int level = 0;
    for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent())
        ++level;
    return level;
}

QAction* MakeAction(QObject* owner, const char* name, const QString& caption, const QString& hint)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    a->setStatusTip(hint);
    return a;
}

}  // namespace

// The index must be 0 to 4: the database root, the tables folder, the views folder, a table, a
// view.
QIcon TDBObjectView::NodeIcon(int index)
{
    static const QStyle::StandardPixmap pictures[] = {QStyle::SP_DriveHDIcon, QStyle::SP_DirIcon,
                                                      QStyle::SP_DirLinkIcon, QStyle::SP_FileDialogDetailedView,
                                                      QStyle::SP_FileLinkIcon};
    return QApplication::style()->standardIcon(pictures[index]);
}

TDBObjectView::TDBObjectView(const EntryPoints::TObjectViewParts& parts, QObject* parent)
    : QObject(parent), FParts(parts), FExecutor(std::make_unique<TUniSqlExecutor>())
{
    actRefresh = MakeAction(this, "actRefreshDBObjects", QStringLiteral("Re&fresh Database Objects"), KRefreshCaption);
    actRefresh->setShortcut(QKeySequence::Refresh);
    actCreateTable = MakeAction(this, "actCreateTable", QStringLiteral("&Create Table"), QStringLiteral("Create New Table"));
    actDropTable = MakeAction(this, "actDropTable", QStringLiteral("D&rop Table"), QStringLiteral("Drop Table"));
    actViewTableStruct = MakeAction(this, "actViewTableStruct", QStringLiteral("&View Table Struct"),
                                    QStringLiteral("View Table Struct"));
    actEditTableStruct = MakeAction(this, "actEditTableStruct", QStringLiteral("&Edit Table Struct"),
                                    QStringLiteral("Edit Table Struct"));
    actViewTableData = MakeAction(this, "actViewTableData", QStringLiteral("View Table &Data"),
                                  QStringLiteral("View Table Data"));
    // Each reads or changes the database, on the connection a call of a window holds.
    for (QAction* a : {actRefresh, actCreateTable, actDropTable, actViewTableStruct, actEditTableStruct, actViewTableData})
        DatabaseCall::DisableWhileBusy(a);
    if (FParts.Tree)
        DatabaseCall::DisableWhileBusy(FParts.Tree);
    if (FParts.SchemaBox)
        DatabaseCall::DisableWhileBusy(FParts.SchemaBox);
    connect(actRefresh, &QAction::triggered, this, &TDBObjectView::Refresh);
    connect(actCreateTable, &QAction::triggered, this, &TDBObjectView::CreateTable);
    connect(actDropTable, &QAction::triggered, this, &TDBObjectView::DropTable);
    connect(actViewTableStruct, &QAction::triggered, this, &TDBObjectView::ViewTableStruct);
    connect(actEditTableStruct, &QAction::triggered, this, &TDBObjectView::EditTableStruct);
    // OnViewData is looked up when the action fires, so it may be set after construction or left
    // empty.
    connect(actViewTableData, &QAction::triggered, this, [this] {
        if (OnViewData)
            OnViewData();
    });
}

TDBObjectView::~TDBObjectView() = default;

// ---------------------------------------------------------------------- loading

void TDBObjectView::Load(TDBObjectFactory* factory)
{
    // All that depends on the connection is replaced first, since the steps below read the
    // schemas, names and menu rules from it.
    FFactory = factory;
    FDictionary = factory->GetDictionary();
    FHelper = TDBObjectFactory::CreateDBHelper(factory->GetDBTypeName());
    FExecutor->SetConnection(factory->GetConnection());
    // The widgets stay the same from one Load to the next; connecting again would run each handler
    // twice for one event.
    if (!FWired) {
        if (FParts.SchemaBox)
            connect(FParts.SchemaBox, &QComboBox::currentIndexChanged, this, &TDBObjectView::SchemaChange);
        connect(FParts.Tree, &QTreeWidget::currentItemChanged, this, &TDBObjectView::SelectionChange);
        // Also on a folder or the root: View Data then says what to select.
        connect(FParts.Tree, &QTreeWidget::itemDoubleClicked, this, [this] {
            if (OnViewData)
                OnViewData();
        });
        FWired = true;
    }
    // The order matters: FillObjects reads the schema from the box and returns at once when its
    // folder is not in the tree yet.
    FillSchemas();
    BuildTree();
    Refresh();
    // All six come on whatever is selected; the drop and the two struct actions check for a table
    // themselves through RequireTable.
    for (QAction* a : {actRefresh, actCreateTable, actDropTable, actViewTableStruct, actEditTableStruct, actViewTableData})
        a->setEnabled(true);
}

void TDBObjectView::Clear()
{
    if (FParts.SchemaBox) {
        // Emptying the box changes its current index, which would otherwise run SchemaChange and
        // query the database again.
        QSignalBlocker quiet(FParts.SchemaBox);
        FParts.SchemaBox->clear();
    }
    FParts.Tree->clear();
    for (QAction* a : {actRefresh, actCreateTable, actDropTable, actViewTableStruct, actEditTableStruct, actViewTableData})
        a->setEnabled(false);
}

void TDBObjectView::FillSchemas()
{
    QComboBox* box = FParts.SchemaBox;
    if (!box)
        return;
    // Filled and selected from here; only the user's choice runs SchemaChange.
    QSignalBlocker quiet(box);
    box->clear();
    // Without schemas the box stays hidden and empty, and GetSelectedSchema then returns an empty
    // name.
    const bool visible = FDictionary->HasSchemas();
    box->setVisible(visible);
    if (FParts.SchemaLabel)
        FParts.SchemaLabel->setVisible(visible);
    if (!visible) {
        box->setEnabled(false);
        return;
    }
    for (const std::string& schema : FDictionary->GetSchemas())
        box->addItem(QStr(schema));
    // The case must match, as schema names may differ in case alone. When the default is not in
    // the list, findText gives -1 and nothing is chosen.
    box->setCurrentIndex(box->findText(QStr(FDictionary->GetDefaultSchema()), Qt::MatchExactly | Qt::MatchCaseSensitive));
    box->setEnabled(true);
    // With the box's signals blocked SchemaChange does not run, so the dictionary is told of the
    // chosen schema here.
    FDictionary->CurrentSchema = StdStr(box->currentText());
}

void TDBObjectView::BuildTree()
{
    QTreeWidget* tree = FParts.Tree;
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BuildMenus();
    tree->clear();
    auto* root = new QTreeWidgetItem(tree, QStringList(QStr(FDictionary->GetDatabaseName())));
    root->setIcon(0, NodeIcon(0));
    for (const auto& [caption, image] : {std::pair{KTables, 1}, std::pair{KViews, 2}}) {
        auto* folder = new QTreeWidgetItem(root, QStringList(caption));
        folder->setIcon(0, NodeIcon(image));
        // The expand arrow shows even while the folder has no children, as is the case until
        // Refresh fills it.
        folder->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
}

void TDBObjectView::BuildMenus()
{
    QMenu* popup = FParts.TreeMenu;
    if (!popup)
        return;
    const QList<QAction*> six = {actRefresh, actCreateTable, actDropTable, actViewTableStruct, actEditTableStruct,
                                 actViewTableData};
    // Made at the first log on of a run only.
    const QList<QAction*> existing = popup->actions();
    // The first entry tells whether the actions are in place: "Re&fresh Database Objects" without
    // its ampersand equals KRefreshCaption. Otherwise they go in front of the present entries, or
    // at the end of an empty menu.
    if (existing.isEmpty() || existing.first()->text().remove(QLatin1Char('&')) != KRefreshCaption) {
        popup->insertActions(existing.isEmpty() ? nullptr : existing.first(), six);
        if (FParts.DatabaseMenu)
            FParts.DatabaseMenu->addActions(six);
    }
    // Behind a data source of any kind, no table can be made or described in its SQL.
    const bool odbc = FFactory->GetConnection() && DriverFeatures(*FFactory->GetConnection()).UnknownEngine;
    // Set at each Load, unlike the menu entries, because the next connection may be to another
    // kind of database. Editing depends on the helper, the other three on the driver.
    actEditTableStruct->setVisible(FHelper && FHelper->CanEditTableStruct());
    actCreateTable->setVisible(!odbc);
    actDropTable->setVisible(!odbc);
    actViewTableStruct->setVisible(!odbc);
}

void TDBObjectView::Refresh()
{
    // Before the first Load there is no dictionary to ask.
    if (!FDictionary)
        return;
    QTreeWidget* tree = FParts.Tree;
    tree->setCursor(Qt::WaitCursor);
    // The destructor gives the cursor back on every way out, also when reading the names raises an
    // exception.
    struct TRestore {
        QTreeWidget* T;
        ~TRestore() { T->unsetCursor(); }
    } restore{tree};
    FillObjects(KTables, true);
    FillObjects(KViews, false);
    tree->repaint();
}

void TDBObjectView::FillObjects(const QString& folderText, bool tables)
{
    QTreeWidgetItem* folder = FindChildNode(folderText);
    if (!folder)
        return;
    QTreeWidget* tree = FParts.Tree;
    tree->setUpdatesEnabled(false);
    // Repainting is off while the items are exchanged; the destructor turns it on again even when
    // the dictionary raises, else the tree would stay frozen.
    struct TUpdates {
        QTreeWidget* T;
        ~TUpdates() { T->setUpdatesEnabled(true); }
    } updates{tree};
    // takeChildren only detaches the items, so they are deleted here. This happens before the
    // names are read: if that fails, the folder is left empty rather than showing old names.
    qDeleteAll(folder->takeChildren());
    const std::string schema = FParts.SchemaBox ? StdStr(FParts.SchemaBox->currentText()) : std::string();
    const TStringList names = tables ? FDictionary->GetTables(schema) : FDictionary->GetViews(schema);
    const QIcon icon = NodeIcon(tables ? 3 : 4);
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(names.size()));
    for (const std::string& name : names) {
        auto* item = new QTreeWidgetItem(QStringList(QStr(name)));
        item->setIcon(0, icon);
        items.append(item);
    }
    // Added in one call rather than one by one, which spares the tree an insertion step per name
    // in a large schema.
    folder->addChildren(items);
    // Opens both folders again, including one the user had collapsed.
    tree->expandAll();
}

// Looks only at the root's direct children, by exact text. Null when there is no such folder or
// the tree is empty, as after Clear.
QTreeWidgetItem* TDBObjectView::FindChildNode(const QString& text) const
{
    QTreeWidgetItem* root = FParts.Tree->topLevelItem(0);
    if (!root)
        return nullptr;
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0) == text)
            return root->child(i);
    return nullptr;
}

// ---------------------------------------------------------------------- selection

std::string TDBObjectView::GetSelectedObject()
{
    QTreeWidgetItem* item = FParts.Tree->currentItem();
    // The level test keeps the root's and the folders' captions from being taken for object names.
    return item && Level(item) == 2 ? StdStr(item->text(0)) : std::string();
}

std::string TDBObjectView::GetSelectedTable()
{
    QTreeWidgetItem* item = FParts.Tree->currentItem();
    // Tables and views sit at the same level, so the parent folder's text tells them apart; a
    // selected view gives an empty string.
    return item && Level(item) == 2 && item->parent()->text(0) == KTables ? StdStr(item->text(0)) : std::string();
}

std::string TDBObjectView::GetSelectedSchema()
{
    QComboBox* box = FParts.SchemaBox;
    // isHidden is true only for a box that was itself hidden, whereas isVisible would also be
    // false while the window around it is not shown.
    return box && !box->isHidden() ? StdStr(box->currentText()) : std::string();
}

void TDBObjectView::SchemaChange()
{
    const QString schema = FParts.SchemaBox->currentText();
    if (QTreeWidgetItem* root = FParts.Tree->topLevelItem(0))
        root->setText(0, schema);
    // The logon changes over before Refresh asks for the names.
    if (TDBLogon* logon = FFactory ? FFactory->GetLogon() : nullptr)
        logon->ChangeDatabase(StdStr(schema));
    // FillObjects hands the box's schema to the dictionary as an argument, so this call does not
    // wait for CurrentSchema to be set below.
    Refresh();
    if (FDictionary)
        FDictionary->CurrentSchema = StdStr(schema);
}

void TDBObjectView::SelectionChange()
{
    const bool object = !GetSelectedObject().empty();
    const std::string table = GetSelectedTable();
    // Data can be viewed for a table or a view, while dropping and the struct actions need a
    // table. On a view only View Data stays on; on a folder or the root all four go off.
    actViewTableData->setEnabled(object);
    actDropTable->setEnabled(!table.empty());
    actViewTableStruct->setEnabled(!table.empty());
    actEditTableStruct->setEnabled(!table.empty());
    if (FDictionary)
        FDictionary->SelectedObject = table;
}

// ---------------------------------------------------------------------- actions

std::string TDBObjectView::RequireTable()
{
    std::string table = GetSelectedTable();
    // Reached when an action runs without a selected table, for instance right after Load has
    // enabled them all. The caller takes the empty result as the sign to stop.
    if (table.empty())
        TGUIAgent::Get()->ShowMessage(QStringLiteral("Please select a table."), QMessageBox::Information, QString(),
                                      FParts.Tree->window());
    return table;
}

void TDBObjectView::DropTable()
{
    const std::string table = RequireTable();
    if (table.empty())
        return;
    // The question comes before any SQL is made; on no, the database and the tree stay as they
    // are.
    if (!TGUIAgent::Get()->ConfirmBox(QStr("Drop table " + table + "?"), FParts.Tree->window()))
        return;
    // The names come from the catalog: quoted exactly, whatever they look like.
    const std::string sql = FDictionary->GetDropCatalogTableSQL(GetSelectedSchema(), table);
    // A table another session holds keeps the drop waiting: off the GUI thread, Escape ends it.
    TUniConnection* connection = FFactory->GetConnection();
    DatabaseCall::TCall call;
    // Cancelling is offered only when there is a connection to cancel on. The pointer is captured
    // by value, while the work below refers to the local sql, which must live until the call has
    // ended.
    if (connection)
        call.Cancel = [connection] { connection->Cancel(); };
    call.Window = FParts.Tree->window();
    DatabaseCall::Run([&] { FExecutor->Execute(sql); }, call);
    // Reads the names again instead of removing the item, so the tree shows what the database now
    // holds.
    Refresh();
}

void TDBObjectView::ViewTableStruct()
{
    const std::string table = RequireTable();
    if (table.empty())
        return;
    // Nothing is changed by viewing, so the tree is not reloaded here as it is after editing or
    // creating.
    EntryPoints::ShowTableStruct(FParts.Tree->window(), FFactory, GetSelectedSchema(), table);
}

void TDBObjectView::EditTableStruct()
{
    const std::string table = RequireTable();
    if (table.empty())
        return;
    EntryPoints::EditTableStruct(FParts.Tree->window(), FFactory, GetSelectedSchema(), table);
    // Reloaded whatever came of the dialog, since its outcome is not looked at here.
    Refresh();
}

void TDBObjectView::CreateTable()
{
    // Needs no selected table, so RequireTable is not asked.
    EntryPoints::ShowCreateTable(FParts.Tree->window(), FFactory);
    Refresh();
}
