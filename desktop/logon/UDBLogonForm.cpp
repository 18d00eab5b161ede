/*
 * Carries a logon from the fields of a dialog to an open connection, for derived forms that add
 * fields of their own. A derived constructor builds its body, calls BuildLayout and registers
 * bindings; SetConnection then lets InitForm fill the form, and SetFormUseMode wires the buttons.
 * A click validates, prepares, copies the fields into DBLogonOption, applies that to the
 * connection and the SSH tunnel, and connects. The same connection object is borrowed to list
 * databases for a drop-down and closed afterwards, so listing ends a connection that was open.
 */
#include "desktop/logon/UDBLogonForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QAbstractItemView>
#include <QApplication>

#include "core/ULog.h"
#include "core/UStrUtils.h"
#include "database/UDBDictionary.h"
#include "database/UDBObjectFactory.h"
#include "database/ULogonOption.h"
#include "database/USSHConnection.h"
#include "database/dac/UUniDAC.h"

TDBLogonForm::TDBLogonForm(QWidget* parent) : QWidget(parent) {}

TDBLogonForm::~TDBLogonForm() = default;

// InitForm is virtual and runs from here, not from the constructor, where the derived form would
// not exist yet. DBLogonOption must be set before this call when InitForm uses InitRecentList,
// which reads the recent logons through it.
void TDBLogonForm::SetConnection(TUniConnection* connection)
{
    FConnection = connection;
    InitForm();
}

// ---------------------------------------------------------------------- layout

void TDBLogonForm::BuildLayout(QWidget* body)
{
    // Call this once per form, as a widget takes only one layout. The widgets made here without a
    // parent become children of the form through the layout and are deleted with it.
    auto* outer = new QVBoxLayout(this);

    auto* top = new QFormLayout;
    FRecent = new QComboBox;
    FRecent->setObjectName(QStringLiteral("cbbRecentDatabases"));
    // Sized by a number of characters instead of by its items, so a long caption does not widen
    // the dialog.
    FRecent->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FRecent->setMinimumContentsLength(24);
    AddFormRow(top, tr("&Recent Databases"), FRecent, QStringLiteral("RecentDatabases"));
    outer->addLayout(top);
    // Only the body has a stretch factor, so it takes the spare height while the rows above and
    // below keep theirs.
    outer->addWidget(body, 1);

    auto* bottom = new QHBoxLayout;
    FStatusLabel = new QLabel(tr("Not Connected"));
    FStatusLabel->setObjectName(QStringLiteral("lblConnect"));
    FStatusLabel->setAccessibleName(tr("Connection status"));
    FHelpButton = new QPushButton(tr("&Help"));
    FHelpButton->setObjectName(QStringLiteral("btnHelp"));
    FHelpButton->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    FConnectButton = new QPushButton(tr("&Connect"));
    FConnectButton->setObjectName(QStringLiteral("btnConnect"));
    FConnectButton->setDefault(true);
    FConnectButton->setAutoDefault(true);
    bottom->addWidget(FStatusLabel, 1);
    bottom->addWidget(FHelpButton);
    bottom->addWidget(FConnectButton);
    outer->addLayout(bottom);
}

QTabWidget* TDBLogonForm::MakePages(const QString& caption, QWidget* first)
{
    auto* pages = new QTabWidget;
    pages->setObjectName(QStringLiteral("pgc1"));
    pages->setAccessibleName(tr("Connection settings"));
    // The first page has the same object name in each form, whatever its caption; AddSSHPage and
    // AddSSLPage append theirs after it.
    first->setObjectName(QStringLiteral("tsMain"));
    pages->addTab(first, caption);
    return pages;
}

QCheckBox* TDBLogonForm::MakeCheck(const QString& name, const QString& caption, bool checked)
{
    auto* box = new QCheckBox(caption);
    box->setObjectName(name);
    box->setChecked(checked);
    return box;
}

// Has to run before a binding made by BindSSH is used, since those bindings write to the fields
// made here.
void TDBLogonForm::AddSSHPage(QTabWidget* pages)
{
    FSSH.Page = new QWidget;
    FSSH.Page->setObjectName(QStringLiteral("tsSSH"));
    auto* form = new QFormLayout(FSSH.Page);
    FSSH.UseSSH = MakeCheck(QStringLiteral("chkUseSSH"), tr("&Use SSH Tunneling"), false);
    form->addRow(FSSH.UseSSH);
    FSSH.Host = MakeEdit(QStringLiteral("edSSHHost"));
    AddFormRow(form, tr("SSH &Host"), FSSH.Host, QStringLiteral("SSHHost"));
    FSSH.Port = new QSpinBox;
    FSSH.Port->setObjectName(QStringLiteral("seSSHPort"));
    FSSH.Port->setRange(0, 65535);
    FSSH.Port->setValue(22);
    AddFormRow(form, tr("SSH P&ort"), FSSH.Port, QStringLiteral("SSHPort"));
    FSSH.UserName = MakeEdit(QStringLiteral("edSSHUserName"));
    AddFormRow(form, tr("User &name"), FSSH.UserName, QStringLiteral("SSHUserName"));
    FSSH.Password = MakeEdit(QStringLiteral("edSSHPassword"), {}, false, true);
    AddFormRow(form, tr("Pass&word"), FSSH.Password, QStringLiteral("SSHPassword"));
    FSSH.SavePassword = MakeCheck(QStringLiteral("chkSSHSavePassword"), tr("Sa&ve Password"), false);
    form->addRow(FSSH.SavePassword);
    pages->addTab(FSSH.Page, tr("SSH"));
    connect(FSSH.UseSSH, &QCheckBox::toggled, this, &TDBLogonForm::UpdateSSHEnabled);
    // The box starts unticked and so sends no toggled signal; without this call the fields would
    // start enabled.
    UpdateSSHEnabled();
}

void TDBLogonForm::AddSSLPage(QTabWidget* pages)
{
    FSSL.Page = new QWidget;
    FSSL.Page->setObjectName(QStringLiteral("tsSSL"));
    auto* form = new QFormLayout(FSSL.Page);
    FSSL.UseSSL = MakeCheck(QStringLiteral("chkUseSSL"), tr("Use SSL &Encryption "), false);
    form->addRow(FSSL.UseSSL);
    const QString certs = tr("Certificates (*.pem *.crt *.cer *.key);;All Files (*)");
    FSSL.CACert = new TFileNameBox(QStringLiteral("edtCACert"), TFileNameBox::TKind::OpenFile);
    FSSL.CACert->Filter = certs;
    AddFormRow(form, tr("Server &CA Certificate"), FSSL.CACert, QStringLiteral("CACert"));
    FSSL.Cert = new TFileNameBox(QStringLiteral("edtCert"), TFileNameBox::TKind::OpenFile);
    FSSL.Cert->Filter = certs;
    AddFormRow(form, tr("Client Cer&tificate"), FSSL.Cert, QStringLiteral("Cert"));
    FSSL.Key = new TFileNameBox(QStringLiteral("edtKey"), TFileNameBox::TKind::OpenFile);
    FSSL.Key->Filter = certs;
    AddFormRow(form, tr("Private Client &Key"), FSSL.Key, QStringLiteral("Key"));
    pages->addTab(FSSL.Page, tr("SSL"));
    connect(FSSL.UseSSL, &QCheckBox::toggled, this, &TDBLogonForm::UpdateSSLEnabled);
    // Needed for the same reason as on the SSH page: the unticked start emits nothing.
    UpdateSSLEnabled();
}

void TDBLogonForm::UpdateSSHEnabled()
{
    // Without a tick box AddSSHPage was not called, and there are no fields to switch.
    if (!FSSH.UseSSH)
        return;
    bool on = FSSH.UseSSH->isChecked();
    // The casts give the list one element type, which a braced list of different widget classes
    // would not have.
    for (QWidget* w : {static_cast<QWidget*>(FSSH.Host), static_cast<QWidget*>(FSSH.Port),
                       static_cast<QWidget*>(FSSH.UserName), static_cast<QWidget*>(FSSH.Password),
                       static_cast<QWidget*>(FSSH.SavePassword)})
        w->setEnabled(on);
}

void TDBLogonForm::UpdateSSLEnabled()
{
    if (!FSSL.UseSSL)
        return;
    bool on = FSSL.UseSSL->isChecked();
    for (TFileNameBox* box : {FSSL.CACert, FSSL.Cert, FSSL.Key})
        box->setEnabled(on);
}

// ---------------------------------------------------------------------- field transfer

void TDBLogonForm::BindPassword(QLineEdit* edit, QCheckBox* save)
{
    // A password is a secret, not a text: its blanks are part of it.
    BindCustom<TDBLogonOption>(
        [edit, save](TDBLogonOption& o) {
            edit->setText(QStr(o.Password));
            save->setChecked(o.SavePassword);
        },
        [edit, save](TDBLogonOption& o) {
            o.Password = StdStr(edit->text());
            o.SavePassword = save->isChecked();
        });
}

void TDBLogonForm::BindUseUnicode(QCheckBox* box)
{
    BindCustom<TDBLogonOption>(
        [box](TDBLogonOption& o) {
            // The option holds text. Text that is no boolean leaves the tick as it was, so the
            // default given to MakeCheck survives; saving turns the tick back into text.
            bool value = false;
            if (TryStrToBool(o.UseUnicode, value))
                box->setChecked(value);
        },
        [box](TDBLogonOption& o) { o.UseUnicode = BoolToStr(box->isChecked()); });
}

void TDBLogonForm::BindSSH()
{
    BindCustom<TDBLogonOption>(
        [this](TDBLogonOption& o) {
            const TSSHConnectionOption& s = *o.SSHOption;
            FSSH.UseSSH->setChecked(o.UseSSH);
            FSSH.Host->setText(QStr(s.Host));
            FSSH.Port->setValue(s.Port);
            FSSH.UserName->setText(QStr(s.UserName));
            FSSH.Password->setText(QStr(s.Password));
            FSSH.SavePassword->setChecked(s.SavePassword);
            // Called directly because toggled stays silent when the loaded tick equals the present
            // one.
            UpdateSSHEnabled();
        },
        [this](TDBLogonOption& o) {
            TSSHConnectionOption& s = *o.SSHOption;
            o.UseSSH = FSSH.UseSSH->isChecked();
            // Host and user name lose the blanks around them, while the password is kept as typed.
            // The fields are saved with tunnelling off too, so ticking the box later finds them
            // again.
            s.Host = StdStr(FSSH.Host->text().trimmed());
            s.Port = FSSH.Port->value();
            s.UserName = StdStr(FSSH.UserName->text().trimmed());
            s.Password = StdStr(FSSH.Password->text());
            s.SavePassword = FSSH.SavePassword->isChecked();
        });
}

void TDBLogonForm::BindSSL()
{
    BindCustom<TDBLogonOption>(
        [this](TDBLogonOption& o) {
            const TSSLConnectionOption& s = *o.SSLOption;
            FSSL.UseSSL->setChecked(o.UseSSL);
            FSSL.CACert->SetText(QStr(s.CACert));
            FSSL.Cert->SetText(QStr(s.Cert));
            FSSL.Key->SetText(QStr(s.Key));
            // As for SSH, the file boxes are matched to the tick without relying on the signal.
            UpdateSSLEnabled();
        },
        [this](TDBLogonOption& o) {
            TSSLConnectionOption& s = *o.SSLOption;
            o.UseSSL = FSSL.UseSSL->isChecked();
            // The paths are written whether or not SSL is on, so switching it off does not lose
            // them.
            s.CACert = StdStr(FSSL.CACert->Text());
            s.Cert = StdStr(FSSL.Cert->Text());
            s.Key = StdStr(FSSL.Key->Text());
        });
}

void TDBLogonForm::LoadFromOption(TDBLogonOption& option)
{
    // Bindings run in the order they were registered, so a later one has the last word over what
    // an earlier one sets off. The option must be of the type the derived form bound its fields
    // for.
    for (const TBinding& b : FBindings)
        b.Load(option);
}

void TDBLogonForm::SaveToOption(TDBLogonOption& option)
{
    // Nothing is checked on this way: both paths that connect call Validate before they save.
    for (const TBinding& b : FBindings)
        b.Save(option);
}

// ---------------------------------------------------------------------- validation

bool TDBLogonForm::Fail(const std::string& message, QWidget* control)
{
    // The message comes first, then the page, then the focus, because a control on a hidden page
    // cannot take it. The result is false in each case, so a Validate can end with "return
    // Fail(...)".
    LogonShowMessage(this, message);
    // The page that holds the control: the child of a tab widget's stack on its way up.
    for (QWidget* w = control; w && w != this; w = w->parentWidget()) {
        // QTabWidget keeps its pages in an inner QStackedWidget, so the parent of a page is the
        // stack and its grandparent the tab widget.
        auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
        if (stack)
            if (auto* pages = qobject_cast<QTabWidget*>(stack->parentWidget())) {
                // A page the dialog does not offer is not brought forward.
                if (pages->isTabVisible(pages->indexOf(w)))
                    pages->setCurrentWidget(w);
                // The nearest tab widget ends the walk, whether or not its page was shown; a stack
                // that belongs to no tab widget is passed by.
                break;
            }
    }
    FocusIfPossible(control);
    return false;
}

bool TDBLogonForm::ValidateSSH()
{
    // A form without the SSH page passes, and so does one with tunnelling off, whatever its SSH
    // fields hold.
    if (!FSSH.UseSSH || !FSSH.UseSSH->isChecked())
        return true;
    if (FSSH.Host->text().trimmed().isEmpty())
        return Fail("Please input SSH Host Address.", FSSH.Host);
    if (FSSH.UserName->text().trimmed().isEmpty())
        return Fail("Please input SSH Username.", FSSH.UserName);
    if (FSSH.Password->text().trimmed().isEmpty())
        return Fail("Please input SSH Password.", FSSH.Password);
    return true;
}

// ---------------------------------------------------------------------- use modes, status

void TDBLogonForm::SetFormUseMode(TFormUseMode mode)
{
    // Found by object name, so the names given in BuildLayout must stay as they are.
    FStatusLabel = FindComponentAs<QLabel>(this, QStringLiteral("lblConnect"));
    FConnectButton = FindComponentAs<QPushButton>(this, QStringLiteral("btnConnect"));
    FHelpButton = FindComponentAs<QPushButton>(this, QStringLiteral("btnHelp"));
    FRecent = FindComponentAs<QComboBox>(this, QStringLiteral("cbbRecentDatabases"));
    // The mode can be set more than once; connecting the signals again would run each click twice.
    if (!FButtonsWired) {
        connect(FConnectButton, &QPushButton::clicked, this, &TDBLogonForm::ConnectClick);
        connect(FHelpButton, &QPushButton::clicked, this, &TDBLogonForm::HelpClick);
        FButtonsWired = true;
    }
    FUseMode = mode;
    // Only fumSwitchLogon counts as embedded: there the form's own buttons and status are hidden
    // and its margins dropped.
    bool own = mode != TFormUseMode::fumSwitchLogon;
    FConnectButton->setVisible(own);
    // Embedded, the surrounding dialog's own Connect is the default button.
    FConnectButton->setDefault(own);
    FConnectButton->setAutoDefault(own);
    FHelpButton->setAutoDefault(false);
    // Embedded, its fields line up with those of the surrounding dialog.
    if (layout())
        layout()->setContentsMargins(own ? QMargins(9, 9, 9, 9) : QMargins(0, 0, 0, 0));
    FHelpButton->setVisible(own);
    FStatusLabel->setVisible(own);
    FHelpButton->setEnabled(LogonHelpAvailable());
    if (mode == TFormUseMode::fumConfig)
        FConnectButton->setMinimumWidth(FConnectButton->sizeHint().width() + 16);
    else if (mode == TFormUseMode::fumSingleLogon)
        setWindowTitle(QStringLiteral("Logon - Vendrakolith"));
    // Comes after FUseMode is set, which decides the text: blank in fumConfig, "Not Connected."
    // otherwise.
    ShowStatus(TConnectStatus::NotConnected);
    FConnectButton->setText(mode == TFormUseMode::fumConfig ? tr("&Test Connection") : tr("&Connect"));
}

void TDBLogonForm::ShowStatus(TConnectStatus status)
{
    FStatus = status;
    if (!FStatusLabel)
        return;
    bool config = FUseMode == TFormUseMode::fumConfig;
    QString text;
    // Starts from the form's text colour, not the label's, so the red of an earlier failure does
    // not linger.
    QColor colour = palette().color(QPalette::WindowText);
    switch (status) {
    case TConnectStatus::NotConnected:
        text = config ? QString() : QStringLiteral("Not Connected.");
        break;
    case TConnectStatus::Connecting:
        text = QStringLiteral("Connecting ...");
        break;
    case TConnectStatus::Connected:
        text = config ? QStringLiteral("Successful!") : QStringLiteral("Connected.");
        colour = QColor(0, 128, 0);
        break;
    case TConnectStatus::Failed:
        text = QStringLiteral("Cannot Connect.");
        colour = QColor(255, 0, 0);
        break;
    }
    QPalette p = FStatusLabel->palette();
    p.setColor(QPalette::WindowText, colour);
    FStatusLabel->setPalette(p);
    FStatusLabel->setText(text);
    // Painted at once, because the connect that follows can hold back an ordinary update until it
    // is over.
    if (status == TConnectStatus::Connecting)
        FStatusLabel->repaint();
}

// ---------------------------------------------------------------------- connecting

void TDBLogonForm::ConnectClick()
{
    DoConnectFlow();
    // Only a single logon closes itself, and only with an open connection; after a failure the
    // dialog stays for another try.
    if (FUseMode == TFormUseMode::fumSingleLogon && FConnection && FConnection->Connected())
        close();
}

void TDBLogonForm::DoConnectFlow()
{
    // The busy cursor lets window messages through; a second click must not start a
    // second attempt inside the first.
    if (FConnecting)
        return;
    if (!Validate())
        return;
    FConnecting = true;
    // Declared before the wait cursor: locals are destroyed in reverse order, so the cursor goes
    // first and this guard last, on a throw as well.
    const TBusyControls connecting({FConnectButton}, {}, [this] {
        FConnecting = false;
        emit ConnectingChanged(false);
    });
    emit ConnectingChanged(true);

    ShowStatus(TConnectStatus::Connecting);
    // The fields are not read into the option until DoConnect, so what this hook changes in the
    // form still counts.
    if (BeforeConnect)
        BeforeConnect(this);
    TWaitCursor busy;
    PrepareConnect();  // its errors pass to the caller, after the cursor is restored
    try {
        DoConnect();
        // "Connected" only for a connection that is open.
        if (!FConnection->Connected())
            throw Exception("Connect failed.");
        ShowStatus(TConnectStatus::Connected);
    } catch (const std::exception& e) {
        ShowStatus(TConnectStatus::Failed);
        // With no handler set, the error is thrown on to the caller, trimmed, or as "Connect
        // failed." when nothing is left of it. The default stays installed for later attempts.
        if (!OnConnectError)
            OnConnectError = [](const std::string& text) {
                std::string t = Trim(text);
                throw Exception(t.empty() ? std::string("Connect failed.") : t);
            };
        // The hint is appended directly to the error text, so a form that gives one must start it
        // with its own blanks.
        OnConnectError(std::string(e.what()) + GetErrorHint());
    }
}

void TDBLogonForm::DoConnect()
{
    // A connection left open by an earlier logon is closed, with its tunnel, first.
    FConnection->Disconnect();
    if (SSHConnection)
        SSHConnection->Close();
    SaveToOption(*DBLogonOption);
    // Applied anew at each attempt, because Connect overwrites the server and port when it uses a
    // tunnel.
    DBLogonOption->ApplyToConnectionWithSSH(*FConnection, *SSHConnection);
    try {
        Connect();
    } catch (...) {
        // The failure can come after the tunnel was opened, so both ends are closed before the
        // error goes on.
        FConnection->Disconnect();
        SSHConnection->Close();
        throw;
    }
    // Only a logon that led to an open connection becomes a recent one, so mistyped ones do not
    // fill the list.
    if (FConnection->Connected()) {
        std::string caption = DBLogonOption->GetDisplayText(*FConnection);
        DBLogonOption->SaveAsRecent(caption);
        TLog::GetGlobalLogger()->Debug(DBLogonOption->Describe());
    }
}

void TDBLogonForm::Connect()
{
    if (DBLogonOption->UseSSH) {
        SSHConnection->DestPort = FConnection->Port;
        SSHConnection->OpenTunnel();
        FConnection->Server = "127.0.0.1";
        FConnection->Port = SSHConnection->LocalPort;
    }
    FConnection->Connect();
}

// On true the connection, and the tunnel if one is used, stay open and the caller must close them;
// on false they are closed or were never opened. Nothing is saved as a recent logon.
bool TDBLogonForm::ConnectForDatabaseList()
{
    if (!Validate())
        return false;
    SaveToOption(*DBLogonOption);
    FConnection->Disconnect();
    SSHConnection->Close();
    DBLogonOption->ApplyToConnectionWithSSH(*FConnection, *SSHConnection);
    // The database is what the user is still choosing, so the name in the box must not decide
    // whether the connect succeeds.
    FConnection->Database.clear();
    // Set only around this connect; the destructor of TDone resets it on a return and on a throw
    // alike.
    FListing = true;
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{FListing};
    try {
        TWaitCursor busy;
        Connect();
        return true;
    } catch (const EDatabaseError& e) {
        // Only database errors are shown here. Others, such as a different exception from the
        // tunnel, pass on to DatabaseDropDown, which closes and reports in the same way.
        CloseConnection();
        LogonShowMessage(this, e.what(), true);
        return false;
    }
}

void TDBLogonForm::CloseConnection()
{
    FConnection->Disconnect();
    if (SSHConnection)
        SSHConnection->Close();
}

// ---------------------------------------------------------------------- database lists

void TDBLogonForm::SetupDatabaseList(TDropDownComboBox* box, std::function<TStringList(TDBDictionary&)> lister)
{
    FDatabaseBox = box;
    // Called by LoadDatabaseList with a dictionary on the open connection, so each form decides
    // which names it offers.
    FDatabaseLister = std::move(lister);
    connect(box, &TDropDownComboBox::AboutToDropDown, this, &TDBLogonForm::DatabaseDropDown);
}

void TDBLogonForm::DatabaseDropDown()
{
    std::string text = StdStr(FDatabaseBox->currentText());
    // The list is kept while the text is the one it was fetched for; another text fetches it
    // again, which costs a full connect.
    if (DatabaseListLoaded && text == LastListedDatabase)
        return;
    try {
        // Remembered only when listed, so a corrected password lists on the next drop-down.
        if (LoadDatabaseList()) {
            LastListedDatabase = text;
            DatabaseListLoaded = true;
        }
    } catch (const std::exception& e) {
        // Called from the drop-down: the error is shown here rather than lost in the event loop.
        CloseConnection();
        LogonShowMessage(this, e.what(), true);
    }
}

bool TDBLogonForm::LoadDatabaseList()
{
    if (!ConnectForDatabaseList())
        return false;
    TStringList names;
    try {
        // The dictionary lives inside the try block, so it is gone before CloseConnection runs,
        // after an error too. If the factory gives none, the list stays empty and still counts as
        // loaded.
        std::unique_ptr<TDBDictionary> dictionary = TDBObjectFactory::CreateDictionary(FConnection);
        if (dictionary)
            names = FDatabaseLister(*dictionary);
    } catch (const EDatabaseError& e) {
        CloseConnection();
        LogonShowMessage(this, e.what(), true);
        return false;
    }
    // The names are in a local list by now, so the connection is not needed to fill the box.
    CloseConnection();
    // Taken before clear(), which empties the box, so that the user's entry can be found again or
    // put back.
    const QString text = FDatabaseBox->currentText();
    QSignalBlocker quiet(FDatabaseBox);
    FDatabaseBox->clear();
    for (const std::string& n : names)
        FDatabaseBox->addItem(QStr(n));
    if (!names.empty()) {
        // The match is exact: with "Shop" and "test" listed, "shop" is not found and the first
        // item, "Shop", is selected.
        int i = FDatabaseBox->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        FDatabaseBox->setCurrentIndex(i < 0 ? 0 : i);
        // The edit of the box shows the item: the blocked signals also held back its echo.
        FDatabaseBox->setEditText(FDatabaseBox->itemText(i < 0 ? 0 : i));
    } else {
        // With nothing listed, the typed name is put back, so the user can still connect with it.
        FDatabaseBox->setEditText(text);
    }
    // Lets pending repaints through but leaves clicks and keys in the queue, so they cannot start
    // another action from in here.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
}

// ---------------------------------------------------------------------- recent logons

void TDBLogonForm::InitRecentList()
{
    FRecent = FindComponentAs<QComboBox>(this, QStringLiteral("cbbRecentDatabases"));
    // InitForm can run again for another connection; the handler must not be connected twice, or
    // one choice would load twice.
    if (!FRecentWired) {
        connect(FRecent, &QComboBox::currentIndexChanged, this, &TDBLogonForm::RecentSelect);
        FRecentWired = true;
    }
    DBLogonOption->OpenRecentList("");
    TStringList captions;
    DBLogonOption->GetRecentCaptions(captions);
    {
        // Filled and selected from here, loaded below once: not through the handler.
        QSignalBlocker quiet(FRecent);
        // Both clearing the box and adding its first item change the current index, which would
        // otherwise reach RecentSelect.
        FRecent->clear();
        for (const std::string& c : captions)
            FRecent->addItem(QStr(c));
        FitComboDropDownWidth(FRecent);
        if (!captions.empty())
            FRecent->setCurrentIndex(0);
    }
    if (!captions.empty()) {
        // The caption selected above is loaded into the option first, then from there into the
        // fields. Without recent logons the fields keep the values they were built with.
        DBLogonOption->LoadRecent(captions.front());
        LoadFromOption(*DBLogonOption);
    }
}

bool TDBLogonForm::HasRecentLogons() const
{
    // Also false before the box exists, so it can be asked early.
    return FRecent && FRecent->count() > 0;
}

void TDBLogonForm::RecentSelect(int index)
{
    // The index is -1 when the box has no selection, and then there is no logon to load.
    if (index < 0 || !DBLogonOption)
        return;
    // The item's text is the key of the stored logon, so the captions must go into the box
    // unchanged.
    DBLogonOption->LoadRecent(StdStr(FRecent->itemText(index)));
    LoadFromOption(*DBLogonOption);
}

void TDBLogonForm::HelpClick()
{
    if (!FConnection)
        return;
    // The help key is the provider name in lower case, with one exception: "SQL Server" becomes
    // "sql server" and then "mssql". Lowering comes first because the replacement is
    // case-sensitive.
    QString key = QStr(FConnection->ProviderName).toLower();
    key.replace(QStringLiteral("sql server"), QStringLiteral("mssql"));
    LogonOpenHelp(key);
}
