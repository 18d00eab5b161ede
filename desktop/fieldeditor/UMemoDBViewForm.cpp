/*
 * Shows a field's value as plain text and writes an edit back with the line ends the value came
 * with. LoadText fills the memo from the field, checks that the memo can give the text back
 * unchanged, and sets the read-only state that Replace, ReplaceAll and the search bar go by;
 * ApplyToField takes the text the other way. FLoading is true while code fills or clears the memo,
 * so that only a user's change puts the record into edit state. Saving to and loading from a file
 * work on the field's value, not on the memo's text.
 */
#include "desktop/fieldeditor/UMemoDBViewForm.h"

#include "core/UAppDataFolder.h"
#include "desktop/app/UDesktopSettings.h"
#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UQtText.h"
#include "desktop/data/UFieldDataLink.h"
#include "desktop/fieldeditor/UTextFidelity.h"
#include "desktop/fieldeditor/UViewSelection.h"

#include <QAction>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include <utility>


namespace {

// Lines ended by LF: CR LF and lone CR become LF, and the last line gets its LF.
std::string JoinLines(std::string_view text)
{
    // "a\r\nb\rc" becomes "a\nb\nc\n": each pass copies the run before a CR, adds LF and steps
    // over the CR, and over an LF right after it.
    std::string out;
    // Only the last LF can make the result longer than the input, so one reservation is enough.
    out.reserve(text.size() + 1);
    // A run without CR at a time: a file of hundreds of megabytes is not copied byte by byte.
    for (size_t i = 0; i < text.size();) {
        // With no CR left, find gives npos; the minimum turns that into the end of the text, so
        // the tail is copied and the loop ends.
        const size_t cr = std::min(text.find('\r', i), text.size());
        out.append(text, i, cr - i);
        if (cr == text.size())
            break;
        out += '\n';
        // The bound is tested first, since a CR may be the last byte.
        i = cr + 1 < text.size() && text[cr + 1] == '\n' ? cr + 2 : cr + 1;
    }
    // An empty text stays empty and gets no LF.
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    return out;
}

}  // namespace

TMemoDBViewForm::TMemoDBViewForm(QWidget* parent) : TDBViewForm(parent)
{
    setObjectName("TMemoDBViewForm");
    FMemo = new QPlainTextEdit(this);
    FMemo->setObjectName("DBMemo");
    FMemo->setAccessibleName("Text");
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    FMemo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    FSearchBar = new QWidget(this);
    FSearchBar->setObjectName("pnlSearch");
    // Labels and fields share their parent: a screen reader names a field by its buddy
    // label only then.
    auto* grid = new QGridLayout(FSearchBar);
    grid->setContentsMargins(4, 2, 4, 2);
    auto* findLabel = new QLabel("&Find:", FSearchBar);
    FFindText = new QLineEdit(FSearchBar);
    FFindText->setObjectName("edtFindText");
    findLabel->setBuddy(FFindText);
    FMatchCase = new QCheckBox("Match &case", FSearchBar);
    FMatchCase->setObjectName("chkMatchCase");
    auto* next = new QPushButton("Find &Next", FSearchBar);
    next->setObjectName("btnFindNext");
    FReplaceLabel = new QLabel("Replace &with:", FSearchBar);
    FReplaceText = new QLineEdit(FSearchBar);
    FReplaceText->setObjectName("edtReplaceText");
    FReplaceLabel->setBuddy(FReplaceText);
    FReplace = new QPushButton("&Replace", FSearchBar);
    FReplace->setObjectName("btnReplace");
    FReplaceAll = new QPushButton("Replace &All", FSearchBar);
    FReplaceAll->setObjectName("btnReplaceAll");
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(FFindText, 0, 1);
    grid->addWidget(FMatchCase, 0, 2);
    grid->addWidget(next, 0, 3);
    grid->addWidget(FReplaceLabel, 1, 0);
    grid->addWidget(FReplaceText, 1, 1);
    grid->addWidget(FReplace, 1, 2);
    grid->addWidget(FReplaceAll, 1, 3);
    // Both edit boxes are in column 1, which takes the spare width.
    grid->setColumnStretch(1, 1);
    FSearchBar->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FMemo, 1);
    layout->addWidget(FSearchBar);

    FFindAction = new QAction("&Find...", this);
    FFindAction->setObjectName("SearchFind1");
    FFindAction->setToolTip("Find");
    FFindAction->setStatusTip("Finds the specified text");
    FFindAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    FFindNextAction = new QAction("Find &Next", this);
    FFindNextAction->setObjectName("SearchFindNext1");
    FFindNextAction->setToolTip("Find Next");
    FFindNextAction->setStatusTip("Repeats the last find");
    FFindNextAction->setShortcut(QKeySequence(Qt::Key_F3));
    FReplaceAction = new QAction("&Replace", this);
    FReplaceAction->setObjectName("SearchReplace1");
    FReplaceAction->setToolTip("Replace");
    FReplaceAction->setStatusTip("Replaces specific text with different text");
    connect(FFindAction, &QAction::triggered, this, [this] { ShowSearchBar(false); });
    connect(FFindNextAction, &QAction::triggered, this, [this] {
        // FindNext returns silently on an empty search text, so F3 opens the bar instead.
        if (FFindText->text().isEmpty())
            ShowSearchBar(false);
        else
            FindNext();
    });
    connect(FReplaceAction, &QAction::triggered, this, [this] { ShowSearchBar(true); });
    connect(FFindText, &QLineEdit::returnPressed, this, &TMemoDBViewForm::FindNext);
    connect(next, &QPushButton::clicked, this, &TMemoDBViewForm::FindNext);
    connect(FReplace, &QPushButton::clicked, this, &TMemoDBViewForm::Replace);
    connect(FReplaceAll, &QPushButton::clicked, this, &TMemoDBViewForm::ReplaceAll);

    // Typing puts the record into edit state, as a data-aware memo does.
    connect(FMemo->document(), &QTextDocument::contentsChanged, this, [this] {
        // LoadText and ClearView change the document too, and must not start an edit; after
        // ClearView there is no link to call.
        if (!FLoading && FDataLink && !FMemo->isReadOnly())
            FDataLink->Edit();
    });

    // Font and colour are kept in one string. Both start from the memo's own, and the colour goes
    // through the palette because a QFont carries none.
    const QString stored = TextViewFont();
    if (!stored.isEmpty()) {
        QFont f = FMemo->font();
        QColor colour = FMemo->palette().color(QPalette::Text);
        StringToFont(stored, f, &colour);
        FMemo->setFont(f);
        QPalette p = FMemo->palette();
        p.setColor(QPalette::Text, colour);
        FMemo->setPalette(p);
    }
}

QString TMemoDBViewForm::GetFileFilter() const { return QStringLiteral("Text file (*.txt)|*.txt|All (*.*)|*.*"); }

bool TMemoDBViewForm::IsModified() const
{
    // A changed document counts only while the record is in edit state. The link is tested before
    // use, since ClearView sets it to null.
    return FMemo->document()->isModified() && FDataLink && FDataLink->Editing();
}

QString TMemoDBViewForm::EditorText() const
{
    // toRawText puts U+2029 between paragraphs. A U+2029 from the value itself also comes out as
    // LF here, which LoadText relies on to detect such a value.
    QString text = FMemo->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

void TMemoDBViewForm::ApplyToField()
{
    // Without a field nothing is written, and the document stays marked as modified.
    if (TEditField* f = Field()) {
        FDataLink->Edit();
        // The value's own line ends, not the memo's LF.
        f->SetAsString(BytesFromEditedText(EditorText(), FLineEnd).toStdString());
        FMemo->document()->setModified(false);
    }
}

bool TMemoDBViewForm::ShowOnlyHead(const QString& why)
{
    // Only notes the reason: the next LoadText cuts the value and uses the reason up, so this has
    // to be called before that load.
    FHeadReason = why;
    return true;
}

void TMemoDBViewForm::LoadText()
{
    FLoading = true;
    std::string value = FieldBytes();
    // Taken and cleared in one step, so the reason holds for one load and does not cut the next
    // value.
    const QString headReason = std::exchange(FHeadReason, QString());
    if (!headReason.isEmpty()) {
        // As many lines of 64 KB as they are: within what the view lays out at once.
        constexpr size_t head = 65536;
        // The cut moves back over UTF-8 continuation bytes (10xxxxxx). If a three-byte character
        // starts at offset 65535, the byte at 65536 is a continuation, so the cut goes back to
        // 65535 and the character is left out whole. A value of 65536 bytes or fewer is not cut.
        size_t cut = std::min(value.size(), head);
        while (cut > 0 && cut < value.size() && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80)
            --cut;  // not inside a character
        value.resize(cut);
    }
    // fromRawData copies nothing, so value must be cut before this and stay unchanged while the
    // array is in use.
    TEditableText text = TextForEditing(QByteArray::fromRawData(value.data(), static_cast<qsizetype>(value.size())));
    FMemo->setPlainText(text.Text);
    FLineEnd = text.LineEnd;
    // Compares what the memo gives back with what it was given: "a", U+2029, "b" returns as
    // "a\nb". This has to run before the user can edit.
    if (text.ReadOnlyReason.isEmpty() && EditorText() != text.Text)
        text.ReadOnlyReason = QStringLiteral("it holds a paragraph separator, which this view would turn into a line end");
    FReadOnlyReason = text.ReadOnlyReason;
    // This reason replaces any other, since writing back a head would lose the rest of the value.
    // The size is taken after the cut, so it is the count of bytes shown.
    if (!headReason.isEmpty())
        FReadOnlyReason = "only the first " + QLocale().toString(static_cast<qlonglong>(value.size())) +
                          " bytes are shown, since the whole value holds " + headReason +
                          ", more than this view lays out in time";
    FMemo->setReadOnly(ReadOnlyView() || !FReadOnlyReason.isEmpty());
    OfferReplaceWhereEditable();  // the bar may be open already, from a value that could change
    ShowReadOnlyReason(FReadOnlyReason);
    // Filling the memo is no edit, and IsModified reads this flag.
    FMemo->document()->setModified(false);
    FLoading = false;
}

void TMemoDBViewForm::SetDataLink(TFieldDataLink* link)
{
    // The link is set first, because LoadText reads the value of the field it leads to.
    TDBViewForm::SetDataLink(link);
    LoadText();
}

void TMemoDBViewForm::ClearView()
{
    // The link is still set while the memo is emptied; without FLoading, clearing would put the
    // record into edit state.
    FLoading = true;
    FMemo->clear();
    FMemo->document()->setModified(false);
    FLoading = false;
    FLineEnd = "\n";
    FReadOnlyReason.clear();
    ShowReadOnlyReason(QString());
    FDataLink = nullptr;
}

void TMemoDBViewForm::SaveToFile()
{
    TEditField* f = Field();
    if (!f)
        return;
    const QString path = ChooseSave();
    if (path.isEmpty())
        return;
    // The field's value is written, so a value of which the memo shows only the head is still
    // saved whole.
    const std::string value = f->AsString();
    const std::string text = JoinLines(value);
    WriteFileOrRaise(path, QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())));
    // The texts also differ when only the last LF was added, as for "a" saved as "a\n".
    if (text != value)
        FStatusNote = QStringLiteral("The file was written with LF line ends.");
    ShowSaved(path);
}

void TMemoDBViewForm::LoadFromFile()
{
    TEditField* f = Field();
    if (!f)
        return;
    const QString path = ChooseOpen();
    if (path.isEmpty())
        return;
    // The file is read before Edit, so the record enters edit state only once the bytes are there.
    const QByteArray bytes = ReadFileOrRaise(path);
    FDataLink->Edit();
    // A view into bytes, kept to compare with the converted text below; bytes must outlive it.
    const std::string_view file(bytes.constData(), static_cast<size_t>(bytes.size()));
    const std::string text = JoinLines(file);
    f->SetAsString(text);
    if (text != file)
        FStatusNote = QStringLiteral("The file's text was stored with LF line ends.");
    // The field has the new text by now. When it does not fit, the memo is not reloaded.
    if (LoadedValueFits())
        LoadText();
}

void TMemoDBViewForm::ChangeFont()
{
    QFont f = FMemo->font();
    if (!TGUIAgent::Get()->ChooseFont(f, QString(), window()))
        return;
    FMemo->setFont(f);
    // The colour is stored along with the font, as the constructor reads both from the one string.
    const QColor colour = FMemo->palette().color(QPalette::Text);
    SetTextViewFont(FontToString(f, &colour));
}

// A read-only text offers the search alone.
void TMemoDBViewForm::OfferReplaceWhereEditable()
{
    // The casts give the list one element type, as the boxes and buttons are of different classes.
    for (QWidget* w : {static_cast<QWidget*>(FReplaceText), static_cast<QWidget*>(FReplace),
                       static_cast<QWidget*>(FReplaceAll)})
        w->setEnabled(!FMemo->isReadOnly());
}

void TMemoDBViewForm::ShowSearchBar(bool replace)
{
    FSearchBar->show();
    FReplaceText->setVisible(replace);
    FReplace->setVisible(replace);
    FReplaceAll->setVisible(replace);
    OfferReplaceWhereEditable();
    FReplaceLabel->setVisible(replace);
    // A selection within one line becomes the search text. One across lines contains U+2029, which
    // a one-line box cannot usefully hold, so the earlier search text stays.
    const QString selected = FMemo->textCursor().selectedText();
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        FFindText->setText(selected);
    FFindText->setFocus();
    FFindText->selectAll();
}

bool TMemoDBViewForm::FindNext()
{
    const QString what = FFindText->text();
    if (what.isEmpty())
        return false;
    const QTextDocument::FindFlags flags = FMatchCase->isChecked() ? QTextDocument::FindCaseSensitively
                                                                   : QTextDocument::FindFlags();
    // A hit is selected in the memo, which is what Replace looks for. The search runs from the
    // cursor to the end and does not wrap round.
    if (FMemo->find(what, flags))
        return true;
    TGUIAgent::Get()->ShowMessage("Search string '" + what + "' not found", QMessageBox::Information, QString(),
                                  window());
    return false;
}

bool TMemoDBViewForm::Replace()
{
    const QString what = FFindText->text();
    if (what.isEmpty() || FMemo->isReadOnly())
        return false;
    const Qt::CaseSensitivity sense = FMatchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // The occurrence found last is replaced; the next one is then found and selected, so
    // each press replaces one and shows the one it would replace next.
    QTextCursor at = FMemo->textCursor();
    // The selection must be the search text under the same case rule. In "aXbX" the first press
    // only selects the first X and returns false; the second replaces it, selects the next X and
    // returns true.
    const bool replaced = at.hasSelection() && at.selectedText().compare(what, sense) == 0;
    if (replaced) {
        at.insertText(FReplaceText->text());
        // Puts the memo's cursor behind the inserted text, so the search below does not find a
        // match inside the replacement.
        FMemo->setTextCursor(at);
    }
    const QTextDocument::FindFlags flags = FMatchCase->isChecked() ? QTextDocument::FindCaseSensitively
                                                                   : QTextDocument::FindFlags();
    // The search runs whether or not something was replaced. Replacing the last occurrence returns
    // true without a message.
    if (FMemo->find(what, flags) || replaced)
        return replaced;
    TGUIAgent::Get()->ShowMessage("Search string '" + what + "' not found", QMessageBox::Information, QString(),
                                  window());
    return false;
}

int TMemoDBViewForm::ReplaceAll()
{
    const QString what = FFindText->text();
    if (what.isEmpty() || FMemo->isReadOnly())
        return 0;
    const QTextDocument::FindFlags flags = FMatchCase->isChecked() ? QTextDocument::FindCaseSensitively
                                                                   : QTextDocument::FindFlags();
    // This cursor only holds the edit block open, which makes all replacements a single undo step.
    QTextCursor edit(FMemo->document());
    edit.beginEditBlock();
    int count = 0;
    // Starts at the beginning of the document, wherever the memo's cursor is.
    QTextCursor at(FMemo->document());
    for (;;) {
        // Each search goes on behind the text just inserted, so a replacement that contains the
        // search text does not loop: "a" to "aa" in "aba" gives "aabaa" and a count of 2.
        at = FMemo->document()->find(what, at, flags);
        if (at.isNull())
            break;
        at.insertText(FReplaceText->text());
        ++count;
    }
    edit.endEditBlock();
    return count;
}
