// The shell file that runs a saved task unattended with the console program, and the
// "Create Shell File" dialog that writes it (with the current logon put into the task file).
#pragma once
#include <QDialog>

#include <memory>
#include <string>

class QLabel;
class QPushButton;
class TFileNameBox;
class TLogonOption;

// The task-file extensions the console program runs.
bool IsTaskFileExtension(const std::string& ext);
// The console program beside the running desktop program: its path with "Cmd" appended.
std::string ConsoleProgramPath();
std::string ConsoleProgramPath(const std::string& desktopProgram);
// Why a shell file starting this console program could not run ("" when it can): it is
// missing or no executable file.
std::string ConsoleProgramError(const std::string& consoleProgram);
// What the shell-file dialog says of the secrets the logon written into the task lacks:
// the current logon has a database or SSH password that it keeps not (it was not saved),
// so the job needs it at run time; each is named with its environment variable. "" when
// the job lacks none.
std::string RunTimePasswordNote(const TLogonOption* option);
// The script: "#!/bin/sh" and one line that runs the console program on the task with the
// log file, each path in shell double quotes, ending in LF.
std::string ShellFileText(const std::string& consoleProgram, const std::string& keyName,
                          const std::string& sessionFile, const std::string& logFile);

class TBatchOptions {
public:
    virtual ~TBatchOptions() = default;
    // True when the three files are usable; otherwise ErrorText says why.
    virtual bool Validate();
    // Writes the shell file and makes it executable; raises on failure. A link at its name
    // is replaced, never written through.
    virtual void Save();

    std::string KeyName = "session";
    std::string SessionFile;
    std::string LogFile;
    std::string ShellFile;
    std::string ErrorText;
    // Set to ConsoleProgramPath() by the dialog.
    std::string ConsoleProgram;
};

class TLogonBatchOptions : public TBatchOptions {
public:
    bool Validate() override;
    // The logon sections into the task file, then the shell file.
    void Save() override;
    void WriteLogonSections();
    TLogonOption* SourceOption = nullptr;  // borrowed; may be absent
    TLogonOption* TargetOption = nullptr;  // borrowed; may be absent
};

class TBatchFileCreateDlg : public QDialog {
    Q_OBJECT
public:
    explicit TBatchFileCreateDlg(QWidget* parent = nullptr) : QDialog(parent) {}
    // Owned from here on.
    virtual void SetOptions(std::unique_ptr<TBatchOptions> options);
    TBatchOptions* Options() const { return FOptions.get(); }
    virtual void SetKeyName(const std::string& name) = 0;
    virtual void SetSessionFile(const std::string& file) = 0;
    virtual void UpdateFileFilters() = 0;
    // Shows the dialog modally; true when the shell file was written.
    virtual bool Execute();
    bool Created = false;

protected:
    std::unique_ptr<TBatchOptions> FOptions;
};

class TSimpleBatchFileCreateDlg : public TBatchFileCreateDlg {
    Q_OBJECT
public:
    explicit TSimpleBatchFileCreateDlg(QWidget* parent = nullptr);
    // Also shows whether the job will need a password at run time.
    void SetOptions(std::unique_ptr<TBatchOptions> options) override;
    void SetKeyName(const std::string& name) override;
    void SetSessionFile(const std::string& file) override;
    void UpdateFileFilters() override;
    // The log and shell boxes from the session file: its extension replaced by ".log" and ".sh".
    void DeriveFileNames();

    QLabel* lblSessionFile;
    TFileNameBox* edtSessionFile;
    QLabel* lblLogFile;
    TFileNameBox* edtLogFile;
    QLabel* LblBatchFile;
    TFileNameBox* edtBatchFile;
    // Shown when the job will need a password at run time.
    QLabel* lblPasswordNote;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;

private:
    void SaveOptions();
};

class TBatchFileCreator {
public:
    virtual ~TBatchFileCreator() = default;
    virtual std::unique_ptr<TBatchFileCreateDlg> CreateDialog() = 0;
    void Show();
    void ShowForSession(const std::string& taskFile);
    std::string KeyName;
};

class TLogonBatchFileCreator : public TBatchFileCreator {
public:
    // The options borrow the application's source and target logon options.
    std::unique_ptr<TBatchFileCreateDlg> CreateDialog() override;
};
