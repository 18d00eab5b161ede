#pragma once
// The Oracle logon dialog: user, password, protocol (an alias of the Oracle client's
// tnsnames.ora, or server, port and SID over TCP/IP), connect mode, and an SSH page.

#include "desktop/logon/UDBLogonForm.h"

class QRadioButton;

class TOracleLogonForm : public TDBLogonForm
{
    Q_OBJECT
public:
    explicit TOracleLogonForm(QWidget* parent = nullptr);
    void InitForm() override;
    bool Validate() override;
    // Over TCP/IP, a listener that does not know the SID (ORA-12505) is tried again with
    // the name as a service, then as a SID.
    void Connect() override;
    std::string GetErrorHint() override;

    bool IsTcpIp() const;

private:
    void rgProtocolClick();
    QLineEdit* FUser;
    QLineEdit* FPassword;
    QRadioButton* FOci;
    QRadioButton* FTcp;
    QComboBox* FAliases;
    QLineEdit* FServer;
    QLineEdit* FPort;
    QLineEdit* FDatabase;
    QLabel* FServerLabel;
    QLabel* FPortLabel;
    QComboBox* FConnectAs;
};
