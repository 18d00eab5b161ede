// The desktop program's one top-level window: the object tree on the left, the child
// windows in tabs on the right, the tool bar and the menus File, Database, Tools and Help.
#pragma once
#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>
#include <string>

#include "desktop/UEntryPoints.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class TDBDictionary;
class TDBFacade;
class TDBObjectFactory;
class TDialogFactory;
class TTarrowindFormManager;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // The log on itself: the application object's Logon by default (the logon dialog).
    // True when a connection is open afterwards.
    std::function<bool()> Logon;

    // What follows a log on: the tree loaded, the database actions enabled, the caption.
    void AfterLogon();
    void OpenImportLobTaskFile(const QString& fileName);
    void OpenExportLobTaskFile(const QString& fileName);
    void OpenImportStringTaskFile(const QString& fileName);
    void OpenExportStringTaskFile(const QString& fileName);

    TTarrowindFormManager* FormManager() const { return FFormManager.get(); }
    TDialogFactory* DialogFactory() const { return FDialogFactory.get(); }
    bool ActivatedOnce() const { return FActivated; }

    // Components.
    QToolBar* ToolBar1;
    QToolButton* btnTaskList;
    QWidget* pnlBg;
    QWidget* pnlSchema;
    QLabel* lblSchema;
    QComboBox* cbbSchema;
    QTreeWidget* tvDB;
    QSplitter* Splitter1;
    QTabWidget* pgcChild;
    QMenu* pmTree;
    QAction* pmiEditData;
    QAction* ImportLOB1;
    QAction* ExportLOB1;
    QMenu* mniFile;
    QMenu* mniLoadTask;
    QAction* mniTaskList;
    QMenu* mniDatabase;
    QMenu* mniTools;
    QMenu* mniHelp;
    QAction* mniDBInfo;
    QAction* ScheduledTasks1;
    QAction* Options1;
    QAction* mniContent;
    QAction* mniHomepage;
    QAction* mniEmail;
    QAction* ShowLog1;
    QAction* Upgrade1;
    QAction* mniAbout;

    // Actions.
    QAction* actLogon;
    QAction* actLogoff;
    QAction* actNewSql;
    QAction* actEditData;
    QAction* actOpen;
    QAction* actExit;
    QAction* actImportLob;
    QAction* actExportLob;
    QAction* actImportString;
    QAction* actExportString;
    QAction* actMergeLOBs;
    QAction* actOpenImportLobTask;
    QAction* actOpenExportLobTask;
    QAction* actOpenImportStringTask;
    QAction* actOpenExportStringTask;
    QAction* actCreateBatchFile;

protected:
    bool event(QEvent* event) override;
    // Keeps where the user left the window and its splitter.
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateClientArea();
    // The database actions that a log on enables and a log off disables.
    void SetLoggedOn(bool loggedOn);
    void UpdateHelpItems();
    void FormActivate();
    bool Connected();

    void actLogonExecute();
    void actLogoffExecute();
    void actNewSqlExecute();
    void actEditDataExecute();
    void actOpenExecute();
    void OpenTask(const QString& title, const QString& ext, const QString& filter,
                  void (TMainForm::*open)(const QString&));
    void ScheduledTasksClick();
    void pmTreePopup(const QPoint& pos);
    std::string SelectedSchema();
    std::string SelectedTable();

    bool FActivated = false;
    bool FPrepareScheduled = false;
    TDBObjectFactory* FDBObjectFactory = nullptr;
    TDBDictionary* FDictionary = nullptr;
    // Freed in this order: object view, dialog factory, facade, form manager.
    std::unique_ptr<TTarrowindFormManager> FFormManager;
    std::unique_ptr<TDBFacade> FFacade;
    std::unique_ptr<TDialogFactory> FDialogFactory;
    std::unique_ptr<EntryPoints::TObjectView> FObjectView;
};

// The crontab line that runs a task's shell file every day at 02:00.
QString CrontabLine(const QString& shellFile);
