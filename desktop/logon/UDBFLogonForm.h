#pragma once
// The DBF logon dialog: the folder of the tables, their format and code page.

#include "desktop/logon/UDBLogonForm.h"

class TDBFLogonForm : public TDBLogonForm
{
    Q_OBJECT
public:
    explicit TDBFLogonForm(QWidget* parent = nullptr);
    void InitForm() override;
    bool Validate() override;

private:
    void edtDbfPathChange();
    TFileNameBox* FPath;
    QComboBox* FFormat;
    QComboBox* FCodePage;
};
