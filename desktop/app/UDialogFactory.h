// The main window's door to the small dialogs.
#pragma once

class QWidget;

class TDialogFactory {
public:
    explicit TDialogFactory(QWidget* mainWindow) : FMainWindow(mainWindow) {}
    void ShowAbout();
    void ShowStartTaskDialog();
    // Once per run, and only when ShowTaskListOnLaunch (conf.ini, App) is not false.
    void ShowStartTaskDialogAtLaunch();
    void CheckUpdateAtStartup();
    void CheckUpdateNow();
    bool StartTaskShown = false;

private:
    QWidget* FMainWindow;
};
