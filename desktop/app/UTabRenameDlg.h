// Asks for a tab's new name.
#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TTabRenameDlg : public QDialog {
    Q_OBJECT
public:
    explicit TTabRenameDlg(QWidget* parent = nullptr);
    QLabel* lblCurrentName;
    QLineEdit* edtNewName;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    bool Accepted = false;
};
