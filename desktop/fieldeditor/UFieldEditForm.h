// The dialog of the field data editor without its layout: the record it shows, moving to the
// prior or next record, and what happens to the edits when it closes or moves.
#pragma once
#include <QDialog>

class QAction;
class QMenu;
class QTabWidget;
class QToolButton;
class TDBViewForm;
class TDBViewFormSelector;
class TFieldDataLink;

class TFieldEditForm : public QDialog {
    Q_OBJECT
public:
    explicit TFieldEditForm(QWidget* parent = nullptr);
    virtual void SetDataLink(TFieldDataLink* link) { FDataLink = link; }
    // Hands the selector the page control and has it create its views.
    void SetSelector(TDBViewFormSelector* selector);
    // Shows the dialog modally on the link's field; false, showing nothing, without one.
    bool Execute();

    TDBViewForm* CurrentView() const;
    QTabWidget* PageControl() const { return FPageControl; }

    void PriorRecord();
    void NextRecord();

protected:
    void SetPageControl(QTabWidget* pages);
    void SetPriorAction(QAction* action);
    void SetNextAction(QAction* action);
    void done(int result) override;
    void LoadCurrentRecord();
    void UpdateNavigation();
    void UpdateSearchActions();
    // After a record was shown or the field was loaded from a file.
    virtual void RecordShown() {}
    // A value loaded from a file that the view left unshown, shown where it fits, as a record is.
    void ShowLoadedValue(TDBViewForm* view);
    // Why the value is shown in another view than the one chosen; empty when it is not.
    QString ViewNote() const { return FViewNote; }
    TFieldDataLink* DataLink() const { return FDataLink; }

    QAction* FLoad = nullptr;
    QMenu* FSearchMenu = nullptr;
    QAction* FSearchItems[3] = {};   // the menu's own, disabled, items
    QToolButton* FSearchButtons[3] = {};

private:
    void ShowRecord();
    // The view's edits into the field, then "Save Changes?" when the record is being edited.
    // False when the record could not be posted: the dialog stays as it is.
    bool FinishRecord();
    bool PostOrCancel();
    void Move(bool forward);
    // Hands the value to the current view, or to the view that can hold it.
    void ShowInView();
    TFieldDataLink* FDataLink = nullptr;
    TDBViewFormSelector* FSelector = nullptr;
    QTabWidget* FPageControl = nullptr;
    QAction* FPrior = nullptr;
    QAction* FNext = nullptr;
    int FShownPage = -1;
    bool FLoadingRecord = false;
    QString FViewNote;
};
