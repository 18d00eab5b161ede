/*
 * Gives the field editor's views their shared ways of reading a value, moving it to and from files
 * and telling the user about it. Loading asks for a path, reads the file completely and only then
 * puts the record into edit state and sets the field; saving lets the field write itself. Both
 * long transfers go through RunWaited, which keeps them off the GUI thread and lets them be
 * stopped. Failures are raised as exceptions, while a cancelled choice is reported by a false
 * result.
 */
#include "desktop/fieldeditor/UDBViewForm.h"

#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UQtText.h"
#include "desktop/app/UUIHelpers.h"
#include "desktop/data/UFieldDataLink.h"
#include "desktop/data/UDatabaseCall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>

TDBViewForm::TDBViewForm(QWidget* parent) : QWidget(parent) {}

QString TDBViewForm::GetFileFilter() const { return QStringLiteral("All (*.*)|*.*"); }

void TDBViewForm::SetDataLink(TFieldDataLink* link) { FDataLink = link; }

void TDBViewForm::ApplyIfModified()
{
    if (IsModified())
        ApplyToField();
}

TEditField* TDBViewForm::Field() const { return FDataLink ? FDataLink->Field() : nullptr; }

// A missing link counts as read-only, so a false answer also tells the caller that FDataLink can
// be used.
bool TDBViewForm::ReadOnlyView() const { return !FDataLink || !FDataLink->CanModify(); }

bool TDBViewForm::FieldIsNull() const
{
    return FieldValueIsNull(FDataLink);
}

// Outside editing, the dataset's cell for the current row is asked, which avoids fetching a large
// value. While the record is being edited, or when there is no current row, the field itself
// answers. No link or no field counts as NULL.
bool FieldValueIsNull(TFieldDataLink* link)
{
    TEditField* f = link ? link->Field() : nullptr;
    if (!f)
        return true;
    TEditableQuery* ds = link->DataSet();
    if (!link->Editing() && ds->CurrentRow() >= 0)
        return ds->CellIsNull(ds->CurrentRow(), f->Index());
    return f->IsNull();
}

// No field gives an empty string, just as an empty value does; FieldIsNull is what tells NULL from
// empty.
std::string TDBViewForm::FieldBytes() const
{
    TEditField* f = Field();
    return f ? f->AsBytes() : std::string();
}

QString TDBViewForm::ChooseOpen() const
{
    return TGUIAgent::Get()->ChooseOpenFile(QString(), QString(), GetFileFilter(), QString(), window());
}

QString TDBViewForm::ChooseSave() const
{
    return TGUIAgent::Get()->ChooseSaveFile(QString(), QString(), GetFileFilter(), QString(), window());
}

namespace {

// A FIFO or a device would hold the window until something writes to it, or for ever.
void RequireRegularFile(const QString& path)
{
    // With an error code these calls report trouble without throwing. A path that does not exist
    // passes here, and the open that follows raises the error for it.
    std::error_code ec;
    const std::filesystem::path p(StdStr(path));
    if (std::filesystem::exists(p, ec) && !std::filesystem::is_regular_file(p, ec))
        throw std::runtime_error("Unable to open file \"" + StdStr(path) + "\": it is not a regular file");
}

// The file whole, read in pieces so that `stop` ends the read between two of them.
std::string ReadWholeFile(const QString& path, const std::atomic<bool>& stop)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Unable to open file \"" + StdStr(path) + "\"");
    const qint64 size = file.size();
    std::string bytes(static_cast<size_t>(size), '\0');
    // A piece is 16 MiB, so a file of 40 MiB is read as 16, 16 and 8, and the stop flag is looked
    // at before each. An empty file skips the loop and gives an empty string.
    constexpr qint64 Piece = 16 << 20;
    for (qint64 done = 0; done < size;) {
        if (stop)
            throw std::runtime_error("Loading the file \"" + StdStr(path) + "\" was stopped");
        // Nothing read before the expected size is reached means an error or a file that has
        // shrunk; going on would loop without progress.
        const qint64 n = file.read(bytes.data() + done, std::min(Piece, size - done));
        if (n <= 0)
            throw std::runtime_error("Unable to read file \"" + StdStr(path) + "\"");
        done += n;
    }
    // A file that changed its size while read is not taken for what it was.
    if (!file.read(1).isEmpty())
        throw std::runtime_error("Unable to read file \"" + StdStr(path) + "\"");
    return bytes;
}

}  // namespace

QByteArray TDBViewForm::ReadFileOrRaise(const QString& path)
{
    RequireRegularFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Unable to open file \"" + StdStr(path) + "\"");
    return file.readAll();
}

void TDBViewForm::LoadFieldOrRaise(const QString& path)
{
    RequireRegularFile(path);
    std::string bytes;
    // Atomic because one thread sets it while another reads it.
    std::atomic<bool> stop{false};
    // Hundreds of megabytes take a while to read: off the GUI thread, Escape ends it.
    RunWaited([&] { bytes = ReadWholeFile(path, stop); }, [&stop] { stop = true; });
    // Reached only with the whole file in memory, so a failed or stopped read has not touched the
    // record. The link and the field are used unchecked: callers make sure of both first, as
    // LoadBlobFromFile does.
    FDataLink->Edit();
    Field()->SetAsBytes(std::move(bytes));
}

void TDBViewForm::RunWaited(const std::function<void()>& work, const std::function<void()>& stop)
{
    DatabaseCall::TCall call;
    call.Cancel = stop;
    DatabaseCall::Run(work, call);
}

void TDBViewForm::WriteFileOrRaise(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // The order of the tests matters: nothing is written unless the open succeeded. The flush
    // belongs to the check because QFile buffers, and an error such as a full disk may show only
    // when the buffer is written out.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw std::runtime_error("Unable to write file \"" + StdStr(path) + "\"");
}

void TDBViewForm::ShowSaved(const QString& path) const
{
    TGUIAgent::Get()->ShowMessage("File " + QDir::toNativeSeparators(path) + " saved.", QMessageBox::Information,
                                  QString(), window());
}

// False means no field or a cancelled choice; a failed write is not reported this way but leaves
// as an exception, before the message about success.
bool TDBViewForm::SaveBlobToFile()
{
    TEditField* f = Field();
    if (!f)
        return false;
    const QString path = ChooseSave();
    if (path.isEmpty())
        return false;
    // A stored value is read from the database to be written: off the GUI thread too.
    TEditableQuery* ds = FDataLink->DataSet();
    RunWaited([f, &path] { f->SaveToFile(StdStr(path)); }, [ds] { ds->StopRunning(); });
    ShowSaved(path);
    return true;
}

bool TDBViewForm::LoadBlobFromFile()
{
    TEditField* f = Field();
    if (!f)
        return false;
    const QString path = ChooseOpen();
    if (path.isEmpty())
        return false;
    LoadFieldOrRaise(path);
    return true;
}

// Runs the selection rule on the value now in the field and takes a non-empty reason as "does not
// fit". The answer is also kept for TakeLoadedUnshown. Without a field there is nothing to hold
// back, so it fits.
bool TDBViewForm::LoadedValueFits()
{
    TEditField* f = Field();
    if (!f)
        return true;
    std::optional<std::string> value;
    std::string why;
    // The bytes are fetched only if the rule asks for them, and at most once. They are kept
    // outside the callback because it returns a view into them, which must stay valid after it
    // returns.
    ViewThatHolds(Kind(), f->DataSize(), [&]() -> std::string_view {
        if (!value)
            value = f->AsBytes();
        return *value;
    }, why);
    FLoadedUnshown = !why.empty();
    return !FLoadedUnshown;
}

QString TDBViewForm::TakeStatusNote() { return std::exchange(FStatusNote, QString()); }

// The label is created on the first reason and reused afterwards, so views that never need it have
// none. It goes in at position 0 of the view's vertical layout, above what is already there.
void TDBViewForm::ShowReadOnlyReason(const QString& reason)
{
    if (reason.isEmpty()) {
        if (FReadOnlyNotice)
            FReadOnlyNotice->hide();
        return;
    }
    if (!FReadOnlyNotice) {
        FReadOnlyNotice = new QLabel(this);
        FReadOnlyNotice->setObjectName("lblReadOnlyNotice");
        FReadOnlyNotice->setTextFormat(Qt::PlainText);
        FReadOnlyNotice->setWordWrap(true);
        FReadOnlyNotice->setContentsMargins(6, 4, 6, 4);
        if (auto* box = qobject_cast<QVBoxLayout*>(layout()))
            box->insertWidget(0, FReadOnlyNotice);
    }
    FReadOnlyNotice->setText("Read-only in this view: " + reason + ".");
    FReadOnlyNotice->show();
}

void TDBViewForm::SaveToFile() { SaveBlobToFile(); }

void TDBViewForm::LoadFromFile() { LoadBlobFromFile(); }
