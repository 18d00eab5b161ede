// The export form on SQLite: validation messages with focus, a table export with files named
// by a column, an export by a where-list file, a query export (also with "--" in a quoted name), a where clause on two lines with a line comment saved and
// loaded as the one line the user meant, and the saved-task list: six import tasks leave five,
// an export task adds its own, a cancelled save adds nothing.
#include "core/UAppDataFolder.h"
#include "core/UMRUList.h"
#include "core/UTarrowind.h"
#include "database/UDBLogon.h"
#include "database/UDBObjectFactory.h"
#include "desktop/app/UQtText.h"
#include "desktop/tasks/ULobExportForm.h"
#include "desktop/tasks/ULobMergeForm.h"
#include "desktop/tasks/USessionManager.h"
#include "desktop/tasks/UTaskWidgets.h"
#include "engine/UTaskSession.h"
#include "engine/UVendrakolithApp.h"
#include "support/DesktopDrive.h"
#include "support/DesktopFixtures.h"
#include "support/DesktopTest.h"
#include "TaskTestKit.h"

#include <QSet>
#include <Qsci/qsciscintilla.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

using namespace TaskTestKit;

// Drives the export form, and in one test the merge form, the way a user would: it fills controls,
// presses buttons, and then checks the files on disk, the session's query text and the messages
// raised. The tests share one temporary folder and one SQLite database in it, created and logged
// on to before the first test. The logon, the application settings and the saved-task list outlive
// a single test, so a test that changes one of them clears it or puts it back. A TScriptedAnswers
// object collects the prompts and therefore has to exist before the click whose prompts are
// checked.
class TstExportForm : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    // Path of the shared database, kept as a member because the odd-column test logs on to other
    // databases and needs this path to return.
    QString FDb;

    // Saves the session through the save dialog under `file`; true when it was written.
    static bool SaveThroughDialog(TTaskSession& session, const QString& file)
    {
        // Captured by reference and set only when the modal call returns, so it carries the result
        // out of the lambda. The second lambda acts on the dialog while the first is still waiting
        // in SaveWithDialog, so it has to press a button that ends the dialog.
        bool saved = false;
        DriveModal([&] { saved = GetSessionManager()->SaveWithDialog(session); }, [&](QDialog* dlg) {
            // An empty name stands for the user cancelling. Nothing is typed in that case, and
            // SaveWithDialog is expected to return false.
            if (file.isEmpty()) {
                PressButton(dlg, "BtnCancel");
                return;
            }
            FillChild(dlg, "edtSessionFile", file);
            PressButton(dlg, "BtnSave");
        });
        return saved;
    }

private slots:
    // Qt Test runs this slot once before the tests and runs none of them if it fails, so a failed
    // logon stops the whole class here.
    void initTestCase()
    {
        EnsureDesktopApp();
        FDb = FDir.filePath("export.db");
        // The rows of docs get the ids 1 to 3 in insert order: a and c are 'txt', b is 'bin'. The
        // padded and victim tables come in pairs whose names differ only by leading blanks or by
        // quotes that belong to the name (a doubled quote inside a quoted SQL name is one literal
        // quote). Their columns have different names, so the column offered shows which table was
        // read.
        CreateSqliteDb(FDb, {"create table docs(id integer primary key, name varchar(40), kind varchar(10), body blob)",
                             "insert into docs(name, kind, body) values ('a', 'txt', 'alpha'), ('b', 'bin', 'beta'),"
                             " ('c', 'txt', 'gamma')",
                             "create table odd([a--b] varchar(10), body blob)", "insert into odd values ('x', 'delta')",
                             "create table padded(plain_body blob)", "create table \"  padded\"(blank_body blob)",
                             "create table victim(plain_body blob)", "create table \"\"\"victim\"\"\"(quoted_body blob)"});
        QVERIFY(LogonSqlite(FDb));
    }

    // The form's help page sits under the site's path, whether or not the site ends in '/'.
    void helpOpensThePageUnderTheSite()
    {
        for (const char* site : {"https://vk.example.org/docs/", "https://vk.example.org/docs"}) {
            // Written before the form is built, so the check holds whether the form reads the
            // setting on construction or on the click.
            WriteAppSetting("HelpSite", site);
            TLobExportForm form;
            form.SetFieldType("LOB");
            QVERIFY(form.btnHelp && form.btnHelp->isEnabled());
            // Created anew for each site, so the count of one below covers a single click.
            TScriptedAnswers answers;
            form.btnHelp->click();
            QCOMPARE(answers.Count(TPromptKind::OpenUrl), 1);
            QCOMPARE(answers.Prompts.last().Text, QString("https://vk.example.org/docs/blob/export.html"));
        }
        WriteAppSetting("HelpSite", "");
    }

    // Starts from a form that is filled in for a table export, spoils one input and expects
    // exactly one message, with the focus on the control to correct.
    void validationMessagesFocusTheirControls()
    {
        // Setup runs after the common filling, so it only has to undo or change one thing. Message
        // is compared as a whole, so a rewording in the form has to be repeated here. Focus is the
        // objectName of the expected control.
        struct TCase {
            std::function<void(TLobExportForm&)> Setup;
            QString Message;
            QString Focus;
        };
        const QList<TCase> cases = {
            {[](TLobExportForm& f) { f.cbTable->setCurrentIndex(-1); }, "select a table", "cbTable"},
            {[](TLobExportForm& f) { f.rgFromType->Button(1)->click(); }, "input a query", "edtQuery"},
            {[](TLobExportForm& f) { f.cbExportField->setCurrentIndex(-1); }, "select a lob field", "cbExportField"},
            {[](TLobExportForm& f) {
                 f.rgName->Button(0)->click();
                 f.cbNameField->setCurrentIndex(-1);
             },
             "select a field as name", "cbNameField"},
            {[](TLobExportForm& f) { f.deSaveTo->SetText(""); }, "select a directory", "deSaveTo"},
            {[&](TLobExportForm& f) { f.deSaveTo->SetText(FDir.filePath("no such folder")); },
             "The \"Save To\" folder is not exists.", "deSaveTo"},
            {[](TLobExportForm& f) {
                 // The scheme has to be chosen before its field is cleared, because the field is
                 // asked for only by the sub-folder scheme that uses it.
                 f.rgSubFolders->Button(2)->click();
                 f.cbSubFolderField->setCurrentIndex(-1);
             },
             "select a field as sub folder", "cbSubFolderField"},
        };
        for (const TCase& c : cases) {
            // A new form for each case keeps one case's spoiled input from triggering the message
            // of another.
            TLobExportForm form;
            form.SetFieldType("LOB");
            form.SelectTable("", "docs");
            form.deSaveTo->SetText(FDir.path());
            form.show();
            c.Setup(form);
            TScriptedAnswers answers;
            PressButton(&form, "btnExport");
            QCOMPARE(answers.Messages(), QStringList{c.Message});
            // The form's own focusWidget() is asked, not the application's, so the test does not
            // depend on the window being active on the desktop.
            QVERIFY2(form.focusWidget() && form.focusWidget()->objectName() == c.Focus, qPrintable(c.Message));
        }
    }

    // A listed name with blanks or quotes offers its own table's columns, not those of the
    // trimmed or unquoted name.
    void aListedTableOffersItsOwnColumns()
    {
        // The last pair is the counterpart of the first: a lookup that trimmed "  padded" would
        // offer plain_body there, and the search for blank_body would fail.
        const std::pair<const char*, const char*> cases[] = {
            {"  padded", "blank_body"}, {"\"victim\"", "quoted_body"}, {"padded", "plain_body"}};
        for (const auto& [table, column] : cases) {
            TLobExportForm form;
            form.SetFieldType("LOB");
            form.SelectTable("", table);
            QCOMPARE(form.cbTable->currentText(), QString(table));
            // findText gives -1 when the column is not in the list. The table name is the failure
            // text that tells the cases apart.
            QVERIFY2(form.cbExportField->findText(column) >= 0, table);
        }
    }

    // The clause kind = 'txt' picks rows a and c. The base name comes from the name column and the
    // extension from kind, which gives a.txt and c.txt and no file for b.
    void aTableExportWritesOneFilePerRowNamedByAColumn()
    {
        TLobExportForm form;
        form.SetFieldType("LOB");
        form.SelectTable("", "docs");
        form.show();
        QCOMPARE(ControlsWithoutAccessibleName(&form), QStringList());
        // Each choice is told apart by its row's name, though two rows offer "By Field".
        QStringList choices;
        for (QRadioButton* r : form.findChildren<QRadioButton*>())
            choices << r->parentWidget()->accessibleName() + ": " + r->text();
        // A set drops repeats, so equal sizes mean that no two choices read the same.
        QCOMPARE(QSet<QString>(choices.begin(), choices.end()).size(), choices.size());
        QVERIFY2(choices.contains("File Name: By Field") && choices.contains("File Extension: By Field"),
                 qPrintable(choices.join(", ")));
        const QString out = FDir.filePath("out");
        // The form refuses a "Save To" folder that does not exist, so the folder has to be made
        // before the export.
        QDir().mkpath(out);
        form.rgName->Button(0)->click();
        form.cbNameField->setCurrentText("name");
        form.rgExt->Button(0)->click();
        form.cbExtField->setCurrentText("kind");
        form.memWhereClause->setPlainText("kind = 'txt'");
        form.deSaveTo->SetText(out);
        TScriptedAnswers answers;
        PressButton(&form, "btnExport");
        // QDir sorts by name by default, so the list can be compared in a fixed order. Comparing
        // the whole listing also shows that nothing else was written.
        QCOMPARE(QDir(out).entryList(QDir::Files), (QStringList{"a.txt", "c.txt"}));
        QCOMPARE(ReadFile(out + "/c.txt"), QByteArray("gamma"));
        // Every report of the run has reached the form when the run returns.
        QVERIFY2(form.lblMessage->text().startsWith("2 records,    Elapsed: "), qPrintable(form.lblMessage->text()));
        QVERIFY2(form.memOutput->toPlainText().contains(form.lblMessage->text()), qPrintable(form.memOutput->toPlainText()));
        QCOMPARE(answers.Messages(), QStringList());
    }

    void aWhereListExportsTheRecordOfEachLineAndIgnoresTheClause()
    {
        const QString list = FDir.filePath("where.txt");
        // The empty middle line must yield neither a file nor a message. The two other lines are
        // complete conditions, one for row c and one for row b.
        WriteFile(list, "name = 'c'\n\nname = 'b'\n");
        const QString out = FDir.filePath("listed");
        QDir().mkpath(out);
        TLobExportForm form;
        form.SetFieldType("LOB");
        form.SelectTable("", "docs");
        // This clause would select row a. It stays in the disabled box during the export, so an
        // a.dat in the folder would show that it was used after all.
        form.memWhereClause->setPlainText("name = 'a'");
        form.rbWhereList->click();
        QVERIFY(!form.rbWhereClause->isChecked());
        QVERIFY(!form.memWhereClause->isEnabled());
        form.edtWhereListFile->SetText(list);
        form.rgName->Button(0)->click();
        form.cbNameField->setCurrentText("name");
        form.deSaveTo->SetText(out);
        TScriptedAnswers answers;
        PressButton(&form, "btnExport");
        QCOMPARE(answers.Messages(), QStringList());
        // No extension was chosen in this test, so the names end in the form's default, .dat.
        QCOMPARE(QDir(out).entryList(QDir::Files), (QStringList{"b.dat", "c.dat"}));
        QCOMPARE(ReadFile(out + "/b.dat"), QByteArray("beta"));
    }

    void aQueryExportUsesTheQueryWithoutItsSemicolonAndComments()
    {
        TLobExportForm form;
        form.SetFieldType("LOB");
        form.rgFromType->Button(1)->click();
        QVERIFY(form.cbTable->isHidden());
        form.edtQuery->setText("select body, name -- the value and its name\nfrom docs\nwhere kind = 'bin';\n");
        // Fills the field lists from the query. Without it the export field has no column to show;
        // body, the first column of the query, is then the current one.
        PressButton(&form, "btnShowImportFields");
        QCOMPARE(form.cbExportField->currentText(), QString("body"));
        const QString out = FDir.filePath("query");
        QDir().mkpath(out);
        form.deSaveTo->SetText(out);
        TScriptedAnswers answers;
        PressButton(&form, "btnExport");
        // The comment is cut from "--" to the end of its line, the blank before it stays and the
        // line break becomes another blank, hence two blanks before "from". The break after "docs"
        // leaves one blank, and the final semicolon and line break are gone.
        QCOMPARE(form.Session().Query, std::string("select body, name  from docs where kind = 'bin'"));
        // Row b has the id 2 but its file is 1.dat: without a name field the files are numbered by
        // their place in the result, not by key.
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{"1.dat"});
        QCOMPARE(ReadFile(out + "/1.dat"), QByteArray("beta"));
    }

    // A "--" inside a quoted name is no comment (the query was cut at "[a").
    void aQueryWithDashesInAQuotedNameIsKeptWhole()
    {
        TLobExportForm form;
        form.SetFieldType("LOB");
        form.rgFromType->Button(1)->click();
        form.edtQuery->setText("select body, [a--b]\nfrom odd -- the one row\nwhere [a--b] = 'x'");
        PressButton(&form, "btnShowImportFields");
        const QString out = FDir.filePath("dashes");
        QDir().mkpath(out);
        form.deSaveTo->SetText(out);
        TScriptedAnswers answers;
        PressButton(&form, "btnExport");
        // Both [a--b] names survive and only "-- the one row" is removed. Its leading blank and
        // the line break after it make the two blanks before "where".
        QCOMPARE(form.Session().Query, std::string("select body, [a--b] from odd  where [a--b] = 'x'"));
        QCOMPARE(answers.Messages(), QStringList());
        QCOMPARE(ReadFile(out + "/1.dat"), QByteArray("delta"));
    }

    void aTwoLineWhereClauseIsStoredAsTheOneLineMeant()
    {
        const QString task = FDir.filePath("where.elt");
        {
            // The inner block destroys this form before the next one is built, so the values
            // checked later can only come from the task file.
            TLobExportForm form;
            form.SetFieldType("LOB");
            form.SelectTable("", "docs");
            form.memWhereClause->setPlainText("kind = 'txt' -- text only\nand name <> 'a'");
            form.deSaveTo->SetText(FDir.path());
            TScriptedAnswers answers;
            // The comma operator makes sure the controls are copied into the session before the
            // session is passed on. Without that step the file would be saved without the clause
            // typed above.
            QVERIFY(SaveThroughDialog((form.FillSessionFromControls(), form.Session()), task));
        }
        TLobExportForm form;
        form.SetFieldType("LOB");
        form.LoadTask(StdStr(task));
        // Joining the lines without removing the comment would have put "and name <> 'a'" behind
        // the "--" and dropped that condition.
        QCOMPARE(form.memWhereClause->toPlainText(), QString("kind = 'txt'  and name <> 'a'"));
        QCOMPARE(form.cbTable->currentText(), QString("docs"));
        // Switching to Query and back: the export uses the table again.
        form.rgFromType->Button(1)->click();
        form.rgFromType->Button(0)->click();
        form.FillSessionFromControls();
        QCOMPARE(form.Session().Query, std::string());
        TScriptedAnswers answers;
        form.reject();
        QCOMPARE(answers.Messages(), QStringList());
    }

    // Column names with a blank, a double quote, a single quote and a non-ASCII letter: the
    // export names each file from its row and files it by the sub-folder column, and the
    // merge form writes the column's values; byte for byte, on SQLite and PostgreSQL.
    void oddColumnNamesExportAndMergeByteForByte_data()
    {
        // Qt Test pairs this slot with the test by its _data suffix and runs the test once per
        // row.
        QTest::addColumn<QString>("server");
        QTest::newRow("SQLite") << "SQLite";
        QTest::newRow("PostgreSQL") << "PostgreSQL";
    }
    void oddColumnNamesExportAndMergeByteForByte()
    {
        QFETCH(QString, server);
        const QString table = "odd names";
        // %1 is the server's binary column type and %2 to %4 are the three binary values in its
        // own notation. The doubled quotes in the second column give the name say "hi".
        QStringList create = {"create table \"odd names\" (id integer primary key, \"file name\" varchar(20),"
                              " \"say \"\"hi\"\"\" varchar(5), \"it's\" %1, \"caf\u00e9\" varchar(10))",
                              "insert into \"odd names\" values (1, 'alpha', 'txt', %2, 'one'),"
                              " (2, 'beta', 'bin', %3, 'two'), (3, 'gamma', 'dat', %4, 'one')"};
        if (server == "SQLite") {
            const QString db = FDir.filePath("odd.db");
            create[0] = create[0].arg("blob");
            // arg() fills the lowest markers first, and this text has no %1, so the values go to
            // %2, %3 and %4. The first holds a zero byte, a byte that is not valid UTF-8 and a
            // line break; the cast stores text as a blob; the last is empty but not null.
            create[1] = create[1].arg("x'000102ff0d0a'", "cast('say \"hi\"' as blob)", "x''");
            CreateSqliteDb(db, create);
            TTarrowind::GetTarrowind()->DBObjectFactory()->GetLogon()->Disconnect();
            QVERIFY(LogonSqlite(db));
        } else {
            REQUIRE_SERVICE("PG_PORT");
            TTarrowind* app = TTarrowind::GetTarrowind();
            // The database type has to be switched first, because the logon object is then fetched
            // from the same factory.
            SetCurrentDBType(app->DBObjectFactory(), app->LobObjectFactory(), "PostgreSQL");
            const auto env = [](const char* name) { return StdStr(qEnvironmentVariable(name)); };
            QVERIFY(app->DBObjectFactory()->GetLogon()->LogonByParams(
                {"postgres_server=" + env("PG_HOST"), "postgres_port=" + env("PG_PORT"),
                 "postgres_username=" + env("PG_USER"), "postgres_password=" + env("PG_PASSWORD"),
                 "postgres_database=" + env("PG_DB")}));
            TUniConnection* c = app->DBObjectFactory()->GetConnection();
            // Unlike the SQLite file, this table lives on a server outside the temporary folder
            // and may remain from an interrupted run, which would make the create fail.
            c->ExecSQL("drop table if exists \"odd names\"");
            c->ExecSQL(StdStr(create[0].arg("bytea")));
            c->ExecSQL(StdStr(create[1].arg("'\\x000102ff0d0a'", "convert_to('say \"hi\"', 'UTF8')", "'\\x'")));
        }
        // The server name in the folder keeps the files of the two data rows apart.
        const QString out = FDir.filePath("odd-" + server);
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        {
            TLobExportForm form;
            form.SetFieldType("LOB");
            form.SelectTable("", StdStr(table));
            QCOMPARE(form.cbTable->currentText(), table);
            form.cbExportField->setCurrentText("it's");
            form.rgName->Button(0)->click();
            form.cbNameField->setCurrentText("file name");
            form.rgExt->Button(0)->click();
            form.cbExtField->setCurrentText("say \"hi\"");
            form.rgSubFolders->Button(2)->click();
            form.cbSubFolderField->setCurrentText("caf\u00e9");
            // True for all three rows. It is there to send a quoted column name with a blank
            // through the where clause.
            form.memWhereClause->setPlainText("\"file name\" <> 'none'");
            form.deSaveTo->SetText(out);
            TScriptedAnswers answers;
            PressButton(&form, "btnExport");
            QCOMPARE(answers.Messages(), QStringList());
            QVERIFY2(form.lblMessage->text().startsWith("3 records,"), qPrintable(form.memOutput->toPlainText()));
        }
        // The length is given because the zero byte at the start would otherwise end the literal.
        // Row 1 has 'one' as folder, 'alpha' as name and 'txt' as extension.
        QCOMPARE(ReadFile(out + "/one/alpha.txt"), QByteArray("\x00\x01\x02\xff\r\n", 6));
        QCOMPARE(ReadFile(out + "/two/beta.bin"), QByteArray("say \"hi\""));
        // ReadFile also returns an empty array for a file it cannot open, so the file's existence
        // is checked before its emptiness.
        QVERIFY(QFileInfo(out + "/one/gamma.dat").isFile());
        QCOMPARE(ReadFile(out + "/one/gamma.dat"), QByteArray());
        {
            TLobMergeForm form;
            form.Init();
            form.cbTable->setCurrentText(table);
            form.cbLobField->setCurrentText("it's");
            // The order matters because the values are joined into one file: rows 1 and 3 match,
            // and row 1 has to come first.
            form.memWhere->setPlainText("\"caf\u00e9\" = 'one' order by id");
            form.edtSaveFile->SetText(out + "/merged.bin");
            TScriptedAnswers answers;
            PressButton(&form, "btnSave");
            QCOMPARE(answers.Messages(), QStringList());
            QVERIFY2(form.lblMessage->text().startsWith("2 records,"), qPrintable(form.memOutput->toPlainText()));
        }
        // Each value is followed by CR LF: 6 bytes of row 1, 2 for the break, 0 bytes of row 3 and
        // 2 for the break make 10. The first CR LF in the literal belongs to the value of row 1
        // itself.
        QCOMPARE(ReadFile(out + "/merged.bin"), QByteArray("\x00\x01\x02\xff\r\n\r\n\r\n", 10));
        if (server != "SQLite")
            TTarrowind::GetTarrowind()->DBObjectFactory()->GetConnection()->ExecSQL("drop table \"odd names\"");
        // Leaves the test's own database, after the table was dropped over the same connection,
        // and returns to the shared one that other tests read docs from.
        TTarrowind::GetTarrowind()->DBObjectFactory()->GetLogon()->Disconnect();
        QVERIFY(LogonSqlite(FDb));
    }

    void eachSubFolderSchemeEnablesOnlyItsOwnControl()
    {
        TLobExportForm form;
        form.SetFieldType("LOB");
        form.SelectTable("", "docs");
        // The first value is the count box of the second scheme, the second value is the field
        // list of the third. The first check expects both off, since the scheme set at the start
        // needs neither.
        auto enabled = [&] { return QPair<bool, bool>(form.seSubCount->isEnabled(), form.cbSubFolderField->isEnabled()); };
        QCOMPARE(enabled(), qMakePair(false, false));
        form.rgSubFolders->Button(1)->click();
        QCOMPARE(enabled(), qMakePair(true, false));
        form.rgSubFolders->Button(2)->click();
        QCOMPARE(enabled(), qMakePair(false, true));
        // A loaded task shows its scheme the same way.
        form.Session().SubFolderCreateType = TSubFolderCreateType::PerSubCount;
        // The third scheme was active just before, so the expected swap to the count box shows
        // that loading updates the enabled state as well as the chosen button.
        form.FillControlsFromSession();
        QCOMPARE(enabled(), qMakePair(true, false));
    }

    void sixSavedImportTasksLeaveFiveAndAnExportAddsItsOwn()
    {
        TMRUListFileStore& saved = GetSessionManager()->SavedTasks();
        // The list belongs to the session manager and may hold tasks saved by earlier tests, so it
        // is emptied to make the final order and count exact.
        while (saved.Count() > 0)
            saved.Delete(0);
        TScriptedAnswers answers;
        for (int i = 1; i <= 6; ++i) {
            TLobImportSession session;
            session.LoadFolder = "/srv/in" + std::to_string(i);
            QVERIFY(SaveThroughDialog(session, FDir.filePath(QString("imp%1.ilt").arg(i))));
        }
        TLobExportSession exportSession;
        exportSession.UnloadFolder = "/srv/out";
        QVERIFY(SaveThroughDialog(exportSession, FDir.filePath("exp.elt")));
        // A cancelled save adds nothing and counts as not saved, even for a file that exists.
        TLobExportSession cancelled;
        cancelled.UnloadFolder = "/srv/other";
        QVERIFY(!SaveThroughDialog(cancelled, QString()));
        QStringList lines;
        for (const std::string& line : saved.Lines())
            lines << QStr(line);
        // The newest task comes first. Saving imp6 pushed out imp1, but saving exp.elt did not
        // push out imp2, so the limit of five counts import tasks apart from export tasks.
        QCOMPARE(lines, (QStringList{FDir.filePath("exp.elt"), FDir.filePath("imp6.ilt"), FDir.filePath("imp5.ilt"),
                                     FDir.filePath("imp4.ilt"), FDir.filePath("imp3.ilt"), FDir.filePath("imp2.ilt")}));
        // Reads the list's file from disk: six entries with a line break each, so the saves have
        // already been written out.
        QCOMPARE(ReadFile(QStr(saved.FileName())).count('\n'), 6);
    }

    void aBareNameIsSavedInTheDataFolderWithUnderscores()
    {
        TScriptedAnswers answers;
        TLobImportSession session;
        session.LoadFolder = "/srv/in";
        QVERIFY(SaveThroughDialog(session, "my job"));
        // Read after the save, because only then does the session hold the full path: the blank in
        // "my job" has become an underscore, and the import extension and a folder have been
        // added.
        const QString file = QStr(session.GetFileName());
        QVERIFY2(file.endsWith("/Vendrakolith/my_job.ilt") || file.endsWith("/my_job.ilt"), qPrintable(file));
        QVERIFY(QFile::exists(file));
    }
};

// The moc file is included after this line because a Q_OBJECT class declared in a .cpp file needs
// its generated code compiled in the same unit, below the class.
VK_QTEST_MAIN(TstExportForm)
#include "tst_export_form.moc"
