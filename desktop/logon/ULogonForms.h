#pragma once
// The logon dialog of each database type: made once per logon object, kept until the
// holder goes, and handed the logon's connection, tunnel and option. The holder owns the
// dialogs; whoever shows one embedded must take it out of its parent before that parent
// is destroyed.

#include <map>
#include <memory>
#include <string>
#include <vector>

class TDBLogon;
class TDBLogonForm;

// The texts of the logon dialog's type list, one per type with a dialog, in list order;
// a text is the type name, or the name, " / " and the other product it serves.
std::vector<std::string> LogonTypeLabels();

// The dialog of a type name ("Azure SQL" gets the SQL Server dialog in Azure mode); none
// for a type without one.
std::unique_ptr<TDBLogonForm> CreateLogonForm(const std::string& typeName);

class TLogonForms
{
public:
    TLogonForms();
    ~TLogonForms();
    TLogonForms(const TLogonForms&) = delete;
    TLogonForms& operator=(const TLogonForms&) = delete;

    // The logon's dialog with its connection set, which prepares it (defaults, recent
    // logons, the newest stored logon). Raises for a type without a dialog.
    TDBLogonForm* PrepareLogonForm(TDBLogon& logon);
    // The logon's dialog with its connection bound, left as the user filled it.
    TDBLogonForm* GetLogonForm(TDBLogon& logon);

private:
    TDBLogonForm& FormOf(TDBLogon& logon);
    std::map<TDBLogon*, std::unique_ptr<TDBLogonForm>> FForms;
};
