/*
 * Lays out the field editor dialog and carries its commands to the view in front. The constructor
 * builds the actions, menus, tool bar, tabs and status bar, then hands the tabs and the Prior and
 * Next actions to the base form. Load and Save run on the current view, after which RecordShown
 * rewrites the status text and the view's one-time note is appended. That order matters, because
 * RecordShown replaces the whole message.
 */
#include "desktop/fieldeditor/UCommonFieldEditForm.h"

#include "desktop/app/UGUIAgent.h"
#include "desktop/data/UDatabaseCall.h"
#include "desktop/data/UFieldDataLink.h"
#include "desktop/fieldeditor/UDBViewForm.h"

#include <QAction>
#include <QApplication>
#include <QLocale>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TCommonFieldEditForm::TCommonFieldEditForm(QWidget* parent) : TFieldEditForm(parent)
{
    setObjectName("CommonFieldEditForm");
    setWindowTitle("Field Data Editor");
    setSizeGripEnabled(true);
    QStyle* st = style();

    FLoad = new QAction(st->standardIcon(QStyle::SP_DialogOpenButton), "&Load", this);
    FLoad->setObjectName("acLoad");
    FLoad->setToolTip("Load form file");
    FLoad->setShortcut(QKeySequence::Open);
    auto* save = new QAction(st->standardIcon(QStyle::SP_DialogSaveButton), "&Save", this);
    save->setObjectName("acSave");
    save->setToolTip("Save to file");
    save->setShortcut(QKeySequence::Save);
    // Both reach the value, which a view's read holds meanwhile.
    DatabaseCall::DisableWhileBusy(FLoad);
    DatabaseCall::DisableWhileBusy(save);
    // Prior and Next start disabled and get no handler here; they are passed to the base form at
    // the end of the constructor.
    auto* prior = new QAction(st->standardIcon(QStyle::SP_ArrowUp), "Prior", this);
    prior->setObjectName("actPrior");
    prior->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    prior->setEnabled(false);
    auto* next = new QAction(st->standardIcon(QStyle::SP_ArrowDown), "Next", this);
    next->setObjectName("actNext");
    next->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    next->setEnabled(false);
    connect(FLoad, &QAction::triggered, this, &TCommonFieldEditForm::OnLoad);
    connect(save, &QAction::triggered, this, &TCommonFieldEditForm::OnSave);

    auto* menu = new QMenuBar(this);
    QMenu* file = menu->addMenu("&File");
    file->setObjectName("File1");
    file->addAction(FLoad);
    file->addAction(save);
    QMenu* edit = menu->addMenu("&Edit");
    edit->setObjectName("Edit1");
    struct TEditItem {
        const char* Name;
        const char* Text;
        QKeySequence Keys;
        const char* Slot;
    };
    // The last column is the name of a slot, called by name on whichever control has the focus, so
    // one table serves different kinds of editor.
    const TEditItem items[] = {{"EditCut1", "Cu&t", QKeySequence::Cut, "cut"},
                               {"EditCopy1", "&Copy", QKeySequence::Copy, "copy"},
                               {"EditPaste1", "&Paste", QKeySequence::Paste, "paste"},
                               {"EditSelectAll1", "Select &All", QKeySequence::SelectAll, "selectAll"},
                               {"EditUndo1", "&Undo", QKeySequence::Undo, "undo"}};
    for (const TEditItem& it : items) {
        QAction* a = edit->addAction(it.Text);
        a->setObjectName(it.Name);
        a->setShortcut(it.Keys);
        // The focused control has its own keys; the menu item serves the mouse.
        a->setShortcutContext(Qt::WidgetShortcut);
        // The pointer is copied out because the table ends with the constructor, while the string
        // literal it points to lives on for the later clicks.
        const char* slot = it.Slot;
        connect(a, &QAction::triggered, this, [this, slot] { EditCommand(slot); });
    }
    QMenu* view = menu->addMenu("&View");
    view->setObjectName("View1");
    QAction* font = view->addAction("&Font");
    font->setObjectName("mniFont");
    connect(font, &QAction::triggered, this, &TCommonFieldEditForm::OnFont);
    FSearchMenu = menu->addMenu("&Search");
    FSearchMenu->setObjectName("Search1");
    const char* searchNames[3] = {"mniSearchFind", "mniSearchFindNext", "mniSearchReplace"};
    const char* searchTexts[3] = {"&Find", "Find &Next", "&Replace"};
    const char* buttonNames[3] = {"btnSearchFind", "btnSearchFindNext", "btnSearchReplace"};
    const QStyle::StandardPixmap searchIcons[3] = {QStyle::SP_FileDialogContentsView, QStyle::SP_ArrowForward,
                                                   QStyle::SP_BrowserReload};

    FToolBar = new QToolBar(this);
    FToolBar->setObjectName("ToolBar1");
    FToolBar->setAccessibleName(QStringLiteral("Value tool bar"));
    FToolBar->setIconSize(QSize(20, 20));
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FToolBar->addAction(FLoad);
    FToolBar->addAction(save);
    // The tool bar creates a button for an action when the action is added, so the button can be
    // looked up and named only after that.
    FToolBar->widgetForAction(FLoad)->setObjectName("tbOpen");
    FToolBar->widgetForAction(save)->setObjectName("tbSave");
    // Each search command is one action shared by its tool button and its menu item, so enabling
    // or disabling the action changes both. They start disabled.
    for (int i = 0; i < 3; ++i) {
        FSearchItems[i] = new QAction(st->standardIcon(searchIcons[i]), searchTexts[i], this);
        FSearchItems[i]->setObjectName(searchNames[i]);
        FSearchItems[i]->setEnabled(false);
        FSearchButtons[i] = new QToolButton(FToolBar);
        FSearchButtons[i]->setObjectName(buttonNames[i]);
        FSearchButtons[i]->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        FSearchButtons[i]->setDefaultAction(FSearchItems[i]);
        FToolBar->addWidget(FSearchButtons[i]);
        FSearchMenu->addAction(FSearchItems[i]);
    }
    FToolBar->addSeparator();
    FToolBar->addAction(prior);
    FToolBar->addAction(next);
    FToolBar->widgetForAction(prior)->setObjectName("tbPrior");
    FToolBar->widgetForAction(next)->setObjectName("tbNext");

    auto* pages = new QTabWidget(this);
    pages->setObjectName("pgcData");
    pages->setDocumentMode(true);
    pages->setAccessibleName("Views");
    FStatusBar = new QStatusBar(this);
    FStatusBar->setObjectName("StatusBar1");
    // The dialog has a size grip of its own, switched on above, so the status bar's would be a
    // second one.
    FStatusBar->setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A dialog has no built-in place for a menu bar as a main window has; the layout keeps it
    // above the other widgets.
    layout->setMenuBar(menu);
    layout->addWidget(FToolBar);
    layout->addWidget(pages, 1);
    layout->addWidget(FStatusBar);
    resize(688, 426);
    setMinimumSize(360, 240);

    // Done last, when the tabs and both actions are complete and in the layout.
    SetPageControl(pages);
    SetPriorAction(prior);
    SetNextAction(next);
}

// Hides only the row of headers; the pages stay, and the current one remains visible.
void TCommonFieldEditForm::HideTabs() { PageControl()->tabBar()->hide(); }

// A view may take a file into the field and yet leave it unshown because it is too much to lay
// out; ShowLoadedValue then deals with it. The size text is renewed after that, and the note is
// added last, since it extends the message RecordShown has just set. The note is taken from the
// view that did the loading, even if another is in front by then.
void TCommonFieldEditForm::OnLoad()
{
    if (TDBViewForm* v = CurrentView()) {
        v->LoadFromFile();
        if (v->TakeLoadedUnshown())
            ShowLoadedValue(v);
        RecordShown();
        ShowStatusNote(v->TakeStatusNote());
    }
}

// The number is grouped as the user's locale does it. Only exactly 1 takes the singular, so 0
// gives "0 bytes", and for NULL the size is ignored.
QString TCommonFieldEditForm::ValueSizeText(bool isNull, int64_t size)
{
    if (isNull)
        return QStringLiteral("NULL");
    return QLocale().toString(static_cast<qlonglong>(size)) + (size == 1 ? " byte" : " bytes");
}

// Without a link or a field the bar is cleared. Otherwise the text is the size, followed by the
// view's note after a semicolon if there is one, as in "NULL; note". The field is not asked for
// its size when the value is NULL.
void TCommonFieldEditForm::RecordShown()
{
    TFieldDataLink* link = DataLink();
    TEditField* f = link ? link->Field() : nullptr;
    if (!f) {
        FStatusBar->clearMessage();
        return;
    }
    const bool isNull = FieldValueIsNull(link);
    const QString note = ViewNote();
    FStatusBar->showMessage(ValueSizeText(isNull, isNull ? 0 : f->DataSize()) + (note.isEmpty() ? QString() : "; " + note));
}

// Saving leaves the size as it was, but the text is still rebuilt first: otherwise the note of an
// earlier load or save would stay and the new one would be added behind it.
void TCommonFieldEditForm::OnSave()
{
    if (TDBViewForm* v = CurrentView()) {
        v->SaveToFile();
        RecordShown();
        ShowStatusNote(v->TakeStatusNote());
    }
}

// An empty note leaves the message alone. The note is added to whatever the bar shows now, so
// calling this twice without RecordShown between would chain the notes.
void TCommonFieldEditForm::ShowStatusNote(const QString& note)
{
    if (!note.isEmpty())
        FStatusBar->showMessage(FStatusBar->currentMessage() + "   " + note);
}

void TCommonFieldEditForm::OnFont()
{
    if (TDBViewForm* v = CurrentView())
        v->ChangeFont();
}

// Acts only on a focused widget inside this dialog, so a control in another window is not touched.
// The slot is found by name at run time; a widget that has no such slot makes the call fail
// without any effect on the value.
void TCommonFieldEditForm::EditCommand(const char* slot)
{
    if (QWidget* w = QApplication::focusWidget(); w && isAncestorOf(w))
        QMetaObject::invokeMethod(w, slot);
}
