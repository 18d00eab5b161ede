// Pictures of the desktop's real windows, for a person to look at: the main window logged
// off and logged on to a sample SQLite database, and every dialog that has landed. Run by
// scripts/screenshots.sh under Xvfb; `vk_screenshots OUTDIR` writes OUTDIR/<name>.png.
//
// To add a dialog: one entry in Dialogs() below, opening it modally from the main window
// (logged on to the sample database, with "documents" selected in the tree).
#include "core/UAppDataFolder.h"
#include "core/ULog.h"
#include "core/UTarrowind.h"
#include "database/UDBObjectFactory.h"
#include "database/types/sqlite/USqliteDBLogonOption.h"
#include "desktop/UEntryPoints.h"
#include "desktop/app/UMainForm.h"
#include "desktop/app/UMDIPager.h"
#include "desktop/app/UTarrowindFormManager.h"
#include "desktop/dialogs/UExceptionReport.h"
#include "desktop/query/USqlForm.h"
#include "desktop/tasks/ULobImportForm.h"
#include "desktop/tasks/UTaskWidgets.h"
#include "support/DesktopDrive.h"
#include "support/DesktopFixtures.h"
#include "support/DesktopTest.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QScreen>
#include <QPainter>
#include <QTableView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace {
struct TShot {
    const char* Name;
    // Opens the dialog modally (returns when it has closed).
    std::function<void(TMainForm&)> Open;
    // Puts the open dialog into the state pictured (optional).
    std::function<void(QDialog*)> Prepare = nullptr;
};

// The logon dialog with a type chosen, as the application's Logon shows it.
void OpenLogon(const char* type)
{
    WriteAppSetting("LastDBType", type);
    TTarrowind* app = TTarrowind::GetTarrowind();
    EntryPoints::ShowLogonDialog(app->DBObjectFactory(), app->LobObjectFactory());
}

void Save(QWidget* w, const QString& name);
void RunImportForPicture(QDialog* dlg);
void PictureRecentList(QDialog* dlg);

std::vector<TShot> Dialogs()
{
    return {
        {"log-viewer", [](TMainForm& m) { m.ShowLog1->trigger(); }},
        {"create-shell-file", [](TMainForm& m) { m.actCreateBatchFile->trigger(); }},
        {"import-lob", [](TMainForm& m) { m.actImportLob->trigger(); }},
        // "import-lob-running" is taken during the run; this one after its Stop.
        {"import-lob-stopped", [](TMainForm& m) { m.actImportLob->trigger(); }, RunImportForPicture},
        {"export-lob", [](TMainForm& m) { m.actExportLob->trigger(); }},
        {"merge-lobs", [](TMainForm& m) { m.actMergeLOBs->trigger(); }},
        {"start-task", [](TMainForm& m) { m.btnTaskList->click(); }},
        {"about", [](TMainForm& m) { m.mniAbout->trigger(); }},
        {"options", [](TMainForm& m) { m.Options1->trigger(); }},
        {"database-information", [](TMainForm& m) { m.mniDBInfo->trigger(); }},
        {"tab-rename", [](TMainForm& m) {
             m.FormManager()->OpenForm([](QWidget* sheet) { return new QLabel("Query", sheet); }, "Query");
             m.FormManager()->Pager()->TabUnderMouse = 0;
             m.FormManager()->Pager()->RenameTab();
             m.FormManager()->CloseAll();
         }},
        {"create-table", [](TMainForm&) { EntryPoints::ShowCreateTable(nullptr, TTarrowind::GetTarrowind()->DBObjectFactory()); },
         [](QDialog* dlg) {
             FillChild(dlg, "edtTableName", "invoices");
             for (int i = 0; i < 3; ++i)
                 PressButton(dlg, "btnInsertColumn");
         }},
        {"view-table-struct", [](TMainForm&) {
             EntryPoints::ShowTableStruct(nullptr, TTarrowind::GetTarrowind()->DBObjectFactory(), "", "documents");
         }},
        {"edit-table", [](TMainForm&) {
             EntryPoints::EditTableStruct(nullptr, TTarrowind::GetTarrowind()->DBObjectFactory(), "", "documents");
         }},
        // Last: an aborted logon leaves the factories on the type it showed.
        {"logon-postgres", [](TMainForm&) { OpenLogon("PostgreSQL"); }},
        {"logon-postgres-ssh", [](TMainForm&) { OpenLogon("PostgreSQL"); },
         [](QDialog* dlg) {
             FillChild(dlg, "chkUseSSH", "1");
             FillChild(dlg, "edSSHHost", "bastion.example.org");
             FillChild(dlg, "edSSHUserName", "tunnel");
             if (auto* pages = dlg->findChild<QTabWidget*>("pgc1"))
                 pages->setCurrentIndex(1);
         }},
        {"logon-mysql-ssl", [](TMainForm&) { OpenLogon("MySQL / MariaDB"); },
         [](QDialog* dlg) {
             if (auto* pages = dlg->findChild<QTabWidget*>("pgc1"))
                 pages->setCurrentIndex(2);
         }},
        {"logon-oracle", [](TMainForm&) { OpenLogon("Oracle"); }},
        {"logon-sql-server", [](TMainForm&) { OpenLogon("SQL Server"); }},
        {"logon-dbf", [](TMainForm&) { OpenLogon("DBF"); }},
        {"logon-sqlite-switched", [](TMainForm&) {
             // Two stored logons, one with a long path, for the list to show.
             for (const char* file : {"/srv/data/archive/2024/quarterly-reports/warehouse-documents.db",
                                      "/home/clerk/shop.db"}) {
                 auto option = TDBObjectFactory::CreateLogonOption("SQLite");
                 static_cast<TSqliteDBLogonOption&>(*option).Database = file;
                 option->SaveAsRecent(file);
             }
             OpenLogon("SQLite");
         }, PictureRecentList},
    };
}

QString gOut;
QString gDb;  // the sample database the program is logged on to
int gFailures = 0;

// Stands in for the user at every prompt, so no real message box waits for a click that
// never comes (the poll that drives the dialogs cannot run again while one is open). Says
// "No" where it can (a changed task is not saved on close), else what closes the box.
class TDeclineAnswers : public TPromptAnswerer {
public:
    TPromptAnswer Answer(const TPrompt& prompt) override
    {
        std::fprintf(stderr, "prompt answered: %s\n", qPrintable(prompt.Text.left(120)));
        TPromptAnswer a;
        if (prompt.Kind != TPromptKind::Message)
            return a;
        for (QMessageBox::StandardButton b : {QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel})
            if (prompt.Buttons & b) {
                a.Button = b;
                a.Accepted = true;
                break;
            }
        return a;
    }
};

// Waits for the window to be shown; a window that never is fails the run.
bool Exposed(QWidget* w, const char* name)
{
    if (QTest::qWaitForWindowExposed(w))
        return true;
    std::fprintf(stderr, "%s: window not shown\n", name);
    ++gFailures;
    return false;
}

void Save(QWidget* w, const QString& name)
{
    w->activateWindow();
    QTest::qWait(150);  // layouts settle and paint
    const QString file = gOut + "/" + name + ".png";
    if (!w->grab().save(file)) {
        std::fprintf(stderr, "cannot save %s\n", qPrintable(file));
        ++gFailures;
        return;
    }
    std::printf("%s\n", qPrintable(file));
}

// Imports a folder of many files, pictures the form while the run goes and stops it.
void RunImportForPicture(QDialog* dlg)
{
    auto* form = qobject_cast<TLobImportForm*>(dlg);
    if (!form)
        return;
    const QString folder = gOut + "/../vk-import-files";
    QDir().mkpath(folder);
    for (int i = 1; i <= 2000; ++i) {
        QFile f(folder + "/" + QString::number(i) + ".dat");
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(512, 'x'));
    }
    form->edtLoadFolder->SetText(folder);
    form->cbImportField->setCurrentText("content");
    form->cbNameField->setCurrentText("name");  // the file names would clash with the ids there
    form->Outputer().Monitor().RefreshIntervalMs = 0;
    // Another connection's write lock holds the run at its first file until Stop is
    // pressed, so the second picture shows a stopped run, not one that ended first.
    TSqliteWriteLock holder(gDb);
    if (!holder.Held()) {
        std::fprintf(stderr, "import-lob-stopped: cannot lock %s\n", qPrintable(gDb));
        ++gFailures;
    }
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, form, [&] {
        if (!form->Running() || !form->lblMessage->text().contains(" / "))
            return;
        watch.stop();
        Save(form, "import-lob-running");
        form->btnStop->click();
        holder.Release();
    });
    watch.start();
    form->Import();
    if (!form->lblMessage->text().contains("The run was stopped") || form->lblMessage->text().contains("can not")) {
        std::fprintf(stderr, "import-lob-stopped: the run was not stopped: %s\n", qPrintable(form->lblMessage->text()));
        ++gFailures;
    }
    QDir(folder).removeRecursively();
    // The sample table is pictured again later as it was made.
    TTarrowind::GetTarrowind()->DBObjectFactory()->GetConnection()->ExecSQL("delete from documents where id > 4");
}

// A landscape of 800 x 500 as a PNG: larger than the editor's image box, so it is fitted.
QByteArray SamplePicture()
{
    QImage img(800, 500, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 330);
    sky.setColorAt(0, QColor(36, 59, 117));
    sky.setColorAt(1, QColor(250, 170, 90));
    p.fillRect(img.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 222, 120));
    p.drawEllipse(QPointF(560, 300), 70, 70);
    p.setBrush(QColor(52, 86, 60));
    p.drawPolygon(QPolygonF({QPointF(0, 330), QPointF(180, 250), QPointF(360, 320), QPointF(520, 260),
                             QPointF(800, 340), QPointF(800, 500), QPointF(0, 500)}));
    p.setBrush(QColor(30, 56, 40));
    p.drawPolygon(QPolygonF({QPointF(0, 420), QPointF(260, 360), QPointF(540, 430), QPointF(800, 380),
                             QPointF(800, 500), QPointF(0, 500)}));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// Bytes of no known kind: a made-up file header, then a repeating but irregular body.
QByteArray SampleBinary()
{
    QByteArray bytes("VKBK\x01\x00\x02\x00" "backup of 2026-12-17" "\x00\x00\x00\x00", 32);
    for (int i = 0; bytes.size() < 3000; ++i)
        bytes += static_cast<char>((i * 37 + (i >> 3) * 11) & 0xFF);
    return bytes;
}

// A document with paragraph layout and a table, as pandoc writes one.
const char* const SamplePandocRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 \\fswiss Helvetica;}}\n"
    "{\\pard \\ql \\f0 \\sa180 \\li0 \\fi0 Quarterly figures\\par}\n"
    "{\n\\trowd \\trgaph120\n\\cellx4320\\cellx8640\n\\trkeep\\intbl\n"
    "{{\\intbl {\\pard \\ql \\f0 \\sa0 \\li0 \\fi0 North\\par}\n\\cell}\n"
    "{\\intbl {\\pard \\ql \\f0 \\sa0 \\li0 \\fi0 42\\par}\n\\cell}}\n\\intbl\\row}\n}\n";

// A letter as WordPad writes one: its language, the spacing of its paragraphs, a run in German.
const char* const SampleWordPadRtf =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}}\r\n"
    "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
    "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 Dear committee,\\par\r\n"
    "the hall is booked for \\b Friday\\b0 ; the caterer confirmed the menu.\\par\r\n"
    "\\pard\\sb120\\sa120\\lang1031 Mit freundlichen Gr\\'fc\\'dfen\\par\r\n"
    "\\pard\\sa200\\sl276\\slmult1\\lang9 Ana\\par\r\n}\r\n";

const char* const SampleRtf =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}{\\f1\\fmodern Courier New;}}\r\n"
    "{\\colortbl ;\\red31\\green73\\blue125;\\red192\\green0\\blue0;}\r\n"
    "\\pard\\f0\\fs32\\b\\cf1 Minutes of the project meeting\\b0\\cf0\\fs20\\par\r\n"
    "\\par\r\n"
    "Present: Ana, Bj\\'f6rn, Chlo\\'e9 and Dar\\u237?o.\\par\r\n"
    "\\par\r\n"
    "\\b 1. Release\\b0\\par\r\n"
    "The release is planned for \\i Monday\\i0 ; the notes are \\ul not yet written\\ulnone .\\par\r\n"
    "\\b 2. Open points\\b0\\par\r\n"
    "\\bullet  Import of large files: \\cf2 blocked\\cf0  by the test server\\line"
    "\\bullet  Export names: done, see \\f1 export_names.txt\\f0\\par\r\n"
    "\\par\r\n"
    "Next meeting: Thursday, 10:00 \\endash  11:00 \\u8364?\\par\r\n}";

const char* const SampleXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- Connection profiles of the reporting service -->\n"
    "<profiles version=\"2\">\n"
    "  <profile name=\"warehouse\" default=\"true\">\n"
    "    <server host=\"db1.example.org\" port=\"5432\"/>\n"
    "    <database>stock</database>\n"
    "    <options>\n"
    "      <option key=\"sslmode\">require</option>\n"
    "      <option key=\"timeout\">30</option>\n"
    "    </options>\n"
    "  </profile>\n"
    "  <profile name=\"archive\">\n"
    "    <server host=\"db2.example.org\" port=\"5433\"/>\n"
    "    <database>archive_2025</database>\n"
    "  </profile>\n"
    "</profiles>\n";

const char* const SampleHtml =
    "<html><head><title>Release notes</title></head><body>\n"
    "<h2>Release notes 4.2</h2>\n"
    "<p>This release brings <b>faster imports</b> and a new <i>merge</i> option.</p>\n"
    "<ul><li>Import: files over 2 GB</li><li>Export: names from two columns</li>"
    "<li>Fixed: the log viewer's search</li></ul>\n"
    "<p>See <a href=\"https://example.org/changes\">the full list of changes</a>.</p>\n"
    "<table border=\"1\" cellpadding=\"4\"><tr><th>Database</th><th>Status</th></tr>"
    "<tr><td>PostgreSQL</td><td>tested</td></tr><tr><td>SQLite</td><td>tested</td></tr></table>\n"
    "</body></html>\n";

const char* const SampleJson =
    "{\n"
    "  \"order\": 10482,\n"
    "  \"customer\": {\"name\": \"Nordwind Trading\", \"country\": \"NO\"},\n"
    "  \"paid\": true,\n"
    "  \"lines\": [\n"
    "    {\"item\": \"A-100\", \"quantity\": 4, \"price\": 12.50},\n"
    "    {\"item\": \"B-220\", \"quantity\": 1, \"price\": 199.00},\n"
    "    {\"item\": \"C-015\", \"quantity\": 12, \"price\": 0.75}\n"
    "  ],\n"
    "  \"note\": null\n"
    "}\n";

const char* const SampleText =
    "Dear customer,\n\n"
    "thank you for your order of 12 December. The parcel left our warehouse today and\n"
    "should reach you within three working days.\n\n"
    "Tracking number: 00340434161094042557\n\n"
    "Kind regards,\n"
    "the shipping team\n";

QString SqlBytes(const QByteArray& bytes) { return "x'" + QString::fromLatin1(bytes.toHex()) + "'"; }
QString SqlText(const char* text) { return "cast(" + SqlBytes(text) + " as text)"; }

// The field editor on each kind of value, opened as a user does: the table's data from the
// tree, then a double click on the cell. `Find` (optional) is searched for with the
// text view's find and replace bar open.
// The menu key's menu on a cell of the last query window, taken from the screen: a popup is
// a window of its own.
void ShootCellMenu(TMainForm& main, int column, const char* name)
{
    const auto forms = main.findChildren<TSqlForm*>();
    TSqlForm* form = forms.isEmpty() ? nullptr : forms.last();
    const QModelIndex cell = form ? form->grdData->model()->index(1, column) : QModelIndex();
    if (!cell.isValid()) {
        std::fprintf(stderr, "%s: no cell\n", name);
        ++gFailures;
        return;
    }
    form->grdData->setFocus();
    form->grdData->setCurrentIndex(cell);
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(1, 1), form->grdData->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(form->grdData, &menuKey);
    QTest::qWait(300);
    const QRect area(main.mapToGlobal(QPoint(0, 0)), main.size());
    const QString file = gOut + "/" + name + ".png";
    if (!form->pmGrid->isVisible() || !main.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(file)) {
        std::fprintf(stderr, "%s: no menu to picture\n", name);
        ++gFailures;
    } else {
        std::printf("%s\n", qPrintable(file));
    }
    form->pmGrid->close();
}

// A result with string columns beside a BLOB: the button only in the BLOB's cells, Edit
// Cell in a string cell's menu, and the string editor a click on a string cell opens.
void ShootStringCells(TMainForm& main)
{
    const int before = main.findChildren<TSqlForm*>().size();
    main.actNewSql->trigger();
    const auto forms = main.findChildren<TSqlForm*>();
    if (forms.size() != before + 1) {
        std::fprintf(stderr, "query-string-cells: no query window opened\n");
        ++gFailures;
        return;
    }
    TSqlForm* form = forms.last();
    form->SetSql("select p.id, p.name, p.email, d.content from people p join documents d on d.id = p.id");
    form->Run();
    Save(&main, "query-string-cells");
    ShootCellMenu(main, 1, "query-cell-menu-string");
    const QModelIndex cell = form->grdData->model()->index(0, 1);
    const QRect r = form->grdData->visualRect(cell);
    const int seen = DriveModal([&] { QTest::mouseClick(form->grdData->viewport(), Qt::LeftButton, {}, r.center()); },
                                [&](QDialog* dlg) {
                                    if (Exposed(dlg, "query-string-editor"))
                                        Save(dlg, "query-string-editor");
                                });
    if (seen != 1) {
        std::fprintf(stderr, "query-string-editor: a click on a string cell opened %d dialogs, not 1\n", seen);
        ++gFailures;
    }
}

// The logon dialog's Recent Databases list dropped down after the database type was switched
// forth and back 40 times, taken from the screen: a drop-down is a window of its own.
void PictureRecentList(QDialog* dlg)
{
    auto* types = dlg->findChild<QComboBox*>("cbbDBType");
    const int sqlite = types ? types->findText("SQLite") : -1;
    const int other = types ? types->findText("PostgreSQL") : -1;
    if (sqlite < 0 || other < 0) {
        std::fprintf(stderr, "logon-recent-list: no SQLite and PostgreSQL types\n");
        ++gFailures;
        return;
    }
    for (int i = 0; i < 40; ++i) {
        types->setCurrentIndex(other);
        types->setCurrentIndex(sqlite);
    }
    QComboBox* recent = nullptr;
    for (QComboBox* c : dlg->findChildren<QComboBox*>("cbbRecentDatabases"))
        if (c->isVisible())
            recent = c;
    if (!recent || recent->count() == 0) {
        std::fprintf(stderr, "logon-recent-list: no recent logons to show\n");
        ++gFailures;
        return;
    }
    recent->showPopup();
    QTest::qWait(300);
    const QRect area = dlg->screen()->geometry();
    const QString file = gOut + "/logon-recent-list.png";
    if (!recent->view()->isVisible() || !dlg->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(file)) {
        std::fprintf(stderr, "logon-recent-list: no list to picture\n");
        ++gFailures;
    } else {
        std::printf("%s (list %d px wide)\n", qPrintable(file), recent->view()->width());
    }
    recent->hidePopup();
}

void ShootFieldEditors(TMainForm& main)
{
    struct TCell {
        const char* Name;
        const char* Table;
        int Row;
        const char* Find;
        const char* Tab;  // shown instead of the one the editor chose
    };
    const TCell cells[] = {
        {"field-editor-image", "attachments", 0, nullptr, nullptr},
        {"field-editor-rich", "attachments", 1, nullptr, nullptr},
        {"field-editor-hex", "attachments", 2, nullptr, nullptr},
        {"field-editor-image-broken", "attachments", 3, nullptr, "Image"},
        {"field-editor-rich-drops", "attachments", 4, nullptr, nullptr},
        {"field-editor-rich-wordpad", "attachments", 5, nullptr, nullptr},
        {"field-editor-text", "articles", 0, nullptr, nullptr},
        {"field-editor-find", "articles", 0, "order", nullptr},
        {"field-editor-xml", "articles", 1, nullptr, nullptr},
        {"field-editor-html", "articles", 2, nullptr, nullptr},
        {"field-editor-json", "articles", 3, nullptr, nullptr},
        {"field-editor-text-read-only", "articles", 4, nullptr, nullptr},
    };
    QString openTable;
    TSqlForm* form = nullptr;
    for (const TCell& cell : cells) {
        if (openTable != cell.Table) {
            const auto items = main.tvDB->findItems(cell.Table, Qt::MatchExactly | Qt::MatchRecursive);
            if (items.isEmpty()) {
                std::fprintf(stderr, "%s: no table %s in the tree\n", cell.Name, cell.Table);
                ++gFailures;
                continue;
            }
            main.tvDB->setCurrentItem(items.first());
            const int before = main.findChildren<TSqlForm*>().size();
            main.actEditData->trigger();
            const auto forms = main.findChildren<TSqlForm*>();
            form = forms.size() == before + 1 ? forms.last() : nullptr;
            openTable = cell.Table;
        }
        const QModelIndex index = form ? form->grdData->model()->index(cell.Row, 2) : QModelIndex();
        if (!index.isValid()) {
            std::fprintf(stderr, "%s: no cell to open\n", cell.Name);
            ++gFailures;
            continue;
        }
        const int seen = DriveModal([&] { emit form->grdData->doubleClicked(index); }, [&](QDialog* dlg) {
            if (!Exposed(dlg, cell.Name))
                return;
            if (cell.Tab) {
                auto* pages = dlg->findChild<QTabWidget*>("pgcData");
                for (int i = 0; pages && i < pages->count(); ++i)
                    if (pages->tabText(i) == QLatin1String(cell.Tab)) pages->setCurrentIndex(i);
                QTest::qWait(100);
            }
            if (cell.Find) {
                PressButton(dlg, "btnSearchReplace");
                FillChild(dlg, "edtFindText", cell.Find);
                FillChild(dlg, "edtReplaceText", "purchase");
                PressButton(dlg, "btnFindNext");
            }
            Save(dlg, cell.Name);
        });
        if (seen == 0) {
            std::fprintf(stderr, "%s: the field editor did not open\n", cell.Name);
            ++gFailures;
        }
    }
}

// A long statement while it runs, from the screen: the grid, Run and the tree off, Stop on,
// the status saying what the window waits for; Escape then ends it.
void ShootRunning(TMainForm& main)
{
    const int before = main.findChildren<TSqlForm*>().size();
    main.actNewSql->trigger();
    const auto forms = main.findChildren<TSqlForm*>();
    if (forms.size() != before + 1) {
        std::fprintf(stderr, "query-running: no query window opened\n");
        ++gFailures;
        return;
    }
    TSqlForm* form = forms.last();
    form->SetSql("select count(*) from (with recursive c(x) as (select 1 union all select x + 1 from c\n"
                 "where x < 1000000000) select x from c)");
    bool shot = false;
    QTimer::singleShot(700, form, [&] {
        const QRect area(main.mapToGlobal(QPoint(0, 0)), main.size());
        const QString file = gOut + "/query-running.png";
        if (form->actStop->isEnabled() &&
            main.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(file)) {
            std::printf("%s\n", qPrintable(file));
            shot = true;
        }
        QTest::keyClick(main.windowHandle(), Qt::Key_Escape);
    });
    form->Run();
    if (!shot) {
        std::fprintf(stderr, "query-running: the statement was not running to be pictured\n");
        ++gFailures;
    }
}

// Ctrl+End on 200,000 rows: the last rows; then the middle as the grid comes to it (rows
// not read yet show as loading) and once it has rested there.
void ShootCtrlEnd(TMainForm& main)
{
    const int before = main.findChildren<TSqlForm*>().size();
    main.actNewSql->trigger();
    const auto forms = main.findChildren<TSqlForm*>();
    if (forms.size() != before + 1) {
        std::fprintf(stderr, "query-ctrl-end: no query window opened\n");
        ++gFailures;
        return;
    }
    TSqlForm* form = forms.last();
    form->SetSql("select * from (with recursive s(i) as (select 1 union all select i + 1 from s where i < 200000)\n"
                 "select i as id, 'row ' || i as name from s)");
    form->Run();
    QTest::qWait(100);
    form->grdData->setFocus();
    QTest::keyClick(form->grdData, Qt::Key_End, Qt::ControlModifier);
    QTest::qWait(100);
    Save(&main, "query-ctrl-end");
    form->grdData->scrollTo(form->grdData->model()->index(100000, 0), QAbstractItemView::PositionAtCenter);
    QApplication::processEvents();
    Save(&main, "query-ctrl-end-scrolling");
    QTest::qWait(300);
    Save(&main, "query-ctrl-end-rested");
}

// The hex view of a 64 MB value right after Ctrl+End, its rows still being read, and
// once they have come; the grid's cell of the value beside its size.
void ShootLargeValue(TMainForm& main)
{
    auto* conn = TTarrowind::GetTarrowind()->DBObjectFactory()->GetConnection();
    conn->ExecSQL("create table large_values (id integer primary key, name text, b blob)");
    conn->ExecSQL("insert into large_values values (1, 'large', randomblob(64 * 1024 * 1024)), (2, 'small', x'0102')");
    const int before = main.findChildren<TSqlForm*>().size();
    main.actNewSql->trigger();
    const auto forms = main.findChildren<TSqlForm*>();
    if (forms.size() != before + 1) {
        std::fprintf(stderr, "query-large-value: no query window opened\n");
        ++gFailures;
        return;
    }
    TSqlForm* form = forms.last();
    form->SetSql("select * from large_values");
    form->Run();
    QTest::qWait(100);
    Save(&main, "query-large-value");
    const QModelIndex index = form->grdData->model()->index(0, 2);
    const int seen = DriveModal([&] { emit form->grdData->doubleClicked(index); }, [&](QDialog* dlg) {
        if (!Exposed(dlg, "field-editor-hex-large"))
            return;
        auto* pages = dlg->findChild<QTabWidget*>("pgcData");
        QWidget* hex = pages ? pages->currentWidget()->findChild<QWidget*>("HexEditor") : nullptr;
        if (!hex) {
            std::fprintf(stderr, "field-editor-hex-large: no hex view\n");
            ++gFailures;
            return;
        }
        hex->setFocus();
        QTest::keyClick(hex, Qt::Key_End, Qt::ControlModifier);
        // At once, before the steps that reach the rows (Save waits for the paint to settle).
        const QString reading = gOut + "/field-editor-hex-large-reading.png";
        if (dlg->grab().save(reading)) {
            std::printf("%s\n", qPrintable(reading));
        } else {
            std::fprintf(stderr, "cannot save %s\n", qPrintable(reading));
            ++gFailures;
        }
        QTest::qWait(1500);
        Save(dlg, "field-editor-hex-large-end");
    });
    if (seen == 0) {
        std::fprintf(stderr, "field-editor-hex-large: the field editor did not open\n");
        ++gFailures;
    }
    main.pgcChild->currentWidget()->close();
    conn->ExecSQL("drop table large_values");
}

// The exception report (not modal) over the main window, then after a send that failed
// (to a port of this machine where nothing listens; nothing leaves the machine).
void ShootExceptionReport(TMainForm& main)
{
    main.activateWindow();
    TLog::GetGlobalLogger()->Error("Import of row 17 failed: value too long for column name");
    TGUIAgent::Get()->ShowError("UniDAC: connection lost while reading table documents");
    TExceptionReportDlg* report = TExceptionStat::ReportDialog();
    if (!report || !Exposed(report, "exception-report")) {
        ++gFailures;
        return;
    }
    Save(report, "exception-report");
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const std::string closed = "http://127.0.0.1:" + std::to_string(probe.serverPort());
    probe.close();
    WriteAppSetting("HelpSite", closed);
    report->OKBtn->click();
    Save(report, "exception-report-send-failed");
    WriteAppSetting("HelpSite", "https://example.org");
    report->hide();
}

// Opens a dialog, saves its picture and closes it.
void ShootDialog(TMainForm& main, const TShot& shot)
{
    const int seen = DriveModal([&] { shot.Open(main); }, [&](QDialog* dlg) {
        if (!Exposed(dlg, shot.Name))
            return;
        if (shot.Prepare)
            shot.Prepare(dlg);
        Save(dlg, shot.Name);
    });
    if (seen == 0) {
        std::fprintf(stderr, "%s: no dialog opened\n", shot.Name);
        ++gFailures;
    }
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vk_screenshots OUTDIR\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // a stuck run shows how far it came
    TTestHome home;
    TVkApplication app(argc, argv);
    gOut = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(gOut);
    EnsureDesktopApp();
    TDeclineAnswers answers;  // on the application's own agent, which exists from here on
    TGUIAgent::Get()->SetAnswerer(&answers);
    TLog::GetGlobalLogger()->Debug("Start Vendrakolith");  // as the program's start does
    const QString db = home.Path() + "/shop.db";
    gDb = db;
    CreateSqliteDb(db, {"create table documents(id integer primary key, name text, content blob)",
                        "create table images(id integer primary key, file_name text, picture blob, taken date)",
                        "create table notes(id integer primary key, body text)",
                        "create view document_names as select id, name from documents",
                        "insert into documents(name, content) values ('report.pdf', randomblob(48213)),"
                        " ('letter.txt', cast('Dear reader' as blob)), ('empty', null), ('photo.png', randomblob(512))",
                        "create table attachments(id integer primary key, name text, content blob)",
                        "insert into attachments(name, content) values ('sunset.png', " + SqlBytes(SamplePicture()) +
                            "), ('minutes.rtf', " + SqlBytes(SampleRtf) + "), ('backup.bin', " +
                            SqlBytes(SampleBinary()) + "), ('cut.png', " + SqlBytes(SamplePicture().left(300)) +
                            "), ('report.rtf', " + SqlBytes(SamplePandocRtf) + "), ('letter.rtf', " + SqlBytes(SampleWordPadRtf) + ")",
                        "create table people(id integer primary key, name varchar(40), email varchar(80))",
                        "insert into people(name, email) values ('Ada Lovelace', 'ada@example.org'),"
                        " ('Alan Turing', 'alan@example.org')",
                        "create table articles(id integer primary key, title text, body text)",
                        "insert into articles(title, body) values ('letter', " + SqlText(SampleText) +
                            "), ('profiles.xml', " + SqlText(SampleXml) + "), ('release.html', " +
                            SqlText(SampleHtml) + "), ('order.json', " + SqlText(SampleJson) + "), ('legacy.txt', " +
                            SqlText("Caf\xE9 cr\xE8me, written in Latin-1\r\nlong ago.\r\n") + ")"});
    WriteAppSetting("LastDBType", "SQLite");
    WriteAppSetting("ShowTaskListOnLaunch", "0");
    WriteAppSetting("HelpSite", "https://example.org");

    TMainForm main;
    // The first activation's logon: its dialog is pictured, then aborted.
    const int seen = DriveModal([&] {
        main.show();
        main.activateWindow();  // no window manager activates it
        if (!QTest::qWaitFor([&] { return main.ActivatedOnce(); }, 5000)) {
            std::fprintf(stderr, "main window never activated\n");
            ++gFailures;
        }
        QTest::qWait(300);
    }, [&](QDialog* dlg) {
        if (Exposed(dlg, "logon-at-start"))
            Save(dlg, "logon-at-start");
    });
    if (seen != 1) {
        std::fprintf(stderr, "logon-at-start: %d dialogs at start, not 1\n", seen);
        ++gFailures;
    }
    if (Exposed(&main, "main-logged-off"))
        Save(&main, "main-logged-off");

    if (!LogonSqlite(db)) {
        std::fprintf(stderr, "cannot log on to %s\n", qPrintable(db));
        return 1;
    }
    main.AfterLogon();
    const auto items = main.tvDB->findItems("documents", Qt::MatchExactly | Qt::MatchRecursive);
    if (!items.isEmpty())
        main.tvDB->setCurrentItem(items.first());
    Save(&main, "main-logged-on");

    for (const TShot& shot : Dialogs())
        ShootDialog(main, shot);
    ShootExceptionReport(main);
    // The query window, after the dialogs (whose tabs it would change), logged on again
    // (a logon dialog leaves its own type current): a table's data with its BLOB column,
    // then a failed statement.
    LogonSqlite(db);
    main.AfterLogon();
    if (!items.isEmpty())
        main.tvDB->setCurrentItem(main.tvDB->findItems("documents", Qt::MatchExactly | Qt::MatchRecursive).value(0));
    main.actEditData->trigger();
    Save(&main, "query-blob");
    ShootCellMenu(main, 2, "query-cell-menu");
    ShootStringCells(main);
    // New query windows: SQL in colour with its result (numbers, a BLOB column), a script's
    // elapsed line and a failed statement in the info panel.
    const std::pair<const char*, const char*> queries[] = {
        {"query-sql", "-- Documents by size\n"
                      "select d.id, d.name, length(d.content) as bytes,\n"
                      "       round(length(d.content) / 1024.0, 2) as kb, d.content\n"
                      "from documents d\n"
                      "where d.name <> 'empty'\n"
                      "order by bytes desc;"},
        {"query-script", "update documents set name = trim(name);\nupdate notes set body = body where id > 10;"},
        {"query-failed", "update documents set name = 'x' where id = 1;\nselect * from no_such_table;"},
    };
    for (const auto& [name, sql] : queries) {
        const int before = main.findChildren<TSqlForm*>().size();
        main.actNewSql->trigger();
        const auto forms = main.findChildren<TSqlForm*>();
        if (forms.size() != before + 1) {
            std::fprintf(stderr, "%s: no query window opened\n", name);
            ++gFailures;
            continue;
        }
        forms.last()->SetSql(sql);
        forms.last()->Run();
        Save(&main, name);
    }

    ShootRunning(main);
    ShootCtrlEnd(main);
    ShootLargeValue(main);
    ShootFieldEditors(main);

    main.actLogoff->trigger();
    return gFailures == 0 ? 0 : 1;
}
