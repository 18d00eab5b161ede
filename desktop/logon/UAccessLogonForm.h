#pragma once
// The Access logon dialog: the database file (made when it does not exist yet), user and
// password.

#include "desktop/logon/UDBLogonForm.h"

class TAccessLogonForm : public TDBLogonForm
{
    Q_OBJECT
public:
    explicit TAccessLogonForm(QWidget* parent = nullptr);
    void InitForm() override;
    bool Validate() override;
    // Connects directly: this type has no tunnel.
    void Connect() override;
    // Makes the database file when it does not exist.
    void PrepareConnect() override;
    std::string GetErrorHint() override;

private:
    void CreateAccessDatabase();
    TFileNameBox* FFile;
};
