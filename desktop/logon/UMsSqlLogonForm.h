#pragma once
// The SQL Server logon dialog, also for Azure SQL (AzureMode): server, port,
// authentication, user, password, database (listed from the server) and encryption.

#include "desktop/logon/UDBLogonForm.h"

class TMsSqlLogonForm : public TDBLogonForm
{
    Q_OBJECT
public:
    explicit TMsSqlLogonForm(QWidget* parent = nullptr);
    // Set by the maker for "Azure SQL": only Azure servers are offered, with SQL Server
    // authentication.
    bool AzureMode = false;

    void InitForm() override;
    bool Validate() override;
    // Connects directly: this type has no tunnel.
    void Connect() override;

private:
    void cbbAuthenticationChange();
    QLineEdit* FServer;
    QComboBox* FAuthentication;
    QLineEdit* FUser;
    QLineEdit* FPassword;
    QCheckBox* FSave;
};
