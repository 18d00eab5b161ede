// The database object tree: tables and views in their folders, the schema box shown or
// hidden by type (on MariaDB it switches the database), the selection rules, drop with
// its confirmation answered both ways, and the menu items made once across logons.
#include "support/DesktopDrive.h"
#include "support/DesktopTest.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>

#include "database/UDBDictionary.h"
#include "database/UDBLogon.h"
#include "database/UMultipleProxyDBObjectFactory.h"
#include "database/dac/UUniDAC.h"
#include "desktop/app/UQtText.h"
#include "desktop/tree/UDBObjectView.h"

namespace {

QString Env(const char* name)
{
    // An unset variable gives an empty string, not an error, so the server tests call
    // REQUIRE_SERVICE before they use these values.
    return QString::fromLocal8Bit(qgetenv(name));
}

// The main window's widgets the tree works in, and the application's factory.
struct TTreeRig {
    // Declared first because the widgets below take it as their parent while the members are being
    // initialised. It is also destroyed last and deletes those children, so the raw pointers need
    // no delete of their own.
    QWidget Window;
    QTreeWidget* Tree = new QTreeWidget(&Window);
    QLabel* Label = new QLabel(QStringLiteral("&Schema"), &Window);
    QComboBox* Box = new QComboBox(&Window);
    QMenu* Popup = new QMenu(&Window);
    QMenu* Database = new QMenu(&Window);
    TMultipleProxyDBObjectFactory Factory;
    std::unique_ptr<TDBObjectView> View;
    int Viewed = 0;
    TTreeRig()
    {
        // Both menus get an item before the view exists, so the menu test can tell where the view
        // puts its own: ahead of "Edit Data" in the popup, after "Log On" in the database menu.
        Popup->addAction(QStringLiteral("Edit Data"));  // the main window's own item
        Database->addAction(QStringLiteral("Log On"));
        EntryPoints::TObjectViewParts parts{Tree, Label, Box, Popup, Database};
        View = std::make_unique<TDBObjectView>(parts);
        View->OnViewData = [this] { ++Viewed; };
    }
    ~TTreeRig()
    {
        // The view goes first, while the connection and the widgets it was built on still exist;
        // only then is the session closed.
        View.reset();
        Factory.GetLogon()->Disconnect();
    }
    // Takes "key=value" strings. Disconnecting first lets one rig log on again as another type
    // with the same view, and the type name is set before the logon that depends on it. Load comes
    // last because it fills the tree from the open connection.
    void LogOn(const char* type, const TStringList& params)
    {
        Factory.GetLogon()->Disconnect();
        Factory.SetDBTypeName(type);
        Factory.GetLogon()->LogonByParams(params);
        View->Load(&Factory);
    }
    QTreeWidgetItem* Root() { return Tree->topLevelItem(0); }
    // Returns null for an unknown folder and also for a cleared tree, where topLevelItem(0) is
    // null; callers test the result before using it.
    QTreeWidgetItem* Folder(const char* name)
    {
        for (int i = 0; Root() && i < Root()->childCount(); ++i)
            if (Root()->child(i)->text(0) == QLatin1String(name))
                return Root()->child(i);
        return nullptr;
    }
    // Keeps the order of the tree, so a comparison checks the sorting as well as the content. A
    // missing folder gives the same empty list as an empty one.
    QStringList Names(const char* folder)
    {
        QStringList names;
        if (QTreeWidgetItem* f = Folder(folder))
            for (int i = 0; i < f->childCount(); ++i)
                names << f->child(i)->text(0);
        return names;
    }
    // Makes the item current as a click would, which lets the view's selection rules run. When no
    // name matches, the current item stays what it was.
    void Select(const char* folder, const QString& name)
    {
        QTreeWidgetItem* f = Folder(folder);
        for (int i = 0; f && i < f->childCount(); ++i)
            if (f->child(i)->text(0) == name)
                Tree->setCurrentItem(f->child(i));
    }
    // One digit per action, in the order of the list below. "110001" means that refresh, create
    // and view data are on while drop and both struct actions are off.
    QString Enabled()
    {
        QString s;
        for (QAction* a : {View->actRefresh, View->actCreateTable, View->actDropTable, View->actViewTableStruct,
                           View->actEditTableStruct, View->actViewTableData})
            s += a->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
};

// Runs the statements one by one in list order, since later ones build on earlier ones, such as a
// view on its table. An exception leaves the rest unrun.
void Exec(TUniConnection& c, const QStringList& statements)
{
    for (const QString& s : statements)
        c.ExecSQL(StdStr(s));
}

TStringList PostgresParams()
{
    return {"postgres_server=" + StdStr(Env("PG_HOST")), "postgres_port=" + StdStr(Env("PG_PORT")),
            "postgres_username=" + StdStr(Env("PG_USER")), "postgres_password=" + StdStr(Env("PG_PASSWORD")),
            "postgres_database=" + StdStr(Env("PG_DB"))};
}

}  // namespace

// One temporary folder serves the whole class, so each test names its own database file. A test
// with data rows meets the same file again on every row.
class TstObjectTree : public QObject
{
    Q_OBJECT
    QTemporaryDir FDir;

    QString SqliteDb(const char* name, const QStringList& statements)
    {
        const QString file = FDir.filePath(QString::fromLatin1(name));
        TUniConnection c;
        c.ProviderName = "SQLite";
        c.Database = StdStr(file);
        // Set before Connect, because the file does not exist when a test first asks for it.
        c.SpecificOptions.SetValue("ForceCreateDatabase", "True");
        c.Connect();
        Exec(c, statements);
        return file;
    }

private slots:
    void sqliteListsTablesAndViewsWithoutASchemaBox()
    {
        // "beta" is created before "alpha", so the expected order below can only come from
        // sorting, not from the order of creation.
        const QString file = SqliteDb("tree.db", {"create table beta(a)", "create table alpha(a)",
                                                  "create view gamma as select a from alpha"});
        TTreeRig rig;
        rig.LogOn("SQLite", {"sqlite_database=" + StdStr(file)});
        QCOMPARE(rig.Tree->topLevelItemCount(), 1);
        QCOMPARE(rig.Root()->text(0), file);
        QCOMPARE(rig.Root()->childCount(), 2);
        QCOMPARE(rig.Names("Tables"), (QStringList{"alpha", "beta"}));
        QCOMPARE(rig.Names("Views"), QStringList{"gamma"});
        QVERIFY(rig.Root()->isExpanded() && rig.Folder("Tables")->isExpanded());
        // The rig never shows its window, so isVisible() would be false whatever the view did.
        // isHidden() reads the widget's own state instead.
        QVERIFY(rig.Box->isHidden() && rig.Label->isHidden());
        QVERIFY(!rig.Box->isEnabled());
        QCOMPARE(rig.View->GetSelectedSchema(), std::string());
        // The test has selected nothing itself, so the six ones are the state that Load leaves
        // behind.
        QCOMPARE(rig.Enabled(), QStringLiteral("111111"));
        rig.View->Clear();
        QCOMPARE(rig.Tree->topLevelItemCount(), 0);
        QCOMPARE(rig.Enabled(), QStringLiteral("000000"));
    }

    void selectionDecidesWhatCanBeDone_data()
    {
        QTest::addColumn<QString>("node");      // "root", "Tables", or "Tables/alpha", "Views/gamma"
        QTest::addColumn<QString>("enabled");   // refresh, create, drop, view struct, edit struct, view data
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("table");
        QTest::newRow("root") << "root" << "110000" << "" << "";
        QTest::newRow("tables folder") << "Tables" << "110000" << "" << "";
        QTest::newRow("views folder") << "Views" << "110000" << "" << "";
        QTest::newRow("table") << "Tables/alpha" << "111111" << "alpha" << "alpha";
        // A view can be looked at but not dropped or altered. It counts as the selected object,
        // yet the selected table stays empty.
        QTest::newRow("view") << "Views/gamma" << "110001" << "gamma" << "";
    }
    void selectionDecidesWhatCanBeDone()
    {
        QFETCH(QString, node);
        QFETCH(QString, enabled);
        QFETCH(QString, object);
        QFETCH(QString, table);
        // "if not exists" is needed because this body runs once per data row against the same
        // file.
        const QString file = SqliteDb("select.db", {"create table if not exists alpha(a)",
                                                    "create view if not exists gamma as select a from alpha"});
        TTreeRig rig;
        rig.LogOn("SQLite", {"sqlite_database=" + StdStr(file)});
        rig.Select("Tables", "alpha");  // a table first, so the rules must also switch off
        // Select() searches only inside folders, so the root and the folders themselves are made
        // current directly.
        if (node == QLatin1String("root"))
            rig.Tree->setCurrentItem(rig.Root());
        else if (!node.contains('/'))
            rig.Tree->setCurrentItem(rig.Folder(node.toLatin1()));
        else
            rig.Select(node.section('/', 0, 0).toLatin1(), node.section('/', 1));
        QCOMPARE(rig.Enabled(), enabled);
        QCOMPARE(QStr(rig.View->GetSelectedObject()), object);
        QCOMPARE(QStr(rig.View->GetSelectedTable()), table);
        // The dictionary follows the selected table, not the selected object: with the view gamma
        // current, GetSelectedObject gives "gamma" while this stays empty.
        QCOMPARE(QStr(rig.Factory.GetDictionary()->SelectedObject), table);
        // Every double click goes to View Data, which tells when there is nothing to view.
        emit rig.Tree->itemDoubleClicked(rig.Tree->currentItem(), 0);
        QCOMPARE(rig.Viewed, 1);
    }

    void dropAsksAndDropsExactlyTheSelectedTable()
    {
        // "[t]" only looks quoted: dropping it must not drop "t".
        const QString file = SqliteDb("drop.db", {"create table t(a)", "create table \"[t]\"(a)"});
        TTreeRig rig;
        rig.LogOn("SQLite", {"sqlite_database=" + StdStr(file)});
        {
            // A folder switches Drop Table off, so the action is enabled by hand and DropTable
            // called directly. That reaches the method's own check for a missing table, which must
            // answer with a message and no question.
            TScriptedAnswers answers;
            rig.Tree->setCurrentItem(rig.Folder("Tables"));
            rig.View->actDropTable->setEnabled(true);
            rig.View->DropTable();
            QCOMPARE(answers.Messages(), QStringList{"Please select a table."});
        }
        rig.Select("Tables", "[t]");
        {
            TScriptedAnswers answers;
            // The answer is queued before trigger(), because the question is asked and answered
            // inside that call.
            answers.Button(QMessageBox::Cancel);
            rig.View->actDropTable->trigger();
            QCOMPARE(answers.Messages(), QStringList{"Drop table [t]?"});
            // Cancel leaves both tables. "[t]" is listed first because '[' sorts before 't'.
            QCOMPARE(rig.Names("Tables"), (QStringList{"[t]", "t"}));
        }
        {
            TScriptedAnswers answers;
            answers.Button(QMessageBox::Ok);
            rig.View->actDropTable->trigger();
            QCOMPARE(rig.Names("Tables"), QStringList{"t"});
        }
        // A second connection reads the file itself, so the result does not rest on what the tree
        // shows. group_concat folds the names into one value: "t" if the right table went, "[t]"
        // if the wrong one did.
        TUniConnection check;
        check.ProviderName = "SQLite";
        check.Database = StdStr(file);
        check.Connect();
        TUniQuery q(&check);
        q.SetSQL("select group_concat(name) from sqlite_master where type = 'table'");
        q.Open();
        QCOMPARE(QStr(q.Fields(0).AsString()), QStringLiteral("t"));
    }

    void menuItemsAreMadeOnceAndFollowTheType()
    {
        const QString file = SqliteDb("menus.db", {"create table if not exists m(a)"});
        const QString dbf = FDir.filePath("dbf");
        QVERIFY(QDir().mkpath(dbf));
        TTreeRig rig;
        rig.LogOn("SQLite", {"sqlite_database=" + StdStr(file)});
        QVERIFY(rig.View->actEditTableStruct->isVisible());
        // The same view is cleared and loaded for a second type. If Load added its items each
        // time, the lists below would hold twelve of them instead of six.
        rig.View->Clear();
        rig.LogOn("DBF", {"dbf_database=" + StdStr(dbf)});
        QStringList popup, database;
        // The '&' marks a keyboard mnemonic; it is removed from a copy of the text so that the
        // comparison does not depend on which letter is chosen.
        for (QAction* a : rig.Popup->actions())
            popup << a->text().remove('&');
        for (QAction* a : rig.Database->actions())
            database << a->text().remove('&');
        const QStringList six = {"Refresh Database Objects", "Create Table", "Drop Table", "View Table Struct",
                                 "Edit Table Struct", "View Table Data"};
        QCOMPARE(popup, six + QStringList{"Edit Data"});
        QCOMPARE(database, QStringList{"Log On"} + six);
        QVERIFY(!rig.View->actEditTableStruct->isVisible());  // DBF tables are not altered
        QVERIFY(rig.View->actCreateTable->isVisible());
    }

    void postgresShowsItsSchemasAndReadsTheChosenOne()
    {
        REQUIRE_SERVICE("PG_PORT");
        // The process id keeps parallel runs on one server apart, and "drop schema if exists"
        // clears what an earlier run with the same id may have left.
        const std::string schema = "vk_tree_" + std::to_string(QCoreApplication::applicationPid());
        TTreeRig rig;
        rig.LogOn("PostgreSQL", PostgresParams());
        TUniConnection& c = *rig.Factory.GetConnection();
        Exec(c, {QStr("drop schema if exists " + schema + " cascade"), QStr("create schema " + schema),
                 QStr("create table " + schema + ".\"Mixed Case\"(a int)"),
                 QStr("create view " + schema + ".v as select a from " + schema + ".\"Mixed Case\"")});
        // The schema was created after LogOn had filled the box, so a second Load is needed before
        // it can be picked.
        rig.View->Load(&rig.Factory);
        QVERIFY(!rig.Box->isHidden() && !rig.Label->isHidden() && rig.Box->isEnabled());
        QCOMPARE(rig.Box->currentText(), QStringLiteral("public"));
        // Checked before the pick below, because setCurrentText on a box that is not editable does
        // nothing when the text is not in its list.
        QVERIFY(rig.Box->findText(QStr(schema)) >= 0);
        QVERIFY(!rig.Names("Tables").contains("Mixed Case"));
        rig.Box->setCurrentText(QStr(schema));  // as the user picks it
        QCOMPARE(rig.Root()->text(0), QStr(schema));
        QCOMPARE(rig.Names("Tables"), QStringList{"Mixed Case"});
        QCOMPARE(rig.Names("Views"), QStringList{"v"});
        QCOMPARE(rig.Factory.GetDictionary()->CurrentSchema, schema);
        rig.Select("Tables", "Mixed Case");
        QCOMPARE(rig.View->GetSelectedSchema(), schema);
        TScriptedAnswers answers;
        answers.Button(QMessageBox::Ok);
        // PostgreSQL refuses a plain drop while a view uses the table, whereas a cascade would
        // succeed and take the view along. The exception therefore also shows that no cascade is
        // sent.
        QVERIFY_THROWS_EXCEPTION(std::exception, rig.View->actDropTable->trigger());  // the view depends on it
        QCOMPARE(rig.Names("Tables"), QStringList{"Mixed Case"});                     // left as it was
        Exec(c, {QStr("drop view " + schema + ".v")});
        // Nothing is selected again between the two drops, so the failed one must have left "Mixed
        // Case" current for this one to work.
        answers.Button(QMessageBox::Ok);
        rig.View->actDropTable->trigger();
        QCOMPARE(rig.Names("Tables"), QStringList());
        Exec(c, {QStr("drop schema " + schema + " cascade")});
    }

    void mariadbSchemaBoxSwitchesTheDatabase()
    {
        REQUIRE_SERVICE("MARIA_PORT");
        const std::string other = "vk_tree_" + std::to_string(QCoreApplication::applicationPid());
        TTreeRig rig;
        rig.LogOn("MySQL", {"mysql_server=" + StdStr(Env("MARIA_HOST")), "mysql_port=" + StdStr(Env("MARIA_PORT")),
                            "mysql_username=" + StdStr(Env("MARIA_USER")),
                            "mysql_password=" + StdStr(Env("MARIA_PASSWORD")),
                            "mysql_database=" + StdStr(Env("MARIA_DB"))});
        TUniConnection& c = *rig.Factory.GetConnection();
        Exec(c, {QStr("drop database if exists " + other), QStr("create database " + other),
                 QStr("create table " + other + ".only_here(a int)")});
        rig.View->Load(&rig.Factory);
        QCOMPARE(rig.Box->currentText(), Env("MARIA_DB"));
        QVERIFY(rig.Box->findText(QStr(other)) >= 0);
        rig.Box->setCurrentText(QStr(other));
        QCOMPARE(rig.Root()->text(0), QStr(other));
        // Two sides of the switch are checked: the property of the client's connection here, and
        // below the database the server itself reports for the session.
        QCOMPARE(c.Database, other);
        QCOMPARE(rig.Names("Tables"), QStringList{"only_here"});
        TUniQuery q(&c);
        q.SetSQL("select database()");
        q.Open();
        QCOMPARE(q.Fields(0).AsString(), other);
        q.Close();
        Exec(c, {QStr("drop database " + other)});
    }
};

// Q_OBJECT stands in a .cpp file, so the moc output has to be included after the class; without it
// the meta-object would be missing at link time.
VK_QTEST_MAIN(TstObjectTree)
#include "tst_object_tree.moc"
