#pragma once
// The left side of the main window: the schema box over a tree of the connected
// database's tables and views, and six actions on the selected object, which it adds to
// the tree's popup menu and the Database menu. It borrows the main window's widgets and
// works on the application's database object factory and its dictionary.

#include <QAction>
#include <QIcon>
#include <QObject>
#include <memory>
#include <string>

#include "desktop/UEntryPoints.h"

class QTreeWidgetItem;
class TDBDictionary;
class TDBHelper;
class TDBObjectFactory;
class TUniSqlExecutor;

class TDBObjectView : public QObject, public EntryPoints::TObjectView
{
    Q_OBJECT
public:
    // Makes the executor and the six actions (enabled); nothing is loaded.
    explicit TDBObjectView(const EntryPoints::TObjectViewParts& parts, QObject* parent = nullptr);
    ~TDBObjectView() override;

    // After a log on: schemas, tree, tables and views of the factory's current type.
    void Load(TDBObjectFactory* factory) override;
    // After a log off: empty box and tree, actions disabled.
    void Clear() override;
    // Reads the tables and views again under the busy cursor.
    void Refresh();

    std::string GetSelectedObject() override;
    std::string GetSelectedTable() override;
    std::string GetSelectedSchema() override;

    void CreateTable();
    void DropTable();
    void ViewTableStruct();
    void EditTableStruct();

    QAction* actRefresh;
    QAction* actCreateTable;
    QAction* actDropTable;
    QAction* actViewTableStruct;
    QAction* actEditTableStruct;
    QAction* actViewTableData;

    // The node images: database, tables folder, views folder, table, view.
    static QIcon NodeIcon(int index);

private:
    void FillSchemas();
    void BuildTree();
    void BuildMenus();
    void FillObjects(const QString& folder, bool tables);
    void SchemaChange();
    void SelectionChange();
    QTreeWidgetItem* FindChildNode(const QString& text) const;
    // "Please select a table." when nothing is; the table otherwise.
    std::string RequireTable();

    EntryPoints::TObjectViewParts FParts;
    TDBObjectFactory* FFactory = nullptr;
    TDBDictionary* FDictionary = nullptr;
    std::unique_ptr<TDBHelper> FHelper;
    std::unique_ptr<TUniSqlExecutor> FExecutor;
    bool FWired = false;
};
