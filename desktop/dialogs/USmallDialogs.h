// The about box, the options dialog and the database-information dialog: small modal
// dialogs of the main window, each made for one showing.
#pragma once
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;

class TAboutBoxDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBoxDialog(QWidget* parent = nullptr);
    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* VersionLabel;
    QLabel* Copyright;
    QLabel* HyperType;
    QLabel* HyperLink;  // the home page; hidden with HyperType when no web site is set
    QPushButton* OKButton;
};

class TTarrowindOptionDlg : public QDialog {
    Q_OBJECT
public:
    explicit TTarrowindOptionDlg(QWidget* parent = nullptr);
    QCheckBox* chkUseLobValueAsName;
    QPushButton* btnOKBtn;
    QPushButton* btnCancelBtn;

private:
    void btnOKBtnClick();
};

// The application object's system information as lines: line ends made uniform and the
// blank lines (the operating-system text ends with its own line end) left out.
QStringList SystemInfoLines(const QString& info);

class TDBInfoDlg : public QDialog {
    Q_OBJECT
public:
    explicit TDBInfoDlg(QWidget* parent = nullptr);
    QTabWidget* pgcInfo;
    QWidget* tsInfo;
    QPlainTextEdit* memInfo;
    QPlainTextEdit* memHide;
    QToolBar* tlbInfo;
    QToolButton* btnClose;
    QToolButton* btnCopy;
    // Fills memInfo from the application object (done when the dialog is shown).
    void LoadInfo();
    // The whole text of memInfo and a line end to the clipboard.
    void btnCopyClick();

protected:
    void showEvent(QShowEvent* e) override;
};
