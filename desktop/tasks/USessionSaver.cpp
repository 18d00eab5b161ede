/*
 * Decides whether a task session needs saving, asks the user, and writes it to a file picked in a
 * dialog. TSessionSaver fills the dialog from its session and runs it modally; the dialog
 * completes the typed name and settles that a new file can be created before it closes with
 * success. The saver then reads back the path and the flags that tell whether an empty trial file
 * was made and whether a shell file is wanted. The session is written first and put on the
 * saved-task list afterwards.
 */
#include "desktop/tasks/USessionSaver.h"

#include "core/UAppDataFolder.h"
#include "core/UMRUList.h"
#include "core/UStrUtils.h"
#include "core/USysUtils.h"
#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UQtText.h"
#include "desktop/app/UUIHelpers.h"
#include "desktop/tasks/UTaskWidgets.h"
#include "engine/UTaskSession.h"
#include "engine/UTextEncoding.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <unistd.h>

// With defaultExt "ilt" and folder "/home/u/app", "my task" becomes "/home/u/app/my_task.ilt".
// "/tmp/my task" has a folder, so its blank stays and the result is "/tmp/my task.ilt".
std::string ResolveSessionFileName(const std::string& typed, const std::string& defaultExt,
                                   const std::string& appDataFolder)
{
    std::string file = typed;
    if (file.find('/') == std::string::npos) {
        for (char& c : file)
            if (c == ' ')
                c = '_';
        file = IncludeTrailingPathDelimiter(appDataFolder) + file;
    }
    // defaultExt comes without its dot. When it is empty, a name without extension stays as typed.
    if (ExtractFileExt(file).empty() && !defaultExt.empty())
        file += "." + defaultExt;
    return file;
}

// ------------------------------------------------------------------ dialog

TSessionSaveDlg::TSessionSaveDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SessionSaveDlg"));
    setWindowTitle(QStringLiteral("Save Session"));
    // Cream, as the dialog always was.
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xFF, 0xFB, 0xF0));
    setPalette(p);
    setAutoFillBackground(true);

    LblSessionDesc = new QLabel(this);
    LblSessionDesc->setObjectName(QStringLiteral("LblSessionDesc"));
    LblSessionDesc->setWordWrap(true);
    LblSessionDesc->setTextFormat(Qt::PlainText);

    edtSessionFile = new TFileNameBox(QStringLiteral("edtSessionFile"), TFileNameBox::TKind::SaveFile, this);
    edtSessionFile->Title = QStringLiteral("Session File");
    edtSessionFile->InitialDir = QStr(GetDocumentsFolder());
    edtSessionFile->Edit()->setMinimumWidth(360);
    lblSessionFile = new QLabel(QStringLiteral("Session &File"), this);
    lblSessionFile->setObjectName(QStringLiteral("lblSessionFile"));
    edtSessionFile->SetLabel(lblSessionFile);

    BtnSave = new QPushButton(QStringLiteral("OK"), this);
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    BtnSave->setDefault(true);
    BtnBatch = new QPushButton(QStringLiteral("Save && Make Shell File"), this);
    BtnBatch->setObjectName(QStringLiteral("BtnBatch"));
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(BtnSave, QDialogButtonBox::AcceptRole);
    buttons->addButton(BtnBatch, QDialogButtonBox::ActionRole);
    buttons->addButton(BtnCancel, QDialogButtonBox::RejectRole);

    auto* fileRow = new QFormLayout;
    fileRow->addRow(lblSessionFile, edtSessionFile);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LblSessionDesc);
    layout->addLayout(fileRow);
    layout->addStretch(1);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // A failed check returns before accept(), so the dialog stays open with the text still in the
    // box.
    connect(BtnSave, &QPushButton::clicked, this, [this] {
        if (!ValidateSessionFile())
            return;
        Saved = true;
        accept();
    });
    connect(BtnBatch, &QPushButton::clicked, this, [this] {
        if (!ValidateSessionFile())
            return;
        MakeShellFile = true;
        Saved = true;
        accept();
    });
    connect(BtnCancel, &QPushButton::clicked, this, [this] {
        Saved = false;
        reject();
    });
}

// The answer is Saved, not the result of exec(). It is cleared first, so leaving with Escape,
// which runs no button handler, counts as a cancel.
bool TSessionSaveDlg::Execute()
{
    // The file dialog starts in the folder of the proposed file. A bare name has no folder, so the
    // documents folder set by the constructor remains.
    const QString current = edtSessionFile->Text().trimmed();
    if (!current.isEmpty() && current.contains(QLatin1Char('/')))
        edtSessionFile->InitialDir = QFileInfo(current).absolutePath();
    Saved = false;
    exec();
    return Saved;
}

QString TSessionSaveDlg::FileName() const
{
    return edtSessionFile->Text();
}

// An existing file passes without a write test; a failure there shows up later, when SaveToFile
// runs. A new name is tried by creating the file, so a bad path is reported while the user can
// still correct it.
bool TSessionSaveDlg::ValidateSessionFile()
{
    const QString typed = edtSessionFile->Text().trimmed();
    if (typed.isEmpty()) {
        TGUIAgent::Get()->ShowMessage(QStringLiteral("Please choose/enter Session file."), QMessageBox::Information,
                                      QString(), this);
        FocusIfPossible(edtSessionFile->Edit());
        return false;
    }
    const std::string file =
        ResolveSessionFileName(StdStr(typed), StdStr(edtSessionFile->DefaultExt), GetAppDataFolder());
    // The completed path goes back into the box because FileName() reads it from there; without
    // this the saver would get the raw text.
    edtSessionFile->SetText(QStr(file));
    // Cleared at each check, so it names a file only when this very check created it.
    MadeEmptyFile.clear();
    if (!FileExists(file)) {
        if (ExtractFilePath(file) == GetAppDataFolder())
            EnsureAppDataFolder();
        // An empty string from TryCreateFile means success; otherwise it is the error text shown
        // to the user.
        const std::string error = TryCreateFile(file);
        if (!error.empty()) {
            TGUIAgent::Get()->ShowMessage(QStringLiteral("Can not create Session file \"") + QStr(file) +
                                              QStringLiteral("\": ") + QStr(error) +
                                              QStringLiteral(", please select another file."),
                                          QMessageBox::Warning, QString(), this);
            FocusIfPossible(edtSessionFile->Edit());
            return false;
        }
        MadeEmptyFile = file;
    }
    return true;
}

// ------------------------------------------------------------------ saver

bool TSessionSaver::AskSaveIfChanged()
{
    // A blank session holds nothing worth asking about, so its file is not looked at.
    if (FSession.IsBlank())
        return false;
    bool changed = true;
    try {
        changed = FSession.IsChanged();
    } catch (const std::exception&) {
        changed = true;  // a file that cannot be read any more is not what the form shows
    }
    // AskSave runs only for a changed session, so an unchanged one closes without a question.
    return changed && AskSave();
}

bool TSessionSaver::AskSave()
{
    TPrompt prompt;
    prompt.Kind = TPromptKind::Message;
    prompt.Icon = QMessageBox::Question;
    prompt.Text = QStringLiteral("Save changed session now?\r\n") + QStr(FSession.GetDescription());
    prompt.Buttons = QMessageBox::Yes | QMessageBox::No;
    prompt.DefaultButton = QMessageBox::Yes;
    return TGUIAgent::Get()->Ask(prompt).Button == QMessageBox::Yes;
}

bool TSessionSaver::SaveWithDialog()
{
    // The active modal window becomes the parent, so the dialog stays in front of the task form
    // that called it.
    TSessionSaveDlg dlg(QApplication::activeModalWidget());
    dlg.edtSessionFile->SetText(QStr(FSession.GetFileName()));
    dlg.edtSessionFile->Filter = QStr(FSession.GetFileFilter());
    dlg.edtSessionFile->DefaultExt = QStr(FSession.GetDefaultExt());
    dlg.LblSessionDesc->setText(QStringLiteral("Save Session (") +
                                QStr(FSession.GetDescription()).replace(QStringLiteral("\r\n"), QStringLiteral("  ")) +
                                QStringLiteral(")"));
    bool written = false;
    if (dlg.Execute()) {
        // Written first, listed after: a save that fails leaves the list as it was.
        TMRUListFileStore* store = FSession.GetMRUStore();
        // With the store detached, SaveToFile cannot list the file itself. Both the normal and the
        // throwing path put the store back, since the session outlives this call.
        FSession.SetMRUStore(nullptr);
        try {
            // The dialog's own empty file is no earlier task to keep a ".bak" of.
            if (!dlg.MadeEmptyFile.empty())
                ::unlink(dlg.MadeEmptyFile.c_str());
            FSession.SaveToFile(StdStr(dlg.FileName()));
        } catch (...) {
            FSession.SetMRUStore(store);
            throw;
        }
        FSession.SetMRUStore(store);
        FSession.AddToMRU();
        written = true;
    }
    // Assigned on every normal return, so a cancelled dialog clears a true value left by an
    // earlier save.
    MakeShellFile = written && dlg.MakeShellFile;
    return written;
}
