/*
 * Keeps the logon dialog of the selected database type inside the panel and connects through it.
 * Init fills the list first; the setter that completes factory, notifier and dialogs then embeds a
 * dialog, as does each later change of selection. Embedding detaches the old dialog, announces the
 * type, and takes the new dialog for the logon the factory then returns. Connect runs that
 * dialog's own flow and stores the item text once the connection is open.
 */
#include "desktop/logon/USwitchableDBLogonUI.h"

#include <QApplication>
#include <QComboBox>
#include <QLayout>
#include <QPlainTextEdit>

#include "core/UAppDataFolder.h"
#include "core/UStrUtils.h"
#include "database/UDBLogon.h"
#include "database/UDBObjectFactory.h"
#include "desktop/app/UDesktopSettings.h"
#include "desktop/logon/UDBLogonForm.h"
#include "desktop/logon/ULogonFormKit.h"
#include "desktop/logon/UDBTypeChangeNotifier.h"
#include "desktop/logon/ULogonForms.h"

const QStringList& TSwitchableDBLogonUI::TypeItems()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const QStringList items = [] {
        QStringList list;
        for (const std::string& label : LogonTypeLabels())
            list << QStr(label);
        return list;
    }();
    return items;
}

std::string TSwitchableDBLogonUI::TypeNameOfItem(const QString& item)
{
    // "MySQL / MariaDB" has its slash at 6, so left(6) is "MySQL " and trimming gives "MySQL";
    // "SQL Server" has none and passes whole.
    int slash = item.indexOf(QLatin1Char('/'));
    return StdStr(slash < 0 ? item : item.left(slash).trimmed());
}

void TSwitchableDBLogonUI::Init()
{
    {
        // Filled and selected here without embedding: that waits for the factory.
        QSignalBlocker quiet(TypeBox);
        TypeBox->clear();
        TypeBox->addItems(TypeItems());
        TypeBox->setMaxVisibleItems(TypeItems().size());
        QString last = LastDBType();
        if (!SelectComboItemQuietly(TypeBox, last)) {
            // Older versions stored the type name alone.
            if (last == QStringLiteral("InterBase"))
                last = QStringLiteral("InterBase / FireBird");
            else if (last == QStringLiteral("MySQL"))
                last = QStringLiteral("MySQL / MariaDB");
            // A stored type that matches neither way falls back to the first item.
            if (!SelectComboItemQuietly(TypeBox, last))
                TypeBox->setCurrentIndex(0);
        }
    }
    // A repeated Init adds no second connection, so one change still embeds once.
    connect(TypeBox, &QComboBox::currentIndexChanged, this, &TSwitchableDBLogonUI::EmbedLogonForm,
            Qt::UniqueConnection);
}

void TSwitchableDBLogonUI::SetDBObjectFactory(TDBObjectFactory* factory)
{
    FFactory = factory;
    if (Ready())
        EmbedLogonForm();
}

void TSwitchableDBLogonUI::SetTypeChangeNotifier(TDBTypeChangeNotifier* notifier)
{
    FNotifier = notifier;
    if (Ready())
        EmbedLogonForm();
}

void TSwitchableDBLogonUI::SetLogonForms(TLogonForms* forms)
{
    FForms = forms;
    if (Ready())
        EmbedLogonForm();
}

void TSwitchableDBLogonUI::DetachLogonForm()
{
    if (!FEmbedded)
        return;
    FEmbedded->disconnect(this);
    // The dialog lives on in its holder, so callbacks that captured this window's error box must
    // not stay with it.
    FEmbedded->BeforeConnect = nullptr;
    FEmbedded->OnConnectError = nullptr;
    FEmbedded->hide();
    // Without a parent, the dialog is not deleted along with the panel.
    FEmbedded->setParent(nullptr);
    FEmbedded = nullptr;
}

void TSwitchableDBLogonUI::EmbedLogonForm()
{
    if (!Ready())
        return;
    DetachLogonForm();
    // Must come before GetLogon, whose result decides which dialog is prepared.
    FNotifier->Notify(TypeNameOfItem(TypeBox->currentText()));
    TDBLogonForm* form = FForms->PrepareLogonForm(*FFactory->GetLogon());
    form->hide();
    form->setParent(LogonPanel);
    LogonPanel->layout()->addWidget(form);
    FEmbedded = form;
    form->SetFormUseMode(SwitchMode ? TFormUseMode::fumSwitchLogon : TFormUseMode::fumMultiLogon);
    QPlainTextEdit* errors = ErrorBox;
    form->OnConnectError = [errors](const std::string& text) {
        QString t = QStr(text);
        errors->setPlainText(t.trimmed().isEmpty() ? QStringLiteral("Connect failed.") : t);
    };
    form->BeforeConnect = [errors](TDBLogonForm*) {
        errors->clear();
        // Lets the cleared box repaint before connecting, while clicks and keys wait.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    connect(form, &TDBLogonForm::ConnectingChanged, this, &TSwitchableDBLogonUI::ConnectingChanged);
    form->show();
    // The type's field and the logon's fields start at one line.
    if (QWidget* dialog = LogonPanel->window(); dialog && dialog->layout())
        AlignFormFields(dialog->layout());
    LogonPanel->update();
}

void TSwitchableDBLogonUI::Connect()
{
    if (!Ready())
        return;
    TDBLogonForm* form = FForms->GetLogonForm(*FFactory->GetLogon());
    form->ConnectClick();
    // Success is read from the connection, as ConnectClick's outcome is not used here. The whole
    // item text is stored, since Init looks that up first.
    if (IsConnected())
        SetLastDBType(TypeBox->currentText());
    else
        form->show();
}

bool TSwitchableDBLogonUI::IsConnected() const
{
    TUniConnection* c = FFactory ? FFactory->GetConnection() : nullptr;
    return c && c->Connected();
}

void TSwitchableDBLogonUI::ShowHelp()
{
    // The comparisons below need lower case; a label not listed becomes its own key in lower case.
    QString key = TypeBox->currentText().toLower();
    if (key == QStringLiteral("sql server"))
        key = QStringLiteral("mssql");
    else if (key == QStringLiteral("azure sql"))
        key = QStringLiteral("azure_sql");
    else if (key == QStringLiteral("interbase / firebird"))
        key = QStringLiteral("interbase");
    else if (key == QStringLiteral("mysql / mariadb"))
        key = QStringLiteral("mysql");
    LogonOpenHelp(key);
}
