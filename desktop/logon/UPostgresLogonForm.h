#pragma once
// The PostgreSQL logon dialog: server, port, database (listed from the server), user and
// password, with SSH and SSL pages.

#include "desktop/logon/UDBLogonForm.h"

class TPostgresLogonForm : public TDBLogonForm
{
    Q_OBJECT
public:
    explicit TPostgresLogonForm(QWidget* parent = nullptr);
    void InitForm() override;
    bool Validate() override;

private:
    QLineEdit* FServer;
};
