/*
 * Opens dialogs through the entry points with the main window as parent, and keeps the launch-time
 * task dialog from opening twice.
 */
#include "desktop/app/UDialogFactory.h"

#include "core/UAppDataFolder.h"
#include "desktop/UEntryPoints.h"
#include "desktop/app/UDesktopSettings.h"

void TDialogFactory::ShowAbout()
{
    EntryPoints::ShowAbout(FMainWindow);
}

void TDialogFactory::ShowStartTaskDialog()
{
    EntryPoints::ShowStartTaskDialog(FMainWindow);
}

void TDialogFactory::ShowStartTaskDialogAtLaunch()
{
    // While the setting is off the flag stays unset, so a later call can still open the dialog.
    if (!ShowTaskListOnLaunch() || StartTaskShown)
        return;
    ShowStartTaskDialog();
    StartTaskShown = true;
}

void TDialogFactory::CheckUpdateAtStartup()
{
    EntryPoints::CheckUpdateAtStartup(FMainWindow);
}

void TDialogFactory::CheckUpdateNow()
{
    EntryPoints::CheckUpdateNow(FMainWindow);
}
