#include "desktop/fieldeditor/USimpleRichDBViewForm.h"

#include "desktop/data/UFieldDataLink.h"
#include "desktop/fieldeditor/widgets/URtf.h"

#include <QTextEdit>
#include <QVBoxLayout>

QString DescribeRtfWords(const QStringList& words)
{
    static const QList<QPair<QString, QStringList>> Kinds = {
        {"tables", {"trowd", "cell", "row", "intbl", "cellx", "trgaph", "trkeep", "trleft", "trql", "clbrdrb",
                    "clbrdrt", "clbrdrl", "clbrdrr", "brdrs", "brdrw", "nestcell", "nestrow"}},
        {"paragraph layout", {"ql", "qc", "qr", "qj", "sa", "sb", "li", "ri", "fi", "sl", "slmult", "widowctrl",
                              "nowidctlpar", "keepn", "keep", "hyphauto", "tx", "tqr", "tqc", "pagebb"}},
        {"pictures", {"pict", "shppict", "nonshppict", "object", "shp"}},
        {"styles", {"stylesheet", "s", "cs"}},
        {"lists", {"listtable", "listoverridetable", "ls", "ilvl", "pntext", "pn"}},
        {"page layout", {"paperw", "paperh", "margl", "margr", "margt", "margb", "sectd", "header", "footer"}},
        {"document information", {"info"}},
        {"fields", {"field", "fldinst", "fldrslt"}},
    };
    QStringList parts;
    for (const QString& word : words) {
        QString part = word;
        for (const auto& [name, list] : Kinds)
            if (list.contains(word.mid(1))) part = name;
        if (!parts.contains(part))
            parts << part;
    }
    if (parts.isEmpty())
        return {};
    if (parts.size() > 6)
        parts = parts.mid(0, 6) << QStringLiteral("more");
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
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FRich);
}

bool TSimpleRichDBViewForm::IsModified() const { return FModified || FRich->document()->isModified(); }

void TSimpleRichDBViewForm::LoadRichText()
{
    const std::string bytes = FieldBytes();
    const QByteArray rtf = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QStringList unkept;
    ReadRtf(rtf, *FRich->document(), &unkept);
    // An edit writes the whole document anew: only one that comes back as it was may be edited.
    FReadOnlyReason.clear();
    if (!rtf.isEmpty() && !rtf.startsWith("{\\rtf"))
        FReadOnlyReason = QStringLiteral("the value is not an RTF document, and an edit would store it as one");
    else if (!unkept.isEmpty())
        FReadOnlyReason = "the document has " + DescribeRtfWords(unkept) +
                          ", which this view does not keep, and an edit would write the whole document again "
                          "without them";
    FRich->setReadOnly(ReadOnlyView() || !FReadOnlyReason.isEmpty());
    ShowReadOnlyReason(FReadOnlyReason);
    FRich->document()->setModified(false);
}

void TSimpleRichDBViewForm::SetDataLink(TFieldDataLink* link)
{
    TDBViewForm::SetDataLink(link);
    LoadRichText();
    FModified = false;
}

void TSimpleRichDBViewForm::ApplyToField()
{
    TEditField* f = Field();
    if (!f)
        return;
    FDataLink->Edit();
    const QByteArray rtf = WriteRtf(*FRich->document());
    f->SetAsBytes(std::string(rtf.constData(), static_cast<size_t>(rtf.size())));
    FRich->document()->setModified(false);
    FModified = false;
}

void TSimpleRichDBViewForm::ClearView()
{
    FRich->clear();
    FRich->document()->setModified(false);
    FModified = false;
    FReadOnlyReason.clear();
    ShowReadOnlyReason(QString());
    FDataLink = nullptr;
}

void TSimpleRichDBViewForm::LoadFromFile()
{
    if (!LoadBlobFromFile() || !LoadedValueFits())
        return;
    // The field holds the file as it is; only an edit of the document writes it again.
    LoadRichText();
}
