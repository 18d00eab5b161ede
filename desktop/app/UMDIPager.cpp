/*
 * Puts a form into a page of its own in the page control, and renames, closes and frees such
 * pages. AddForm builds a sheet, lets the caller's function make the form inside it and hands the
 * sheet over as a tab. TabUnderMouse is the state the tab commands share: the right click, the
 * close button and the shortcut set it, then CloseTab or RenameTab reads it. A page goes only
 * after its windows agreed to close, and while a database call runs the closing is put off until
 * the call has ended.
 */
#include "desktop/app/UMDIPager.h"

#include "core/ULog.h"
#include "desktop/app/UDesktopSettings.h"
#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UQtText.h"
#include "desktop/app/UTabRenameDlg.h"
#include "desktop/data/UDatabaseCall.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

TMDIPager::TMDIPager(QWidget* mainWindow, QTabWidget* pageControl)
    : FMainWindow(mainWindow), FPageControl(pageControl)
{
    QTabBar* bar = FPageControl->tabBar();
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    // ContextPopup has to run first, since the menu's items act on the TabUnderMouse it sets. A
    // click beside the tabs gives -1, and no menu opens.
    connect(bar, &QTabBar::customContextMenuRequested, this, [this, bar](const QPoint& pos) {
        ContextPopup(pos);
        if (TabUnderMouse >= 0)
            FTabMenu->popup(bar->mapToGlobal(pos));
    });
    FPageControl->setTabsClosable(true);
    // The button may sit on a tab that is not the current one, so its index is passed on through
    // TabUnderMouse.
    connect(FPageControl, &QTabWidget::tabCloseRequested, this, [this](int index) {
        TabUnderMouse = index;
        CloseTab();
    });

    FTabMenu = new QMenu(mainWindow);
    FTabMenu->setObjectName(QStringLiteral("pmTab"));
    FCloseItem = FTabMenu->addAction(QStringLiteral("&Close"), this, &TMDIPager::CloseTab);
    FCloseItem->setObjectName(QStringLiteral("mniCloseTab"));
    FRenameItem = FTabMenu->addAction(QStringLiteral("&Rename"), this, &TMDIPager::RenameTab);
    FRenameItem->setObjectName(QStringLiteral("mniRenameTab"));
    FRenameDlg = new TTabRenameDlg(mainWindow);

    // The keyboard's way to close the current tab.
    auto* closeCurrent = new QAction(QStringLiteral("Close Tab"), FPageControl);
    closeCurrent->setObjectName(QStringLiteral("actCloseTab"));
    closeCurrent->setShortcut(QKeySequence::Close);
    // The key works while the focus is in the page control or a widget inside it. With no tabs
    // currentIndex() is -1, which CloseTab ignores.
    closeCurrent->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    FPageControl->addAction(closeCurrent);
    connect(closeCurrent, &QAction::triggered, this, [this] {
        TabUnderMouse = FPageControl->currentIndex();
        CloseTab();
    });
}

TMDIPager::~TMDIPager() = default;  // the menu and the dialog belong to the main window

QWidget* TMDIPager::AddForm(const TFormCreator& create, const QString& caption)
{
    // The sheet has no parent until addTab takes it over, so each early return has to delete it; a
    // form already made inside goes with it.
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("TabSheet"));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* form = nullptr;
    try {
        form = create(sheet);
    } catch (const std::exception& e) {
        TLog::GetGlobalLogger()->Error(std::string("Form create error: ") + e.what());
        delete sheet;
        const QString address = SupportEmail();
        TGUIAgent::Get()->ShowMessage(
            QStringLiteral("Form create error, please send mail to ")
                + (address.isEmpty() ? QStringLiteral("the support address") : address) + QStringLiteral("!"),
            QMessageBox::Critical, QStringLiteral("System Error"), FMainWindow);
        return nullptr;
    }
    if (!form) {
        delete sheet;
        return nullptr;
    }
    // The creator may have used another parent or made a top-level window. Both are put right
    // here, or the form would float outside its tab.
    if (form->parentWidget() != sheet)
        form->setParent(sheet);
    form->setWindowFlags(Qt::Widget);
    layout->addWidget(form);
    const int index = FPageControl->addTab(sheet, caption.trimmed());
    FPageControl->setCurrentIndex(index);
    return form;
}

void TMDIPager::ContextPopup(const QPoint& pos)
{
    TabUnderMouse = FPageControl->tabBar()->tabAt(pos);
    if (TabUnderMouse >= 0)
        FPageControl->setCurrentIndex(TabUnderMouse);
}

namespace {
// The windows of a tab are asked to close (a query window with an edited record asks the
// user); false when one of them declines.
bool CloseWindowsOf(QWidget* sheet)
{
    // Direct children only: a nested widget is part of its form and must not be closed by itself.
    // A sheet without children counts as closed.
    for (QWidget* form : sheet->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!form->close())
            return false;
    return true;
}
}  // namespace

void TMDIPager::CloseTab()
{
    if (TabUnderMouse < 0 || TabUnderMouse >= FPageControl->count())
        return;
    // Taking the index resets it to -1, so a second call without a new click closes nothing.
    const int index = std::exchange(TabUnderMouse, -1);
    QWidget* sheet = FPageControl->widget(index);
    if (DatabaseCall::Busy()) {
        // The tab's window may be the one waiting: its call is stopped, and the tab closes
        // once the call has ended.
        DatabaseCall::StopCall();
        // The sheet is remembered by a QPointer, not by index: until the call ends tabs may move,
        // and a sheet freed meanwhile makes the pointer null.
        DatabaseCall::WhenIdle(FPageControl, [this, sheet = QPointer<QWidget>(sheet)] {
            if (sheet && CloseWindowsOf(sheet)) {
                FPageControl->removeTab(FPageControl->indexOf(sheet));
                delete sheet;
            }
        });
        return;
    }
    if (!CloseWindowsOf(sheet))
        return;
    // The index is looked up again because tabs can be moved. removeTab only takes the page out,
    // so the sheet is deleted separately.
    FPageControl->removeTab(FPageControl->indexOf(sheet));
    delete sheet;
}

void TMDIPager::RenameTab()
{
    if (TabUnderMouse < 0 || TabUnderMouse >= FPageControl->count())
        return;
    const int index = TabUnderMouse;
    const QString current = FPageControl->tabText(index);
    FRenameDlg->lblCurrentName->setText(current);
    FRenameDlg->edtNewName->setText(current);
    FRenameDlg->edtNewName->selectAll();
    FRenameDlg->edtNewName->setFocus();
    // The dialog object is reused, so a true left from an earlier rename must not count for this
    // one.
    FRenameDlg->Accepted = false;
    FRenameDlg->exec();
    const QString name = FRenameDlg->edtNewName->text();
    if (FRenameDlg->Accepted && !name.trimmed().isEmpty() && index < FPageControl->count())
        FPageControl->setTabText(index, name);
}

bool TMDIPager::CloseAll()
{
    TabUnderMouse = -1;
    int n = FPageControl->count();
    // Going down keeps the lower indexes valid. With three tabs the order is 2, 1, 0; if 1
    // declines, 0 and 1 stay.
    while (n > 0) {
        --n;
        QWidget* sheet = FPageControl->widget(n);
        // The tab that asks is the one in front.
        FPageControl->setCurrentIndex(n);
        if (!CloseWindowsOf(sheet))
            return false;
        FPageControl->removeTab(FPageControl->indexOf(sheet));
        delete sheet;
    }
    return true;
}
