// The views of the field data editor: each shows the edited field's value one way, loads it
// from a file, saves it to one and, where it edits, writes its edits back into the field.
// They work on the dataset's current record through the editor's field link and never post.
#pragma once
#include <QWidget>

#include <functional>
#include <utility>

#include "desktop/fieldeditor/UViewSelection.h"

class QAction;
class QLabel;
class TEditField;
class TFieldDataLink;

class TDBViewForm : public QWidget {
    Q_OBJECT
public:
    explicit TDBViewForm(QWidget* parent = nullptr);
    virtual QString Caption() const = 0;
    // Which kind of view it is, for the choice of a view that holds a value.
    virtual TViewKind Kind() const = 0;
    // LCL form "Text|*.txt|All (*.*)|*.*".
    virtual QString GetFileFilter() const;
    virtual bool IsModified() const { return FModified; }
    virtual void ApplyToField() {}
    virtual void SetDataLink(TFieldDataLink* link);
    virtual void ClearView() {}
    virtual void SaveToFile();
    virtual void LoadFromFile();
    virtual void ChangeFont() {}

    // When IsModified, ApplyToField.
    void ApplyIfModified();
    TFieldDataLink* DataLink() const { return FDataLink; }
    bool Modified() const { return FModified; }
    // Only the text view has search actions.
    QAction* FindAction() const { return FFindAction; }
    QAction* FindNextAction() const { return FFindNextAction; }
    QAction* ReplaceAction() const { return FReplaceAction; }
    // The line above the view that says why it shows the value read-only (null until the
    // first such value).
    QLabel* ReadOnlyNotice() const { return FReadOnlyNotice; }
    // The next value goes to a view that cannot lay it out whole in bounded time (`why` says
    // what it holds), with no other view to take it: the view shows the part it can,
    // read-only. False for a view that has no such part.
    virtual bool ShowOnlyHead(const QString& why) { (void)why; return false; }
    // What the last load or save did to the bytes that the user should know of, for the
    // status bar; empty when nothing. Taken once.
    QString TakeStatusNote();
    // The last LoadFromFile put into the field more than this view lays out in time, and left
    // it unshown for the editor to show where it fits. Taken once.
    bool TakeLoadedUnshown() { return std::exchange(FLoadedUnshown, false); }

protected:
    TEditField* Field() const;
    // The view may not change the value: no link, a read-only link or dataset.
    bool ReadOnlyView() const;
    // Without reading the value (the dataset's own IsNull reads a large one whole).
    bool FieldIsNull() const;
    // The whole value (one copy, read by key when the dataset keeps only its head).
    std::string FieldBytes() const;
    QString ChooseOpen() const;
    QString ChooseSave() const;
    void ShowSaved(const QString& path) const;
    // The whole file, or "Unable to open file ..." raised.
    static QByteArray ReadFileOrRaise(const QString& path);
    // The bytes as the whole file, or "Unable to write file ..." raised.
    static void WriteFileOrRaise(const QString& path, const QByteArray& bytes);
    // The file read whole into the field as it is, the record put into edit state only then;
    // "Unable to open file ..." or "Unable to read file ..." raised, the record untouched.
    void LoadFieldOrRaise(const QString& path);
    // A long call the dialog waits on (a file read, a value read from the database): run
    // off the GUI thread under the busy cursor; Escape calls `stop`.
    static void RunWaited(const std::function<void()>& work, const std::function<void()>& stop);
    // The user's file into the field as it is; false when the choice was cancelled.
    bool LoadBlobFromFile();
    bool SaveBlobToFile();
    // Shows the reason above the view, or hides the line when it is empty.
    void ShowReadOnlyReason(const QString& reason);
    // Whether this view lays out the value just loaded into the field in time, by the rule
    // a value opened is shown by; when not, the view is to leave it unshown.
    bool LoadedValueFits();

    TFieldDataLink* FDataLink = nullptr;
    bool FModified = false;
    QAction* FFindAction = nullptr;
    QAction* FFindNextAction = nullptr;
    QAction* FReplaceAction = nullptr;
    QString FStatusNote;

private:
    QLabel* FReadOnlyNotice = nullptr;
    bool FLoadedUnshown = false;
};

// Whether the link's field is NULL, reading no more than the dataset keeps in memory.
bool FieldValueIsNull(TFieldDataLink* link);
