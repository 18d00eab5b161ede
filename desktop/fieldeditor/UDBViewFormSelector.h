// The view selectors of the field editor: which views (tabs) a dialog holds for a kind of
// field, and which of them shows each record first.
#pragma once
#include <QString>

#include "desktop/fieldeditor/UViewSelection.h"

#include <functional>
#include <vector>

class QTabWidget;
class TAlterImageDBViewForm;
class TDBViewForm;
class TFieldDataLink;
class QWidget;

class TDBViewFormSelector {
public:
    virtual ~TDBViewFormSelector() = default;
    void SetDataLink(TFieldDataLink* link) { FDataLink = link; }
    TFieldDataLink* DataLink() const { return FDataLink; }
    // Borrowed; the views become children of its pages.
    void SetPageControl(QTabWidget* pages) { FPageControl = pages; }
    QTabWidget* PageControl() const { return FPageControl; }

    virtual int GetDefaultIndex() const = 0;
    virtual void CreateForms() = 0;
    // Makes the tab of the view that suits the current record active.
    virtual void SelectForm() = 0;
    // Before the active tab changes from `leaving`: that view's edits go into the field.
    virtual void BeforePageChange(int leaving);
    // The view that shows the current value: the one at `index`, or when its engine could not
    // lay the value out in bounded time and memory, the text or else the hex view, with
    // `note` saying why (cleared when it stays). Without such a view it stays at `index`.
    int IndexThatHolds(int index, QString& note) const;
    // The first view of the kind, or -1.
    int IndexOfKind(TViewKind kind) const;

    int Count() const { return static_cast<int>(FViews.size()); }
    QString Caption(int index) const { return FViews.at(static_cast<size_t>(index)).Caption; }
    // nullptr for a view that could not be created.
    TDBViewForm* View(int index) const;
    TDBViewForm* CurrentView() const;
    template <class T>
    int IndexOfView() const
    {
        for (int i = 0; i < Count(); ++i)
            if (dynamic_cast<T*>(View(i)))
                return i;
        return -1;
    }
    template <class T>
    T* ViewOfClass() const
    {
        const int i = IndexOfView<T>();
        return i < 0 ? nullptr : static_cast<T*>(View(i));
    }

    using TViewFactory = std::function<TDBViewForm*(QWidget* page)>;
    // A tab with the view `create` makes; a view that cannot be made leaves its tab hidden
    // and an empty entry in its place.
    void AddForm(int imageIndex, const TViewFactory& create);

protected:
    // Makes `index` active, or the default view, or the first view that exists, when the view
    // at `index` could not be created.
    void Activate(int index);
    TFieldDataLink* FDataLink = nullptr;
    QTabWidget* FPageControl = nullptr;

private:
    struct TEntry {
        QString Caption;
        TDBViewForm* View = nullptr;
    };
    std::vector<TEntry> FViews;
};

class TStringDBViewFormSelector : public TDBViewFormSelector {
public:
    int GetDefaultIndex() const override { return 0; }
    void CreateForms() override;
    void SelectForm() override {}
};

class TBinaryDBViewFormSelector : public TDBViewFormSelector {
public:
    int GetDefaultIndex() const override { return 0; }
    void CreateForms() override;
    void SelectForm() override {}
};

class TBlobDBViewFormSelector : public TDBViewFormSelector {
public:
    int GetDefaultIndex() const override;
    void CreateForms() override;
    void SelectForm() override;
    void BeforePageChange(int leaving) override;
};

// The tab image of an image index of the dialog's tab image list.
class QIcon;
QIcon TabImage(int imageIndex);
