#pragma once
// The MySQL / MariaDB logon dialog: host, port, user, password, database (listed from the
// server), with SSH and SSL pages. Connected without a database, it picks the first
// user database.

#include "desktop/logon/UDBLogonForm.h"

class TMysqlLogonForm : public TDBLogonForm
{
    Q_OBJECT
public:
    explicit TMysqlLogonForm(QWidget* parent = nullptr);
    void InitForm() override;
    bool Validate() override;
    void Connect() override;

private:
    void ChooseMySqlDefaultDatabase();
    QLineEdit* FUser;
    QLineEdit* FPassword;
    QLineEdit* FServer;
    QLineEdit* FPort;
    QComboBox* FDatabase;
    QCheckBox* FUnicode;
};
