/*
 * Builds the SQLite logon dialog and opens an existing database file with or without a password.
 * Connect checks the file and then picks one of two helpers by whether a password was typed. Both
 * helpers work on the same connection object and write the same two encryption options to it
 * before connecting. Failures are raised again with a hint about the password added to the text.
 */
#include "desktop/logon/USqliteLogonForm.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>

#include "core/USysUtils.h"
#include "database/USSHConnection.h"
#include "database/dac/UUniDAC.h"
#include "database/types/sqlite/USqliteDBLogonOption.h"

namespace {
// The order is the order of the attempts in ConnectWithPassword; the password-less logon uses
// leDefault instead, which is not in this list.
const char* const KAlgorithms[] = {"leTripleDES", "leBlowfish", "leAES128", "leAES192",
                                   "leAES256",    "leCast128",  "leRC4"};
}

TSqliteLogonForm::TSqliteLogonForm(QWidget* parent) : TDBLogonForm(parent)
{
    setObjectName(QStringLiteral("SqliteLogonForm"));
    setWindowTitle(tr("SQLite Logon"));
    auto* body = new QWidget;
    auto* form = new QFormLayout(body);
    form->setContentsMargins(0, 0, 0, 0);
    FFile = new TFileNameBox(QStringLiteral("edtSqliteFile"), TFileNameBox::TKind::OpenFile);
    FFile->Filter = QStringLiteral("SQLite DB Files (*.db *.db3 *.sql3 *.sqlite *.sqlite3);;All Files (*)");
    AddFormRow(form, tr("Sqlite &File"), FFile, QStringLiteral("SqliteFile"));
    FPassword = MakeEdit(QStringLiteral("edtPassword"), {}, false, true);
    AddFormRow(form, tr("&Password"), FPassword, QStringLiteral("Password"));
    auto* save = MakeCheck(QStringLiteral("chkSavePassword"), tr("&Save Password"), false);
    auto* unicode = MakeCheck(QStringLiteral("chkUseUnicode"), tr("Use &Unicode"), true);
    form->addRow(save);
    form->addRow(unicode);
    BuildLayout(body);

    BindText(FFile->Edit(), &TSqliteDBLogonOption::Database, true);
    BindPassword(FPassword, save);
    BindUseUnicode(unicode);
}

void TSqliteLogonForm::InitForm()
{
    InitRecentList();
    // Read after the recent logons, which may have filled in a file. For /data/app.db the file
    // dialog starts in /data; without a file it starts in the documents folder.
    QString file = FFile->Text().trimmed();
    FFile->InitialDir = file.isEmpty() ? QStr(GetDocumentsFolder()) : QFileInfo(file).absolutePath();
}

bool TSqliteLogonForm::Validate()
{
    if (FFile->Text().isEmpty())
        return Fail("Please input Sqlite file name.", FFile->Edit());
    return true;
}

std::string TSqliteLogonForm::GetErrorHint()
{
    return "  Sqlite file: " + StdStr(FFile->Text());
}

void TSqliteLogonForm::Connect()
{
    TUniConnection& c = *Connection();
    // The logon opens databases; it never makes one, whatever an option said before.
    c.SpecificOptions.Remove("ForceCreateDatabase");
    if (!FileExists(c.Database))
        throw Exception("File " + c.Database + " not exists.");
    // A password of blanks only counts as none. Trimming serves this test alone:
    // ConnectWithPassword passes the text as typed.
    if (FPassword->text().trimmed().isEmpty())
        ConnectWithoutPassword();
    else
        ConnectWithPassword();
}

void TSqliteLogonForm::ConnectWithoutPassword()
{
    TUniConnection& c = *Connection();
    // Both options are written even without a password, since the connection may still hold the
    // algorithm and key of an earlier attempt.
    c.SpecificOptions.SetValue("EncryptionAlgorithm", "leDefault");
    c.SpecificOptions.SetValue("EncryptionKey", "");
    try {
        c.Connect();
    } catch (const std::exception& e) {
        throw Exception(std::string(e.what()) + "\r\nMaybe you need input the password.\r\n");
    }
}

void TSqliteLogonForm::ConnectWithPassword()
{
    TUniConnection& c = *Connection();
    std::string last;
    // Ends at the first algorithm that connects, which leaves its name in the options. A wrong
    // password therefore costs one attempt per entry of the list.
    for (const char* algorithm : KAlgorithms) {
        c.SpecificOptions.SetValue("EncryptionAlgorithm", algorithm);
        c.SpecificOptions.SetValue("EncryptionKey", StdStr(FPassword->text()));
        try {
            c.Connect();
            return;
        } catch (const std::exception& e) {
            // Closes whatever the failed attempt left open, so that the next algorithm starts from
            // a closed connection.
            c.Disconnect();
            last = e.what();
        }
    }
    // Only the error of the last algorithm is reported; the earlier ones are overwritten on the
    // way.
    throw Exception(last + "\r\nMaybe you used a wrong password.\r\n");
}
