/*
 * Builds the main window and turns its commands into calls on the form manager, the dialog
 * factory, the object view and the facade. The constructor makes the actions, then the widgets
 * that show them, then these helpers. The first activation triggers the logon; when it succeeds,
 * AfterLogon loads the object view, enables the commands and sets the title. Log off takes that
 * back, but only after the tabs have closed, because their queries use the connection. Closing the
 * window follows the same path through the tabs, after a running database call has been stopped.
 * FDBObjectFactory is the common source of the connection, the logon and the dictionary.
 */
#include "desktop/app/UMainForm.h"

#include "core/UException.h"
#include "core/UTarrowind.h"
#include "database/UDBDictionary.h"
#include "database/UDBFacade.h"
#include "database/UDBLogon.h"
#include "database/ULogonOption.h"
#include "database/UDBObjectFactory.h"
#include "engine/UCmdLineProcessor.h"
#include "desktop/app/UDesktopSettings.h"
#include "desktop/app/UDialogFactory.h"
#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UQtText.h"
#include "desktop/app/UTarrowindFormManager.h"
#include "desktop/app/UUIHelpers.h"
#include "desktop/app/UWindowState.h"
#include "desktop/data/UDatabaseCall.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Shown text and pattern alternate between the bars. This is the form ChooseOpenFile is given
// here, not the ";;" form of Qt's own file dialogs.
const char* const SqlFileFilter = "Sql file (*.sql)|*.sql|All (*.*)|*.*";

// Both callers test for null: the constructor then leaves FDBObjectFactory as it was, and Logon
// shows the dialog directly.
TTarrowind* Application()
{
    try {
        return TTarrowind::GetTarrowind();
    } catch (const std::exception&) {
        return nullptr;  // a window made without the application object (tests)
    }
}
}  // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    // The form's design caption until the first log off, which sets the product's.
    setWindowTitle(QStringLiteral("Tarrowind"));
    // The actions have to exist before the other three builders run, since these put them into the
    // tree menu, the main menu and the tool bar.
    CreateActions();
    CreateClientArea();
    CreateMenus();
    CreateToolBar();
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    // Needs the menu entries, the task list button and the schema box, so it can only run after
    // all four builders. The window starts in the logged off state.
    SetLoggedOn(false);
    UpdateHelpItems();

    // FormCreate
    FDialogFactory = std::make_unique<TDialogFactory>(this);
    if (TTarrowind* app = Application())
        FDBObjectFactory = app->DBObjectFactory();
    FFacade = std::make_unique<TDBFacade>();
    FFacade->SetDBObjectFactory(FDBObjectFactory);
    FFormManager = std::make_unique<TTarrowindFormManager>(this, pgcChild);
    // The view works on widgets this window has built and still owns through Qt, so
    // CreateClientArea and CreateMenus must have filled these pointers.
    EntryPoints::TObjectViewParts parts;
    parts.Tree = tvDB;
    parts.SchemaLabel = lblSchema;
    parts.SchemaBox = cbbSchema;
    parts.TreeMenu = pmTree;
    parts.DatabaseMenu = mniDatabase;
    FObjectView = EntryPoints::CreateObjectView(parts);
    FObjectView->OnViewData = [this] { actEditDataExecute(); };
    // The application object is looked up at each logon, not kept from construction.
    // actLogonExecute goes on to AfterLogon only when this returns true.
    Logon = [this] {
        if (TTarrowind* app = Application())
            return app->Logon();
        return EntryPoints::ShowLogonDialog(FDBObjectFactory, nullptr);
    };

    // Centred on the screen at every start, where the user left it or not; only the
    // splitter keeps its place. It does not stay on top of other windows: the help page,
    // the mail program and the files it hands to the desktop would open behind it, and a
    // box shown without a parent would hide under it while it waits for an answer.
    resize(1000, 680);
    // A small screen shrinks the window before it is centred. With 1280 x 640 free at 0,0 the size
    // becomes 1000 x 640; the centres are 639,319 and 499,319, so the window moves to 140,0.
    if (QScreen* screen = QApplication::primaryScreen()) {
        const QRect free = screen->availableGeometry();
        resize(size().boundedTo(free.size()));
        move(free.center() - rect().center());
    }
    RestoreWindowState(this);
    FDialogFactory->CheckUpdateAtStartup();
}

// The helpers are released in the body, while the widgets they were given still live: Qt deletes
// the child widgets later, in the base class destructor. Leaving this to the members' own order
// would tie it to their declaration.
TMainForm::~TMainForm()
{
    // FormDestroy: object view, dialog factory, facade, form manager.
    FObjectView.reset();
    FDialogFactory.reset();
    FFacade.reset();
    FFormManager.reset();
    EntryPoints::FreeLogonForms();
    EntryPoints::FreePreparedQueryForm();
}

static QAction* NewAction(QObject* owner, const char* name, const QString& caption, const QString& hint = QString())
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    // Without a hint the tip is the caption less its mnemonic mark: "Vie&w/Edit Data" gives
    // "View/Edit Data". With one, as for actOpen, the hint is used as it stands.
    const QString tip = hint.isEmpty() ? QString(caption).remove(QLatin1Char('&')) : hint;
    a->setToolTip(tip);
    a->setStatusTip(tip);
    return a;
}

void TMainForm::CreateActions()
{
    actLogon = NewAction(this, "actLogon", "Log &On");
    actLogoff = NewAction(this, "actLogoff", "Lo&g Off");
    actNewSql = NewAction(this, "actNewSql", "&Query");
    actEditData = NewAction(this, "actEditData", "Vie&w/Edit Data");
    actOpen = NewAction(this, "actOpen", "&Open Sql", "Open Sql File");
    actExit = NewAction(this, "actExit", "E&xit");
    actImportLob = NewAction(this, "actImportLob", "&Import LOB");
    actExportLob = NewAction(this, "actExportLob", "E&xport LOB");
    actImportString = NewAction(this, "actImportString", "Import &String");
    actExportString = NewAction(this, "actExportString", "Export St&ring");
    actMergeLOBs = NewAction(this, "actMergeLOBs", "&Merge LOBs to a file");
    actOpenImportLobTask = NewAction(this, "actOpenImportLobTask", "&Import Lob Task");
    actOpenExportLobTask = NewAction(this, "actOpenExportLobTask", "&Export Lob Task");
    actOpenImportStringTask = NewAction(this, "actOpenImportStringTask", "Import &String Task");
    actOpenExportStringTask = NewAction(this, "actOpenExportStringTask", "Export St&ring Task");
    actCreateBatchFile = NewAction(this, "actCreateBatchFile", "Create &Batch File");

    // What reaches the connection, or replaces it, waits while a window's call holds it.
    for (QAction* a : {actLogon, actLogoff, actEditData, actImportLob, actExportLob, actImportString, actExportString,
                       actMergeLOBs, actOpenImportLobTask, actOpenExportLobTask, actOpenImportStringTask,
                       actOpenExportStringTask})
        DatabaseCall::DisableWhileBusy(a);

    // New, Open and Quit take the platform's own keys, the other three are fixed. A disabled
    // action ignores its shortcut, so SetLoggedOn governs the keys as well as the clicks.
    actNewSql->setShortcut(QKeySequence::New);
    actOpen->setShortcut(QKeySequence::Open);
    actExit->setShortcut(QKeySequence::Quit);
    actEditData->setShortcut(QKeySequence(Qt::Key_F4));
    actLogon->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    actLogoff->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));

    QStyle* st = style();
    actLogon->setIcon(st->standardIcon(QStyle::SP_DialogYesButton));
    actLogoff->setIcon(st->standardIcon(QStyle::SP_DialogNoButton));
    actOpen->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
    actEditData->setIcon(st->standardIcon(QStyle::SP_FileDialogContentsView));
    actNewSql->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    actImportLob->setIcon(st->standardIcon(QStyle::SP_ArrowDown));
    actExportLob->setIcon(st->standardIcon(QStyle::SP_ArrowUp));
    actImportString->setIcon(st->standardIcon(QStyle::SP_ArrowDown));
    actExportString->setIcon(st->standardIcon(QStyle::SP_ArrowUp));

    connect(actLogon, &QAction::triggered, this, &TMainForm::actLogonExecute);
    connect(actLogoff, &QAction::triggered, this, &TMainForm::actLogoffExecute);
    connect(actNewSql, &QAction::triggered, this, &TMainForm::actNewSqlExecute);
    connect(actEditData, &QAction::triggered, this, &TMainForm::actEditDataExecute);
    connect(actOpen, &QAction::triggered, this, &TMainForm::actOpenExecute);
    // Exit goes through close() and so through closeEvent, where a running call is stopped and
    // tabs with pending edits may refuse.
    connect(actExit, &QAction::triggered, this, &QWidget::close);
    // FFormManager and FObjectView do not exist yet when this is connected. The lambda reaches
    // them only when the action fires, and so also passes the schema and table selected at that
    // moment.
    connect(actImportLob, &QAction::triggered, this,
            [this] { FFormManager->ShowImportForm("LOB", SelectedSchema(), SelectedTable()); });
    connect(actExportLob, &QAction::triggered, this,
            [this] { FFormManager->ShowExportForm("LOB", SelectedSchema(), SelectedTable()); });
    connect(actImportString, &QAction::triggered, this,
            [this] { FFormManager->ShowImportForm("String", SelectedSchema(), SelectedTable()); });
    connect(actExportString, &QAction::triggered, this,
            [this] { FFormManager->ShowExportForm("String", SelectedSchema(), SelectedTable()); });
    connect(actMergeLOBs, &QAction::triggered, this, [this] { FFormManager->ShowMergeForm(); });
    // Each of the four task actions gives OpenTask its own title, extension and filter, and the
    // method that opens the chosen file. The extension and the filter's pattern have to agree.
    connect(actOpenImportLobTask, &QAction::triggered, this, [this] {
        OpenTask("Import Lob Task", "ilt", "Import Lob Task (*.ilt)|*.ilt", &TMainForm::OpenImportLobTaskFile);
    });
    connect(actOpenExportLobTask, &QAction::triggered, this, [this] {
        OpenTask("Export Lob Task", "elt", "Export Lob Task (*.elt)|*.elt", &TMainForm::OpenExportLobTaskFile);
    });
    connect(actOpenImportStringTask, &QAction::triggered, this, [this] {
        OpenTask("Import String Task", "ist", "Import String Task (*.ist)|*.ist", &TMainForm::OpenImportStringTaskFile);
    });
    connect(actOpenExportStringTask, &QAction::triggered, this, [this] {
        OpenTask("Export String Task", "est", "Export String Task (*.est)|*.est", &TMainForm::OpenExportStringTaskFile);
    });
    connect(actCreateBatchFile, &QAction::triggered, this, [this] { EntryPoints::ShowCreateBatchFile(this); });
}

// A menu item of its own that shows and runs an action (it can be hidden alone).
static QAction* LinkedItem(QObject* owner, const char* name, QAction* action)
{
    // Text, enabled state and status tip are copied once here, since the changed signal reports
    // only later changes.
    auto* item = new QAction(action->text(), owner);
    item->setObjectName(QString::fromLatin1(name));
    item->setEnabled(action->isEnabled());
    item->setStatusTip(action->statusTip());
    // Text and enabled state follow the action, visibility does not: that stays the item's own.
    // With the item as the connection's context, the lambda no longer runs once the item is gone.
    QObject::connect(action, &QAction::changed, item, [item, action] {
        item->setText(action->text());
        item->setEnabled(action->isEnabled());
    });
    // A click is passed on to the action, so its connected code runs once and is kept in one
    // place.
    QObject::connect(item, &QAction::triggered, action, &QAction::trigger);
    return item;
}

void TMainForm::CreateClientArea()
{
    pnlBg = new QWidget(this);
    pnlBg->setObjectName(QStringLiteral("pnlBg"));
    pnlSchema = new QWidget(pnlBg);
    pnlSchema->setObjectName(QStringLiteral("pnlSchema"));
    lblSchema = new QLabel(QStringLiteral("&Schema"), pnlSchema);
    lblSchema->setObjectName(QStringLiteral("lblSchema"));
    cbbSchema = new QComboBox(pnlSchema);
    cbbSchema->setObjectName(QStringLiteral("cbbSchema"));
    cbbSchema->setEditable(false);
    cbbSchema->setEnabled(false);
    // The box takes its width from the ten characters set below, not from its longest entry, so a
    // long schema name does not widen the left pane.
    cbbSchema->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbbSchema->setMinimumContentsLength(10);
    // The buddy makes the "&S" in the label work: the mnemonic moves the focus to the schema box,
    // which has no caption of its own.
    lblSchema->setBuddy(cbbSchema);
    auto* schemaRow = new QHBoxLayout(pnlSchema);
    schemaRow->setContentsMargins(0, 0, 0, 0);
    schemaRow->addWidget(lblSchema);
    schemaRow->addWidget(cbbSchema, 1);

    tvDB = new QTreeWidget(pnlBg);
    tvDB->setObjectName(QStringLiteral("tvDB"));
    tvDB->setAccessibleName(QStringLiteral("Database Objects"));
    tvDB->setHeaderHidden(true);
    tvDB->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvDB->setSelectionMode(QAbstractItemView::SingleSelection);
    // With this policy the tree sends a signal in place of opening a menu, and pmTreePopup can
    // adjust the items first.
    tvDB->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tvDB, &QTreeWidget::customContextMenuRequested, this, &TMainForm::pmTreePopup);

    auto* left = new QVBoxLayout(pnlBg);
    left->setContentsMargins(4, 4, 0, 4);
    left->addWidget(pnlSchema);
    left->addWidget(tvDB, 1);

    pgcChild = new QTabWidget(this);
    pgcChild->setObjectName(QStringLiteral("pgcChild"));
    pgcChild->setAccessibleName(QStringLiteral("Child Windows"));
    pgcChild->setDocumentMode(true);
    // The user can drag tabs to other places, so a tab's index is not a lasting name for it; the
    // pager finds a sheet again with indexOf.
    pgcChild->setMovable(true);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->addWidget(pnlBg);
    Splitter1->addWidget(pgcChild);
    // Extra width goes to the tabs when the window grows, and the left pane keeps its own. The
    // sizes below, 240 and 760, add up to the initial window width of 1000.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->setSizes({240, 760});
    setCentralWidget(Splitter1);

    pmTree = new QMenu(this);
    pmTree->setObjectName(QStringLiteral("pmTree"));
    // Linked items stand in for the actions here because pmTreePopup hides pmiEditData. Hiding
    // actEditData itself would take it off the tool bar too.
    pmiEditData = LinkedItem(this, "pmiEditData", actEditData);
    ImportLOB1 = LinkedItem(this, "ImportLOB1", actImportLob);
    ExportLOB1 = LinkedItem(this, "ExportLOB1", actExportLob);
    pmTree->addAction(pmiEditData);
    pmTree->addAction(ImportLOB1);
    pmTree->addAction(ExportLOB1);
}

void TMainForm::CreateMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    mniFile = bar->addMenu(QStringLiteral("&File"));
    mniFile->setObjectName(QStringLiteral("mniFile"));
    mniFile->addAction(actNewSql);
    mniFile->addAction(actOpen);
    mniLoadTask = mniFile->addMenu(QStringLiteral("Load &Task"));
    mniLoadTask->setObjectName(QStringLiteral("mniLoadTask"));
    mniLoadTask->menuAction()->setObjectName(QStringLiteral("mniLoadTask"));
    mniLoadTask->addAction(actOpenImportLobTask);
    mniLoadTask->addAction(actOpenExportLobTask);
    mniLoadTask->addAction(actOpenImportStringTask);
    mniLoadTask->addAction(actOpenExportStringTask);
    // The tool bar's Task List, so that the keyboard reaches it too.
    mniTaskList = mniFile->addAction(QStringLiteral("Task &List"), this, [this] { FDialogFactory->ShowStartTaskDialog(); });
    mniTaskList->setObjectName(QStringLiteral("mniTaskList"));
    mniTaskList->setStatusTip(QStringLiteral("Select Task"));
    mniTaskList->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    mniFile->addSeparator();
    mniFile->addAction(actExit);

    mniDatabase = bar->addMenu(QStringLiteral("&Database"));
    mniDatabase->setObjectName(QStringLiteral("mniDatabase"));
    mniDatabase->addAction(actLogon);
    mniDatabase->addAction(actLogoff);
    mniDBInfo = mniDatabase->addAction(QStringLiteral("Database &Information"), this,
                                       [this] { EntryPoints::ShowDBInfo(this); });
    mniDBInfo->setObjectName(QStringLiteral("mniDBInfo"));

    mniTools = bar->addMenu(QStringLiteral("&Tools"));
    mniTools->setObjectName(QStringLiteral("mniTools"));
    mniTools->addAction(actImportLob);
    mniTools->addAction(actExportLob);
    mniTools->addAction(actImportString);
    mniTools->addAction(actExportString);
    mniTools->addAction(actMergeLOBs);
    mniTools->addSeparator();
    mniTools->addAction(actCreateBatchFile);
    ScheduledTasks1 = mniTools->addAction(QStringLiteral("S&cheduled Tasks"), this, &TMainForm::ScheduledTasksClick);
    ScheduledTasks1->setObjectName(QStringLiteral("ScheduledTasks1"));
    mniTools->addSeparator();
    Options1 = mniTools->addAction(QStringLiteral("&Options"), this, [this] { EntryPoints::ShowOptions(this); });
    Options1->setObjectName(QStringLiteral("Options1"));

    mniHelp = bar->addMenu(QStringLiteral("&Help"));
    mniHelp->setObjectName(QStringLiteral("mniHelp"));
    // The address is asked for at each click, not when the menu is built. UpdateHelpItems greys
    // the entry when that address is not valid.
    mniContent = mniHelp->addAction(QStringLiteral("&Content"), this,
                                    [] { TGUIAgent::Get()->OpenUrl(HelpPageUrl()); });
    mniContent->setObjectName(QStringLiteral("mniContent"));
    mniContent->setShortcut(QKeySequence::HelpContents);
    mniHelp->addSeparator();
    mniHomepage = mniHelp->addAction(QStringLiteral("&Homepage"), this,
                                     [] { TGUIAgent::Get()->OpenUrl(HomePageUrl()); });
    mniHomepage->setObjectName(QStringLiteral("mniHomepage"));
    mniEmail = mniHelp->addAction(QStringLiteral("Support &Email"), this, [] {
        TGUIAgent::Get()->OpenUrl(QUrl(QStringLiteral("mailto:") + SupportEmail()));
    });
    mniEmail->setObjectName(QStringLiteral("mniEmail"));
    mniHelp->addSeparator();
    ShowLog1 = mniHelp->addAction(QStringLiteral("Show &Log"), this, [this] { FFormManager->ShowLogViewer(); });
    ShowLog1->setObjectName(QStringLiteral("ShowLog1"));
    Upgrade1 = mniHelp->addAction(QStringLiteral("Check Latest &Version"), this,
                                  [this] { FDialogFactory->CheckUpdateNow(); });
    Upgrade1->setObjectName(QStringLiteral("Upgrade1"));
    mniAbout = mniHelp->addAction(QStringLiteral("&About"), this, [this] { FDialogFactory->ShowAbout(); });
    mniAbout->setObjectName(QStringLiteral("mniAbout"));
    // The settings may change while the program runs (the options dialog).
    connect(mniHelp, &QMenu::aboutToShow, this, &TMainForm::UpdateHelpItems);
}

void TMainForm::CreateToolBar()
{
    ToolBar1 = addToolBar(QStringLiteral("Tool Bar"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto add = [this](QAction* action, const char* name, const QString& hint = QString()) {
        ToolBar1->addAction(action);
        // The button exists only once addAction has made it, so it can be named no earlier. The
        // name goes on the button; the action keeps its own.
        ToolBar1->widgetForAction(action)->setObjectName(QString::fromLatin1(name));
        // A tool button takes its tip from its action whenever the action changes.
        if (!hint.isEmpty())
            action->setToolTip(hint);
    };
    add(actLogon, "tbLogon", QStringLiteral("LogOn"));
    add(actLogoff, "tbLogoff", QStringLiteral("LogOff"));
    ToolBar1->addSeparator();
    add(actOpen, "tbOpen");
    add(actEditData, "ToolButton2");
    add(actNewSql, "tbNewSql", QStringLiteral("Open Sql Window"));
    ToolBar1->addSeparator();
    add(actImportLob, "btnImportLob");
    add(actExportLob, "btnExportLob");
    add(actImportString, "btnImportString");
    add(actExportString, "btnExportString");
    ToolBar1->addSeparator();
    // This is a plain button without an action behind it, so its text, tips, icon and enabled
    // state are set by hand. SetLoggedOn switches it together with mniTaskList, which opens the
    // same dialog.
    btnTaskList = new QToolButton(ToolBar1);
    btnTaskList->setObjectName(QStringLiteral("btnTaskList"));
    btnTaskList->setText(QStringLiteral("Task List"));
    btnTaskList->setToolTip(QStringLiteral("Select Task"));
    btnTaskList->setStatusTip(QStringLiteral("Select Task"));
    btnTaskList->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    // Set again although the tool bar has the same style: a tool bar does not pass its style on to
    // a button added with addWidget.
    btnTaskList->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    btnTaskList->setEnabled(false);
    connect(btnTaskList, &QToolButton::clicked, this, [this] { FDialogFactory->ShowStartTaskDialog(); });
    ToolBar1->addWidget(btnTaskList);
}

void TMainForm::SetLoggedOn(bool loggedOn)
{
    for (QAction* a : {actNewSql, actOpen, actExportLob, actImportLob, actExportString, actImportString, actMergeLOBs,
                       actOpenImportLobTask, actOpenExportLobTask, actOpenImportStringTask, actOpenExportStringTask,
                       actCreateBatchFile, actEditData, actLogoff})
        a->setEnabled(loggedOn);
    // The submenu is switched through the action that stands for it in the File menu, so the "Load
    // Task" entry itself turns grey and does not open.
    mniLoadTask->menuAction()->setEnabled(loggedOn);
    btnTaskList->setEnabled(loggedOn);
    mniTaskList->setEnabled(loggedOn);
    // Log On is the reverse of the others: one call turns it off and Log Off on, or the other way
    // round.
    actLogon->setEnabled(!loggedOn);
    // Log off disables the schema box, but logon does not enable it here; the object view holds
    // the box through its parts.
    if (!loggedOn)
        cbbSchema->setEnabled(false);
}

void TMainForm::UpdateHelpItems()
{
    // Runs at construction and before each opening of the Help menu. An entry without a usable
    // address is greyed, so a click cannot lead nowhere.
    mniContent->setEnabled(HelpPageUrl().isValid());
    mniHomepage->setEnabled(HomePageUrl().isValid());
    mniEmail->setEnabled(!SupportEmail().isEmpty());
}

void TMainForm::closeEvent(QCloseEvent* e)
{
    if (DatabaseCall::Busy()) {
        // A window's call is stopped first; the program closes once it has ended.
        e->ignore();
        DatabaseCall::StopCall();
        // close() sends a new close event, which starts again at the top of this method. The tabs
        // are therefore still asked about pending edits after the call has ended.
        DatabaseCall::WhenIdle(this, [this] { close(); });
        return;
    }
    // A tab with pending edits asks first; its answer may keep the program open.
    if (FFormManager && !FFormManager->CloseAll()) {
        e->ignore();
        return;
    }
    // Reached only when nothing has refused, so a cancelled close saves no state.
    SaveWindowState(this);
    QMainWindow::closeEvent(e);
}

bool TMainForm::event(QEvent* e)
{
    if (e->type() == QEvent::Show && !FPrepareScheduled) {
        // Show events come again when a hidden window reappears; the flag keeps the preparation to
        // one run per window.
        FPrepareScheduled = true;
        // Once the window is painted and the user reads it (or the logon dialog over it),
        // the first query window is made ready, so View/Edit Data does not wait for it.
        QTimer::singleShot(300, this, [this] { EntryPoints::PrepareQueryForms(pgcChild->contentsRect().size()); });
    }
    if (e->type() == QEvent::WindowActivate && !FActivated) {
        // The window is activated again each time a dialog closes or the user comes back from
        // another program. Without the flag, cancelling the logon would bring its dialog up again
        // at once.
        FActivated = true;
        // Out of the activation event: the logon dialog runs its own event loop.
        QTimer::singleShot(0, this, [this] { RunGuarded([this] { FormActivate(); }); });
    }
    return QMainWindow::event(e);
}

void TMainForm::FormActivate()
{
    // The logon has finished when trigger() returns, so the second test sees its result. A
    // cancelled logon leaves the window open, logged off and without the task dialog.
    if (!Connected())
        actLogon->trigger();
    if (Connected())
        FDialogFactory->ShowStartTaskDialogAtLaunch();
}

bool TMainForm::Connected()
{
    // The facade is asked only when there is an object factory; without one the answer is false.
    return FDBObjectFactory && FFacade->IsConnected();
}

void TMainForm::actLogonExecute()
{
    // An empty Logon function and a logon that returns false end the same way: the tree, the title
    // and the enabled commands stay as they were.
    if (!Logon || !Logon())
        return;
    AfterLogon();
}

void TMainForm::AfterLogon()
{
    // Needs a completed logon, as the dictionary, connection and logon are all fetched from the
    // factory here. FDictionary is only borrowed and is set back to null at log off.
    FDictionary = FDBObjectFactory->GetDictionary();
    FObjectView->Load(FDBObjectFactory);
    SetLoggedOn(true);
    TUniConnection* connection = FDBObjectFactory->GetConnection();
    // Through the SSH tunnel the connection names 127.0.0.1 and a local port; the logon
    // names the server the user chose.
    TDBLogon* logon = FDBObjectFactory->GetLogon();
    const TDBLogonOption* option = logon ? logon->GetLogonOption() : nullptr;
    // Three cases: an SSH logon with a connection shows the option's own text, any other logon the
    // dictionary's, and without a dictionary the text is empty. With no connection and no
    // dictionary the title ends in " ()".
    const std::string where = option && option->UseSSH && connection ? option->GetDisplayText(*connection)
                              : FDictionary                          ? FDictionary->GetConnectionText()
                                                                     : std::string();
    setWindowTitle(QStringLiteral("Vendrakolith -- ") + QStr(connection ? connection->ProviderName : std::string())
                   + QStringLiteral(" (") + QStr(where) + QStringLiteral(")"));
}

void TMainForm::actLogoffExecute()
{
    // The tabs go first: their queries still use the connection. A tab that keeps its
    // pending edits keeps the connection too.
    if (!FFormManager->CloseAll())
        return;
    // A log off that fails returns before anything below is reset, so the tree, the dictionary and
    // the commands still match the open connection. The tabs are closed by then.
    if (!FFacade->Logoff())
        return;
    FObjectView->Clear();
    FDictionary = nullptr;
    SetLoggedOn(false);
    setWindowTitle(QStringLiteral("Vendrakolith -- Not Logged On"));
}

void TMainForm::actNewSqlExecute()
{
    // OpenForm can give back null, and then there is nothing to show.
    if (QWidget* form = FFormManager->OpenForm(&EntryPoints::CreateQueryForm, QStringLiteral("Query")))
        form->show();
}

void TMainForm::actEditDataExecute()
{
    const std::string name = FObjectView->GetSelectedObject();
    // Checked before a tab is opened, so a missing selection leaves no empty query window behind.
    if (name.empty()) {
        TGUIAgent::Get()->ShowMessage(QStringLiteral("Please select a table or view."), QMessageBox::Information,
                                      QString(), this);
        return;
    }
    QWidget* form = FFormManager->OpenForm(&EntryPoints::CreateQueryForm, QStringLiteral("Edit ") + QStr(name));
    if (!form)
        return;
    form->show();
    const std::string schema = FObjectView->GetSelectedSchema();
    // The dictionary kept since the logon is preferred; the factory is asked only when none is
    // kept.
    TDBDictionary* dictionary = FDictionary ? FDictionary : FDBObjectFactory->GetDictionary();
    // The name as the tree lists it: a name with blanks or quotes is that table, not another.
    EntryPoints::QuerySetSql(form, dictionary->GetCatalogSelectAllSQL(schema, name));
    // QueryRun is given the form alone, so the statement must already have been set.
    EntryPoints::QueryRun(form);
}

void TMainForm::actOpenExecute()
{
    const QString file = TGUIAgent::Get()->ChooseOpenFile(QStringLiteral("Open Sql"), QString(),
                                                          QString::fromLatin1(SqlFileFilter), QStringLiteral("sql"), this);
    if (file.isEmpty())
        return;
    QFile f(file);
    // The file is opened and read before the tab is made, so an unreadable one leaves no empty
    // tab. The open mode has no text flag: line ends arrive as they are in the file.
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(StdStr(QStringLiteral("Can not open file ") + file + ": " + f.errorString()));
    const QByteArray bytes = f.readAll();
    // The length is passed along, so a zero byte in the file does not cut the text short. The
    // statement is placed in the window but, unlike in actEditDataExecute, not run.
    const std::string text(bytes.constData(), static_cast<size_t>(bytes.size()));
    if (QWidget* form = FFormManager->OpenForm(&EntryPoints::CreateQueryForm, QStringLiteral("Open Sql"))) {
        EntryPoints::QuerySetSql(form, text);
        form->show();
    }
}

void TMainForm::OpenTask(const QString& title, const QString& ext, const QString& filter,
                         void (TMainForm::*open)(const QString&))
{
    // An empty name means that no file was chosen, and nothing is opened. Otherwise the method
    // passed in gets the name, called on this window.
    const QString file = TGUIAgent::Get()->ChooseOpenFile(title, QString(), filter, ext, this);
    if (!file.isEmpty())
        (this->*open)(file);
}

// The four openers differ in direction and in the kind, "LOB" or "String", the same two words the
// import and export actions pass. They take a file name and so work without the file dialog.
void TMainForm::OpenImportLobTaskFile(const QString& fileName)
{
    FFormManager->OpenImportTask("LOB", StdStr(fileName));
}

void TMainForm::OpenExportLobTaskFile(const QString& fileName)
{
    FFormManager->OpenExportTask("LOB", StdStr(fileName));
}

void TMainForm::OpenImportStringTaskFile(const QString& fileName)
{
    FFormManager->OpenImportTask("String", StdStr(fileName));
}

void TMainForm::OpenExportStringTaskFile(const QString& fileName)
{
    FFormManager->OpenExportTask("String", StdStr(fileName));
}

// Only shows the lines to add; the user's crontab is neither read nor changed.
void TMainForm::ScheduledTasksClick()
{
    const QString file = TGUIAgent::Get()->ChooseOpenFile(
        QStringLiteral("Scheduled Tasks: choose a task's shell file"), QString(),
        QStringLiteral("Shell File (*.sh)|*.sh|All (*.*)|*.*"), QStringLiteral("sh"), this);
    if (file.isEmpty())
        return;
    // A task that keeps no password gets it from the job's environment: a crontab line
    // that sets the variable goes before the job's.
    QString variables;
    // Each variable adds one line that ends in a line feed, so counting line feeds below counts
    // variables: two of them give 2 > 1 and the plural wording, one gives the singular.
    for (const std::string& variable : JobPasswordVariables(StdStr(file)))
        variables += QStr(variable) + QStringLiteral("=...\n");
    QString text = variables.isEmpty()
        ? QStringLiteral("To run this task every day at 02:00, add this line to your crontab (crontab -e):\n\n")
        : QStringLiteral("To run this task every day at 02:00, add these lines to your crontab (crontab -e):\n\n");
    text += variables + CrontabLine(file) + QStringLiteral("\n\nThe first five fields set the time.");
    if (!variables.isEmpty())
        text += (variables.count('\n') > 1 ? QStringLiteral(" The task keeps no passwords: write each in place of its")
                                           : QStringLiteral(" The task keeps no password: write it in place of the"))
            + QStringLiteral(" \"...\" (a variable line serves the lines below it; your crontab is yours alone).");
    TGUIAgent::Get()->ShowMessage(text, QMessageBox::Information, QStringLiteral("Scheduled Tasks"), this);
}

void TMainForm::pmTreePopup(const QPoint& pos)
{
    // Decided at each opening, because the selection may have changed. The import and export items
    // stay visible without a selected object.
    pmiEditData->setVisible(!FObjectView->GetSelectedObject().empty());
    // The tree reports the position relative to its viewport, not its frame, so the viewport has
    // to do the conversion.
    pmTree->popup(tvDB->viewport()->mapToGlobal(pos));
}

std::string TMainForm::SelectedSchema()
{
    return FObjectView->GetSelectedSchema();
}

std::string TMainForm::SelectedTable()
{
    return FObjectView->GetSelectedTable();
}

QString CrontabLine(const QString& shellFile)
{
    // Single quotes keep every character but the quote itself; cron turns an unescaped
    // "%" into a line end, so it is escaped even inside quotes.
    QString quoted = shellFile;
    // A quote cannot be escaped inside single quotes, so the text is closed, an escaped quote
    // added and the text opened again. For "/home/a/it's 5%.sh" the two replacements give
    // "/home/a/it'\''s 5\%.sh", before the outer quotes go on.
    quoted.replace('\'', QStringLiteral("'\\''"));
    quoted.replace('%', QStringLiteral("\\%"));
    // Minute 0 of hour 2 on every day: the message in ScheduledTasksClick says 02:00 and has to
    // change along with these fields. The line has no line end of its own; the caller adds it.
    return QStringLiteral("0 2 * * * /bin/sh '") + quoted + QStringLiteral("'");
}
