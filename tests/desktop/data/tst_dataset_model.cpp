// The grid model and the field link over an editable dataset on SQLite.
#include "desktop/app/UQtText.h"
#include "desktop/data/UDataSetModel.h"
#include "desktop/data/UDataSource.h"
#include "desktop/data/UFieldDataLink.h"
#include "support/DesktopTest.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QSignalSpy>

#include "database/dac/UEditableQuery.h"

// Edits one SQLite table through a grid model and a field link, then checks the result both in the
// model and in the database. TGrid ties a dataset, its source and the model together; Stored reads
// the table through a query of its own, so the dataset's current record does not move. The table
// and connection are shared by all tests, which run in the order declared, so a posted change
// stays visible to later ones. Model rows count from 0, record numbers and ids from 1: row 4 is id
// 5 as long as no row is inserted before it.
class TstDataSetModel : public QObject
{
    Q_OBJECT
    static constexpr int Rows = 3000;

    // Declared before the connection so that it is destroyed after it: the database is let go
    // before its directory is removed.
    QTemporaryDir FDir;
    TUniConnection FConn;

    // Gives the first column of the first row. No row and a NULL value both come back as "<null>",
    // so a test cannot tell them apart by this.
    std::string Stored(const std::string& sql)
    {
        TUniQuery q(&FConn);
        q.SetSQL(sql);
        q.Open();
        return q.Eof() || q.Fields(0).IsNull() ? std::string("<null>") : q.Fields(0).AsString();
    }

    // A dataset, its source and model, freed in the right order.
    struct TGrid {
        TEditableQuery DataSet;
        TDataSource Source;
        TDataSetModel Model{&Source};
        // The dataset is bound but not opened, which leaves a test room to set options or attach
        // watchers before Open.
        explicit TGrid(TUniConnection* c, const std::string& sql) : DataSet(c)
        {
            DataSet.SQL = sql;
            Source.SetDataSet(&DataSet);
        }
        // The body runs while all members still exist, so the source lets go of the dataset before
        // the model, the source and the dataset are destroyed in that order.
        ~TGrid() { Source.SetDataSet(nullptr); }
    };

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        FConn.ProviderName = "SQLite";
        FConn.Database = StdStr(FDir.filePath("grid.db"));
        // The file does not exist yet in the fresh directory; this option lets Connect create it.
        FConn.SpecificOptions.SetValue("ForceCreateDatabase", "True");
        FConn.Connect();
        FConn.ExecSQL("create table t (id integer primary key, name text not null, n real, memo text, b blob)");
        // One transaction around all inserts, as SQLite would otherwise commit each of the 3000 on
        // its own.
        FConn.ExecSQL("begin");
        // Every tenth memo is NULL and every hundredth blob is large. For i = 100 that gives n =
        // 100.5, a NULL memo and 100000 random bytes; for i = 1, n = 1.5, a memo of two lines and
        // a blob of two bytes.
        for (int i = 1; i <= Rows; ++i)
            FConn.ExecSQL(QStringLiteral("insert into t (name, n, memo, b) values ('name %1', %1.5, %2, %3)")
                              .arg(i)
                              .arg(i % 10 == 0 ? QStringLiteral("null") : QStringLiteral("'line one\nline two'"))
                              .arg(i % 100 == 0 ? QStringLiteral("randomblob(100000)") : QStringLiteral("x'00ff'"))
                              .toStdString());
        FConn.ExecSQL("commit");
    }

    void passesTheModelTesterWhileRowsArriveAndChange()
    {
        TGrid g(&FConn, "select * from t order by id");
        // The limit lies between the 100000-byte blobs and the small values in the other rows, so
        // the rows read include both kinds. It is set before Open.
        g.DataSet.LargeValueLimit = 50000;
        // Attached before Open, the tester follows the signals of opening, fetching, inserting,
        // deleting and closing, and reports a breach as a test failure.
        QAbstractItemModelTester tester(&g.Model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        tester.setUseFetchMore(true);
        g.DataSet.Open();
        QVERIFY(g.Model.rowCount() > 0);
        QVERIFY(g.Model.rowCount() < Rows);  // opened without reading every row
        // Fetches the way a view does when scrolled to its end; the invalid index stands for the
        // root of the table.
        while (g.Model.canFetchMore(QModelIndex()))
            g.Model.fetchMore(QModelIndex());
        QCOMPARE(g.Model.rowCount(), Rows);
        QCOMPARE(g.Model.columnCount(), 5);

        g.DataSet.SetRecNo(10);
        // Record 10 is row 9, and the new record goes in before it, taking row 9 and pushing the
        // rest down by one.
        g.DataSet.Insert();
        QCOMPARE(g.Model.rowCount(), Rows + 1);
        // An unposted new record has a star in its row header; once posted it shows its number,
        // here 10.
        QCOMPARE(g.Model.headerData(9, Qt::Vertical).toString(), QStringLiteral("*"));
        QVERIFY(g.Model.setData(g.Model.index(9, 1), QStringLiteral("inserted")));
        g.DataSet.Post();
        QCOMPARE(g.Model.index(9, 1).data().toString(), QStringLiteral("inserted"));
        QCOMPARE(g.Model.headerData(9, Qt::Vertical).toString(), QStringLiteral("10"));
        // No id was entered, so SQLite assigned one. Reading it from the model shows that the
        // posted row was refreshed with it.
        const QString newId = g.Model.index(9, 0).data().toString();
        QCOMPARE(QStr(Stored("select name from t where id = " + StdStr(newId))), QStringLiteral("inserted"));
        // This removes the record just posted, and the append that follows is cancelled, so the
        // count returns to 3000.
        g.DataSet.Delete();
        g.DataSet.Append();
        g.DataSet.Cancel();
        QCOMPARE(g.Model.rowCount(), Rows);
        // With the inserted row gone, row 2999 is id 3000 again. The edit reaches the table
        // without a separate Post.
        QVERIFY(g.Model.setData(g.Model.index(2999, 1), QStringLiteral("last")));
        QCOMPARE(QStr(Stored("select name from t where id = 3000")), QStringLiteral("last"));
        g.DataSet.Close();
        QCOMPARE(g.Model.rowCount(), 0);
    }

    void showsCutTextMarkersAndWholeValuesForEditing()
    {
        const std::string longText(5000, 'x');
        FConn.ExecSQL("update t set memo = '" + longText + "' where id = 1");
        TGrid g(&FConn, "select id, name, n, memo, b from t order by id");
        g.DataSet.Open();
        const QModelIndex memo = g.Model.index(0, 3);
        // The shown text is cut to DisplayChars and marked with three dots, while the edit role
        // below gives all 5000 characters, so that editing does not store a cut value.
        QCOMPARE(memo.data().toString(), QString(TDataSetModel::DisplayChars, QLatin1Char('x')) + QStringLiteral("..."));
        QCOMPARE(memo.data(Qt::EditRole).toString().size(), 5000);
        // The line break in the memo is shown as a blank, which keeps the cell on one line.
        QCOMPARE(g.Model.index(1, 3).data().toString(), QStringLiteral("line one line two"));
        QVERIFY(!g.Model.index(9, 3).data().isValid());  // NULL
        QCOMPARE(g.Model.index(0, 4).data().toString(), QStringLiteral("(BLOB, 2 bytes)"));
        // Row 99 is id 100, one of those with a large blob.
        QCOMPARE(g.Model.index(99, 4).data().toString(), QStringLiteral("(BLOB, 100000 bytes)"));
        QCOMPARE(g.Model.index(0, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(g.Model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("memo"));
    }

    void cellsAreEditableOnlyWhereTheDatasetCanWriteThem()
    {
        TGrid g(&FConn, "select * from t");
        g.DataSet.Open();
        QCOMPARE(QStr(g.DataSet.ReadOnlyReason()), QString());
        QVERIFY(g.Model.flags(g.Model.index(0, 1)) & Qt::ItemIsEditable);
        QVERIFY(!(g.Model.flags(g.Model.index(0, 4)) & Qt::ItemIsEditable));  // BLOB: the field editor's
        // The computed column makes this dataset read-only as a whole: even the plain id column
        // cannot be edited.
        TGrid ro(&FConn, "select id, upper(name) from t");
        ro.DataSet.Open();
        QVERIFY(!ro.DataSet.ReadOnlyReason().empty());
        QVERIFY(!(ro.Model.flags(ro.Model.index(0, 0)) & Qt::ItemIsEditable));
        // The model itself must refuse, as setData can be called without asking flags first.
        QVERIFY(!ro.Model.setData(ro.Model.index(0, 0), QStringLiteral("5")));
    }

    // The record keeps what the user typed, marked in red, until it is corrected and
    // posted or cancelled; the database is untouched meanwhile.
    void aRefusedGridEditKeepsTheValueMarkedAndReported()
    {
        TGrid g(&FConn, "select * from t order by id");
        g.DataSet.Open();
        QSignalSpy errors(&g.Model, &TDataSetModel::DataError);
        // An empty QVariant stands for NULL, which the name column does not accept, so the post
        // fails.
        QVERIFY(!g.Model.setData(g.Model.index(4, 1), QVariant()));  // NOT NULL
        QCOMPARE(errors.count(), 1);
        QVERIFY(errors.at(0).at(0).toString().contains(QStringLiteral("NOT NULL")));
        QCOMPARE(g.DataSet.State(), dsEdit);
        QCOMPARE(g.Model.RefusedRow(), 4);
        QVERIFY(g.Model.index(4, 1).data(Qt::DisplayRole).isNull());
        // The mark covers the row, not just the refused cell: column 0 is red although column 1
        // was the one edited.
        QCOMPARE(g.Model.index(4, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        QVERIFY(!g.Model.index(3, 0).data(Qt::ForegroundRole).isValid());
        QCOMPARE(QStr(Stored("select name from t where id = 5")), QStringLiteral("name 5"));

        // The dataset is still in edit state, so the new value corrects the same pending record,
        // and posting it clears the mark.
        QVERIFY(g.Model.setData(g.Model.index(4, 1), QStringLiteral("fixed")));
        QCOMPARE(g.Model.RefusedRow(), -1);
        QCOMPARE(g.DataSet.State(), dsBrowse);
        QCOMPARE(QStr(Stored("select name from t where id = 5")), QStringLiteral("fixed"));

        // A second refusal, this time ended by Cancel, which must bring back the last posted
        // value, "fixed".
        QVERIFY(!g.Model.setData(g.Model.index(4, 1), QVariant()));
        g.DataSet.Cancel();
        QCOMPARE(g.Model.RefusedRow(), -1);
        QCOMPARE(g.Model.index(4, 1).data().toString(), QStringLiteral("fixed"));
        // Puts the shared table back for the tests that follow.
        FConn.ExecSQL("update t set name = 'name 5' where id = 5");
    }

    void fieldLinkFollowsTheCurrentRecordAndEditsFromEitherSide()
    {
        TGrid g(&FConn, "select * from t order by id");
        g.DataSet.Open();
        TFieldDataLink link;
        link.SetDataSource(&g.Source);
        // The column is called name; the link must find it regardless of case.
        link.SetFieldName(QStringLiteral("NAME"));
        QVERIFY(link.Active());
        QCOMPARE(QStr(link.Field()->AsString()), QStringLiteral("name 1"));
        // The spies start after the link is bound, so the counts below leave out the signals of
        // binding.
        QSignalSpy changes(&link, &TFieldDataLink::DataChange);
        QSignalSpy editing(&link, &TFieldDataLink::EditingChange);
        QSignalSpy cells(&g.Model, &QAbstractItemModel::dataChanged);

        g.DataSet.Next();
        QCOMPARE(changes.count(), 1);
        QVERIFY(link.Edit());
        QCOMPARE(editing.count(), 1);
        g.DataSet.FieldByName("n").SetAsFloat(7);  // another field: not this link's change
        // Neither going into edit state nor a change of n counts as a data change of this link, so
        // the move to record 2 is still the only one.
        QCOMPARE(changes.count(), 1);
        link.Field()->SetAsString("from the view");
        QCOMPARE(changes.count(), 2);
        QVERIFY(!cells.isEmpty());
        // Record 2 is row 1 and name is column 1, so the grid is told about exactly the cell the
        // link changed.
        QCOMPARE(cells.last().at(0).value<QModelIndex>(), g.Model.index(1, 1));
        QCOMPARE(g.Model.index(1, 1).data().toString(), QStringLiteral("from the view"));
        g.DataSet.Post();
        // The second signal marks the end of editing; the first came from Edit.
        QCOMPARE(editing.count(), 2);
        QCOMPARE(QStr(Stored("select name from t where id = 2")), QStringLiteral("from the view"));

        // A grid edit of the current record reaches the view.
        const int before = changes.count();
        QVERIFY(g.Model.setData(g.Model.index(1, 1), QStringLiteral("from the grid")));
        QVERIFY(changes.count() > before);
        QCOMPARE(QStr(link.Field()->AsString()), QStringLiteral("from the grid"));

        // Only the link is made read-only; it must refuse to edit although its dataset could still
        // be written.
        link.SetReadOnly(true);
        QVERIFY(!link.CanModify());
        QVERIFY(!link.Edit());
        g.Source.SetDataSet(nullptr);
        QVERIFY(!link.Active());
    }

    void editingAnotherRowDropsAnUntouchedNewRecordAndHitsTheRowShown()
    {
        TGrid g(&FConn, "select * from t order by id");
        QAbstractItemModelTester tester(&g.Model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        g.DataSet.Open();
        // Record 6 is row 5. The record inserted before it pushes id 10 from row 9 to row 10.
        g.DataSet.SetRecNo(6);
        g.DataSet.Insert();  // a new row shown at row 5; "name 10" is now shown at row 10
        QCOMPARE(g.Model.index(10, 1).data().toString(), QStringLiteral("name 10"));
        // Leaving the untouched new record removes it, which moves id 10 back to row 9 in the
        // middle of this call. The value must follow the record that was shown at row 10, not land
        // on id 11, which is there afterwards.
        QVERIFY(g.Model.setData(g.Model.index(10, 1), QStringLiteral("ten")));
        QCOMPARE(g.DataSet.State(), dsBrowse);
        QCOMPARE(QStr(Stored("select name from t where id = 10")), QStringLiteral("ten"));
        QCOMPARE(g.Model.index(9, 1).data().toString(), QStringLiteral("ten"));
        QCOMPARE(QStr(Stored("select count(*) from t where name is null")), QStringLiteral("0"));
    }

    void aDatasetFreedBeforeItsSourceUnbindsTheGridAndTheLink()
    {
        TDataSource source;
        TDataSetModel model(&source);
        TFieldDataLink link;
        link.SetDataSource(&source);
        link.SetFieldName(QStringLiteral("name"));
        {
            // The inner block ends the dataset's life while source, model and link go on, the
            // reverse of TGrid's order of unbinding first.
            TEditableQuery ds(&FConn);
            ds.SQL = "select * from t";
            source.SetDataSet(&ds);
            ds.Open();
            QVERIFY(model.rowCount() > 0);
            QVERIFY(link.Active());
        }
        // The source must have dropped its pointer when the dataset was destroyed; the model and
        // the link reach the dataset through it and now report nothing.
        QCOMPARE(source.DataSet(), nullptr);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
        QVERIFY(!link.Active());
    }
};

VK_QTEST_MAIN(TstDataSetModel)
#include "tst_dataset_model.moc"
