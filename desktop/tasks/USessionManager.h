// The desktop's one place for saving task sessions: the list of recently saved task files,
// the "save changed session?" question, the save dialog and the shell-file dialog after it.
#pragma once
#include <memory>
#include <string>

class TBatchFileCreator;
class TMRUListFileStore;
class TTaskSession;

class TSessionManager {
public:
    // Opens "saved_tasks.txt" of the application data folder (at most five per extension).
    TSessionManager();
    ~TSessionManager();

    TMRUListFileStore& SavedTasks() { return *FSavedTasks; }
    // Borrowed; set by the application object.
    TBatchFileCreator* BatchFileCreator = nullptr;

    // True when the changed session is to be saved (the user said Yes).
    bool AskSaveIfChanged(TTaskSession& session);
    // Shows the save dialog and saves. True only when the session was written to the file
    // the user chose; then, when asked for, the shell-file dialog for that file follows.
    bool SaveWithDialog(TTaskSession& session);

private:
    std::unique_ptr<TMRUListFileStore> FSavedTasks;
};

// The process's session manager; when the application object made none (a test), one made
// on first use and kept.
TSessionManager* GetSessionManager();
// Makes (and returns) the process's manager with its shell-file creator; nothing when one
// exists. FreeSessionManager frees both.
TSessionManager* CreateSessionManager();
void FreeSessionManager();
