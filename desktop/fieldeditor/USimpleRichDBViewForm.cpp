/*
 * Shows an RTF value in a rich text editor and writes the edited document back as new RTF.
 * LoadRichText reads the field into the document, and from what the reader reports it either makes
 * the view read-only with a reason or warns which parts saving would leave out, worded by
 * DescribeRtfWords. ApplyToField replaces the field's value with RTF written from the document.
 * The modified state is kept in two places, FModified and the document's own flag, and both have
 * to be cleared together.
 */
#include "desktop/fieldeditor/USimpleRichDBViewForm.h"

#include "desktop/data/UFieldDataLink.h"
#include "desktop/fieldeditor/widgets/URtf.h"

#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

// Works in two passes: the first collects words that no kind lists, the second names the kinds
// that occur. The words \qc, \trowd and \foo give "tables, paragraph layout and \foo".
QString DescribeRtfWords(const QStringList& words)
{
    // In the order the line names them.
    static const QList<QPair<QString, QStringList>> Kinds = {
        {"tables", {"trowd", "cell", "row", "intbl", "cellx", "trgaph", "trkeep", "trleft", "trql", "clbrdrb",
                    "clbrdrt", "clbrdrl", "clbrdrr", "brdrs", "brdrw", "nestcell", "nestrow"}},
        {"pictures", {"pict", "shppict", "nonshppict", "object", "shp"}},
        {"lists", {"listtable", "listoverridetable", "ls", "ilvl", "pntext", "pn"}},
        {"fields", {"field", "fldinst", "fldrslt"}},
        {"styles", {"stylesheet", "s", "cs", "defchp", "defpap"}},
        {"paragraph layout", {"ql", "qc", "qr", "qj", "li", "ri", "fi", "lin", "rin", "widowctrl", "widctlpar",
                              "nowidctlpar", "keepn", "keep", "hyphauto", "tx", "tqr", "tqc", "pagebb", "wrapdefault",
                              "aspalpha", "aspnum", "faauto", "adjustright"}},
        {"page layout", {"paperw", "paperh", "margl", "margr", "margt", "margb", "gutter", "sectd", "header",
                         "footer", "linex", "endnhere", "sectlinegrid", "sectdefaultcl", "sftnbj"}},
        {"fonts and languages of other scripts",
         {"adeflang", "adeff", "af", "afs", "alang", "ab", "ai", "fcs", "rtlch", "dbch", "hich", "loch", "stshfdbch",
          "stshfloch", "stshfhich", "stshfbi", "themelang", "themelangfe", "themelangcs", "panose", "cgrid"}},
        {"document settings",
         {"ftnbj", "aenddoc", "trackmoves", "trackformatting", "donotembedsysfont", "formshade", "horzdoc", "dgmargin",
          "dghspace", "dgvspace", "dghorigin", "dgvorigin", "dghshow", "dgvshow", "jexpand", "viewscale",
          "splytwnine", "ftnlytwnine", "htmautsp", "nolnhtadjtbl", "useltbaln", "alntblind", "lytcalctblwd",
          "lyttblrtgr", "lnbrkrule", "nobrkwrptbl", "snaptogridincell", "allowfieldendsel", "wrppunct",
          "asianbrkrule", "fet", "wgrffmtfilter", "ilfomacatclnup", "noqfpromote"}},
        {"document information", {"info"}},
    };
    QStringList parts, others;
    for (const QString& word : words) {
        bool known = false;
        // The words come with their backslash and the lists have none, so mid(1) drops it.
        for (const auto& [name, list] : Kinds)
            known = known || list.contains(word.mid(1));
        if (!known)
            others << word;
    }
    // Going through the kinds outside and the words inside gives table order whatever the order of
    // the words, and the break names a kind once however many of its words occur.
    for (const auto& [name, list] : Kinds)
        for (const QString& word : words)
            if (list.contains(word.mid(1))) {
                parts << name;
                break;
            }
    // Four unknown words become "4 other settings", which keeps the line short.
    if (others.size() <= 3)
        parts += others;
    else
        parts << QString::number(others.size()) + " other settings";
    // With no words there is nothing to join, and takeLast below needs a non-empty list.
    if (parts.isEmpty())
        return {};
    // The last part is set apart for the "and": one part stands alone, two give "a and b", three
    // give "a, b and c".
    const QString last = parts.takeLast();
    return parts.isEmpty() ? last : parts.join(", ") + " and " + last;
}

TSimpleRichDBViewForm::TSimpleRichDBViewForm(QWidget* parent) : TDBViewForm(parent)
{
    setObjectName("TSimpleRichDBViewForm");
    FRich = new QTextEdit(this);
    FRich->setObjectName("TheRichMemo");
    FRich->setAccessibleName("Rich");
    FRich->setAcceptRichText(false);  // pasting brings text, not another program's markup
    FDropNotice = new QLabel(this);
    FDropNotice->setObjectName("lblDropNotice");
    // The notice can quote words taken from the document, which must not be read as markup.
    FDropNotice->setTextFormat(Qt::PlainText);
    FDropNotice->setWordWrap(true);
    FDropNotice->setContentsMargins(6, 4, 6, 4);
    FDropNotice->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FDropNotice);
    layout->addWidget(FRich);
}

// The document's flag covers edits made in the editor, FModified a change noted outside it.
bool TSimpleRichDBViewForm::IsModified() const { return FModified || FRich->document()->isModified(); }

void TSimpleRichDBViewForm::LoadRichText()
{
    // The array below shares these bytes without a copy, so they have to live until ReadRtf is
    // done.
    const std::string bytes = FieldBytes();
    const QByteArray rtf = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QStringList unkept;
    bool undecoded = false;
    ReadRtf(rtf, *FRich->document(), &unkept, &undecoded);
    // An edit writes the whole document anew. A value of another kind is not turned into RTF;
    // a document with parts this view does not keep may be edited, and the line says what
    // saving leaves out (the value stays as it is until an edit is saved).
    FReadOnlyReason.clear();
    // An empty value passes and may be edited; its first saved edit makes it an RTF document. The
    // test for RTF comes first, so a value of another kind gets that reason even if characters
    // were also undecoded.
    if (!rtf.isEmpty() && !rtf.startsWith("{\\rtf"))
        FReadOnlyReason = QStringLiteral("the value is not an RTF document, and an edit would store it as one");
    else if (undecoded)
        FReadOnlyReason = QStringLiteral("the document has characters in a double-byte code page, which this view "
                                         "does not read, and an edit would store them wrongly");
    FRich->setReadOnly(ReadOnlyView() || !FReadOnlyReason.isEmpty());
    ShowReadOnlyReason(FReadOnlyReason);
    // The notice is about saving an edit, so it appears only where one can be made; a read-only
    // document shows its reason instead.
    const bool drops = FReadOnlyReason.isEmpty() && !FRich->isReadOnly() && !unkept.isEmpty();
    if (drops)
        FDropNotice->setText("Saving an edit here leaves out the document's " + DescribeRtfWords(unkept) +
                             ", which this view does not keep.");
    // Also hides a notice left from the value shown before.
    FDropNotice->setVisible(drops);
    // Reading the value in changes the document, so the flag is cleared after it; otherwise a
    // value just opened would count as edited.
    FRich->document()->setModified(false);
}

void TSimpleRichDBViewForm::SetDataLink(TFieldDataLink* link)
{
    // The link comes first, since LoadRichText reads the field through it.
    TDBViewForm::SetDataLink(link);
    LoadRichText();
    FModified = false;
}

void TSimpleRichDBViewForm::ApplyToField()
{
    TEditField* f = Field();
    // Without a field both flags stay set, so the edit still counts as unsaved.
    if (!f)
        return;
    FDataLink->Edit();
    const QByteArray rtf = WriteRtf(*FRich->document());
    // The length is passed along, so the copy does not depend on a terminating zero.
    f->SetAsBytes(std::string(rtf.constData(), static_cast<size_t>(rtf.size())));
    FRich->document()->setModified(false);
    FModified = false;
}

void TSimpleRichDBViewForm::ClearView()
{
    FRich->clear();
    // Emptying the editor is not an edit, so both flags are cleared after it.
    FRich->document()->setModified(false);
    FModified = false;
    FReadOnlyReason.clear();
    ShowReadOnlyReason(QString());
    FDropNotice->hide();
    FDataLink = nullptr;
}

void TSimpleRichDBViewForm::LoadFromFile()
{
    // When no file was loaded, or its value does not fit, the document on show is left alone.
    if (!LoadBlobFromFile() || !LoadedValueFits())
        return;
    // The field holds the file as it is; only an edit of the document writes it again.
    LoadRichText();
}
