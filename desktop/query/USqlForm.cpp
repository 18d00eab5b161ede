#include "desktop/query/USqlForm.h"

#include "core/UException.h"
#include "core/UTarrowind.h"
#include "database/UDBObjectFactory.h"
#include "database/UDBTypes.h"
#include "database/dac/UEditableQuery.h"
#include "database/dac/UUniDAC.h"
#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UQtText.h"
#include "desktop/app/UUIHelpers.h"
#include "desktop/data/UDataSetModel.h"
#include "desktop/data/UDataSource.h"
#include "desktop/data/UDatabaseCall.h"
#include "desktop/fieldeditor/UFieldEditor.h"
#include "desktop/query/UGridCellPainter.h"
#include "desktop/query/UQueryGrid.h"
#include "desktop/query/UScriptPlan.h"
#include "desktop/query/USqlEditor.h"
#include "desktop/query/USqlText.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <malloc.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

namespace {

const char* const SqlFilter = "Sql file (*.sql)|*.sql";

QAction* NewAction(QObject* owner, const char* name, const QString& caption, const QString& hint)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    a->setStatusTip(hint);
    return a;
}

// The style's standard icon of that kind, asked of the style once: the window's thirteen
// icons cost its making a few milliseconds every time when asked afresh.
QIcon StandardIcon(QStyle* style, QStyle::StandardPixmap kind)
{
    struct TCache {
        QPointer<QStyle> Style;  // another style gets icons of its own
        std::map<QStyle::StandardPixmap, QIcon> Icons;
    };
    static TCache cache;
    if (cache.Style != style) {
        cache.Style = style;
        cache.Icons.clear();
    }
    auto found = cache.Icons.find(kind);
    if (found == cache.Icons.end())
        found = cache.Icons.emplace(kind, style->standardIcon(kind)).first;
    return found->second;
}

}  // namespace

TUniConnection* TSqlForm::CurrentConnection()
{
    TDBObjectFactory* factory = TTarrowind::GetTarrowind()->DBObjectFactory();
    return factory ? factory->GetConnection() : nullptr;
}

TSqlForm::TSqlForm(QWidget* parent, TUniConnection* connection)
    : QWidget(parent), FConnection(connection ? connection : CurrentConnection())
{
    Build();
}

TSqlForm::TSqlForm(TUnconnected) : QWidget(nullptr), FConnection(nullptr)
{
    Build();
}

void TSqlForm::Build()
{
    setObjectName(QStringLiteral("SqlForm"));
    setWindowTitle(QStringLiteral("Query"));
    FDataSet = std::make_unique<TEditableQuery>(FConnection);
    FDataSet->QueryRecCount = true;
    FDataSet->CountAfterOpen = true;  // the rows show first
    // A post or a delete may wait for a lock another session holds, a read of the last rows
    // or of rows passed over may take long: the window answers meanwhile, and Escape or
    // Stop ends the wait with the server's word.
    FDataSet->CallRunner = [this](const std::function<void()>& call, bool stoppable) {
        Call(QStringLiteral("Waiting for the database"), call, stoppable);
    };
    dsQuery = new TDataSource(this);
    dsQuery->setObjectName(QStringLiteral("dsQuery"));
    dsQuery->SetDataSet(FDataSet.get());

    BuildActions();

    edtSql = new TSqlTextEdit(this);
    edtSql->setObjectName(QStringLiteral("edtSql"));
    edtSql->setAccessibleName(QStringLiteral("SQL"));

    BuildGrid();
    BuildGridMenu();
    BuildLayout();
    HearDataSet();
    setTabOrder(edtSql, grdData);
    resize(800, 560);
}

// Run, Stop and the SQL file actions, and the tool bar beside the editor.
void TSqlForm::BuildActions()
{
    actClear = NewAction(this, "actClear", QStringLiteral("Clear"), QStringLiteral("Clear Text"));
    actRunSql = NewAction(this, "actRunSql", QStringLiteral("Run"), QStringLiteral("Execute"));
    actRunSql->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)});
    actRunSql->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    tbLoad = NewAction(this, "tbLoad", QStringLiteral("Open"), QStringLiteral("Open Sql File"));
    tbSave = NewAction(this, "tbSave", QStringLiteral("Save"), QStringLiteral("Save Sql"));
    QStyle* st = style();
    tbLoad->setIcon(StandardIcon(st, QStyle::SP_DialogOpenButton));
    tbSave->setIcon(StandardIcon(st, QStyle::SP_DialogSaveButton));
    actClear->setIcon(StandardIcon(st, QStyle::SP_DialogResetButton));
    actRunSql->setIcon(StandardIcon(st, QStyle::SP_MediaPlay));
    addAction(actRunSql);
    actStop = NewAction(this, "actStop", QStringLiteral("Stop"), QStringLiteral("Stop the running statement (Esc)"));
    actStop->setIcon(StandardIcon(st, QStyle::SP_MediaStop));
    actStop->setEnabled(false);
    DatabaseCall::DisableWhileBusy(actRunSql);

    ToolBar2 = new QToolBar(this);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setOrientation(Qt::Vertical);
    ToolBar2->setAccessibleName(QStringLiteral("SQL file and run"));
    ToolBar2->addAction(tbLoad);
    ToolBar2->addAction(tbSave);
    ToolBar2->addAction(actClear);
    ToolBar2->addAction(actRunSql);
    ToolBar2->addAction(actStop);
    const char* const buttonNames[] = {"tbLoad", "tbSave", "tbClear", "tbRun", "tbStop"};
    int i = 0;
    for (QAction* a : {tbLoad, tbSave, actClear, actRunSql, actStop})
        if (QWidget* w = ToolBar2->widgetForAction(a))
            w->setObjectName(QString::fromLatin1(buttonNames[i++]));
}

// The grid panel: the navigator, the line of a refused post and the grid on the dataset.
void TSqlForm::BuildGrid()
{
    pnlGrid = new QWidget(this);
    pnlGrid->setObjectName(QStringLiteral("pnlGrid"));
    auto* gridLayout = new QVBoxLayout(pnlGrid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    dbnvgr1 = new QToolBar(pnlGrid);
    dbnvgr1->setObjectName(QStringLiteral("dbnvgr1"));
    dbnvgr1->setAccessibleName(QStringLiteral("Navigator"));
    grdData = new QTableView(pnlGrid);
    grdData->setObjectName(QStringLiteral("grdData"));
    grdData->setAccessibleName(QStringLiteral("Data"));
    FModel = new TQueryDataModel(dsQuery, this);
    FModel->PostOnLeavingRow = true;
    grdData->setModel(FModel);
    // Each drag of the scroll bar to the bottom brings the next block; blocks grow with the
    // rows already read, so the end of a long table is a few dozen drags away, not thousands.
    connect(FModel, &QAbstractItemModel::rowsInserted, this, [this] { FModel->SizeBlocks(); });
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
        FModel->ForgetBlockTime();  // another result's rows
        FModel->SizeBlocks();
    });
    FDelegate = new TQueryGridDelegate(this);
    FDelegate->OnButton = [this](const QModelIndex& index) { OpenFieldEditor(index); };
    FDelegate->OnStringClick = [this](const QModelIndex& index) { OpenFieldEditor(index); };
    FDelegate->OnEditorOpened = [this](int row) { CellEditorOpened(row); };
    FDelegate->OnEditorClosed = [this] { CellEditorClosed(); };
    grdData->setItemDelegate(FDelegate);
    grdData->setSelectionBehavior(QAbstractItemView::SelectItems);
    grdData->setSelectionMode(QAbstractItemView::SingleSelection);
    grdData->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                             QAbstractItemView::SelectedClicked);
    grdData->horizontalHeader()->setSectionsMovable(true);
    // Columns fit the rows on the screen: measuring every row read cost the first rows of
    // a table a few milliseconds more.
    grdData->horizontalHeader()->setResizeContentsPrecision(0);
    // The view has scrolled when this is heard (it connected first): the rows measured
    // are the ones about to be painted.
    connect(grdData->verticalScrollBar(), &QScrollBar::valueChanged, this, &TSqlForm::GrowColumns);
    // Rows passed over are read once the grid has come to rest on them: a drag of the
    // scroll bar reads no block on its way.
    FReadTimer = new QTimer(this);
    FReadTimer->setSingleShot(true);
    FReadTimer->setInterval(60);
    connect(FReadTimer, &QTimer::timeout, this, &TSqlForm::ReadRowsInView);
    const auto readLater = [this] { FReadTimer->start(); };
    connect(grdData->verticalScrollBar(), &QScrollBar::valueChanged, this, readLater);
    connect(FModel, &QAbstractItemModel::rowsInserted, this, readLater);
    connect(FModel, &QAbstractItemModel::modelReset, this, readLater);
    FIndicator = new TGridIndicator(this);
    grdData->setVerticalHeader(FIndicator);
    grdData->verticalHeader()->setDefaultSectionSize(grdData->fontMetrics().height() + 8);
    grdData->setContextMenuPolicy(Qt::CustomContextMenu);
    grdData->viewport()->installEventFilter(this);
    lblPostError = new QLabel(pnlGrid);
    lblPostError->setObjectName(QStringLiteral("lblPostError"));
    lblPostError->setTextFormat(Qt::PlainText);  // shows the database's refusal
    lblPostError->setWordWrap(true);
    lblPostError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblPostError->setContentsMargins(4, 2, 4, 2);
    lblPostError->setStyleSheet(QStringLiteral("color: #c00000; background: #ffe4e4;"));
    lblPostError->hide();
    gridLayout->addWidget(dbnvgr1);
    gridLayout->addWidget(lblPostError);
    gridLayout->addWidget(grdData, 1);
    BuildNavigator();
    // The grid's moves post and read rows, on the connection a call holds.
    DatabaseCall::DisableWhileBusy(grdData);
    DatabaseCall::DisableWhileBusy(dbnvgr1);
}

// The grid's menu, its Escape and the field editor from a cell.
void TSqlForm::BuildGridMenu()
{
    pmGrid = new QMenu(this);
    pmGrid->setObjectName(QStringLiteral("pmGrid"));
    mniEditCell = pmGrid->addAction(QStringLiteral("&Edit Cell"));
    mniEditCell->setObjectName(QStringLiteral("mniEditCell"));
    pmGrid->addSeparator();
    Font1 = pmGrid->addAction(QStringLiteral("&Font"));
    Font1->setObjectName(QStringLiteral("Font1"));
    connect(grdData, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex at = grdData->indexAt(pos);
        ShowGridMenu(at.isValid() ? at : grdData->currentIndex(), pos);
    });
    connect(mniEditCell, &QAction::triggered, this, [this] {
        const QModelIndex index = grdData->currentIndex();
        if (index.isValid() && FDelegate->KindOf(index.column()) == TFieldEditorKind::String)
            OpenFieldEditor(index);
    });
    connect(Font1, &QAction::triggered, this, &TSqlForm::ChooseFont);
    // Escape outside a cell's editor gives up the edits of the current record.
    auto* cancelRecord = new QAction(grdData);
    cancelRecord->setShortcut(Qt::Key_Escape);
    cancelRecord->setShortcutContext(Qt::WidgetShortcut);
    grdData->addAction(cancelRecord);
    connect(cancelRecord, &QAction::triggered, this, [this] {
        if (Editing())
            LeaveRecord([this] { FDataSet->Cancel(); });
    });
    connect(grdData, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) { OpenFieldEditor(index); });
    grdData->installEventFilter(this);  // the field editor from the keyboard
}

// The info panel, the splitter under the editor and the status bar.
void TSqlForm::BuildLayout()
{
    pnlInfo = new QWidget(this);
    pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
    auto* infoLayout = new QVBoxLayout(pnlInfo);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    memInfo = new QPlainTextEdit(pnlInfo);
    memInfo->setObjectName(QStringLiteral("memInfo"));
    memInfo->setAccessibleName(QStringLiteral("Information"));
    memInfo->setReadOnly(true);
    memInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    infoLayout->addWidget(memInfo);
    pnlInfo->hide();

    auto* lower = new QWidget(this);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(pnlGrid);
    lowerLayout->addWidget(pnlInfo);
    FSplitter = new QSplitter(Qt::Vertical, this);
    // Not the main window's name: a saved state of one must never lay out the other.
    FSplitter->setObjectName(QStringLiteral("splSql"));
    FSplitter->addWidget(edtSql);
    FSplitter->addWidget(lower);
    FSplitter->setStretchFactor(0, 1);
    FSplitter->setStretchFactor(1, 2);

    SqlStatusBar = new QStatusBar(this);
    SqlStatusBar->setObjectName(QStringLiteral("SqlStatusBar"));
    SqlStatusBar->setSizeGripEnabled(false);
    SqlStatusBar->setAccessibleName(QStringLiteral("Status"));
    lblElapsed = new QLabel(SqlStatusBar);
    lblElapsed->setObjectName(QStringLiteral("lblElapsed"));
    lblStatus = new QLabel(SqlStatusBar);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setTextFormat(Qt::PlainText);  // shows the database's error texts
    SqlStatusBar->addWidget(lblElapsed);
    SqlStatusBar->addWidget(lblStatus, 1);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(FSplitter, 1);
    body->addWidget(ToolBar2);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 0);
    outer->setSpacing(2);
    outer->addLayout(body, 1);
    outer->addWidget(SqlStatusBar);
}

// The window follows the dataset and the grid's moves post the record left.
void TSqlForm::HearDataSet()
{
    connect(actClear, &QAction::triggered, this, [this] { edtSql->clear(); });
    connect(actRunSql, &QAction::triggered, this, &TSqlForm::Run);
    connect(tbLoad, &QAction::triggered, this, &TSqlForm::ChooseLoad);
    connect(tbSave, &QAction::triggered, this, &TSqlForm::ChooseSave);
    connect(FModel, &TDataSetModel::DataError, this, &TSqlForm::ShowRefused);
    // The row the user leaves is posted as the dataset follows the grid to the new one; a
    // refused row keeps the grid on it, so the user sees what to correct.
    connect(grdData->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (FSyncing || !current.isValid() || !FDataSet->Active())
                    return;
                if (FDataSet->RowHeld(current.row())) {
                    FollowGrid(current.row());
                    return;
                }
                // A row not read yet is painted as being read first; the record follows
                // once its rows are read (a later move of the grid goes instead).
                QTimer::singleShot(0, this, [this, row = current.row()] {
                    if (grdData->currentIndex().row() == row)
                        FollowGrid(row);
                });
            });
    connect(dsQuery, &TDataSource::DataSetEvent, this, [this](const TDataEvent& e) {
        using K = TDataEvent::Kind;
        if (e.What == K::Scrolled || e.What == K::RowsInserted)
            QMetaObject::invokeMethod(this, &TSqlForm::SyncCurrentRow, Qt::QueuedConnection);
        if (e.What == K::Scrolled || e.What == K::StateChanged)
            FIndicator->viewport()->update();
        if (e.What == K::AfterPost || e.What == K::AfterCancel || e.What == K::Opened || e.What == K::Closed)
            HideRefused();
        if (e.What == K::Opened || e.What == K::Closed || e.What == K::StateChanged || e.What == K::RowsInserted ||
            e.What == K::RowsRemoved)
            UpdateNavigator();
        // A record written or deleted changes the count the status bar shows.
        if (e.What == K::AfterDelete || e.What == K::AfterPost)
            ShowRecordCountNow();
    });
    // A run hands the dataset back opened: its events came on the worker's thread, unheard.
    connect(dsQuery, &TDataSource::DataSetChanged, this, [this] {
        QMetaObject::invokeMethod(this, &TSqlForm::SyncCurrentRow, Qt::QueuedConnection);
        HideRefused();
        UpdateNavigator();
    });
}

TSqlForm::~TSqlForm()
{
    // The editors' dialogs are children of this window and go with the editors, first.
    FStringEditor.reset();
    FBinaryEditor.reset();
    FBlobEditor.reset();
    dsQuery->SetDataSet(nullptr);
    // The grid outlives this part of the window and moves its scroll bar as it is hidden.
    disconnect(grdData->verticalScrollBar(), nullptr, this, nullptr);
    FreeRows();
}

TFieldEditor* TSqlForm::FieldEditor(TFieldEditorKind kind)
{
    // Made on first use: the three editors' dialogs cost a table's first rows a third of
    // their wait, for a window that may never open a cell.
    std::unique_ptr<TFieldEditor>* editor = nullptr;
    switch (kind) {
    case TFieldEditorKind::String: editor = &FStringEditor; break;
    case TFieldEditorKind::Binary: editor = &FBinaryEditor; break;
    case TFieldEditorKind::Blob: editor = &FBlobEditor; break;
    case TFieldEditorKind::None: return nullptr;
    }
    if (!*editor)
        *editor = CreateFieldEditor(kind, this);
    return editor->get();
}

QString TSqlForm::CellText(const QModelIndex& index) const
{
    return index.data().toString();
}

TSqlForm::TRowIndicator TSqlForm::RowIndicator(int row) const
{
    if (!FDataSet->Active() || row != FDataSet->CurrentRow())
        return TRowIndicator::None;
    if (FDataSet->State() == dsInsert)
        return TRowIndicator::Inserting;
    if (FDataSet->State() == dsEdit || FCellEditorRow == row)
        return TRowIndicator::Editing;
    return TRowIndicator::Current;
}

void TSqlForm::CellEditorOpened(int row)
{
    FCellEditorRow = row;
    FIndicator->viewport()->update();
}

void TSqlForm::CellEditorClosed()
{
    FCellEditorRow = -1;
    FIndicator->viewport()->update();
}

void TSqlForm::BuildNavigator()
{
    QStyle* st = style();
    struct TButton {
        const char* Name;
        const char* Hint;
        QStyle::StandardPixmap Icon;
        std::function<void(TEditableQuery&)> Run;
    };
    const TButton buttons[] = {
        {"nbFirst", "First record", QStyle::SP_MediaSkipBackward, [](TEditableQuery& d) { d.First(); }},
        {"nbPrior", "Prior record", QStyle::SP_MediaSeekBackward, [](TEditableQuery& d) { d.Prior(); }},
        {"nbNext", "Next record", QStyle::SP_MediaSeekForward, [](TEditableQuery& d) { d.Next(); }},
        {"nbLast", "Last record", QStyle::SP_MediaSkipForward, [this](TEditableQuery&) { GoLast(); }},
        {"nbInsert", "Insert record", QStyle::SP_FileDialogNewFolder, [](TEditableQuery& d) { d.Insert(); }},
        {"nbDelete", "Delete record", QStyle::SP_TrashIcon,
         [this](TEditableQuery& d) {
             if (TGUIAgent::Get()->ConfirmBox(QStringLiteral("Delete record?"), this))
                 d.Delete();
         }},
        {"nbPost", "Post edit", QStyle::SP_DialogApplyButton, [](TEditableQuery& d) { d.Post(); }},
        {"nbCancel", "Cancel edit", QStyle::SP_DialogCancelButton, [](TEditableQuery& d) { d.Cancel(); }},
        {"nbRefresh", "Refresh data", QStyle::SP_BrowserReload, [this](TEditableQuery&) { Refresh(); }},
    };
    for (const TButton& b : buttons) {
        QAction* a = dbnvgr1->addAction(StandardIcon(st, b.Icon), QString::fromLatin1(b.Hint));
        a->setObjectName(QString::fromLatin1(b.Name));
        auto run = b.Run;
        const bool refresh = QByteArray(b.Name) == "nbRefresh";  // Refresh is busy on its own
        const bool cancel = QByteArray(b.Name) == "nbCancel";
        connect(a, &QAction::triggered, this, [this, run, refresh, cancel] {
            if (!FDataSet->Active())
                return;
            // What is typed in a cell belongs to the record: Cancel drops it with the
            // record's other changes, every other button takes it in first.
            if (cancel)
                DiscardCellEditor();
            else
                CommitCellEditor();
            if (refresh) {
                run(*FDataSet);
                return;
            }
            LeaveRecord([&] { run(*FDataSet); });
        });
    }
    UpdateNavigator();
}

bool TSqlForm::LeaveRecord(const std::function<void()>& move)
{
    try {
        move();
        return true;
    } catch (const std::exception& e) {
        // A refused post keeps the record with what the user typed, to be corrected,
        // posted again or cancelled.
        if (Editing())
            FModel->MarkRefused();
        ShowRefused(QStr(e.what()));
        return false;
    }
}

bool TSqlForm::Editing() const
{
    return FDataSet->Active() && (FDataSet->State() == dsEdit || FDataSet->State() == dsInsert);
}

void TSqlForm::CommitCellEditor()
{
    if (QWidget* editor = FDelegate->Editor) {
        emit FDelegate->commitData(editor);
        emit FDelegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TSqlForm::DiscardCellEditor()
{
    if (QWidget* editor = FDelegate->Editor)
        emit FDelegate->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void TSqlForm::ShowRefused(const QString& message)
{
    // The grid stays in front of the info panel: the line above the rows and the status
    // bar say it where the user looks, the info panel keeps it for the run.
    AddError(message, true);
    SqlStatusBar->showMessage(QStringLiteral("Not saved: ") + message);
    lblPostError->setText(QStringLiteral("Not saved: ") + message);
    lblPostError->show();
}

void TSqlForm::HideRefused()
{
    // The record it was about is written or given up: its message goes with it.
    if (!lblPostError->text().isEmpty() && SqlStatusBar->currentMessage() == lblPostError->text())
        SqlStatusBar->clearMessage();
    lblPostError->hide();
    lblPostError->clear();
}

void TSqlForm::UpdateNavigator()
{
    const bool writable = FDataSet->CanModify();
    const auto enable = [this](const char* name, bool on) {
        if (auto* a = dbnvgr1->findChild<QAction*>(QString::fromLatin1(name)))
            a->setEnabled(on);
    };
    enable("nbInsert", writable);
    enable("nbDelete", writable && !FDataSet->IsEmpty());
    enable("nbPost", writable);
    enable("nbCancel", writable);
}

void TSqlForm::ShowRecordCountNow()
{
    if (!FCountPending && FDataSet->Active())
        lblStatus->setText(QStr(SqlText::RecordsText(FDataSet->RecordCount(), FElapsed / 1000)));
}

bool TSqlForm::PostPending()
{
    CommitCellEditor();
    if (!Editing())
        return true;
    return LeaveRecord([this] {
            if (FDataSet->Modified())
                FDataSet->Post();
            else
                FDataSet->Cancel();
        });
}

bool TSqlForm::CanClose()
{
    CommitCellEditor();
    if (!Editing())
        return true;
    if (!FDataSet->Modified()) {  // an edit state with nothing in it has nothing to ask about
        FDataSet->Cancel();
        return true;
    }
    grdData->setFocus(Qt::OtherFocusReason);
    TPrompt p;
    p.Kind = TPromptKind::Message;
    p.Parent = this;
    p.Title = QStringLiteral("Save");
    p.Text = QStringLiteral("Save Changes?");
    p.Icon = QMessageBox::Question;
    p.Buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    const QMessageBox::StandardButton answer = TGUIAgent::Get()->Ask(p).Button;
    if (answer == QMessageBox::No) {
        FDataSet->Cancel();
        return true;
    }
    if (answer != QMessageBox::Yes)
        return false;  // Cancel, or the box closed: nothing decided, nothing lost
    return LeaveRecord([this] { FDataSet->Post(); });
}

void TSqlForm::FollowGrid(int row)
{
    if (FDataSet->Active() && !LeaveRecord([&] { FDataSet->SetRecNo(row + 1); }))
        QMetaObject::invokeMethod(this, &TSqlForm::SyncCurrentRow, Qt::QueuedConnection);
}

void TSqlForm::GoLast()
{
    FDataSet->CheckBrowseMode();  // a refused post raises here, before anything is read
    try {
        FDataSet->Last();
    } catch (const EDatabaseError& e) {
        // Stopped, or the database's error: the rows read before stay as they were.
        AddError(QStr(e.what()), true);
        SqlStatusBar->showMessage(QStr(e.what()));
    }
}

void TSqlForm::ReadRowsInView()
{
    if (!FDataSet->Active() || !pnlGrid->isVisible() || FModel->rowCount() == 0)
        return;
    if (DatabaseCall::Busy()) {
        DatabaseCall::WhenIdle(this, [this] { ReadRowsInView(); });  // after what runs now
        return;
    }
    const int top = grdData->rowAt(0);
    if (top < 0)
        return;
    int bottom = grdData->rowAt(grdData->viewport()->height() - 1);
    if (bottom < 0)
        bottom = FModel->rowCount() - 1;
    // A page above and below as well, so that a small scroll finds its rows.
    const int page = bottom - top + 1;
    const int64_t first = std::max(0, top - page);
    const int64_t count = std::min<int64_t>(FModel->rowCount(), bottom + page + 1) - first;
    bool missing = false;
    for (int64_t row = top; row <= bottom && !missing; ++row)
        missing = !FDataSet->RowHeld(row);
    if (!missing)
        return;
    try {
        FDataSet->HoldRows(first, count);
    } catch (const EDatabaseError& e) {
        SqlStatusBar->showMessage(QStr(e.what()));
    }
}

void TSqlForm::FreeRows()
{
    // Freed blocks of a large result stay with the process unless handed back.
    const bool large = FDataSet->RowsHeld() > 10000;
    FDataSet->Close();
    if (large)
        malloc_trim(0);
}

void TSqlForm::SyncCurrentRow()
{
    if (DatabaseCall::Busy()) {
        // A post runs between leaving a record and reaching the next: the grid follows the
        // dataset once it has arrived.
        DatabaseCall::WhenIdle(this, [this] { SyncCurrentRow(); });
        return;
    }
    if (!FDataSet->Active() || FDataSet->CurrentRow() < 0 || FDataSet->CurrentRow() >= FModel->rowCount())
        return;
    const int row = static_cast<int>(FDataSet->CurrentRow());
    if (grdData->currentIndex().row() == row)
        return;
    FSyncing = true;
    grdData->setCurrentIndex(FModel->index(row, std::max(0, grdData->currentIndex().column())));
    FSyncing = false;
}

void TSqlForm::SetSql(const std::string& text)
{
    const bool withoutBrackets = FConnection && DriverFeatures(*FConnection).NamesWithoutBrackets;
    edtSql->SetText(withoutBrackets ? SqlText::WithoutNameBrackets(text) : text);
}

void TSqlForm::ShowGrid()
{
    pnlInfo->hide();
    pnlGrid->show();
}

void TSqlForm::ShowInfo()
{
    pnlGrid->hide();
    pnlInfo->show();
}

void TSqlForm::AddError(const QString& message, bool emptyLine)
{
    QPalette p = memInfo->palette();
    p.setColor(QPalette::Text, Qt::red);
    memInfo->setPalette(p);
    memInfo->appendPlainText(message);
    if (emptyLine)
        memInfo->appendPlainText(QString());
}

void TSqlForm::SetCaption()
{
    setWindowTitle(QStringLiteral("Query - ") + QStr(SqlText::FirstLine(edtSql->Text())));
}

void TSqlForm::Run()
{
    // An edited row is written before its rows are read again; when it is refused, the
    // user first sees why.
    if (!PostPending())
        return;
    ++FRun;
    FFittedWidths.clear();  // the old columns are not grown while the new rows come
    FCountWaitsForPaint = false;
    if (std::exchange(FCountPending, false))
        lblStatus->clear();  // its count will not come
    FRunning = true;
    const auto done = qScopeGuard([this] {
        FRunning = false;
        if (std::exchange(FFocusAfterRun, false))
            FocusWhereTheWorkIs();
    });
    SqlStatusBar->clearMessage();
    QElapsedTimer timer;
    timer.start();
    FElapsed = 0;
    const std::string sql = edtSql->SelectionOrText();
    lblElapsed->clear();
    memInfo->clear();
    QPalette p = memInfo->palette();
    p.setColor(QPalette::Text, Qt::black);
    memInfo->setPalette(p);
    if (SqlText::IsQueryText(sql)) {
        ShowGrid();
        OpenQuery();
        if (FDataSet->Active()) {
            ApplyDisplayFormats();
            FElapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            ShowRecordCount();
        }
        return;
    }
    RunScript();
    FElapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (FDataSet->Active()) {
        ShowGrid();
        ApplyDisplayFormats();
        lblElapsed->setText(QStr(SqlText::SecondsText(FElapsed / 1000)));
        ShowRecordCount();
        SetCaption();
    } else {
        ShowInfo();
        if (FRowsAffected >= 0)
            memInfo->appendPlainText(QStr(SqlText::RowsAffectedText(FRowsAffected)));
        memInfo->appendPlainText(QStr(SqlText::SecondsText(FElapsed / 1000)));
    }
}

void TSqlForm::ShowRecordCount()
{
    if (!FDataSet->CountPending()) {
        lblStatus->setText(QStr(SqlText::RecordsText(FDataSet->RecordCount(), FElapsed / 1000)));
        return;
    }
    lblStatus->setText(QStringLiteral("Counting records..."));
    FCountPending = true;
    // Asked once the rows are on the screen (see eventFilter); a grid that is not shown
    // paints nothing to wait for.
    if (grdData->viewport()->isVisible())
        FCountWaitsForPaint = true;
    else
        QMetaObject::invokeMethod(this, [this, run = FRun] { CountRecords(run); }, Qt::QueuedConnection);
}

bool TSqlForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grdData && event->type() == QEvent::KeyPress) {
        // F2 and Return open the field editor of a cell that is not edited in place as a
        // whole (bytes, BLOB, long text), as its button does; typing still edits a long
        // text in place. While a cell's editor closes, its Return comes here too.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool opens = key->key() == Qt::Key_F2 || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const QModelIndex index = grdData->currentIndex();
        if (opens && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            FCellEditorRow < 0 && index.isValid()) {
            const TFieldEditorKind kind = FDelegate->KindOf(index.column());
            if (kind != TFieldEditorKind::None && kind != TFieldEditorKind::String) {
                OpenFieldEditor(index);
                return true;
            }
        }
        // Ctrl+End goes to the last record, as the navigator's Last does, not to the last
        // row read so far; the grid's own move then finds it loaded.
        if (key->key() == Qt::Key_End && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier &&
            FCellEditorRow < 0 && grdData->model() && grdData->model()->canFetchMore(QModelIndex())) {
            if (auto* last = dbnvgr1->findChild<QAction*>(QStringLiteral("nbLast")))
                last->trigger();
        }
    }
    if (watched == grdData && event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        // The menu key's menu is about the current cell and shows beside it; the event's
        // point is not one in the cells.
        const QModelIndex index = grdData->currentIndex();
        const QRect cell = grdData->visualRect(index);
        ShowGridMenu(index, cell.isValid() ? cell.center() : grdData->viewport()->rect().center());
        return true;
    }
    if (event->type() == QEvent::Paint && watched == grdData->viewport() && std::exchange(FCountWaitsForPaint, false))
        QMetaObject::invokeMethod(this, [this, run = FRun] { CountRecords(run); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void TSqlForm::CountRecords(quint64 run)
{
    if (run != FRun || !FCountPending)
        return;  // a later run or the window's close came first
    if (DatabaseCall::Busy()) {
        // Not inside another call's wait: after it.
        DatabaseCall::WhenIdle(this, [this, run] { CountRecords(run); });
        return;
    }
    FCountPending = false;
    int64_t count = -1;
    // Off the GUI thread: the grid paints the rows already read meanwhile.
    try {
        Call(QStringLiteral("Counting records"), [&] { count = FDataSet->CountRecords(); });
    } catch (const std::exception&) {
        count = -1;  // stopped: the count stays unknown
    }
    lblStatus->setText(QStr(SqlText::RecordsText(count, FElapsed / 1000)));
}

void TSqlForm::Refresh()
{
    if (!PostPending())
        return;
    ++FRun;
    FCountWaitsForPaint = false;
    FCountPending = false;
    SqlStatusBar->clearMessage();
    const std::string text = FDataSet->SQL;
    QElapsedTimer timer;
    timer.start();
    FDataSet->Close();
    try {
        FDataSet->SQL = text;
        RunStatement([this] { FDataSet->Open(); });
    } catch (const std::exception& e) {
        ShowInfo();
        AddError(QStr(e.what()), false);
    }
    if (!FDataSet->Active())
        return;
    ApplyDisplayFormats();
    FElapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    ShowRecordCount();
}

void TSqlForm::OpenQuery()
{
    FreeRows();
    FDataSet->SQL.clear();
    FModel->Formats.clear();
    FDelegate->Kinds.clear();
    const std::string text = SqlText::QueryText(edtSql->SelectionOrText());
    grdData->setUpdatesEnabled(false);
    // Nothing is painted before the rows are in: a window just opened would show an empty
    // grid first.
    try {
        FDataSet->SQL = text;
        RunStatement([this] { FDataSet->Open(); });
    } catch (const std::exception& e) {
        ShowInfo();
        AddError(QStr(e.what()), false);
    }
    grdData->setUpdatesEnabled(true);
    SetCaption();
}

void TSqlForm::RunScript()
{
    FRowsAffected = -1;
    FDataSet->Close();
    FModel->Formats.clear();
    FDelegate->Kinds.clear();
    const std::string text = edtSql->SelectionOrText();
    ShowInfo();
    QString error;
    try {
        RunStatement([&] { error = RunScriptText(text); });
    } catch (const std::exception& e) {
        error = QStr(e.what());  // another call was under way
    }
    if (!error.isEmpty())
        AddError(error, true);
}

void TSqlForm::RunStatement(const std::function<void()>& work)
{
    // The dataset's events would come on the worker's thread.
    dsQuery->SetDataSet(nullptr);
    const auto attach = qScopeGuard([this] { dsQuery->SetDataSet(FDataSet.get()); });
    Call(QStringLiteral("Running the statement"), work);
}

void TSqlForm::Call(const QString& what, const std::function<void()>& work, bool stoppable)
{
    // Shown only while the call waits: a quick one paints nothing in between.
    SqlStatusBar->showMessage(what + (stoppable ? QStringLiteral("... (Esc or Stop ends it)") : QStringLiteral("...")));
    const auto clear = qScopeGuard([this] { SqlStatusBar->clearMessage(); });
    DatabaseCall::TCall call;
    if (stoppable)
        call.Cancel = [this] { FDataSet->StopRunning(); };
    call.Stop = actStop;
    call.Window = this;
    // A grid that paints nothing until the rows are in shows what was on the screen before
    // (another tab's text, say) for as long as a long statement runs: it shows itself empty
    // and off instead.
    call.Waiting = [this] { grdData->setUpdatesEnabled(true); };
    DatabaseCall::Run(work, call);
}

QString TSqlForm::RunScriptText(const std::string& text)
{
    try {
        if (!FConnection)
            throw EDatabaseError("Not logged on to a database.");
        const auto hasParameters = [this](const std::string& statement) {
            TUniQuery query(FConnection);
            query.SetSQL(statement);
            return !query.Params().empty();
        };
        using TLast = SqlText::TScriptPlan::TLast;
        const SqlText::TScriptPlan plan =
            SqlText::PlanScript(text, SplitSqlScript(text, FConnection->SqlDialect()), hasParameters);
        TUniScript script;
        script.Connection = FConnection;
        script.SQL = plan.Script;
        script.Execute();
        try {
            if (plan.Last == TLast::WritesRows) {
                TUniQuery writes(FConnection);
                writes.SetSQL(plan.LastText);
                writes.ExecSQL();
                FRowsAffected = writes.RowsAffected();
            } else if (plan.Last == TLast::OpensRows) {
                FDataSet->SQL = plan.LastText;
                FDataSet->Open();
            }
        } catch (const EDatabaseError& e) {
            throw ESqlScriptError(e, plan.LastLine, plan.LastText);
        }
    } catch (const ESqlScriptError& e) {
        return QStr(e.Located());  // the database's message and where it failed
    } catch (const std::exception& e) {
        return QStr(e.what());
    }
    return {};
}

void TSqlForm::ApplyDisplayFormats()
{
    FModel->Formats.clear();
    FDelegate->Kinds.clear();
    for (int i = 0; i < FDataSet->FieldCount(); ++i) {
        const TEditField& f = FDataSet->Fields(i);
        if (auto fmt = NumericDisplayFormat(f.DataType, f.Size))
            FModel->Formats[i] = *fmt;
        FDelegate->Kinds[i] = FieldEditorKindOf(f.DataType);
    }
    {
        // The view hears of each new width by a signal and lays itself out and repaints on
        // a timer, after the first paint, painting the rows twice: once here instead.
        const QSignalBlocker quiet(grdData->horizontalHeader());
        // A run's rows show from the first, wherever the last run's were scrolled to.
        grdData->verticalScrollBar()->setValue(0);
        grdData->horizontalScrollBar()->setValue(0);
        FDelegate->SizeColumns(grdData);
        FFittedWidths.assign(FModel->columnCount(), 0);
        for (int i = 0; i < FModel->columnCount(); ++i) {
            FFittedWidths[i] = FittedWidth(i, grdData->columnWidth(i));
            grdData->setColumnWidth(i, FFittedWidths[i]);
        }
    }
    // The scroll bars follow the rows and the widths before the first paint, which would
    // otherwise show the rows without them.
    grdData->doItemsLayout();
}

bool TSqlForm::CellHasButton(int column) const
{
    return FDelegate->HasButton(column);
}

int TSqlForm::FittedWidth(int column, int content) const
{
    const int button = FDelegate->HasButton(column) ? 20 : 0;
    return std::clamp(content + 20 + button, 60, 320 + button);
}

void TSqlForm::GrowColumns()
{
    const int columns = std::min<int>(FModel->columnCount(), static_cast<int>(FFittedWidths.size()));
    for (int i = 0; i < columns; ++i) {
        if (grdData->isColumnHidden(i) || grdData->columnWidth(i) != FFittedWidths[i])
            continue;  // resized by the user: the width is theirs
        const int width = FittedWidth(i, FDelegate->ContentWidth(grdData, i));
        if (width > FFittedWidths[i]) {
            FFittedWidths[i] = width;
            grdData->setColumnWidth(i, width);
        }
    }
}

void TSqlForm::ShowGridMenu(const QModelIndex& index, const QPoint& viewportPos)
{
    mniEditCell->setVisible(index.isValid() && FDelegate->KindOf(index.column()) == TFieldEditorKind::String);
    if (index.isValid())
        grdData->setCurrentIndex(index);
    pmGrid->popup(grdData->viewport()->mapToGlobal(viewportPos));
}

void TSqlForm::OpenFieldEditor(const QModelIndex& index)
{
    if (!index.isValid() || !FDataSet->Active() || index.column() >= FDataSet->FieldCount())
        return;
    const TFieldEditorKind kind = FieldEditorKindOf(FDataSet->Fields(index.column()).DataType);
    if (kind == TFieldEditorKind::None)
        return;
    try {
        if (FDataSet->RecNo() != index.row() + 1 &&
            !LeaveRecord([&] { FDataSet->SetRecNo(index.row() + 1); }))
            return;
        EditField(*FieldEditor(kind), dsQuery, QStr(FDataSet->Fields(index.column()).FieldName),
                  !FDataSet->CanModify(), grdData);
    } catch (const std::exception& e) {
        AddError(QStr(e.what()), true);
    }
    // The grid was disabled under the dialog, which moved the focus away; the user goes on
    // from the cell.
    grdData->setFocus(Qt::OtherFocusReason);
}

void TSqlForm::LoadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(StdStr(QStringLiteral("Can not open file ") + path + ": " + f.errorString()));
    const QByteArray bytes = f.readAll();
    SetSql(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
}

void TSqlForm::SaveFile(const QString& path)
{
    QFile f(path);
    const std::string text = edtSql->Text();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()))
        throw Exception(StdStr(QStringLiteral("Can not write file ") + path + ": " + f.errorString()));
}

void TSqlForm::ChooseLoad()
{
    const QString file = TGUIAgent::Get()->ChooseOpenFile(QStringLiteral("Open Sql File"), QString(),
                                                          QString::fromLatin1(SqlFilter), QStringLiteral("sql"), this);
    if (!file.isEmpty())
        LoadFile(file);
}

void TSqlForm::ChooseSave()
{
    const QString file = TGUIAgent::Get()->ChooseSaveFile(QStringLiteral("Save Sql"), QString(),
                                                          QString::fromLatin1(SqlFilter), QStringLiteral("sql"), this);
    if (!file.isEmpty())
        SaveFile(file);
}

void TSqlForm::ChooseFont()
{
    QFont font = grdData->font();
    if (TGUIAgent::Get()->ChooseFont(font, QStringLiteral("Font"), this))
        grdData->setFont(font);
}

bool TSqlForm::event(QEvent* event)
{
    // F5 runs the SQL wherever the focus is in this window, even where the main window
    // gives F5 to another action (both at once would fire neither).
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F5 && key->modifiers() == Qt::NoModifier) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void TSqlForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        actRunSql->trigger();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TSqlForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    // A table's data opens with the focus in its rows, a new query in the editor. The
    // opener runs the SQL right after showing the window, and a run lets events through.
    QMetaObject::invokeMethod(this, &TSqlForm::FocusWhereTheWorkIs, Qt::QueuedConnection);
}

void TSqlForm::FocusWhereTheWorkIs()
{
    if (FRunning) {
        FFocusAfterRun = true;
        return;
    }
    if (pnlGrid->isVisible() && FDataSet->Active())
        grdData->setFocus(Qt::OtherFocusReason);
    else
        edtSql->setFocus(Qt::OtherFocusReason);
}

void TSqlForm::closeEvent(QCloseEvent* event)
{
    if (DatabaseCall::Busy()) {
        // What the call uses goes with the window: the call is stopped, and the window
        // closes once it has ended.
        event->ignore();
        DatabaseCall::StopCall();
        DatabaseCall::WhenIdle(this, [this] { close(); });
        return;
    }
    if (!CanClose()) {
        event->ignore();
        return;
    }
    ++FRun;
    FCountWaitsForPaint = false;
    FCountPending = false;
    FreeRows();
    QWidget::closeEvent(event);
}
