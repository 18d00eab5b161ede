#pragma once
// The base of the per-database logon dialogs: the connect flow (validation, SSH tunnel,
// busy cursor, status text, error report), the box of recent logons, the connection used
// to list a server's databases, and the use modes. Each dialog lays out its own fields
// and moves them to and from its logon option; the option builds the connection.

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "core/UTypes.h"
#include "desktop/app/UQtText.h"
#include "desktop/logon/ULogonFormKit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TDBDictionary;
class TDBLogon;
class TDBLogonOption;
class TSSHConnection;
class TUniConnection;

enum class TFormUseMode { fumConfig, fumSingleLogon, fumMultiLogon, fumSwitchLogon };

enum class TConnectStatus { NotConnected, Connecting, Connected, Failed };

class TDBLogonForm : public QWidget
{
    Q_OBJECT
public:
    explicit TDBLogonForm(QWidget* parent = nullptr);
    ~TDBLogonForm() override;

    // Called with the dialog before a connection attempt (after validation).
    std::function<void(TDBLogonForm*)> BeforeConnect;
    // Gets the error text of a failed attempt, with the dialog's hint appended. Unset, a
    // default handler is put in that raises the text ("Connect failed." when blank).
    std::function<void(const std::string&)> OnConnectError;

    // Borrowed from the logon object (and the logon itself, for a change of database).
    TDBLogon* Logon = nullptr;
    TSSHConnection* SSHConnection = nullptr;
    TDBLogonOption* DBLogonOption = nullptr;

    TUniConnection* Connection() const { return FConnection; }
    // Stores the connection and prepares the dialog (InitForm): defaults, recent logons.
    void SetConnection(TUniConnection* connection);
    // Stores the connection without preparing the dialog.
    void BindConnection(TUniConnection* connection) { FConnection = connection; }

    TFormUseMode FormUseMode() const { return FUseMode; }
    // Wires the Connect and Help buttons, sets caption, button and status for the mode.
    void SetFormUseMode(TFormUseMode mode);

    // The Connect button: the connect flow; in single-logon mode a connected dialog closes.
    void ConnectClick();
    // For a database list: validation, fields into option and connection, no database,
    // connect. A database error is shown in a message box and answers false.
    bool ConnectForDatabaseList();
    // Fills the recent box and loads the newest stored logon into option and dialog.
    void InitRecentList();
    void HelpClick();

    bool IsConnecting() const { return FConnecting; }
    // Whether the recent box lists a stored logon (else a dialog fills in its defaults).
    bool HasRecentLogons() const;
    TConnectStatus Status() const { return FStatus; }

    // The dialog's own operations.
    virtual void InitForm() = 0;
    virtual bool Validate() = 0;
    // Opens the SSH tunnel when the option asks for one, then connects.
    virtual void Connect();
    virtual void PrepareConnect() {}
    virtual std::string GetErrorHint() { return {}; }
    // Both move the fields the dialog bound (Bind*); a dialog adds what needs more.
    virtual void LoadFromOption(TDBLogonOption& option);
    virtual void SaveToOption(TDBLogonOption& option);

signals:
    // Before and after a connection attempt, for a surrounding dialog's own buttons.
    void ConnectingChanged(bool connecting);

protected:
    // The shared components: the recent box above `body`, the status and the buttons below.
    void BuildLayout(QWidget* body);
    // A page control "pgc1" whose first page holds `first` under `caption`.
    QTabWidget* MakePages(const QString& caption, QWidget* first);
    QCheckBox* MakeCheck(const QString& name, const QString& caption, bool checked);

    // The SSH and SSL pages; their boxes are enabled while the Use box is checked.
    struct TSSHPage {
        QWidget* Page = nullptr;
        QCheckBox* UseSSH = nullptr;
        QLineEdit* Host = nullptr;
        QSpinBox* Port = nullptr;
        QLineEdit* UserName = nullptr;
        QLineEdit* Password = nullptr;
        QCheckBox* SavePassword = nullptr;
    };
    struct TSSLPage {
        QWidget* Page = nullptr;
        QCheckBox* UseSSL = nullptr;
        TFileNameBox* CACert = nullptr;
        TFileNameBox* Cert = nullptr;
        TFileNameBox* Key = nullptr;
    };
    void AddSSHPage(QTabWidget* pages);
    void AddSSLPage(QTabWidget* pages);
    void UpdateSSHEnabled();
    void UpdateSSLEnabled();
    TSSHPage FSSH;
    TSSLPage FSSL;

    // Field transfer, declared once per control. Texts marked trimmed lose their outer
    // blanks on saving; loading copies the stored text back unchanged.
    template <class T>
    void BindText(QLineEdit* edit, std::string T::*field, bool trimmed);
    template <class T>
    void BindComboText(QComboBox* box, std::string T::*field, bool trimmed);
    template <class T>
    void BindCustom(std::function<void(T&)> load, std::function<void(T&)> save);
    // The password as typed (never trimmed) with its save flag.
    void BindPassword(QLineEdit* edit, QCheckBox* save);
    // UseUnicode as "True"/"False"; a stored text that is no Boolean leaves the box.
    void BindUseUnicode(QCheckBox* box);
    void BindSSH();
    void BindSSL();

    // The first failing check: shows the message, brings the page holding the control to
    // the front, focuses the control when it can take it; answers false.
    bool Fail(const std::string& message, QWidget* control);
    // The SSH checks while Use SSH is checked (trimmed texts).
    bool ValidateSSH();

    // A database box whose items are read from the server when it drops down: again only
    // when its text changed since the last successful listing. `lister` reads the names
    // through a dictionary of the connection.
    void SetupDatabaseList(TDropDownComboBox* box, std::function<TStringList(TDBDictionary&)> lister);
    // Connects without a database, lists, disconnects; keeps the box's text when listed.
    // A failed connection is shown in a message box and leaves the list as it was.
    bool LoadDatabaseList();
    std::string LastListedDatabase;
    bool DatabaseListLoaded = false;
    // True while connected for a database list (not a logon).
    bool ListingDatabases() const { return FListing; }

    // Sets the status text and colour of the mode.
    void ShowStatus(TConnectStatus status);

private:
    void DoConnectFlow();
    void DoConnect();
    void RecentSelect(int index);
    void DatabaseDropDown();
    void CloseConnection();
    TDropDownComboBox* FDatabaseBox = nullptr;
    std::function<TStringList(TDBDictionary&)> FDatabaseLister;

    struct TBinding {
        std::function<void(TDBLogonOption&)> Load;
        std::function<void(TDBLogonOption&)> Save;
    };
    std::vector<TBinding> FBindings;
    TUniConnection* FConnection = nullptr;
    TFormUseMode FUseMode = TFormUseMode::fumMultiLogon;
    TConnectStatus FStatus = TConnectStatus::NotConnected;
    bool FConnecting = false;
    bool FListing = false;
    bool FButtonsWired = false;
    bool FRecentWired = false;
    QComboBox* FRecent = nullptr;
    QLabel* FStatusLabel = nullptr;
    QPushButton* FConnectButton = nullptr;
    QPushButton* FHelpButton = nullptr;
};

template <class T>
void TDBLogonForm::BindText(QLineEdit* edit, std::string T::*field, bool trimmed)
{
    BindCustom<T>([edit, field](T& o) { edit->setText(QStr(o.*field)); },
                  [edit, field, trimmed](T& o) {
                      QString t = edit->text();
                      o.*field = StdStr(trimmed ? t.trimmed() : t);
                  });
}

template <class T>
void TDBLogonForm::BindComboText(QComboBox* box, std::string T::*field, bool trimmed)
{
    BindCustom<T>([box, field](T& o) {
                      QString t = QStr(o.*field);
                      if (!SelectComboItemQuietly(box, t))
                          box->setEditText(t);
                  },
                  [box, field, trimmed](T& o) {
                      QString t = box->currentText();
                      o.*field = StdStr(trimmed ? t.trimmed() : t);
                  });
}

template <class T>
void TDBLogonForm::BindCustom(std::function<void(T&)> load, std::function<void(T&)> save)
{
    FBindings.push_back({[load](TDBLogonOption& o) { load(static_cast<T&>(o)); },
                         [save](TDBLogonOption& o) { save(static_cast<T&>(o)); }});
}
