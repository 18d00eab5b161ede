#include "desktop/logon/ULogonForms.h"

#include "core/UException.h"
#include "database/UDBLogon.h"
#include "desktop/logon/UDBLogonForm.h"
#include "desktop/logon/USqliteLogonForm.h"

std::unique_ptr<TDBLogonForm> CreateLogonForm(const std::string& typeName)
{
    if (typeName == "SQLite")
        return std::make_unique<TSqliteLogonForm>();
    return nullptr;
}

TLogonForms::TLogonForms() = default;

TLogonForms::~TLogonForms()
{
    // A dialog still embedded somewhere leaves its parent first, so that it is freed once.
    for (auto& [logon, form] : FForms)
        if (form && form->parentWidget())
            form->setParent(nullptr);
}

TDBLogonForm& TLogonForms::FormOf(TDBLogon& logon)
{
    auto it = FForms.find(&logon);
    if (it != FForms.end())
        return *it->second;
    std::unique_ptr<TDBLogonForm> form = CreateLogonForm(logon.GetTypeName());
    if (!form)
        throw Exception("No logon dialog for database type \"" + logon.GetTypeName() + "\".");
    form->SSHConnection = logon.GetTunnel();
    form->DBLogonOption = logon.GetLogonOption();
    TDBLogonForm& result = *form;
    FForms.emplace(&logon, std::move(form));
    return result;
}

TDBLogonForm* TLogonForms::PrepareLogonForm(TDBLogon& logon)
{
    TDBLogonForm& form = FormOf(logon);
    form.SetConnection(logon.GetConnection());
    return &form;
}

TDBLogonForm* TLogonForms::GetLogonForm(TDBLogon& logon)
{
    TDBLogonForm& form = FormOf(logon);
    form.BindConnection(logon.GetConnection());
    return &form;
}
