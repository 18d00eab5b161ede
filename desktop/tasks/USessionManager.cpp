/*
 * Keeps the application's single session manager, created on first request, together with the
 * batch file creator it uses. Creation also makes the saved tasks list the default MRU store of
 * all task sessions, and destruction withdraws it.
 */
#include "desktop/tasks/USessionManager.h"

#include "core/UAppDataFolder.h"
#include "core/UMRUList.h"
#include "desktop/tasks/UBatchFileCreator.h"
#include "desktop/tasks/USessionSaver.h"
#include "engine/UTaskSession.h"

namespace {
std::unique_ptr<TSessionManager> gSessionManager;
std::unique_ptr<TLogonBatchFileCreator> gBatchFileCreator;
}  // namespace

TSessionManager::TSessionManager()
    : FSavedTasks(std::make_unique<TMRUListFileStore>(GetAppDataFolder() + "saved_tasks.txt", 5, false))
{
}

TSessionManager::~TSessionManager()
{
    // Cleared only if it is still this manager's list, so a store set by someone else stays in
    // place.
    if (TTaskSession::DefaultMRUStore == FSavedTasks.get())
        TTaskSession::DefaultMRUStore = nullptr;
}

bool TSessionManager::AskSaveIfChanged(TTaskSession& session)
{
    TSessionSaver saver(session);
    return saver.AskSaveIfChanged();
}

bool TSessionManager::SaveWithDialog(TTaskSession& session)
{
    TSessionSaver saver(session);
    if (!saver.SaveWithDialog())
        return false;
    // Reached only after a successful save, when the session has the file name that the batch file
    // needs.
    if (saver.MakeShellFile && BatchFileCreator)
        BatchFileCreator->ShowForSession(session.GetFileName());
    return true;
}

TSessionManager* GetSessionManager()
{
    if (!gSessionManager)
        CreateSessionManager();
    return gSessionManager.get();
}

TSessionManager* CreateSessionManager()
{
    if (gSessionManager)
        return gSessionManager.get();
    gSessionManager = std::make_unique<TSessionManager>();
    gBatchFileCreator = std::make_unique<TLogonBatchFileCreator>();
    gBatchFileCreator->KeyName = "task";
    gSessionManager->BatchFileCreator = gBatchFileCreator.get();
    TTaskSession::DefaultMRUStore = &gSessionManager->SavedTasks();
    return gSessionManager.get();
}

void FreeSessionManager()
{
    // The manager goes first, because it holds a plain pointer to the creator.
    gSessionManager.reset();
    gBatchFileCreator.reset();
}
