#pragma once
// The logic of the switchable logon dialog: the list of database types, the embedded
// dialog of the chosen type, connecting through it, and the type remembered for next time.

#include <QObject>
#include <QPointer>
#include <string>

class QComboBox;
class QPlainTextEdit;
class QWidget;
class TDBLogonForm;
class TDBObjectFactory;
class TDBTypeChangeNotifier;
class TLogonForms;

class TSwitchableDBLogonUI : public QObject
{
    Q_OBJECT
public:
    // The item texts of the type list, in order, and the type name each stands for.
    static const QStringList& TypeItems();
    static std::string TypeNameOfItem(const QString& item);

    // Borrowed from the dialog.
    QPlainTextEdit* ErrorBox = nullptr;
    QComboBox* TypeBox = nullptr;
    QWidget* LogonPanel = nullptr;
    bool SwitchMode = false;

    // Fills the type box and selects the type of the last successful logon.
    void Init();
    // Each stores its argument; once factory, notifier and dialogs are all there, the
    // dialog of the selected type is embedded.
    void SetDBObjectFactory(TDBObjectFactory* factory);
    void SetTypeChangeNotifier(TDBTypeChangeNotifier* notifier);
    void SetLogonForms(TLogonForms* forms);

    // Switches the factories to the selected type and shows its dialog in the panel.
    void EmbedLogonForm();
    // Takes the embedded dialog out of the panel; it belongs to its holder, not to us.
    void DetachLogonForm();
    TDBLogonForm* EmbeddedForm() const { return FEmbedded; }

    // Runs the embedded dialog's connect flow; remembers the type when connected.
    void Connect();
    bool IsConnected() const;
    void ShowHelp();

signals:
    void ConnectingChanged(bool connecting);

private:
    bool Ready() const { return FFactory && FNotifier && FForms; }
    TDBObjectFactory* FFactory = nullptr;
    TDBTypeChangeNotifier* FNotifier = nullptr;
    TLogonForms* FForms = nullptr;
    QPointer<TDBLogonForm> FEmbedded;
};
