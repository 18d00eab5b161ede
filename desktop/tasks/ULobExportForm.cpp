/*
 * Builds the dialog that exports one column of a table or query to files, and carries its settings
 * to and from a TLobExportSession. The constructor lays out the controls and connects their clicks
 * to small handlers that show, enable or refill others. Column names come from a table or a query,
 * and FillLists spreads them over the combo boxes. FillSessionFromControls copies the controls
 * into the session, and FillControlsFromSession goes the other way. That second direction depends
 * on order: the schema decides which tables are listed, and the table decides which columns can be
 * selected.
 */
#include "desktop/tasks/ULobExportForm.h"

#include "core/USysUtils.h"
#include "database/UDBDictionary.h"
#include "database/dac/UUniDAC.h"
#include "desktop/app/UQtText.h"
#include "desktop/tasks/UTarrowindSettings.h"
#include "desktop/tasks/UTaskWidgets.h"
#include "engine/UFieldTypesInfo.h"
#include "engine/USessionExecutor.h"
#include "engine/UTaskSession.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {
// Trims while the text is still a QString, so blanks are judged by Unicode characters and not by
// single bytes of the converted string.
std::string Trim(const QString& text)
{
    return StdStr(text.trimmed());
}
}  // namespace

// The session is created in the initializer list, so TaskSession() already returns a live object
// to whatever the body calls.
TLobExportForm::TLobExportForm(QWidget* parent)
    : TTaskForm(QStringLiteral("LobExportForm"), QStringLiteral("Export LOB"), parent),
      FSession(std::make_unique<TLobExportSession>())
{
    QWidget* settings = pnlSettings;
    auto* grid = new QGridLayout(settings);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(1, 1);
    // The row counter moves on in the last addWidget of a line, so a label and its control share a
    // row. A control added to an existing line has to go before the call that holds row++.
    int row = 0;

    // The order of the captions matters: QueryMode() tests for index 1, and
    // FillControlsFromSession casts the session's FromType straight to an index.
    rgFromType = new TRadioGroup(QStringLiteral("rgFromType"), QString(), {QStringLiteral("Table"), QStringLiteral("Query")},
                                 settings);
    rgFromType->setFlat(true);
    rgFromType->SetItemIndex(0);
    lblFromType = NewTaskLabel("lblFromType", QStringLiteral("From"), settings, rgFromType->Button(0));
    grid->addWidget(lblFromType, row, 0);
    grid->addWidget(rgFromType, row++, 1, 1, 3);
    cbbSchema = NewTaskList("cbbSchema", settings, 14);
    lblSchema = NewTaskLabel("lblSchema", QStringLiteral("Sc&hema"), settings, cbbSchema);
    grid->addWidget(lblSchema, row, 0);
    grid->addWidget(cbbSchema, row++, 1, 1, 3);
    cbTable = NewTaskList("cbTable", settings, 14);
    lblTable = NewTaskLabel("lblTable", QStringLiteral("&Table: "), settings, cbTable);
    grid->addWidget(lblTable, row, 0);
    grid->addWidget(cbTable, row++, 1, 1, 3);
    // The two where buttons are separate controls and no TRadioGroup, so WhereClicked sets the
    // state of both itself.
    rbWhereClause = new QRadioButton(QStringLiteral("&Where Clause"), settings);
    rbWhereClause->setObjectName(QStringLiteral("rbWhereClause"));
    rbWhereClause->setChecked(true);
    memWhereClause = new QPlainTextEdit(settings);
    memWhereClause->setObjectName(QStringLiteral("memWhereClause"));
    memWhereClause->setAccessibleName(QStringLiteral("Where Clause"));
    memWhereClause->setToolTip(QStringLiteral("For example: where rownum<=100, \nor: where filetype='pdf'"));
    memWhereClause->setTabChangesFocus(true);
    // Three lines of text plus 12 pixels: with a line spacing of 16 the box is 60 pixels high.
    memWhereClause->setFixedHeight(memWhereClause->fontMetrics().lineSpacing() * 3 + 12);
    grid->addWidget(rbWhereClause, row, 0, Qt::AlignTop);
    grid->addWidget(memWhereClause, row++, 1, 1, 3);
    rbWhereList = new QRadioButton(QStringLiteral("Where &List"), settings);
    rbWhereList->setObjectName(QStringLiteral("rbWhereList"));
    edtWhereListFile = new TFileNameBox(QStringLiteral("edtWhereListFile"), TFileNameBox::TKind::OpenFile, settings);
    edtWhereListFile->Filter = QStringLiteral("TXT files|*.txt|All Files|*.*");
    edtWhereListFile->Edit()->setAccessibleName(QStringLiteral("Where List"));
    // Disabled to match rbWhereClause being checked above; from then on WhereClicked swaps the two
    // inputs.
    edtWhereListFile->setEnabled(false);
    grid->addWidget(rbWhereList, row, 0);
    grid->addWidget(edtWhereListFile, row++, 1, 1, 3);
    edtQuery = new QsciScintilla(settings);
    edtQuery->setObjectName(QStringLiteral("edtQuery"));
    edtQuery->setAccessibleName(QStringLiteral("Query"));
    // setLexer does not take ownership, so the editor is given as the parent and deletes the lexer
    // with itself.
    auto* lexer = new QsciLexerSQL(edtQuery);
    lexer->setDefaultFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    edtQuery->setLexer(lexer);
    // Without UTF-8 mode the editor holds Latin-1 text, and other characters in a query would be
    // lost.
    edtQuery->setUtf8(true);
    edtQuery->setMinimumHeight(90);
    // The dialog starts in table mode, so the query editor and its label start hidden until
    // FromTypeClicked shows them.
    edtQuery->setVisible(false);
    lblQuery = NewTaskLabel("lblQuery", QStringLiteral("&Query"), settings, edtQuery);
    lblQuery->setVisible(false);
    grid->addWidget(lblQuery, row, 0, Qt::AlignTop);
    grid->addWidget(edtQuery, row++, 1, 1, 3);

    cbExportField = NewTaskList("cbExportField", settings, 14);
    lblExportFieldType = NewTaskLabel("lblExportFieldType", QStringLiteral("LOB &Field"), settings, cbExportField);
    btnShowImportFields = new QPushButton(QStringLiteral("Show LOB Fields"), settings);
    btnShowImportFields->setObjectName(QStringLiteral("btnShowImportFields"));
    grid->addWidget(lblExportFieldType, row, 0);
    grid->addWidget(cbExportField, row, 1);
    grid->addWidget(btnShowImportFields, row++, 2, 1, 2);

    rgName = new TRadioGroup(QStringLiteral("rgName"), QString(), {QStringLiteral("By Field"), QStringLiteral("By Serial")},
                             settings);
    rgName->setFlat(true);
    // Serial naming is the default, which is why cbNameField is disabled a few lines below. The
    // index doubles as the TNameType value when a task is loaded, so the captions must keep the
    // order of that enum.
    rgName->SetItemIndex(1);
    Label6 = NewTaskLabel("Label6", QStringLiteral("File Name:"), settings, rgName->Button(0));
    cbNameField = NewTaskList("cbNameField", settings, 14);
    cbNameField->setAccessibleName(QStringLiteral("File Name Field"));
    cbNameField->setEnabled(false);
    Label7 = NewTaskLabel("Label7", QStringLiteral("1, 2, 3 ..."), settings, nullptr);
    grid->addWidget(Label6, row, 0);
    grid->addWidget(rgName, row, 1);
    grid->addWidget(cbNameField, row, 2);
    grid->addWidget(Label7, row++, 3);

    rgExt = new TRadioGroup(QStringLiteral("rgExt"), QString(), {QStringLiteral("By Field"), QStringLiteral("Custom")},
                            settings);
    rgExt->setFlat(true);
    // Index 1 is the custom extension, so edtExt starts enabled and cbExtField disabled, the same
    // state NameExtClicked would set.
    rgExt->SetItemIndex(1);
    Label2 = NewTaskLabel("Label2", QStringLiteral("File Extension:"), settings, rgExt->Button(0));
    cbExtField = NewTaskList("cbExtField", settings, 14);
    cbExtField->setAccessibleName(QStringLiteral("File Extension Field"));
    cbExtField->setEnabled(false);
    edtExt = new QLineEdit(QStringLiteral("dat"), settings);
    edtExt->setObjectName(QStringLiteral("edtExt"));
    edtExt->setAccessibleName(QStringLiteral("Custom File Extension"));
    edtExt->setMaximumWidth(90);
    grid->addWidget(Label2, row, 0);
    grid->addWidget(rgExt, row, 1);
    grid->addWidget(cbExtField, row, 2);
    grid->addWidget(edtExt, row++, 3);

    deSaveTo = new TFileNameBox(QStringLiteral("deSaveTo"), TFileNameBox::TKind::Folder, settings);
    deSaveTo->Title = QStringLiteral("Save To");
    Label3 = NewTaskLabel("Label3", QStringLiteral("Sa&ve To: "), settings, nullptr);
    deSaveTo->SetLabel(Label3);
    grid->addWidget(Label3, row, 0);
    grid->addWidget(deSaveTo, row++, 1, 1, 3);

    // The index of the choice goes to SetSubFolderCreateType as it is and comes back by a cast, so
    // these three captions have to stay in the order of the scheme numbers 0, 1 and 2.
    rgSubFolders = new TRadioGroup(QStringLiteral("rgSubFolders"), QString(),
                                   {QStringLiteral("Do Not Create"), QStringLiteral("Create Per"),
                                    QStringLiteral("Create By Field")},
                                   settings);
    rgSubFolders->setFlat(true);
    rgSubFolders->SetItemIndex(0);
    Label5 = NewTaskLabel("Label5", QStringLiteral("Sub Folders:"), settings, rgSubFolders->Button(0));
    grid->addWidget(Label5, row, 0);
    grid->addWidget(rgSubFolders, row++, 1, 1, 3);
    seSubCount = new QSpinBox(settings);
    seSubCount->setObjectName(QStringLiteral("seSubCount"));
    // The lower bound of 1 rules out a sub folder of zero files; FillControlsFromSession skips
    // smaller counts for the same reason.
    seSubCount->setRange(1, 10000);
    seSubCount->setValue(100);
    Label4 = NewTaskLabel("Label4", QStringLiteral("Files"), settings, seSubCount);
    seSubCount->setAccessibleName(QStringLiteral("Files per sub folder"));
    // The line edit inside a spin box is a widget of its own, so it gets the name as well.
    // findChild returns null when there is none, hence the test.
    if (auto* edit = seSubCount->findChild<QLineEdit*>())
        edit->setAccessibleName(seSubCount->accessibleName());
    cbSubFolderField = NewTaskList("cbSubFolderField", settings, 14);
    cbSubFolderField->setAccessibleName(QStringLiteral("Sub Folder Field"));
    // The file count and the sub folder field share one grid row; the stretch of 1 gives the spare
    // width to the field.
    auto* subRow = new QHBoxLayout;
    subRow->addWidget(seSubCount);
    subRow->addWidget(Label4);
    subRow->addSpacing(12);
    subRow->addWidget(cbSubFolderField, 1);
    grid->addLayout(subRow, row++, 1, 1, 3);

    const TFrameButtons buttons = FinishTaskFileFrame(QStringLiteral("btnExport"), QStringLiteral("&Export"),
                                                      QStringLiteral("/blob/export.html"), 130);
    btnExport = buttons.Action;
    btnSave = buttons.SaveTask;
    setMinimumSize(560, 640);

    // Tells the inherited code which combo box holds the column to export.
    FValueField = cbExportField;
    MakeExecutor<TLobExportSessionExecutor>();

    connect(rgFromType, &TRadioGroup::Clicked, this, [this] { FromTypeClicked(); });
    connect(rbWhereClause, &QRadioButton::clicked, this, [this] { WhereClicked(true); });
    connect(rbWhereList, &QRadioButton::clicked, this, [this] { WhereClicked(false); });
    connect(rgSubFolders, &TRadioGroup::Clicked, this, [this] { SubFoldersClicked(); });
    // The index was set before the signal was connected, so the handler is run once by hand. With
    // scheme 0 it disables the count, its label and the field list.
    SubFoldersClicked();
    connect(rgName, &TRadioGroup::Clicked, this, [this] { NameExtClicked(); });
    connect(rgExt, &TRadioGroup::Clicked, this, [this] { NameExtClicked(); });
    // Reloads the column lists from the current source. In query mode an empty editor is passed
    // over, so no empty statement is sent to the database.
    connect(btnShowImportFields, &QPushButton::clicked, this, [this] {
        if (!QueryMode())
            TableChanged();
        else if (!QueryText().empty())
            FillFromQuery(QueryText());
    });
    connect(btnExport, &QPushButton::clicked, this, &TLobExportForm::Export);
}

// Defined here because the header has just a forward declaration of TLobExportSession, and
// unique_ptr needs the complete type to delete it.
TLobExportForm::~TLobExportForm() = default;

// The form keeps ownership; the pointer is good for as long as the form lives.
TTaskSession* TLobExportForm::TaskSession()
{
    return FSession.get();
}

bool TLobExportForm::QueryMode() const
{
    return rgFromType->ItemIndex() == 1;
}

// Trimming comes first so that a semicolon followed by blanks or a line break is still the last
// character. "select a from t; " gives "select a from t", and a lone ";" gives an empty string,
// which Validate reports as a missing query.
std::string TLobExportForm::QueryText() const
{
    std::string text = Trim(edtQuery->text());
    if (!text.empty() && text.back() == ';')
        text.pop_back();
    return text;
}

// The lists are loaded last, because FillLists chooses between LOB and string columns by the field
// type.
void TLobExportForm::SetFieldType(const std::string& word)
{
    ShowFieldType(word, QStringLiteral("Export"), lblExportFieldType);
    btnShowImportFields->setText(QStringLiteral("Show ") + QStr(word) + QStringLiteral(" Fields"));
    FSession->SetFieldType(word);
    FillSchemasAndTables();
}

// Any field type other than "LOB" gets the string columns. The lists for name, extension and sub
// folder normally offer text columns; with UseLobValueAsName on they offer all columns, LOB
// columns included.
void TLobExportForm::FillLists(const TFieldTypesInfo& info)
{
    FillCombo(cbExportField, FFieldType == "LOB" ? info.BlobFields : info.StringFields, true);
    const TStringList& names = TTarrowindSettings::UseLobValueAsName ? info.AllFields : info.TextFields;
    FillCombo(cbExtField, names, true);
    FillCombo(cbNameField, names, true);
    FillCombo(cbSubFolderField, names, true);
}

// Loads the columns of the chosen table into the lists. A blank name returns early and leaves them
// as they are.
void TLobExportForm::TableChanged()
{
    // A name picked from the list is the catalog's own, blanks and quotes included; a
    // typed one is taken as before.
    const bool listed = cbTable->findText(cbTable->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
    // The trimmed copy serves the blank test and typed names. A typed " EMP " that is not in the
    // list becomes "EMP", while a listed name keeps its own blanks.
    const std::string trimmed = Trim(cbTable->currentText());
    if (trimmed.empty())
        return;
    const std::string table = listed ? StdStr(cbTable->currentText()) : trimmed;
    const std::string schema = StdStr(cbbSchema->currentText());
    TTableFieldTypesInfo info;
    info.SetConnection(FDatabase.Connection, FDatabase.Dictionary);
    info.Load(schema, table, listed);
    FillLists(info);
    // When the table information gave no columns to name files by, the columns are read again from
    // a select on the same table. The listed flag picks the statement, so the name is treated as
    // it was in Load.
    if (cbNameField->count() == 0)
        FillFromQuery(listed ? FDatabase.Dictionary->GetCatalogSelectAllSQL(schema, table)
                             : FDatabase.Dictionary->GetSelectAllSQL(schema, table));
}

// The lists are cleared before loading, so a Load that raises does not leave another source's
// columns in them. The information object gets no dictionary here, just the connection and the
// statement.
void TLobExportForm::FillFromQuery(const std::string& sql)
{
    cbExportField->clear();
    cbNameField->clear();
    cbExtField->clear();
    TQueryFieldTypesInfo info;
    info.SetConnection(FDatabase.Connection);
    info.Load(sql);
    FillLists(info);
}

void TLobExportForm::FromTypeClicked()
{
    const bool query = QueryMode();
    // The element type is spelled out because the controls have different classes, from which a
    // plain braced list could not deduce a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{lblSchema, lblTable, rbWhereClause, rbWhereList, cbbSchema,
                                                      cbTable, memWhereClause, edtWhereListFile})
        w->setVisible(!query);
    lblQuery->setVisible(query);
    edtQuery->setVisible(query);
    if (query) {
        // The columns listed so far belong to the table. A query's columns come when the user
        // presses the fields button or when a saved task is loaded.
        for (QComboBox* c : {cbExportField, cbNameField, cbExtField, cbSubFolderField})
            c->clear();
    } else {
        TableChanged();
    }
}

// Called for clicks and when a task is loaded, so it sets both buttons as well as the inputs. It
// is connected to clicked, which setChecked does not emit, so it cannot call itself.
void TLobExportForm::WhereClicked(bool clause)
{
    rbWhereClause->setChecked(clause);
    rbWhereList->setChecked(!clause);
    memWhereClause->setEnabled(clause);
    edtWhereListFile->setEnabled(!clause);
}

void TLobExportForm::NameExtClicked()
{
    cbNameField->setEnabled(rgName->ItemIndex() == 0);
    cbExtField->setEnabled(rgExt->ItemIndex() == 0);
    edtExt->setEnabled(rgExt->ItemIndex() == 1);
}

void TLobExportForm::SubFoldersClicked()
{
    // Only the control of the chosen scheme can be set.
    const int scheme = rgSubFolders->ItemIndex();
    // A disabled control keeps its value, and FillSessionFromControls still copies it, so
    // switching schemes back and forth loses nothing.
    seSubCount->setEnabled(scheme == 1);
    Label4->setEnabled(scheme == 1);
    cbSubFolderField->setEnabled(scheme == 2);
}

bool TLobExportForm::Validate()
{
    // Every condition in the braces is worked out before RunChecks is called, so each must be
    // harmless when an earlier one already fails: DirectoryExists also runs for an empty folder.
    // The text "select a directory" counts as no choice.
    const QString folder = deSaveTo->Text();
    const bool query = QueryMode();
    return RunChecks({
        {!query && cbTable->currentText().isEmpty(), QStringLiteral("select a table"), cbTable},
        {query && QueryText().empty(), QStringLiteral("input a query"), edtQuery},
        {cbExportField->currentText().isEmpty(), QStringLiteral("select a lob field"), cbExportField},
        {rgName->ItemIndex() == 0 && cbNameField->currentText().isEmpty(), QStringLiteral("select a field as name"),
         cbNameField},
        {rgExt->ItemIndex() == 0 && cbExtField->currentText().isEmpty(),
         QStringLiteral("select a field as file extension"), cbExtField},
        {folder.isEmpty() || folder == QLatin1String("select a directory"), QStringLiteral("select a directory"),
         deSaveTo->Edit()},
        {!DirectoryExists(Trim(folder)), QStringLiteral("The \"Save To\" folder is not exists."), deSaveTo->Edit()},
        {rgSubFolders->ItemIndex() == 2 && cbSubFolderField->currentText().isEmpty(),
         QStringLiteral("select a field as sub folder"), cbSubFolderField},
    });
}

void TLobExportForm::Export()
{
    RunSession();
}

// Copies unused settings too, such as the name field under serial naming, so a saved task keeps
// them. It needs a current connection, since the SQL dialect is asked of it.
void TLobExportForm::FillSessionFromControls()
{
    TLobExportSession& s = *FSession;
    s.SetFieldType(FFieldType);
    s.FromType = QueryMode() ? TExportFromType::Query : TExportFromType::Table;
    s.Schema = StdStr(cbbSchema->currentText());
    s.Table = StdStr(cbTable->currentText());
    s.WhereType = rbWhereClause->isChecked() ? TWhereType::Clause : TWhereType::ListFile;
    s.WhereListFile = StdStr(edtWhereListFile->Text());
    // Read with the quotes and comments of the database the task runs on.
    const TScriptDialect dialect = FDatabase.Connection->SqlDialect();
    s.WhereClause = SqlOnOneLine(StdStr(memWhereClause->toPlainText()), dialect);
    // The query is stored in query mode alone; in table mode it is emptied, whatever the hidden
    // editor holds.
    s.Query = QueryMode() ? SqlOnOneLine(QueryText(), dialect) : std::string();
    s.ExportField = StdStr(cbExportField->currentText());
    s.NameType = rgName->ItemIndex() == 0 ? TNameType::FromField : TNameType::Serial;
    s.NameField = StdStr(cbNameField->currentText());
    s.ExtType = rgExt->ItemIndex() == 0 ? TExportExtType::FromField : TExportExtType::Fixed;
    s.ExtField = StdStr(cbExtField->currentText());
    s.Ext = StdStr(edtExt->text());
    s.UnloadFolder = StdStr(deSaveTo->Text());
    s.SetSubFolderCreateType(rgSubFolders->ItemIndex());
    s.SubCount = seSubCount->value();
    s.SubField = StdStr(cbSubFolderField->currentText());
}

// Restores the controls in the order their contents depend on each other, and gathers names the
// database lacks for one warning at the end.
void TLobExportForm::FillControlsFromSession()
{
    const TLobExportSession& s = *FSession;
    if (s.ExportFieldType != FFieldType) {
        ShowFieldType(s.ExportFieldType, QStringLiteral("Export"), lblExportFieldType);
        // Reads FFieldType right after ShowFieldType, counting on that call to have updated it.
        btnShowImportFields->setText(QStringLiteral("Show ") + QStr(FFieldType) + QStringLiteral(" Fields"));
    }
    QStringList missing;
    rgFromType->SetItemIndex(static_cast<int>(s.FromType));
    // Run by hand after the index is set, and before any column is selected, because it clears or
    // reloads the column lists.
    FromTypeClicked();
    bool haveColumns = true;
    if (s.FromType == TExportFromType::Query) {
        edtQuery->setText(QStr(s.Query));
        if (!s.Query.empty())
            FillFromQuery(s.Query);
    } else {
        // SchemaChanged has to run before the table is looked up, since the tables belong to the
        // schema. An empty schema name or an empty schema list skips this step.
        if (!s.Schema.empty() && cbbSchema->count() > 0) {
            const bool found = SelectExact(cbbSchema, s.Schema);
            NoteMissing(missing, QStringLiteral("schema"), s.Schema, found);
            if (found)
                SchemaChanged();
        }
        haveColumns = SelectExact(cbTable, s.Table);
        NoteMissing(missing, QStringLiteral("table"), s.Table, haveColumns);
        if (haveColumns)
            TableChanged();
        WhereClicked(s.WhereType == TWhereType::Clause);
        memWhereClause->setPlainText(QStr(s.WhereClause));
        edtWhereListFile->SetText(QStr(s.WhereListFile));
    }
    // Selects the column in any case, but notes a missing one just when the task uses it and its
    // table was found. Under serial naming an unknown name field passes silently, and a missing
    // table is not followed by a complaint for each of its columns.
    auto select = [&](QComboBox* combo, const std::string& name, bool used) {
        const bool found = SelectExact(combo, name);
        if (haveColumns && used)
            NoteMissing(missing, QStringLiteral("column"), name, found);
    };
    select(cbExportField, s.ExportField, true);
    rgName->SetItemIndex(static_cast<int>(s.NameType));
    select(cbNameField, s.NameField, s.NameType == TNameType::FromField);
    rgExt->SetItemIndex(static_cast<int>(s.ExtType));
    select(cbExtField, s.ExtField, s.ExtType == TExportExtType::FromField);
    // Waits until both indexes are set, because it reads the name and the extension choice
    // together.
    NameExtClicked();
    edtExt->setText(QStr(s.Ext));
    deSaveTo->SetText(QStr(s.UnloadFolder));
    rgSubFolders->SetItemIndex(static_cast<int>(s.SubFolderCreateType));
    SubFoldersClicked();
    // A count below 1 in the task leaves the current value of the spin box.
    if (s.SubCount >= 1)
        seSubCount->setValue(s.SubCount);
    select(cbSubFolderField, s.SubField, s.SubFolderCreateType == TSubFolderCreateType::PerSubField);
    WarnMissing(missing);
}
