#pragma once
// The InterBase / Firebird logon dialog: host, port, database (a server path or a local
// file for the embedded engine), user, password and client library.

#include "desktop/logon/UDBLogonForm.h"

class TInterbaseLogonForm : public TDBLogonForm
{
    Q_OBJECT
public:
    explicit TInterbaseLogonForm(QWidget* parent = nullptr);
    void InitForm() override;
    bool Validate() override;

private:
    QLineEdit* FUser;
    QLineEdit* FPassword;
    QLineEdit* FServer;
    QLineEdit* FPort;
    TFileNameBox* FDatabase;
    QCheckBox* FUnicode;
};
