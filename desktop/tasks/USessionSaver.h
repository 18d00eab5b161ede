// Saving one task session: the "save changed session?" question and the "Save Session"
// dialog with its "Save && Make Shell File" button.
#pragma once
#include <QDialog>
#include <QString>

#include <string>

class QLabel;
class QPushButton;
class TFileNameBox;
class TTaskSession;

// The file a typed session name stands for: a bare name (no folder) has its blanks made "_"
// and is put into the application data folder; a name without extension gets defaultExt.
std::string ResolveSessionFileName(const std::string& typed, const std::string& defaultExt,
                                   const std::string& appDataFolder);

class TSessionSaveDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSessionSaveDlg(QWidget* parent = nullptr);
    // Shows the dialog modally; true when the user chose a usable file.
    bool Execute();
    // The file chosen (valid after Execute returned true).
    QString FileName() const;

    QLabel* LblSessionDesc;
    QLabel* lblSessionFile;
    TFileNameBox* edtSessionFile;
    QPushButton* BtnSave;
    QPushButton* BtnBatch;
    QPushButton* BtnCancel;
    bool Saved = false;
    bool MakeShellFile = false;
    // The empty file the check made to see that the name can be written ("" when the file
    // was there before): it holds no earlier task.
    std::string MadeEmptyFile;

private:
    // Completes the typed name and makes sure the file can be written; false (with a
    // message, focus on the box) when it cannot.
    bool ValidateSessionFile();
};

class TSessionSaver {
public:
    explicit TSessionSaver(TTaskSession& session) : FSession(session) {}
    // True when the session is not blank, differs from its file (or has none) and the
    // user answers Yes to "Save changed session now?".
    bool AskSaveIfChanged();
    bool AskSave();
    // The save dialog, then the session written to the chosen file; the file joins the
    // saved-task list only once it was written. True when written.
    bool SaveWithDialog();
    // Copied from the dialog: "Save && Make Shell File" was used.
    bool MakeShellFile = false;

private:
    TTaskSession& FSession;
};
