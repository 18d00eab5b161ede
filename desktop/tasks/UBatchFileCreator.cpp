/*
 * Builds a small shell script that runs the console program on a task file with a log file, and
 * shows the dialog that asks for the three file names. A creator makes the dialog, hands it an
 * options object and runs it modally. OK copies the edit boxes into the options, validates them,
 * asks before replacing an existing file and then saves. The logon variant of the options also
 * writes the source and target logons into the task file before the script is made. Validation
 * reports through ErrorText and a false result, so Save must only follow a Validate that returned
 * true.
 */
#include "desktop/tasks/UBatchFileCreator.h"

#include "core/UException.h"
#include "core/UFileUtils.h"
#include "core/UShellQuote.h"
#include "core/UStrUtils.h"
#include "core/USysUtils.h"
#include "core/UTarrowind.h"
#include "database/UDBLogon.h"
#include "database/ULogonOption.h"
#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UQtText.h"
#include "desktop/tasks/UTaskWidgets.h"
#include "desktop/tasks/UTextViewerForm.h"
#include "engine/UTextEncoding.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// The path as it names a file: absolute, with "." and ".." and links of existing parts
// resolved, so two spellings of one file compare equal.
std::string SameFileKey(const std::string& path)
{
    std::error_code ec;
    // The weak form accepts a path whose last parts do not exist yet, which is usual for a log or
    // script about to be created. For example "/jobs/../jobs/a.log" and "/jobs/a.log" give one
    // key.
    fs::path p = fs::weakly_canonical(fs::absolute(fs::path(path), ec), ec);
    // If the path cannot be resolved, the text as given is the key, so the comparison falls back
    // to plain spelling.
    return ec ? path : p.string();
}

// Stores the message and returns false, so a check can set the error and leave in one statement.
bool Fail(TBatchOptions& o, const std::string& text)
{
    o.ErrorText = text;
    return false;
}
}  // namespace

// The match is exact: the dot is part of the extension and the letters must be lower case.
bool IsTaskFileExtension(const std::string& ext)
{
    return ext == ".ilt" || ext == ".ist" || ext == ".elt" || ext == ".est";
}

std::string ConsoleProgramPath()
{
    return ConsoleProgramPath(StdStr(QCoreApplication::applicationFilePath()));
}

// The suffix goes on the full path, so both programs are expected in one folder: "/opt/bin/app"
// gives "/opt/bin/appCmd".
std::string ConsoleProgramPath(const std::string& desktopProgram)
{
    return desktopProgram + "Cmd";
}

// An empty result means the program can be run; otherwise the result is the message to show.
std::string ConsoleProgramError(const std::string& consoleProgram)
{
    struct stat st {};
    // stat follows links, so a link to a regular file passes. The file type is tested as well
    // because a directory can also carry the execute permission.
    if (!consoleProgram.empty() && ::stat(consoleProgram.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(consoleProgram.c_str(), X_OK) == 0)
        return {};
    // The script would end with "not found" under the scheduler, long after this dialog.
    return "The console program \"" + consoleProgram +
           "\" is not beside the desktop program, so a shell file could not run it. Build or install "
           "both programs into one folder (bin/ of the build tree, or cmake --install).";
}

// Returns an empty string when there is nothing to warn about, which the dialog uses to keep its
// note hidden.
std::string RunTimePasswordNote(const TLogonOption* option)
{
    if (!option)
        return {};
    // A password counts as missing from the file only if it is in memory and not marked as saved.
    // An empty one gives no note, since a logon may work without it.
    const bool database = !option->SavePassword && !option->Password.empty();
    // The cast gives null for an option that is not a database logon, and then the SSH part is
    // skipped.
    const auto* db = dynamic_cast<const TDBLogonOption*>(option);
    const bool ssh = db && db->UseSSH && db->SSHOption && !db->SSHOption->SavePassword &&
                     !db->SSHOption->Password.empty();
    // The case with both passwords has to come first, or one of the single cases below would catch
    // it and name only one variable.
    if (database && ssh)
        return fmt::format("The logon written into the task file carries neither the database password nor the SSH "
                           "password (they were not saved), and the job will need both: set {} and {} in the "
                           "scheduler's environment, or save the passwords with the logon.",
                           kPasswordVariable, kSSHPasswordVariable);
    if (ssh)
        return fmt::format("The logon written into the task file carries no SSH password (it was not saved), and the "
                           "job will need one: set {} in the scheduler's environment, or save the SSH password with "
                           "the logon.",
                           kSSHPasswordVariable);
    if (database)
        return fmt::format("The logon written into the task file carries no password (it was not saved), and the job "
                           "will need one: set {} in the scheduler's environment, or save the password with the "
                           "logon. PostgreSQL also reads ~/.pgpass.",
                           kPasswordVariable);
    return {};
}

// The key name goes in unquoted, so it must be a plain word; only the paths pass through the
// quoting function. With the key "task" the command has the form: program task=file logfile=file.
std::string ShellFileText(const std::string& consoleProgram, const std::string& keyName,
                          const std::string& sessionFile, const std::string& logFile)
{
    return "#!/bin/sh\n" + ShellDoubleQuote(consoleProgram) + " " + keyName + "=" + ShellDoubleQuote(sessionFile) +
           " logfile=" + ShellDoubleQuote(logFile) + "\n";
}

// ------------------------------------------------------------------ options

bool TBatchOptions::Validate()
{
    // The dialog stays open after a failure and validates the same object again, so the earlier
    // message must go first. The checks stop at the first problem, and the empty names are ruled
    // out before any path is resolved.
    ErrorText.clear();
    if (SessionFile.empty())
        return Fail(*this, "Please enter session file name.");
    if (LogFile.empty())
        return Fail(*this, "Please enter log file name.");
    if (ShellFile.empty())
        return Fail(*this, "Please enter shell file name.");
    // The script would overwrite the task, or run something that is no task.
    if (!FileExists(SessionFile))
        return Fail(*this, "The task file \"" + SessionFile + "\" does not exist.");
    if (!IsTaskFileExtension(ExtractFileExt(SessionFile)))
        return Fail(*this, "The task file \"" + SessionFile + "\" is not a task file (.ilt, .ist, .elt or .est).");
    const std::string session = SameFileKey(SessionFile);
    if (SameFileKey(LogFile) == session)
        return Fail(*this, "The log file cannot be the task file.");
    if (SameFileKey(ShellFile) == session)
        return Fail(*this, "The shell file cannot be the task file.");
    // Otherwise the running job would log into the very script the shell is reading.
    if (SameFileKey(ShellFile) == SameFileKey(LogFile))
        return Fail(*this, "The shell file cannot be the log file.");
    std::error_code ec;
    // A name that does not exist yet is fine. This refuses a directory or device, which the script
    // could not sensibly replace.
    if (fs::exists(ShellFile, ec) && !fs::is_regular_file(ShellFile, ec))
        return Fail(*this, "The shell file \"" + ShellFile + "\" is not a regular file.");
    if (std::string why = ConsoleProgramError(ConsoleProgram); !why.empty())
        return Fail(*this, why);
    return true;
}

void TBatchOptions::Save()
{
    const std::string text = ShellFileText(ConsoleProgram, KeyName, SessionFile, LogFile);
    // A file that was there keeps its mode and becomes executable for whoever may read it.
    // A link there is replaced, not followed: planted in a shared folder, it would have us
    // overwrite, and make executable, any file of the user's.
    const mode_t um = ::umask(0);
    ::umask(um);
    // The mode for a new file: a umask of 022 gives 0755, and 077 gives 0700.
    mode_t mode = 0755 & ~um;
    struct stat st {};
    // lstat looks at the link itself, so a link fails the regular file test and the mode of its
    // target is not taken over.
    if (::lstat(ShellFile.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        // Each read bit lies two places above the execute bit of the same class. An old mode of
        // 0640 has the read bits 0440, shifted 0110, so the script ends up as 0750.
        const mode_t read = st.st_mode & (S_IRUSR | S_IRGRP | S_IROTH);
        mode = (st.st_mode & 07777) | S_IXUSR | (read >> 2);
    }
    WriteFileAtomically(ShellFile, text, static_cast<int>(mode), TLinkAtName::Replace);
}

bool TLogonBatchOptions::Validate()
{
    // A logon that is null is skipped. The first failing logon passes its own message on, and the
    // file checks of the base class run last.
    if (SourceOption && !SourceOption->Validate())
        return Fail(*this, SourceOption->ErrorMessage);
    if (TargetOption && !TargetOption->Validate())
        return Fail(*this, TargetOption->ErrorMessage);
    return TBatchOptions::Validate();
}

// Both logons go into the task file itself, in separate sections; a null logon writes nothing.
void TLogonBatchOptions::WriteLogonSections()
{
    // SaveToIni writes the file 0600: it may hold a password.
    if (SourceOption)
        SourceOption->SaveToIni(SessionFile, "SourceDB");
    if (TargetOption)
        TargetOption->SaveToIni(SessionFile, "TargetDB");
}

void TLogonBatchOptions::Save()
{
    // The logons come first: if writing them throws, no script is left behind that points to an
    // incomplete task file.
    WriteLogonSections();
    TBatchOptions::Save();
}

// ------------------------------------------------------------------ dialogs

void TBatchFileCreateDlg::SetOptions(std::unique_ptr<TBatchOptions> options)
{
    // The dialog owns the options from here on and any earlier ones are destroyed.
    FOptions = std::move(options);
}

bool TBatchFileCreateDlg::Execute()
{
    // Reset for each run, because exec blocks until the dialog closes and only a completed save
    // sets the flag again.
    Created = false;
    exec();
    return Created;
}

TSimpleBatchFileCreateDlg::TSimpleBatchFileCreateDlg(QWidget* parent) : TBatchFileCreateDlg(parent)
{
    setObjectName(QStringLiteral("SimpleBatchFileCreateDlg"));
    setWindowTitle(QStringLiteral("Create Shell File"));
    const QString documents = QStr(GetDocumentsFolder());
    auto makeBox = [&](const char* name, TFileNameBox::TKind kind, const QString& title) {
        // Typed or chosen with "...": a path can be pasted, and what the accessibility bus
        // calls editable is.
        auto* box = new TFileNameBox(QString::fromLatin1(name), kind, this);
        box->InitialDir = documents;
        box->Title = title;
        box->Edit()->setMinimumWidth(420);
        return box;
    };
    edtSessionFile = makeBox("edtSessionFile", TFileNameBox::TKind::OpenFile, QStringLiteral("Session File"));
    edtLogFile = makeBox("edtLogFile", TFileNameBox::TKind::SaveFile, QStringLiteral("Log File"));
    edtLogFile->Filter = QStringLiteral("Log Files (*.log)|*.log");
    edtLogFile->DefaultExt = QStringLiteral("log");
    edtBatchFile = makeBox("edtBatchFile", TFileNameBox::TKind::SaveFile, QStringLiteral("Shell File"));
    edtBatchFile->DefaultExt = QStringLiteral("sh");

    lblSessionFile = new QLabel(QStringLiteral("&Session File"), this);
    lblSessionFile->setObjectName(QStringLiteral("lblSessionFile"));
    lblLogFile = new QLabel(QStringLiteral("&Log File"), this);
    lblLogFile->setObjectName(QStringLiteral("lblLogFile"));
    LblBatchFile = new QLabel(QStringLiteral("S&hell File"), this);
    LblBatchFile->setObjectName(QStringLiteral("LblBatchFile"));
    auto* form = new QFormLayout;
    for (auto [label, box] : {std::pair{lblSessionFile, edtSessionFile}, std::pair{lblLogFile, edtLogFile},
                              std::pair{LblBatchFile, edtBatchFile}}) {
        box->SetLabel(label);
        form->addRow(label, box);
    }

    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(BtnOK, QDialogButtonBox::AcceptRole);
    buttons->addButton(BtnCancel, QDialogButtonBox::RejectRole);

    lblPasswordNote = new QLabel(this);
    lblPasswordNote->setObjectName(QStringLiteral("lblPasswordNote"));
    lblPasswordNote->setWordWrap(true);
    // Stays hidden until SetOptions finds a password that the job will lack.
    lblPasswordNote->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lblPasswordNote);
    layout->addStretch(1);
    layout->addWidget(buttons);

    auto sessionChanged = [this](const QString& file) {
        // Without an extension nothing is derived, so the other two names stay as they are while
        // the first part of a name is typed. Once there is one, each edit overwrites the log and
        // shell names, including any the user entered.
        if (!QFileInfo(file).suffix().isEmpty()) {
            DeriveFileNames();
            UpdateFileFilters();
        }
    };
    connect(edtSessionFile, &TFileNameBox::Chosen, this, sessionChanged);
    // textEdited fires for typing but not for text set by code, which is why SetSessionFile
    // derives the names itself.
    connect(edtSessionFile->Edit(), &QLineEdit::textEdited, this, sessionChanged);
    // OK does not close the dialog directly; SaveOptions calls accept only after the script is
    // written, so a refused input leaves the dialog open.
    connect(BtnOK, &QPushButton::clicked, this, &TSimpleBatchFileCreateDlg::SaveOptions);
    connect(BtnCancel, &QPushButton::clicked, this, [this] {
        Created = false;
        reject();
    });
}

void TSimpleBatchFileCreateDlg::SetOptions(std::unique_ptr<TBatchOptions> options)
{
    TBatchFileCreateDlg::SetOptions(std::move(options));
    auto* logon = dynamic_cast<TLogonBatchOptions*>(FOptions.get());
    // Options of another type have no logon here, and the null passed on gives an empty note.
    const std::string note = RunTimePasswordNote(logon ? logon->SourceOption : nullptr);
    lblPasswordNote->setText(QStr(note));
    lblPasswordNote->setVisible(!note.empty());
}

void TSimpleBatchFileCreateDlg::SetKeyName(const std::string& name)
{
    // Any other key leaves the label and the key name in the options unchanged.
    if (LowerCase(name) != "task")
        return;
    lblSessionFile->setText(QStringLiteral("&Task File"));
    edtSessionFile->SetLabel(lblSessionFile);
    // The name is stored in the options, so SetOptions has to be called before this method for it
    // to reach the script.
    if (FOptions)
        FOptions->KeyName = "task";
}

void TSimpleBatchFileCreateDlg::SetSessionFile(const std::string& file)
{
    edtSessionFile->SetText(QStr(file));
    DeriveFileNames();
    UpdateFileFilters();
}

void TSimpleBatchFileCreateDlg::DeriveFileNames()
{
    // "/jobs/load.ilt" gives "/jobs/load.log" and "/jobs/load.sh", next to the task.
    const std::string session = StdStr(edtSessionFile->Text());
    edtLogFile->SetText(QStr(ChangeFileExt(session, ".log")));
    edtBatchFile->SetText(QStr(ChangeFileExt(session, ".sh")));
}

void TSimpleBatchFileCreateDlg::UpdateFileFilters()
{
    const QString ext = QStr(ExtractFileExt(StdStr(edtSessionFile->Text())));
    // The filter follows the current extension: ".ilt" gives "Session File (*.ilt)|*.ilt".
    edtSessionFile->Filter = QStringLiteral("Session File (*%1)|*%1").arg(ext);
    edtBatchFile->Filter = QStringLiteral("Shell File (*.sh)|*.sh");
    // The next file choice starts in the folder of the name shown; an empty box keeps the folder
    // it had.
    for (TFileNameBox* box : {edtSessionFile, edtLogFile, edtBatchFile})
        if (!box->Text().isEmpty())
            box->InitialDir = QFileInfo(box->Text()).absolutePath();
}

void TSimpleBatchFileCreateDlg::SaveOptions()
{
    if (!FOptions)
        return;
    // The boxes are the source of truth at this point, so names typed by hand replace whatever was
    // derived.
    FOptions->SessionFile = StdStr(edtSessionFile->Text());
    FOptions->LogFile = StdStr(edtLogFile->Text());
    FOptions->ShellFile = StdStr(edtBatchFile->Text());
    TGUIAgent* agent = TGUIAgent::Get();
    if (!FOptions->Validate()) {
        agent->ShowMessage(QStr(FOptions->ErrorText), QMessageBox::Warning, QString(), this);
        return;
    }
    // The shell file's name came from the task's; another file of that name is not
    // replaced unasked.
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone still leads to the
    // question. A status that cannot be read also asks, as only a definite "not found" skips it.
    if (fs::symlink_status(FOptions->ShellFile, ec).type() != fs::file_type::not_found) {
        TPrompt prompt;
        prompt.Icon = QMessageBox::Question;
        prompt.Parent = this;
        prompt.Text = QStringLiteral("The file ") + edtBatchFile->Text() + QStringLiteral(" exists. Replace it?");
        prompt.Buttons = QMessageBox::Yes | QMessageBox::No;
        prompt.DefaultButton = QMessageBox::No;
        if (agent->Ask(prompt).Button != QMessageBox::Yes)
            return;
    }
    FOptions->Save();
    agent->ShowMessage(QStringLiteral("File ") + edtBatchFile->Text() + QStringLiteral(" Created."),
                       QMessageBox::Information, QString(), this);
    // Set only after Save has returned, so an exception there leaves the result of Execute false.
    Created = true;
    ShowTextFile(FOptions->ShellFile, DetectFileEncoding(FOptions->ShellFile), 0);
    accept();
}

// ------------------------------------------------------------------ creators

void TBatchFileCreator::Show()
{
    // The unique_ptr destroys the dialog when the method ends, although it also has a Qt parent;
    // deleting a child removes it from its parent.
    std::unique_ptr<TBatchFileCreateDlg> dlg = CreateDialog();
    dlg->Execute();
}

void TBatchFileCreator::ShowForSession(const std::string& taskFile)
{
    std::unique_ptr<TBatchFileCreateDlg> dlg = CreateDialog();
    // Fills all three names before the dialog opens, so the user can confirm them at once.
    dlg->SetSessionFile(taskFile);
    dlg->Execute();
}

std::unique_ptr<TBatchFileCreateDlg> TLogonBatchFileCreator::CreateDialog()
{
    // An open modal dialog is preferred as the parent, so that the new one appears above it and
    // not behind it.
    auto dlg = std::make_unique<TSimpleBatchFileCreateDlg>(QApplication::activeModalWidget()
                                                                ? QApplication::activeModalWidget()
                                                                : QApplication::activeWindow());
    auto options = std::make_unique<TLogonBatchOptions>();
    options->ConsoleProgram = ConsoleProgramPath();
    try {
        TTarrowind* app = TTarrowind::GetTarrowind();
        options->SourceOption = app->GetSourceLogonOption();
        options->TargetOption = app->GetTargetLogonOption();
    } catch (const std::exception&) {
        // No application object (a test): the script names the task and the log only.
    }
    // The options must be in place before the key name is set, because SetKeyName writes into
    // them.
    dlg->SetOptions(std::move(options));
    dlg->SetKeyName(KeyName);
    return dlg;
}
