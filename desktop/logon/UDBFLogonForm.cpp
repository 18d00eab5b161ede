/*
 * Collects the folder, format and code page of DBF tables for a connection that the base class
 * makes. The fields travel through the bindings set in the constructor: loading a logon fills
 * them, connecting writes them back. Format and code page are stored as a two-letter prefix and
 * the item's text, so the texts in the boxes are part of the stored data. Editing the path can
 * change the format by itself, which makes the order of the bindings matter.
 */
#include "desktop/logon/UDBFLogonForm.h"

#include <QCheckBox>
#include <QFormLayout>

#include "core/USysUtils.h"
#include "database/types/dbf/UDBFDBLogonOption.h"
#include "engine/UFolderScanner.h"

namespace {

// A stored "<prefix><item>" selects the item; without the prefix, no item is selected.
void SelectPrefixed(QComboBox* box, const std::string& stored, const char* prefix)
{
    QString text = QStr(stored);
    QSignalBlocker quiet(box);
    if (!text.startsWith(QLatin1String(prefix))) {
        box->setCurrentIndex(-1);
        return;
    }
    // Drops the prefix, which must be two characters long: "dfFoxPro2" looks for "FoxPro2" and
    // selects index 5. A name not in the list gives -1, which clears the selection.
    box->setCurrentIndex(box->findText(text.mid(2), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

}  // namespace

TDBFLogonForm::TDBFLogonForm(QWidget* parent) : TDBLogonForm(parent)
{
    setObjectName(QStringLiteral("DBFLogonForm"));
    setWindowTitle(tr("DBF Logon"));
    auto* body = new QWidget;
    auto* form = new QFormLayout(body);
    form->setContentsMargins(0, 0, 0, 0);
    FPath = new TFileNameBox(QStringLiteral("edtDbfPath"), TFileNameBox::TKind::Folder);
    AddFormRow(form, tr("DBF &Path (Folder)"), FPath, QStringLiteral("DbfPath"));
    FFormat = new QComboBox;
    FFormat->setObjectName(QStringLiteral("cbbDBFFormat"));
    // Saved and looked up by these exact texts, so they are not translated; renaming one would
    // leave stored logons without a selection.
    FFormat->addItems({"Auto", "dBaseIII", "dBaseIV", "dBaseV", "dBaseVII", "FoxPro2", "VisualFoxPro", "HiPerSix",
                       "Codebase", "Clipper"});
    AddFormRow(form, tr("DBF &Format"), FFormat, QStringLiteral("DBFFormat"));
    FCodePage = new QComboBox;
    FCodePage->setObjectName(QStringLiteral("cbbCodePage"));
    FCodePage->addItems({"Default", "UnitedStatesOEM", "GreekDOS", "WesternEuropeanDOS", "TurkishDOS",
                         "CentralEuropeanDOS", "PortugueseDOS", "IcelandicDOS", "FrenchCanadianDOS", "NordicDOS",
                         "CyrillicDOS", "Thai", "Japanese", "ChineseSimplified", "ChineseTraditional", "Korean",
                         "CentralEuropeanANSI", "CyrillicANSI", "WesternEuropeanANSI", "GreekANSI", "TurkishANSI",
                         "HebrewANSI", "ArabicANSI", "BalticANSI"});
    AddFormRow(form, tr("&Code Page"), FCodePage, QStringLiteral("CodePage"));
    auto* user = MakeEdit(QStringLiteral("edtUsername"));
    AddFormRow(form, tr("User&name"), user, QStringLiteral("Username"));
    auto* password = MakeEdit(QStringLiteral("edtPassword"), {}, false, true);
    AddFormRow(form, tr("Pass&word"), password, QStringLiteral("Password"));
    auto* save = MakeCheck(QStringLiteral("chkSavePassword"), tr("&Save Password"), false);
    auto* unicode = MakeCheck(QStringLiteral("chkUseUnicode"), tr("Use &Unicode"), true);
    form->addRow(save);
    form->addRow(unicode);
    BuildLayout(body);
    connect(FPath->Edit(), &QLineEdit::textChanged, this, &TDBFLogonForm::edtDbfPathChange);

    using T = TDBFDBLogonOption;
    BindText(user, &T::Username, true);
    BindText(FPath->Edit(), &T::Database, true);
    // Bound after the path, so a format that edtDbfPathChange sets while a stored path is loaded
    // is replaced by the stored format.
    BindCustom<T>(
        [this](T& o) {
            SelectPrefixed(FFormat, o.DBFFormat, "df");
            SelectPrefixed(FCodePage, o.CodePage, "dp");
        },
        [this](T& o) {
            // With nothing selected the bare prefix is saved, which loads as no selection again.
            o.DBFFormat = "df" + StdStr(FFormat->currentText());
            o.CodePage = "dp" + StdStr(FCodePage->currentText());
        });
    BindPassword(password, save);
    BindUseUnicode(unicode);
}

// Runs at every change of the path's text, not just when a folder is picked. Moving on to a folder
// with files keeps the format that is selected by then.
void TDBFLogonForm::edtDbfPathChange()
{
    // A folder without files gets new tables in the newest format.
    const std::string folder = StdStr(FPath->Text());
    if (!folder.empty() && FolderIsEmpty(folder))
        FFormat->setCurrentText(QStringLiteral("dBaseVII"));
}

void TDBFLogonForm::InitForm()
{
    InitRecentList();
}

bool TDBFLogonForm::Validate()
{
    const QString folder = FPath->Text();
    if (folder.isEmpty())
        return Fail("Please input DBF path.", FPath->Edit());
    // The folder must exist already: this form has no PrepareConnect that would make it.
    if (!DirectoryExists(StdStr(folder)))
        return Fail("Path " + StdStr(folder) + " not exists.", FPath->Edit());
    return true;
}
