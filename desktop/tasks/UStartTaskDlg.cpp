/*
 * Builds the start dialog, in which a click either triggers an action of the main form or opens a
 * recently saved task file. The constructor creates the links and the drop-down menus, fills the
 * menus through LoadRecentTasks, and then connects the signals. The dialog does no task work of
 * its own: it calls the main form and accepts once that call returns. The recent files come from
 * the session manager's list, split by file extension into one menu for each kind of task.
 */
#include "desktop/tasks/UStartTaskDlg.h"

#include "core/UAppDataFolder.h"
#include "core/UMRUList.h"
#include "core/USysUtils.h"
#include "desktop/app/UDesktopSettings.h"
#include "desktop/app/UMainForm.h"
#include "desktop/app/UQtText.h"
#include "desktop/tasks/USessionManager.h"
#include "desktop/tasks/UTaskWidgets.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// Lines are kept as full paths. For ".ilt", "/a/x.ilt" is taken, while "/a/x.ILT" and "/a/x.elt"
// are left out.
TStringList RecentTasksOfKind(const TStringList& savedTasks, const std::string& ext)
{
    TStringList out;
    for (const std::string& line : savedTasks)
        if (ExtractFileExt(line) == ext)
            out.push_back(line);
    return out;
}

// "/a/R&D.ilt" becomes "/a/R&&D.ilt", which the menu draws with a single "&". The result is for
// display; it must not be used to open the file.
QString MenuCaptionOfPath(const QString& path)
{
    QString caption = path;
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return caption;
}

TStartTaskDlg::TStartTaskDlg(TMainForm* mainForm, QWidget* parent) : QDialog(parent), FMainForm(mainForm)
{
    setObjectName(QStringLiteral("StartTaskDlg"));
    setWindowTitle(QStringLiteral("Start a task - Vendrakolith"));

    auto bold = [this](const QString& text) {
        auto* l = new QLabel(text, this);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    auto link = [this](const char* name, const QString& caption) {
        return new TLinkButton(QString::fromLatin1(name), caption, this);
    };
    const QString importLob = QStringLiteral("Import LOB From Files");
    const QString exportLob = QStringLiteral("Export LOB To Files");
    const QString importString = QStringLiteral("Import String From Files");
    const QString exportString = QStringLiteral("Export String To Files");
    alblNewImportLob = link("alblNewImportLob", importLob);
    alblNewExportLob = link("alblNewExportLob", exportLob);
    alblNewImportString = link("alblNewImportString", importString);
    alblNewExportString = link("alblNewExportString", exportString);
    alblLoadImportLobTask = link("alblLoadImportLobTask", importLob);
    alblLoadExportLobTask = link("alblLoadExportLobTask", exportLob);
    alblLoadImportStringTask = link("alblLoadImportStringTask", importString);
    alblLoadExportStringTask = link("alblLoadExportStringTask", exportString);
    // Both columns show the same captions; a screen reader, which reads one link at a
    // time, needs to hear which column it is in.
    for (TLinkButton* b : {alblLoadImportLobTask, alblLoadExportLobTask, alblLoadImportStringTask,
                           alblLoadExportStringTask})
        b->setAccessibleName(QStringLiteral("Load saved ") + b->text().remove('&') + QStringLiteral(" task"));
    // The menu comes back through the reference, so the pm... members are set before
    // LoadRecentTasks uses them. The button is the menu's parent and frees it.
    auto recent = [this](const char* name, const char* menuName, const QString& kind, QMenu*& menu) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setArrowType(Qt::DownArrow);
        // With InstantPopup a press opens the menu at once; the button has no click action to
        // connect.
        b->setPopupMode(QToolButton::InstantPopup);
        b->setAccessibleName(QStringLiteral("Recent ") + kind + QStringLiteral(" tasks"));
        b->setToolTip(b->accessibleName());
        menu = new QMenu(b);
        menu->setObjectName(QString::fromLatin1(menuName));
        b->setMenu(menu);
        return b;
    };
    cbbImportLobTasks = recent("cbbImportLobTasks", "pmImportLobTasks", importLob, pmImportLobTasks);
    cbbExportLobTasks = recent("cbbExportLobTasks", "pmExportLobTasks", exportLob, pmExportLobTasks);
    cbbImportStringTasks = recent("cbbImportStringTasks", "pmImportStringTasks", importString, pmImportStringTasks);
    cbbExportStringTasks = recent("cbbExportStringTasks", "pmExportStringTasks", exportString, pmExportStringTasks);
    chkNotShow = new QCheckBox(QStringLiteral("&Do not show on start"), this);
    chkNotShow->setObjectName(QStringLiteral("chkNotShow"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->addWidget(bold(QStringLiteral("Start New Task")), 0, 0);
    grid->addWidget(bold(QStringLiteral("Load Saved Task")), 0, 1, 1, 2);
    // Each row ties a "new" link to the "load" link and recent-files button of the same kind, so
    // the two columns cannot drift apart. Row 0 holds the headings, hence the count from 1.
    const QList<std::pair<TLinkButton*, std::pair<TLinkButton*, QToolButton*>>> rows = {
        {alblNewImportLob, {alblLoadImportLobTask, cbbImportLobTasks}},
        {alblNewExportLob, {alblLoadExportLobTask, cbbExportLobTasks}},
        {alblNewImportString, {alblLoadImportStringTask, cbbImportStringTasks}},
        {alblNewExportString, {alblLoadExportStringTask, cbbExportStringTasks}}};
    int row = 1;
    for (const auto& r : rows) {
        grid->addWidget(r.first, row, 0);
        grid->addWidget(r.second.first, row, 1);
        grid->addWidget(r.second.second, row, 2);
        ++row;
    }
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(chkNotShow);
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(12);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // FormCreate
    LoadRecentTasks();
    // The box says "do not show" while the setting says "show", so the value is turned round here
    // and again when it is stored.
    chkNotShow->setChecked(!ShowTaskListOnLaunch());

    // Each choice is the main window's own; the dialog closes when the form it opened has.
    auto then = [this](QAbstractButton* b, std::function<void()> run) {
        // The choice runs to its end before the dialog is accepted. If run() opens a modal form,
        // this dialog stays until that form is closed.
        connect(b, &QAbstractButton::clicked, this, [this, run] {
            run();
            accept();
        });
    };
    // Without a main form the links stay unconnected, and the dialog can still be shown and
    // closed.
    if (FMainForm) {
        then(alblNewImportLob, [this] { FMainForm->actImportLob->trigger(); });
        then(alblNewExportLob, [this] { FMainForm->actExportLob->trigger(); });
        then(alblNewImportString, [this] { FMainForm->actImportString->trigger(); });
        then(alblNewExportString, [this] { FMainForm->actExportString->trigger(); });
        then(alblLoadImportLobTask, [this] { FMainForm->actOpenImportLobTask->trigger(); });
        then(alblLoadExportLobTask, [this] { FMainForm->actOpenExportLobTask->trigger(); });
        then(alblLoadImportStringTask, [this] { FMainForm->actOpenImportStringTask->trigger(); });
        then(alblLoadExportStringTask, [this] { FMainForm->actOpenExportStringTask->trigger(); });
    }
    // clicked comes from the user's action and not from setChecked, so showing the stored value
    // above does not write the setting again.
    connect(chkNotShow, &QCheckBox::clicked, this,
            [](bool checked) { SetShowTaskListOnLaunch(!checked); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

// May be called again at any time after the menus exist, because each menu is emptied before it is
// filled.
void TStartTaskDlg::LoadRecentTasks()
{
    const TStringList saved = GetSessionManager()->SavedTasks().Lines();
    // Adding a kind of task means one more row here, with its menu, its extension including the
    // dot, and the main form method that opens such a file.
    const struct {
        QMenu* Menu;
        const char* Ext;
        void (TMainForm::*Open)(const QString&);
    } kinds[] = {{pmImportLobTasks, ".ilt", &TMainForm::OpenImportLobTaskFile},
                 {pmExportLobTasks, ".elt", &TMainForm::OpenExportLobTaskFile},
                 {pmImportStringTasks, ".ist", &TMainForm::OpenImportStringTaskFile},
                 {pmExportStringTasks, ".est", &TMainForm::OpenExportStringTaskFile}};
    for (const auto& kind : kinds) {
        // clear() deletes the actions the menu owns, and their connections go with them, so a
        // reload leaves no old entry that could fire.
        kind.Menu->clear();
        for (const std::string& line : RecentTasksOfKind(saved, kind.Ext)) {
            const QString file = QStr(line);
            // The caption has its "&" doubled, but the handler captures the unchanged path in
            // file.
            QAction* item = kind.Menu->addAction(MenuCaptionOfPath(file));
            // The method pointer is copied because the handler runs long after this function has
            // returned, when the table and the loop variable are gone.
            auto open = kind.Open;
            // A null main form opens nothing, but the dialog still closes.
            connect(item, &QAction::triggered, this, [this, file, open] {
                if (FMainForm)
                    (FMainForm->*open)(file);
                accept();
            });
        }
    }
}
