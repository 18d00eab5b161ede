#pragma once
// The SQLite logon dialog: an existing database file and, for a keyed file, its password.

#include "desktop/logon/UDBLogonForm.h"

class TSqliteLogonForm : public TDBLogonForm
{
    Q_OBJECT
public:
    explicit TSqliteLogonForm(QWidget* parent = nullptr);

    void InitForm() override;
    bool Validate() override;
    // Opens the file only when it exists (a missing file is an error that names it); with
    // a password, each encryption algorithm is tried in turn.
    void Connect() override;
    std::string GetErrorHint() override;

private:
    void ConnectWithoutPassword();
    void ConnectWithPassword();

    TFileNameBox* FFile;
    QLineEdit* FPassword;
};
