// Where the hex view reads a value: a stored row's value a block at a time (SQLite's walk
// to far offsets between events), and the value of the record being edited, from the edit.
#include "desktop/app/UQtText.h"
#include "desktop/data/URowValueSource.h"
#include "support/DesktopTest.h"

#include "database/dac/UEditableQuery.h"

#include <string>

class TstRowValueSource : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;
    TUniConnection FConn;
    std::string FValue;

    std::string ReadAll(const IByteSource& source, int64_t offset, int64_t count)
    {
        std::string out(static_cast<size_t>(count), '\0');
        out.resize(static_cast<size_t>(source.Read(offset, count, out.data())));
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        FConn.ProviderName = "SQLite";
        FConn.Database = StdStr(FDir.filePath("v.db"));
        FConn.SpecificOptions.SetValue("ForceCreateDatabase", "True");
        FConn.Connect();
        FConn.ExecSQL("create table v (id integer primary key, b blob)");
        for (int i = 0; i < 12 << 20; i += 4)
            FValue.append(reinterpret_cast<const char*>(&i), 4);
        TUniQuery q(&FConn);
        q.SetSQL("insert into v values (1, :b), (2, x'0a0b')");
        q.ParamByName("b").SetAsBlob(FValue);
        q.ExecSQL();
    }

    // The first bytes come from memory at once; a far range is made ready between events
    // and then read as the value has it; the view hears when it is.
    void aStoredValueIsReadWhereTheViewLooks()
    {
        TEditableQuery ds(&FConn);
        ds.SQL = "select id, b from v order by id";
        ds.Open();
        TRowValueSource source(ds, 0, 1);
        QCOMPARE(source.Size(), static_cast<int64_t>(FValue.size()));
        QVERIFY(source.Ready(0, 4096));
        QVERIFY(ReadAll(source, 0, 4096) == FValue.substr(0, 4096));
        int ready = 0;
        source.OnReady([&] { ++ready; });
        const int64_t far = static_cast<int64_t>(FValue.size()) - 100;
        QVERIFY(!source.Ready(far, 200));
        QCOMPARE(source.Waiting(far, 200), IByteSource::TWait::Reading);
        QTRY_VERIFY(ready > 0);
        QVERIFY(source.Ready(far, 200));
        QVERIFY(ReadAll(source, far, 200) == FValue.substr(static_cast<size_t>(far)));
        QCOMPARE(source.Read(source.Size(), 10, nullptr), 0);
    }

    // The edit itself is read, a part at a time, not a copy of it; out of an edit, the
    // stored value.
    void anEditedValueIsReadFromTheEdit()
    {
        TEditableQuery ds(&FConn);
        ds.SQL = "select id, b from v order by id";
        ds.Open();
        ds.Edit();
        ds.Fields(1).SetAsBytes("new bytes");
        TEditedValueSource source(ds.Fields(1));
        QCOMPARE(source.Size(), 9);
        QCOMPARE(ReadAll(source, 4, 100), std::string("bytes"));
        QCOMPARE(ReadAll(source, 9, 100), std::string());
        ds.Cancel();
        ds.Next();
        TEditedValueSource stored(ds.Fields(1));
        QCOMPARE(ReadAll(stored, 0, 10), std::string("\x0a\x0b"));
    }
};

VK_QTEST_MAIN(TstRowValueSource)
#include "tst_row_value_source.moc"
