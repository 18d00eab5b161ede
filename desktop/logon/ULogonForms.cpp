/*
 * Maps database types to logon dialogs and keeps one dialog per logon object. A static table ties
 * each type name to a maker function and an optional list label; CreateLogonForm looks up the type
 * there. TLogonForms calls it the first time a logon needs a dialog, stores the result under the
 * logon's address and returns the same dialog from then on. PrepareLogonForm and GetLogonForm
 * differ only in whether the dialog's fields are initialised again.
 */
#include "desktop/logon/ULogonForms.h"

#include "core/UException.h"
#include "database/UDBLogon.h"
#include "database/UDBTypeRegistry.h"
#include "desktop/logon/UDBLogonForm.h"
#include "desktop/logon/UAccessLogonForm.h"
#include "desktop/logon/UDBFLogonForm.h"
#include "desktop/logon/UInterbaseLogonForm.h"
#include "desktop/logon/UMsSqlLogonForm.h"
#include "desktop/logon/UMysqlLogonForm.h"
#include "desktop/logon/UOracleLogonForm.h"
#include "desktop/logon/UPostgresLogonForm.h"
#include "desktop/logon/URedshiftLogonForm.h"
#include "desktop/logon/USqliteLogonForm.h"

namespace {

// Gives every dialog class a maker of the same signature, so that its address fits the plain
// function pointer in the table.
template <class T>
std::unique_ptr<TDBLogonForm> Make()
{
    return std::make_unique<T>();
}

// Azure shares the SQL Server dialog. The mode and title are set after construction, so the
// constructor can't depend on AzureMode being true.
std::unique_ptr<TDBLogonForm> MakeAzure()
{
    auto form = std::make_unique<TMsSqlLogonForm>();
    form->AzureMode = true;
    form->setWindowTitle(QStringLiteral("Azure SQL Logon"));
    return form;
}

// The desktop's part of each database type's registry entry: its logon dialog, and the
// type's text in the logon dialog's list when that is more than its name.
struct TLogonDialogMakers {
    std::unique_ptr<TDBLogonForm> (*MakeLogonForm)();
    const char* Label = nullptr;
};

// The table is built once, on the first call, and shared by all later ones.
const TDBTypeExtension<TLogonDialogMakers>& LogonDialogs()
{
    static const TDBTypeExtension<TLogonDialogMakers> dialogs = {
        {"Access", {Make<TAccessLogonForm>}},       {"DBF", {Make<TDBFLogonForm>}},
        {"InterBase", {Make<TInterbaseLogonForm>, "InterBase / FireBird"}},
        {"MySQL", {Make<TMysqlLogonForm>, "MySQL / MariaDB"}},
        {"Oracle", {Make<TOracleLogonForm>}},       {"PostgreSQL", {Make<TPostgresLogonForm>}},
        {"Redshift", {Make<TRedshiftLogonForm>}},   {"SQL Server", {Make<TMsSqlLogonForm>}},
        {"Azure SQL", {MakeAzure}},                 {"SQLite", {Make<TSqliteLogonForm>}},
    };
    return dialogs;
}

}  // namespace

// A type without a label shows its type name: "DBF" stays "DBF", while "InterBase" appears as
// "InterBase / FireBird". CreateLogonForm expects the type name, so a label can't simply be passed
// to it.
std::vector<std::string> LogonTypeLabels()
{
    std::vector<std::string> labels;
    for (const auto& [entry, makers] : LogonDialogs().Rows())
        labels.push_back(makers.Label ? makers.Label : entry->TypeName);
    return labels;
}

// Answers null for a type that has no row in the table; FormOf turns that into an exception.
std::unique_ptr<TDBLogonForm> CreateLogonForm(const std::string& typeName)
{
    const TLogonDialogMakers* makers = LogonDialogs().Find(typeName);
    return makers && makers->MakeLogonForm ? makers->MakeLogonForm() : nullptr;
}

TLogonForms::TLogonForms() = default;

TLogonForms::~TLogonForms()
{
    // A dialog still embedded somewhere leaves its parent first, so that it is freed once.
    for (auto& [logon, form] : FForms)
        if (form && form->parentWidget())
            form->setParent(nullptr);
}

// The key is the logon's address, so a logon must stay at that address while its dialog is in use.
// Tunnel and option pointers are taken once, at creation, and not refreshed on later calls.
TDBLogonForm& TLogonForms::FormOf(TDBLogon& logon)
{
    auto it = FForms.find(&logon);
    if (it != FForms.end())
        return *it->second;
    std::unique_ptr<TDBLogonForm> form = CreateLogonForm(logon.GetTypeName());
    // Thrown before anything is stored, so a failed request leaves no empty entry behind.
    if (!form)
        throw Exception("No logon dialog for database type \"" + logon.GetTypeName() + "\".");
    form->Logon = &logon;
    form->SSHConnection = logon.GetTunnel();
    form->DBLogonOption = logon.GetLogonOption();
    // Taken before the move, which leaves `form` null; the dialog itself stays where it is on the
    // heap.
    TDBLogonForm& result = *form;
    FForms.emplace(&logon, std::move(form));
    return result;
}

TDBLogonForm* TLogonForms::PrepareLogonForm(TDBLogon& logon)
{
    TDBLogonForm& form = FormOf(logon);
    // Runs InitForm on every call, so values typed into an existing dialog may be replaced by the
    // newest recent logon or the defaults.
    form.SetConnection(logon.GetConnection());
    return &form;
}

TDBLogonForm* TLogonForms::GetLogonForm(TDBLogon& logon)
{
    TDBLogonForm& form = FormOf(logon);
    // Refreshes just the connection pointer; the fields keep what they hold.
    form.BindConnection(logon.GetConnection());
    return &form;
}
