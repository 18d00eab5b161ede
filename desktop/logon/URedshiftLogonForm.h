#pragma once
// The Redshift logon dialog: the cluster's end point, user and password.

#include "desktop/logon/UDBLogonForm.h"

class TRedshiftLogonForm : public TDBLogonForm
{
    Q_OBJECT
public:
    explicit TRedshiftLogonForm(QWidget* parent = nullptr);
    void InitForm() override;
    bool Validate() override;

private:
    QLineEdit* FEndpoint;
    QLineEdit* FUser;
    QLineEdit* FPassword;
};
