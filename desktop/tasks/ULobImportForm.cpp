/*
 * Builds the dialog that loads files into one column of a table, and carries its settings to and
 * from a TLobImportSession. The constructor lays out the controls, and click handlers enable the
 * inputs that belong to the chosen source, a folder or a list file. TableChanged fills the column
 * lists, from which the user picks the value and file name columns and, under the extra options, a
 * folder and an extension column. Validate keeps those columns distinct. FillSessionFromControls
 * and FillControlsFromSession mirror each other, and the latter has to select schema, table and
 * columns in that order.
 */
#include "desktop/tasks/ULobImportForm.h"

#include "desktop/app/UQtText.h"
#include "desktop/tasks/UTaskWidgets.h"
#include "engine/UFieldTypesInfo.h"
#include "engine/USessionExecutor.h"
#include "engine/UTaskSession.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

TLobImportForm::TLobImportForm(QWidget* parent)
    : TTaskForm(QStringLiteral("LobImportForm"), QStringLiteral("Import LOB"), parent),
      FSession(std::make_unique<TLobImportSession>())
{
    QWidget* settings = pnlSettings;
    auto* grid = new QGridLayout(settings);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(1, 1);
    int row = 0;

    // Controls are created before their labels, because NewTaskLabel takes the control as an
    // argument. The row counter is raised by the last addition to each line.
    cbbSchema = NewTaskList("cbbSchema", settings);
    lblSchema = NewTaskLabel("lblSchema", QStringLiteral("Sc&hema"), settings, cbbSchema);
    grid->addWidget(lblSchema, row, 0);
    grid->addWidget(cbbSchema, row++, 1, 1, 3);
    cbTable = NewTaskList("cbTable", settings);
    lblTable = NewTaskLabel("lblTable", QStringLiteral("&Table"), settings, cbTable);
    grid->addWidget(lblTable, row, 0);
    grid->addWidget(cbTable, row++, 1, 1, 3);
    cbImportField = NewTaskList("cbImportField", settings);
    lblImportFieldType = NewTaskLabel("lblImportFieldType", QStringLiteral("LOB &Field"), settings, cbImportField);
    grid->addWidget(lblImportFieldType, row, 0);
    grid->addWidget(cbImportField, row++, 1, 1, 3);

    rbLoadFromFolder = new QRadioButton(QStringLiteral("Load From F&older"), settings);
    rbLoadFromFolder->setObjectName(QStringLiteral("rbLoadFromFolder"));
    // Loading from a folder is the default, so the list file box further down starts disabled;
    // LoadFromClicked swaps them later.
    rbLoadFromFolder->setChecked(true);
    edtLoadFolder = new TFileNameBox(QStringLiteral("edtLoadFolder"), TFileNameBox::TKind::Folder, settings);
    edtLoadFolder->Title = QStringLiteral("Load From Folder");
    edtLoadFolder->Edit()->setAccessibleName(QStringLiteral("Load From Folder"));
    grid->addWidget(rbLoadFromFolder, row, 0);
    grid->addWidget(edtLoadFolder, row++, 1, 1, 3);
    chkIncludeSubFolder = new QCheckBox(QStringLiteral("&Recursive Folders"), settings);
    chkIncludeSubFolder->setObjectName(QStringLiteral("chkIncludeSubFolder"));
    grid->addWidget(chkIncludeSubFolder, row++, 1, 1, 3);
    // Index 0 takes all files and index 1 those with the custom extension. FillControlsFromSession
    // casts TImportExtType to this index, and FillSessionFromControls compares the caption "All",
    // so changing the order or that caption means changing those methods too.
    rgExt = new TRadioGroup(QStringLiteral("rgExt"), QString(), {QStringLiteral("All"), QStringLiteral("Custom")},
                            settings);
    rgExt->setFlat(true);
    rgExt->SetItemIndex(0);
    edtExt = new QLineEdit(QStringLiteral("dat"), settings);
    edtExt->setObjectName(QStringLiteral("edtExt"));
    edtExt->setEnabled(false);
    edtExt->setAccessibleName(QStringLiteral("Custom File Extension"));
    edtExt->setMaximumWidth(120);
    lblFileExt = NewTaskLabel("lblFileExt", QStringLiteral("File E&xtension"), settings, rgExt->Button(0));
    grid->addWidget(lblFileExt, row, 0);
    // The custom extension right after its choice.
    auto* extRow = new QHBoxLayout;
    // With the Maximum policy the group does not grow beyond its size hint, and the stretch at the
    // end of the row takes up the spare width instead.
    rgExt->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    extRow->addWidget(rgExt);
    extRow->addWidget(edtExt);
    extRow->addStretch(1);
    grid->addLayout(extRow, row++, 1, 1, 3);
    rbLoadFromList = new QRadioButton(QStringLiteral("Load From &List"), settings);
    rbLoadFromList->setObjectName(QStringLiteral("rbLoadFromList"));
    edtLoadListFile = new TFileNameBox(QStringLiteral("edtLoadListFile"), TFileNameBox::TKind::OpenFile, settings);
    edtLoadListFile->Filter = QStringLiteral("TXT files|*.txt|All Files|*.*");
    edtLoadListFile->Title = QStringLiteral("Load From List");
    edtLoadListFile->Edit()->setAccessibleName(QStringLiteral("Load From List"));
    edtLoadListFile->setEnabled(false);
    grid->addWidget(rbLoadFromList, row, 0);
    grid->addWidget(edtLoadListFile, row++, 1, 1, 3);

    cbNameField = NewTaskList("cbNameField", settings);
    lblFilenameField = NewTaskLabel("lblFilenameField", QStringLiteral("File&name Field"), settings, cbNameField);
    chkIncludeNameExt = new QCheckBox(QStringLiteral("Include File Extensio&n"), settings);
    chkIncludeNameExt->setObjectName(QStringLiteral("chkIncludeNameExt"));
    grid->addWidget(lblFilenameField, row, 0);
    grid->addWidget(cbNameField, row, 1);
    grid->addWidget(chkIncludeNameExt, row++, 2, 1, 2);
    // Insert is index 0 and Update index 1, in step with the cast from TImportType when a task is
    // loaded.
    rgImportType = new TRadioGroup(QStringLiteral("rgImportType"), QString(),
                                   {QStringLiteral("Insert"), QStringLiteral("Update")}, settings);
    rgImportType->setFlat(true);
    rgImportType->SetItemIndex(0);
    lblImortType = NewTaskLabel("lblImortType", QStringLiteral("Import T&ype"), settings, rgImportType->Button(0));
    grid->addWidget(lblImortType, row, 0);
    grid->addWidget(rgImportType, row++, 1, 1, 3);

    chkMoreOptions = new QCheckBox(QStringLiteral("&More Options"), settings);
    chkMoreOptions->setObjectName(QStringLiteral("chkMoreOptions"));
    grid->addWidget(chkMoreOptions, row++, 0, 1, 4);
    // The extra options sit in a widget of their own, so that one setVisible call shows or hides
    // them together. The left margin of 16 indents them under their check box.
    pnlMoreOptions = new QWidget(settings);
    pnlMoreOptions->setObjectName(QStringLiteral("pnlMoreOptions"));
    auto* more = new QGridLayout(pnlMoreOptions);
    more->setContentsMargins(16, 0, 0, 0);
    more->setColumnStretch(1, 1);
    const QString fieldHint = QStringLiteral("Enable it will save the folder location to a field");
    cbbFolderField = NewTaskList("cbbFolderField", pnlMoreOptions);
    cbbFolderField->setToolTip(fieldHint);
    Label1 = NewTaskLabel("Label1", QStringLiteral("Fol&der Field"), pnlMoreOptions, cbbFolderField);
    Label1->setToolTip(fieldHint);
    cbbFileExtensionField = NewTaskList("cbbFileExtensionField", pnlMoreOptions);
    cbbFileExtensionField->setToolTip(fieldHint);
    Label2 = NewTaskLabel("Label2", QStringLiteral("File Extentsion Fi&eld"), pnlMoreOptions, cbbFileExtensionField);
    Label2->setToolTip(fieldHint);
    chkAfterLoadFrom = new QCheckBox(QStringLiteral("Only Last S&ubfolder"), pnlMoreOptions);
    chkAfterLoadFrom->setObjectName(QStringLiteral("chkAfterLoadFrom"));
    more->addWidget(Label1, 0, 0);
    more->addWidget(cbbFolderField, 0, 1);
    more->addWidget(chkAfterLoadFrom, 0, 2);
    more->addWidget(Label2, 1, 0);
    more->addWidget(cbbFileExtensionField, 1, 1);
    // Hidden to match the unchecked box; toggled is emitted on a change and would not set this
    // first state.
    pnlMoreOptions->setVisible(false);
    grid->addWidget(pnlMoreOptions, row++, 0, 1, 4);

    const TFrameButtons buttons = FinishTaskFileFrame(QStringLiteral("btnImport"), QStringLiteral("&Import"),
                                                      QStringLiteral("/blob/import.html"), 150);
    btnImport = buttons.Action;
    btnSave = buttons.SaveTask;
    setMinimumSize(560, 640);

    // Tells the inherited code which combo box holds the column to import into.
    FValueField = cbImportField;
    MakeExecutor<TLobImportSessionExecutor>();

    connect(rgExt, &TRadioGroup::Clicked, this, [this] { ExtClicked(); });
    // Uses toggled and not clicked, so the panel also follows when FillControlsFromSession ticks
    // the box. The two source buttons below use clicked, and loading a task therefore calls
    // LoadFromClicked itself.
    connect(chkMoreOptions, &QCheckBox::toggled, pnlMoreOptions, &QWidget::setVisible);
    connect(rbLoadFromFolder, &QRadioButton::clicked, this, [this] { LoadFromClicked(true); });
    connect(rbLoadFromList, &QRadioButton::clicked, this, [this] { LoadFromClicked(false); });
    connect(btnImport, &QPushButton::clicked, this, &TLobImportForm::Import);
}

TLobImportForm::~TLobImportForm() = default;

TTaskSession* TLobImportForm::TaskSession()
{
    return FSession.get();
}

// The field type is set before the schemas and tables are loaded, because TableChanged picks LOB
// or string columns by it.
void TLobImportForm::SetFieldType(const std::string& word)
{
    ShowFieldType(word, QStringLiteral("Import"), lblImportFieldType);
    FSession->SetFieldType(word);
    FillSchemasAndTables();
}

// Reads the columns of the chosen table into four lists. A blank table name returns early and
// leaves the lists unchanged.
void TLobImportForm::TableChanged()
{
    const std::string table = StdStr(cbTable->currentText().trimmed());
    if (table.empty())
        return;
    TTableFieldTypesInfo info;
    info.SetConnection(FDatabase.Connection, FDatabase.Dictionary);
    info.Load(StdStr(cbbSchema->currentText()), table);
    // Any field type other than "LOB" gets the string columns.
    FillCombo(cbImportField, FFieldType == "LOB" ? info.BlobFields : info.StringFields, true);
    FillCombo(cbNameField, info.TextFields, true);
    // The extension and folder columns are optional, and these calls pass false where the two
    // above pass true. Validate allows for both lists being empty.
    FillCombo(cbbFileExtensionField, info.TextFields, false);
    FillCombo(cbbFolderField, info.TextFields, false);
}

// Looking at the choice alone is enough here: the group is disabled while a list file is the
// source, so a click means that a folder is being loaded.
void TLobImportForm::ExtClicked()
{
    edtExt->setEnabled(rgExt->ItemIndex() == 1);
}

// Called for clicks and when a task is loaded, so it sets both buttons as well as the inputs that
// depend on them.
void TLobImportForm::LoadFromClicked(bool fromFolder)
{
    rbLoadFromFolder->setChecked(fromFolder);
    rbLoadFromList->setChecked(!fromFolder);
    edtLoadFolder->setEnabled(fromFolder);
    chkIncludeSubFolder->setEnabled(fromFolder);
    rgExt->setEnabled(fromFolder);
    // The extension box needs both conditions. With Custom chosen it goes off on a switch to the
    // list file and comes back on a switch to the folder, because the group keeps its index while
    // disabled.
    edtExt->setEnabled(fromFolder && rgExt->ItemIndex() == 1);
    edtLoadListFile->setEnabled(!fromFolder);
}

// Checks that the needed inputs are filled and that no column is used twice. File name and value
// column are compared in any case. With the extra options on, the other five pairs among the four
// columns are compared as well.
bool TLobImportForm::Validate()
{
    const QString table = cbTable->currentText();
    const QString import = cbImportField->currentText();
    const QString name = cbNameField->currentText();
    const QString ext = cbbFileExtensionField->currentText();
    const QString folder = cbbFolderField->currentText();
    // Guards each check on the two optional columns, so a choice left in the hidden panel cannot
    // block an import that does not use it.
    const bool more = chkMoreOptions->isChecked();
    return RunChecks({
        {table.isEmpty(), QStringLiteral("select a table"), cbTable},
        {import.isEmpty(), QStringLiteral("Please select a import field"), cbImportField},
        {name.isEmpty(), QStringLiteral("Please select a filename field"), cbNameField},
        {name == import, QStringLiteral("The filename field cannot be same to the import field"), cbNameField},
        {rgExt->ItemIndex() == 1 && edtExt->text().isEmpty(), QStringLiteral("Please input file extension"), edtExt},
        {rbLoadFromFolder->isChecked() && edtLoadFolder->Text().isEmpty(), QStringLiteral("Please select a load folder"),
         edtLoadFolder->Edit()},
        {rbLoadFromList->isChecked() && edtLoadListFile->Text().isEmpty(),
         QStringLiteral("Please select a load list file"), edtLoadListFile->Edit()},
        // Two empty lists are equal, and would be reported as the same column.
        {more && ext.isEmpty(), QStringLiteral("Please select a file extension field"), cbbFileExtensionField},
        {more && folder.isEmpty(), QStringLiteral("Please select a folder field"), cbbFolderField},
        {more && ext == import, QStringLiteral("The file extension field cannot be same to the import field"),
         cbbFileExtensionField},
        {more && ext == name, QStringLiteral("The file extension field cannot be same to the filename field"),
         cbbFileExtensionField},
        {more && folder == import, QStringLiteral("The folder field cannot same to import field"), cbbFolderField},
        {more && folder == name, QStringLiteral("The folder field cannot same to filename field"), cbbFolderField},
        {more && folder == ext, QStringLiteral("The folder field cannot same to file extension field"), cbbFolderField},
    });
}

void TLobImportForm::Import()
{
    RunSession();
}

// Copies the controls into the session, which holds the task's settings from then on. Both sources
// are stored, the unused one too, and LoadFromType says which one counts.
void TLobImportForm::FillSessionFromControls()
{
    TLobImportSession& s = *FSession;
    s.SetFieldType(FFieldType);
    s.Schema = StdStr(cbbSchema->currentText());
    s.Table = StdStr(cbTable->currentText());
    s.ImportField = StdStr(cbImportField->currentText());
    s.LoadFromType = rbLoadFromFolder->isChecked() ? TLoadFromType::Folder : TLoadFromType::ListFile;
    s.LoadListFile = StdStr(edtLoadListFile->Text());
    s.LoadFolder = StdStr(edtLoadFolder->Text());
    s.IncludeSubFolder = chkIncludeSubFolder->isChecked();
    s.NameField = StdStr(cbNameField->currentText());
    s.IncludeNameExt = chkIncludeNameExt->isChecked();
    s.UseMoreOptions = chkMoreOptions->isChecked();
    // With the extra options off the two column names are cleared, so that choices still standing
    // in the hidden panel do not get into the task.
    if (s.UseMoreOptions) {
        s.FolderField = StdStr(cbbFolderField->currentText());
        s.ExtensionField = StdStr(cbbFileExtensionField->currentText());
        s.AfterLoadFolder = chkAfterLoadFrom->isChecked();
    } else {
        s.FolderField.clear();
        s.ExtensionField.clear();
    }
    // Anything but index 1 means Insert, so Update has to be chosen expressly.
    s.ImportType = rgImportType->ItemIndex() == 1 ? TImportType::Update : TImportType::Insert;
    s.ExtType = rgExt->ItemIndex() == 1 ? TImportExtType::WithExt : TImportExtType::AllFiles;
    // The box keeps its text while disabled, "dat" at first, so for "All" an empty extension is
    // stored in place of that leftover.
    s.Ext = rgExt->ItemText(rgExt->ItemIndex()) == QLatin1String("All") ? std::string() : StdStr(edtExt->text());
}

// Restores the controls in the order their contents depend on each other, and gathers names the
// database lacks for one warning at the end.
void TLobImportForm::FillControlsFromSession()
{
    const TLobImportSession& s = *FSession;
    // Switches the form to the task's field type first, because TableChanged below fills the value
    // column list by it.
    if (s.ImportFieldType != FFieldType)
        ShowFieldType(s.ImportFieldType, QStringLiteral("Import"), lblImportFieldType);
    QStringList missing;
    // The tables belong to the schema, so SchemaChanged runs before the table is looked up. It is
    // skipped when the task names no schema, when the database lists none, or when the name was
    // not found.
    if (!s.Schema.empty() && cbbSchema->count() > 0) {
        const bool found = SelectExact(cbbSchema, s.Schema);
        NoteMissing(missing, QStringLiteral("schema"), s.Schema, found);
        if (found)
            SchemaChanged();
    }
    const bool tableFound = SelectExact(cbTable, s.Table);
    NoteMissing(missing, QStringLiteral("table"), s.Table, tableFound);
    // Fills the column lists that the selections below search; selecting first would look through
    // the columns of another table.
    if (tableFound)
        TableChanged();
    // Columns are looked for only in the task's own table.
    if (tableFound) {
        // SelectExact does its work as an argument here: it selects the column, and its result
        // tells NoteMissing whether the name was found. Taking out the note would take out the
        // selection too.
        NoteMissing(missing, QStringLiteral("column"), s.ImportField, SelectExact(cbImportField, s.ImportField));
        NoteMissing(missing, QStringLiteral("column"), s.NameField, SelectExact(cbNameField, s.NameField));
    }
    const bool fromFolder = s.LoadFromType == TLoadFromType::Folder;
    LoadFromClicked(fromFolder);
    edtLoadFolder->SetText(QStr(s.LoadFolder));
    edtLoadListFile->SetText(QStr(s.LoadListFile));
    rgExt->SetItemIndex(static_cast<int>(s.ExtType));
    // LoadFromClicked ran before the task's extension choice was set, so the state of the box is
    // worked out again. A folder task with Custom gives true, a list file task gives false.
    edtExt->setEnabled(fromFolder && rgExt->ItemIndex() == 1);
    // A task saved with "All" has an empty extension, so this also replaces the "dat" the box
    // starts with.
    edtExt->setText(QStr(s.Ext));
    rgImportType->SetItemIndex(static_cast<int>(s.ImportType));
    chkIncludeSubFolder->setChecked(s.IncludeSubFolder);
    chkIncludeNameExt->setChecked(s.IncludeNameExt);
    // If this changes the box, toggled shows or hides the options panel, so the panel needs no
    // call of its own.
    chkMoreOptions->setChecked(s.UseMoreOptions);
    // A task saved without the extra options has empty names for both columns, and looking those
    // up could report columns that nobody chose.
    if (s.UseMoreOptions) {
        if (tableFound) {
            NoteMissing(missing, QStringLiteral("column"), s.FolderField, SelectExact(cbbFolderField, s.FolderField));
            NoteMissing(missing, QStringLiteral("column"), s.ExtensionField,
                        SelectExact(cbbFileExtensionField, s.ExtensionField));
        }
        chkAfterLoadFrom->setChecked(s.AfterLoadFolder);
    }
    // Comes last, when the controls already show what could be restored, and passes on the missing
    // names together.
    WarnMissing(missing);
}
