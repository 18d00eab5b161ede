/*
 * Keeps the views of a field editor as tabs and picks the one a record opens in. AddForm puts each
 * view on a page of the borrowed tab widget and records it in FViews at the same position, so a
 * tab index serves as a view index everywhere. For a BLOB, SelectForm probes the value and
 * activates a tab, and IndexThatHolds can later redirect to another view when the chosen one
 * cannot take the value. The page control must be set before CreateForms, and the data link before
 * a record is selected.
 */
#include "desktop/fieldeditor/UDBViewFormSelector.h"

#include "desktop/app/UQtText.h"
#include "desktop/data/UFieldDataLink.h"
#include "desktop/fieldeditor/UAlterImageDBViewForm.h"
#include "desktop/fieldeditor/UDBViewForm.h"
#include "desktop/fieldeditor/UHexDBViewForm.h"
#include "desktop/fieldeditor/UHtmlDBViewForm.h"
#include "desktop/fieldeditor/UMemoDBViewForm.h"
#include "desktop/fieldeditor/USimpleRichDBViewForm.h"
#include "desktop/fieldeditor/USourceDBViewForm.h"
#include "desktop/fieldeditor/UViewSelection.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

// Image indexes are not tab positions: the BLOB editor's JSON view has image 8 but sits in tab 4.
// Indexes without a case, such as 6 and 7, give a tab without an icon.
QIcon TabImage(int imageIndex)
{
    QStyle* s = QApplication::style();
    switch (imageIndex) {
    case 0: return s->standardIcon(QStyle::SP_FileIcon);
    case 1: return s->standardIcon(QStyle::SP_FileDialogDetailedView);
    case 2: return s->standardIcon(QStyle::SP_FileDialogContentsView);
    case 3: return s->standardIcon(QStyle::SP_DriveNetIcon);
    case 4: return s->standardIcon(QStyle::SP_DesktopIcon);
    case 5: return s->standardIcon(QStyle::SP_DriveHDIcon);
    case 8: return s->standardIcon(QStyle::SP_FileDialogInfoView);
    default: return QIcon();
    }
}

// Also null for -1, which QTabWidget::currentIndex returns when there are no tabs, so callers can
// pass that index straight in.
TDBViewForm* TDBViewFormSelector::View(int index) const
{
    return index >= 0 && index < Count() ? FViews[static_cast<size_t>(index)].View : nullptr;
}

TDBViewForm* TDBViewFormSelector::CurrentView() const
{
    return FPageControl ? View(FPageControl->currentIndex()) : nullptr;
}

void TDBViewFormSelector::AddForm(int imageIndex, const TViewFactory& create)
{
    auto* page = new QWidget;
    const int tab = FPageControl->addTab(page, TabImage(imageIndex), QString());
    TDBViewForm* view = nullptr;
    try {
        view = create(page);
    } catch (...) {
        view = nullptr;
    }
    if (!view) {
        FPageControl->setTabVisible(tab, false);
        // The empty entry keeps FViews in step with the tabs. Without it each later view would be
        // found one position too low.
        FViews.push_back(TEntry{});
        return;
    }
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    view->setVisible(true);
    FPageControl->setTabText(tab, view->Caption());
    FViews.push_back(TEntry{view->Caption(), view});
}

void TDBViewFormSelector::Activate(int index)
{
    // If tab 6 is asked for and its view is missing, the BLOB default is -1, and the loop then
    // tries 0, 1 and so on until a view exists. With no view at all the active tab is left alone.
    if (!View(index))
        index = GetDefaultIndex();
    for (int i = 0; !View(index) && i < Count(); ++i)
        index = i;
    if (View(index))
        FPageControl->setCurrentIndex(index);
}

void TDBViewFormSelector::BeforePageChange(int leaving)
{
    if (TDBViewForm* v = View(leaving))
        v->ApplyIfModified();
}

void TStringDBViewFormSelector::CreateForms()
{
    AddForm(0, [](QWidget* p) { return new TMemoDBViewForm(p); });
    Activate(0);
}

void TBinaryDBViewFormSelector::CreateForms()
{
    AddForm(5, [](QWidget* p) { return new TAlterBinaryHexDBViewForm(p); });
    Activate(0);
}

// Found by class rather than by a fixed number; it is 6 when the hex view could be made, since
// CreateForms adds it seventh, and -1 otherwise, which Activate copes with.
int TBlobDBViewFormSelector::GetDefaultIndex() const { return IndexOfView<TAlterBlobHexDBViewForm>(); }

void TBlobDBViewFormSelector::CreateForms()
{
    AddForm(0, [](QWidget* p) { return new TMemoDBViewForm(p); });
    AddForm(1, [](QWidget* p) { return new TSimpleRichDBViewForm(p); });
    AddForm(2, [](QWidget* p) { return new TXmlDBViewForm(p); });
    AddForm(3, [](QWidget* p) { return new THtmlDBViewForm(p); });
    AddForm(8, [](QWidget* p) { return new TJsonDBViewForm(p); });
    AddForm(4, [](QWidget* p) { return new TAlterImageDBViewForm(p); });
    AddForm(5, [](QWidget* p) { return new TAlterBlobHexDBViewForm(p); });
    Activate(0);
}

void TBlobDBViewFormSelector::BeforePageChange(int leaving)
{
    // The edits must reach the field first, because clearing the view lets go of what it shows.
    TDBViewFormSelector::BeforePageChange(leaving);
    if (TDBViewForm* v = View(leaving))
        v->ClearView();
}

int TDBViewFormSelector::IndexOfKind(TViewKind kind) const
{
    for (int i = 0; i < Count(); ++i)
        if (View(i) && View(i)->Kind() == kind)
            return i;
    return -1;
}

int TDBViewFormSelector::IndexThatHolds(int index, QString& note) const
{
    note.clear();
    TDBViewForm* view = View(index);
    TEditField* f = FDataLink ? FDataLink->Field() : nullptr;
    // Hex and image views, and null values, stay where they are without the value being measured
    // or read.
    if (!view || !f || view->Kind() == TViewKind::Hex || view->Kind() == TViewKind::Image ||
        FieldValueIsNull(FDataLink))
        return index;
    // A value larger than the view takes is not read for the choice.
    std::optional<std::string> value;
    std::string why;
    // The callback reads the whole value at most once, and only if ViewThatHolds asks for it. The
    // string_view it returns points into `value`, so it is good only during this call. An empty
    // `why` afterwards means that the current view can take the value.
    const TViewKind kind = ViewThatHolds(view->Kind(), f->DataSize(), [&]() -> std::string_view {
        if (!value)
            value = f->AsBytes();
        return *value;
    }, why);
    const int to = IndexOfKind(kind);
    if (why.empty())
        return index;
    if (to < 0) {
        // No other view to take it (the string editor): the view shows its head.
        view->ShowOnlyHead(QStr(why));
        return index;
    }
    note = "shown in " + View(to)->Caption() + ": the " + view->Caption() + " view cannot lay out " + QStr(why) +
           " in time";
    return to;
}

void TBlobDBViewFormSelector::SelectForm()
{
    TEditField* f = FDataLink ? FDataLink->Field() : nullptr;
    if (!f) {
        Activate(GetDefaultIndex());
        return;
    }
    TEditableQuery* ds = FDataLink->DataSet();
    TValueProbe probe;
    probe.Null = FieldValueIsNull(FDataLink);
    probe.Size = f->DataSize();
    if (!probe.Null) {
        // Only the head is read: a value the dataset keeps by key is not fetched for it.
        if (!FDataLink->Editing() && ds->CurrentRow() >= 0)
            probe.Head = ds->CellBytes(ds->CurrentRow(), f->Index(), PictureHeadBytes);
        else
            probe.Head = f->Range(0, PictureHeadBytes);
        // Reads the end of the value on demand. The start is clamped: a value of 100 bytes,
        // shorter than the tail length, is read from offset 0 rather than from a negative one. The
        // lambda holds references to locals, so the probe must not outlive this method.
        probe.Tail = [f, &probe] {
            const int64_t tail = static_cast<int64_t>(XmlTailBytes);
            return f->Range(static_cast<uint64_t>(std::max<int64_t>(0, probe.Size - tail)), XmlTailBytes);
        };
        // The head is checked first, so only a likely picture is loaded in full. The image view
        // then does a trial load and is cleared again; the value is shown later, when the form
        // hands the link to the current view.
        probe.IsPicture = [this, &probe] {
            auto* image = ViewOfClass<TAlterImageDBViewForm>();
            if (!image || !LooksLikePicture(probe.Head))
                return false;
            image->SetDataLink(FDataLink);
            const bool loaded = image->ImageLoaded();
            image->ClearView();
            return loaded;
        };
    }
    const int index = IndexOfKind(SelectBlobView(f->DataType, probe));
    Activate(index < 0 ? GetDefaultIndex() : index);
}
