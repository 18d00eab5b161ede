#pragma once
// "Vendrakolith Logon": the user picks a database type and logs on through that type's
// own dialog, shown inside this one.

#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TDBObjectFactory;
class TDBTypeChangeNotifier;
class TLogonForms;
class TSwitchableDBLogonUI;

class TSwitchableDBLogonForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSwitchableDBLogonForm(QWidget* parent = nullptr);
    // Takes the embedded dialog out first: it belongs to its holder and outlives this one.
    ~TSwitchableDBLogonForm() override;

    // The holder of the per-type dialogs; give it before the other two.
    void SetLogonForms(TLogonForms* forms);
    void SetDBObjectFactory(TDBObjectFactory* factory);
    void SetTypeChangeNotifier(TDBTypeChangeNotifier* notifier);
    bool Initialized() const { return FInitialized; }

    // Shows the dialog modally; true when the current type's connection is open afterwards.
    bool Execute();
    TSwitchableDBLogonUI* Controller() const { return FUI; }

private:
    void InitOnce();
    void btConnectClick();
    void btnHelpClick();

    TSwitchableDBLogonUI* FUI;
    bool FInitialized = false;
    QLabel* lblDBType;
    QComboBox* cbbDBType;
    QWidget* pnlDBLogon;
    QPlainTextEdit* memError;
    QPushButton* btConnect;
    QPushButton* btCancel;
    QPushButton* btnHelp;
};

