/*
 * Asks for an Access file and its user and password, and makes the file on connecting when it is
 * missing. The constructor builds the fields and binds them to the option object, through which
 * the base class loads and saves them. On a click the base class calls Validate, then
 * PrepareConnect, which may create the file, then Connect, which opens it. The file is created
 * over the same connection object the logon uses, so the option that forces creation is taken off
 * again.
 */
#include "desktop/logon/UAccessLogonForm.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>

#include "core/ULog.h"
#include "core/UStrUtils.h"
#include "core/USysUtils.h"
#include "database/dac/UUniDAC.h"
#include "database/types/access/UAccessDBLogonOption.h"
#include "engine/UFolderScanner.h"

TAccessLogonForm::TAccessLogonForm(QWidget* parent) : TDBLogonForm(parent)
{
    setObjectName(QStringLiteral("AccessLogonForm"));
    setWindowTitle(tr("Access Logon"));
    auto* body = new QWidget;
    auto* form = new QFormLayout(body);
    form->setContentsMargins(0, 0, 0, 0);
    FFile = new TFileNameBox(QStringLiteral("edtAccessFile"), TFileNameBox::TKind::OpenOrNew);
    FFile->Filter = QStringLiteral("Access files (*.mdb *.accdb)");
    FFile->DefaultExt = QStringLiteral("mdb");
    AddFormRow(form, tr("Access &File"), FFile, QStringLiteral("AccessFile"));
    auto* user = MakeEdit(QStringLiteral("edtUsername"));
    AddFormRow(form, tr("User&name"), user, QStringLiteral("Username"));
    auto* password = MakeEdit(QStringLiteral("edtPassword"), {}, false, true);
    AddFormRow(form, tr("&Password"), password, QStringLiteral("Password"));
    auto* save = MakeCheck(QStringLiteral("chkSavePassword"), tr("&Save Password"), false);
    auto* unicode = MakeCheck(QStringLiteral("chkUseUnicode"), tr("Use &Unicode"), true);
    form->addRow(save);
    form->addRow(unicode);
    BuildLayout(body);

    using T = TAccessDBLogonOption;
    BindText(user, &T::Username, true);
    BindText(FFile->Edit(), &T::Database, true);
    BindPassword(password, save);
    BindUseUnicode(unicode);
}

void TAccessLogonForm::InitForm()
{
    // First, because it loads the first recent logon into the file box, from which the start
    // folder is then taken: "/data/shop.mdb" gives "/data".
    InitRecentList();
    const QString file = FFile->Text().trimmed();
    if (!file.isEmpty())
        FFile->InitialDir = QFileInfo(file).absolutePath();
}

bool TAccessLogonForm::Validate()
{
    if (FFile->Text().isEmpty())
        return Fail("Please input Access file name.", FFile->Edit());
    return true;
}

std::string TAccessLogonForm::GetErrorHint()
{
    return "  Please close Access file \"" + StdStr(FFile->Text()) + "\" if it opened in other program.";
}

void TAccessLogonForm::Connect()
{
    Connection()->SpecificOptions.SetValue("Direct", "True");
    Connection()->Connect();
}

void TAccessLogonForm::PrepareConnect()
{
    // Runs before the base class applies the option to the connection, so the database name is set
    // in there, straight from the box.
    CreateAccessDatabase();
}

void TAccessLogonForm::CreateAccessDatabase()
{
    const std::string file = StdStr(FFile->Text().trimmed());
    if (FileExists(file))
        return;
    std::string folder = ExtractFilePath(file);
    // "/data/" becomes "/data", but the root "/" stays; a bare file name has no folder and skips
    // the check.
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (!folder.empty() && !DirectoryExists(folder))
        throw Exception("Directory \"" + folder + "\" not exists.");
    const std::string ext = LowerCase(ExtractFileExt(file));
    const std::string other = ext == ".accdb" ? "mdb" : "accdb";
    TUniConnection& c = *Connection();
    try {
        c.Database = file;
        // Connecting with this option makes the file. It is removed after success and after
        // failure, or the real connect would carry it too.
        c.SpecificOptions.SetValue("ForceCreateDatabase", "True");
        c.SpecificOptions.SetValue("DriverVersion", ext == ".accdb" ? "dvAccdb" : "dvAuto");
        c.Connect();
        c.Disconnect();
        c.SpecificOptions.Remove("ForceCreateDatabase");
    } catch (const std::exception& e) {
        c.SpecificOptions.Remove("ForceCreateDatabase");
        TLogger* log = TLog::GetGlobalLogger();
        log->Debug("Access files in \"" + folder + "\": " + ListFolderFiles(folder, "*" + ext));
        log->Debug(file + " in use: " + (AccessLockFileExists(file) ? "True" : "False"));
        std::string message = "Create Access file \"" + file + "\" failed: \"" + e.what() + "\"";
        // A failed ".mdb" suggests accdb, a failed ".accdb" suggests mdb.
        if (Trim(e.what()) == "Cannot create ODBC alias")
            message += ", you can try \"" + other + "\" format.";
        throw Exception(message);
    }
}
