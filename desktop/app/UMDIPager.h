// The tabs of the main window's child windows: adding a form in a new tab, the tab menu
// with "Close" and "Rename", and closing them all.
#pragma once
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QPoint;
class QTabWidget;
class QWidget;
class TTabRenameDlg;

class TMDIPager : public QObject {
    Q_OBJECT
public:
    // Makes a child form inside `sheet` (its owner) and returns it; nullptr when it
    // declined (it has then told the user why).
    using TFormCreator = std::function<QWidget*(QWidget* sheet)>;

    TMDIPager(QWidget* mainWindow, QTabWidget* pageControl);
    ~TMDIPager() override;

    // A new tab with the caption trimmed of blanks, holding a form made by `create`.
    // When making the form fails the user is told, no tab stays behind and nullptr is
    // returned.
    QWidget* AddForm(const TFormCreator& create, const QString& caption);
    // The tab at the position becomes the one under the mouse and the active one.
    void ContextPopup(const QPoint& pos);
    // Closes the tab under the mouse, unless its window declines (pending edits kept).
    void CloseTab();
    void RenameTab();
    // Closes and frees every tab, the last first; false when a window declined, which
    // stays with the tabs before it.
    bool CloseAll();

    int TabUnderMouse = -1;
    QMenu* TabMenu() const { return FTabMenu; }

private:
    QWidget* FMainWindow;
    QTabWidget* FPageControl;
    QMenu* FTabMenu;
    QAction* FCloseItem;
    QAction* FRenameItem;
    TTabRenameDlg* FRenameDlg;
};
