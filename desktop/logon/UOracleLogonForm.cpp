/*
 * Builds the Oracle logon dialog and connects either through an alias of the Oracle client or
 * directly over TCP/IP. The protocol radio buttons steer the rest: IsTcpIp decides which widgets
 * are visible, which fields are loaded, stored and validated, and which way Connect goes. Both
 * ways share the option's Database field, holding an alias in one case and the typed database name
 * in the other. InitForm reads the aliases before the recent logons, so that a loaded logon can be
 * matched against the list. Over TCP/IP, Connect may rewrite the connection's Server text several
 * times.
 */
#include "desktop/logon/UOracleLogonForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>

#include "database/ULogonOption.h"
#include "database/USSHConnection.h"
#include "database/dac/UUniDAC.h"
#include "database/types/oracle/UOracleDBLogonOption.h"
#include "database/types/oracle/UOracleTnsNames.h"

namespace {
// These texts are stored in the option's Protocol and compared on loading, so they stay
// untranslated, unlike the captions of the radio buttons.
const QString KOci = QStringLiteral("OCI Connect");
const QString KTcp = QStringLiteral("TCP/IP Connect");
}  // namespace

TOracleLogonForm::TOracleLogonForm(QWidget* parent) : TDBLogonForm(parent)
{
    setObjectName(QStringLiteral("OracleLogonForm"));
    setWindowTitle(tr("Oracle Logon"));
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);

    auto* protocol = new QGroupBox(tr("Protocol"));
    protocol->setObjectName(QStringLiteral("rgProtocol"));
    protocol->setToolTip(QStringLiteral("\"OCI Connect\" need Oracle client.\n\"TCP/IP Connect\" not need."));
    auto* protocolRow = new QHBoxLayout(protocol);
    FOci = new QRadioButton(tr("O&CI Connect"));
    FOci->setObjectName(QStringLiteral("rbOciConnect"));
    FTcp = new QRadioButton(tr("&TCP/IP Connect"));
    FTcp->setObjectName(QStringLiteral("rbTcpIpConnect"));
    FOci->setChecked(true);
    protocolRow->addWidget(FOci);
    protocolRow->addWidget(FTcp);
    auto* group = new QButtonGroup(protocol);
    group->addButton(FOci);
    group->addButton(FTcp);
    form->addRow(protocol);

    FServer = MakeEdit(QStringLiteral("edtServer"), QStringLiteral("127.0.0.1"));
    FServer->setToolTip(QStringLiteral("Server hostname or IP"));
    FServerLabel = AddFormRow(form, tr("Ser&ver"), FServer, QStringLiteral("Server"));
    FPort = MakeEdit(QStringLiteral("edtPort"), QStringLiteral("1521"), true);
    FPortLabel = AddFormRow(form, tr("P&ort"), FPort, QStringLiteral("Port"));

    // One "Database" row: the alias box for OCI, the SID edit for TCP/IP.
    auto* databaseRow = new QWidget;
    auto* databaseLayout = new QHBoxLayout(databaseRow);
    databaseLayout->setContentsMargins(0, 0, 0, 0);
    FAliases = new QComboBox;
    FAliases->setObjectName(QStringLiteral("cbbAliases"));
    FAliases->setEditable(true);
    FDatabase = MakeEdit(QStringLiteral("edtDatabase"));
    FDatabase->setToolTip(QStringLiteral("SID"));
    FDatabase->setAccessibleName(tr("Database"));
    databaseLayout->addWidget(FAliases, 1);
    databaseLayout->addWidget(FDatabase, 1);
    QLabel* databaseLabel = AddFormRow(form, tr("Data&base"), databaseRow, QStringLiteral("Database"));
    // The row itself is a plain container, so the label's shortcut is pointed at the alias box
    // inside it.
    databaseLabel->setBuddy(FAliases);

    FUser = MakeEdit(QStringLiteral("edtUsername"));
    AddFormRow(form, tr("User&name"), FUser, QStringLiteral("Username"));
    FPassword = MakeEdit(QStringLiteral("edtPassword"), {}, false, true);
    AddFormRow(form, tr("&Password"), FPassword, QStringLiteral("Password"));
    FConnectAs = new QComboBox;
    FConnectAs->setObjectName(QStringLiteral("cbbConnectAs"));
    FConnectAs->addItems({QStringLiteral("Normal"), QStringLiteral("SYSOPER"), QStringLiteral("SYSDBA"),
                          QStringLiteral("SYSASM"), QStringLiteral("SYSBACKUP"), QStringLiteral("SYSDG"),
                          QStringLiteral("SYSKM")});
    AddFormRow(form, tr("Connect &as"), FConnectAs, QStringLiteral("ConnectAs"));
    auto* save = MakeCheck(QStringLiteral("chkSavePassword"), tr("&Save Password"), false);
    auto* unicode = MakeCheck(QStringLiteral("chkUseUnicode"), tr("Use &Unicode"), true);
    form->addRow(save);
    form->addRow(unicode);
    QTabWidget* pages = MakePages(QStringLiteral("Oracle"), page);
    AddSSHPage(pages);
    BuildLayout(pages);
    // Listening to one button is enough: the two are exclusive, so choosing either of them toggles
    // FOci.
    connect(FOci, &QRadioButton::toggled, this, &TOracleLogonForm::rgProtocolClick);
    rgProtocolClick();

    using T = TOracleDBLogonOption;
    BindText(FUser, &T::Username, true);
    BindCustom<T>(
        [this](T& o) {
            (QStr(o.Protocol) == KTcp ? FTcp : FOci)->setChecked(true);
            // The radio button is set before this test, because IsTcpIp reads the button and not
            // the option.
            if (IsTcpIp()) {
                FServer->setText(QStr(o.Server));
                FPort->setText(QStr(o.Port));
                FDatabase->setText(QStr(o.Database));
            } else if (!SelectComboItemQuietly(FAliases, QStr(o.Database))) {
                // An alias typed in earlier stays, listed or not.
                FAliases->setCurrentIndex(-1);
                FAliases->setEditText(QStr(o.Database));
            }
            // MatchFixedString ignores case, so a stored "sysdba" finds SYSDBA at index 2. An
            // unknown or empty mode gives -1 and falls back to index 0, Normal.
            int mode = FConnectAs->findText(QStr(o.Mode), Qt::MatchFixedString);
            FConnectAs->setCurrentIndex(mode < 0 ? 0 : mode);
        },
        [this](T& o) {
            o.Protocol = StdStr(IsTcpIp() ? KTcp : KOci);
            if (IsTcpIp()) {
                o.Server = StdStr(FServer->text().trimmed());
                o.Port = StdStr(FPort->text());
                o.Database = StdStr(FDatabase->text().trimmed());
            } else {
                // An alias stands for the whole address, so a server and port left from a TCP/IP
                // logon are not kept beside it.
                o.Server.clear();
                o.Port.clear();
                o.Database = StdStr(FAliases->currentText());
            }
            o.Mode = StdStr(FConnectAs->currentText());
        });
    BindPassword(FPassword, save);
    BindUseUnicode(unicode);
    BindSSH();
}

bool TOracleLogonForm::IsTcpIp() const
{
    return FTcp->isChecked();
}

void TOracleLogonForm::rgProtocolClick()
{
    bool tcp = IsTcpIp();
    // The labels are switched together with their edits, otherwise they would stay behind on an
    // empty row. The "Database" label is left out, as its row is used by both protocols.
    for (QWidget* w : {static_cast<QWidget*>(FServer), static_cast<QWidget*>(FPort),
                       static_cast<QWidget*>(FDatabase), static_cast<QWidget*>(FServerLabel),
                       static_cast<QWidget*>(FPortLabel)})
        w->setVisible(tcp);
    FAliases->setVisible(!tcp);
}

void TOracleLogonForm::InitForm()
{
    TStringList aliases;
    LoadTnsNamesAliases(aliases);
    {
        QSignalBlocker quiet(FAliases);
        // Clearing the list also clears the edit text, so what was typed is saved here and put
        // back after the refill, even if no alias matches it.
        const QString text = FAliases->currentText();
        FAliases->clear();
        for (const std::string& a : aliases)
            FAliases->addItem(QStr(a));
        FAliases->setEditText(text);
    }
    // Lets pending events such as repaints run before the recent logons are loaded, while key
    // presses and mouse clicks are held back.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    InitRecentList();
}

bool TOracleLogonForm::Validate()
{
    if (FUser->text().isEmpty())
        return Fail("Please enter Oracle Username", FUser);
    if (FPassword->text().isEmpty())
        return Fail("Please enter Oracle Password", FPassword);
    if (IsTcpIp()) {
        if (FServer->text().isEmpty())
            return Fail("Please enter Oracle Server IP", FServer);
        if (FPort->text().isEmpty())
            return Fail("Please enter Oracle Port", FPort);
        if (FDatabase->text().isEmpty())
            return Fail("Please enter Oracle Database", FDatabase);
        // A proxy logon is written with brackets, as in app[scott]; a name holding both brackets
        // is accepted for OCI only.
        if (FUser->text().contains('[') && FUser->text().contains(']'))
            return Fail("Only \"OCI Connect\" suport Proxy User", FUser);
    } else if (FAliases->currentText().isEmpty()) {
        return Fail("Please select or input Database", FAliases);
    }
    return ValidateSSH();
}

std::string TOracleLogonForm::GetErrorHint()
{
    // The hint suggests TCP/IP, so it is empty when that protocol is already in use.
    return IsTcpIp() ? std::string() : "\r\nCannot connect. You can try with protocol \"TCP/IP Connect\".";
}

void TOracleLogonForm::Connect()
{
    TUniConnection& c = *Connection();
    if (!IsTcpIp()) {
        TDBLogonForm::Connect();
        return;
    }
    // The server text is expected as host:port:name. "db1:1522:XE" gives db1, 1522 and XE, while
    // "db1" alone gets port 1521 and the name ORCL.
    QStringList parts = QStr(c.Server).split(QLatin1Char(':'));
    std::string host = StdStr(parts.value(0));
    std::string port = parts.size() > 1 ? StdStr(parts[1]) : std::string("1521");
    const std::string sid = parts.size() > 2 ? StdStr(parts[2]) : std::string("ORCL");
    if (DBLogonOption->UseSSH) {
        // The port lives in the server text here, so the tunnel's ends are put there too.
        SSHConnection->DestPort = StrToIntDef(port, 1521);
        SSHConnection->OpenTunnel();
        host = "127.0.0.1";
        port = std::to_string(SSHConnection->LocalPort);
        c.Server = host + ":" + port + ":" + sid;
    }
    try {
        c.Connect();
        return;
    } catch (const std::exception& e) {
        // Only error 12505 leads on to the other name forms; a different failure, such as a
        // refused password, is raised at once.
        if (std::string(e.what()).find("12505") == std::string::npos)
            throw Exception(e.what());
    }
    // Uses the same host and port as the first attempt, so with SSH the retries go through the
    // tunnel already opened.
    c.Server = host + ":" + port + ":sn=" + sid;
    try {
        c.Connect();
        return;
    } catch (const std::exception& e) {
        std::string m = e.what();
        // ORA-01017 (invalid username or password) and ORA-01109 (database not open) mean the
        // service name did reach a database. Trying the name as a SID would replace that useful
        // message with another, so these two are raised here; other errors go on to the last form.
        if (m.find("01109") != std::string::npos || m.find("01017") != std::string::npos)
            throw Exception(m);
    }
    // The last attempt has no handler, so its error reaches the caller unchanged. The connection's
    // Server keeps the form that was tried last.
    c.Server = host + ":" + port + ":sid=" + sid;
    c.Connect();
}
