#include "desktop/tasks/ULobMergeForm.h"

#include "database/UDBDictionary.h"
#include "desktop/app/UQtText.h"
#include "desktop/tasks/UTaskWidgets.h"
#include "engine/UFieldTypesInfo.h"
#include "engine/ULobMerger.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TLobMergeForm::TLobMergeForm(QWidget* parent) : TTaskForm(parent)
{
    setObjectName(QStringLiteral("LobMergeForm"));
    setWindowTitle(QStringLiteral("Merge LOBs to a file"));
    setSizeGripEnabled(true);

    auto* settings = new QWidget(this);
    settings->setObjectName(QStringLiteral("pnlSettings"));
    auto* form = new QFormLayout(settings);
    form->setContentsMargins(0, 0, 0, 0);
    auto list = [settings](const char* name, bool editable) {
        auto* c = new QComboBox(settings);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(editable);
        return c;
    };
    auto label = [settings](const char* name, const QString& caption, QWidget* buddy) {
        auto* l = new QLabel(caption, settings);
        l->setObjectName(QString::fromLatin1(name));
        l->setBuddy(buddy);
        return l;
    };
    cbbSchema = list("cbbSchema", false);
    lbl1 = label("lbl1", QStringLiteral("Sc&hema"), cbbSchema);
    form->addRow(lbl1, cbbSchema);
    cbTable = list("cbTable", true);
    Label5 = label("Label5", QStringLiteral("&Table: "), cbTable);
    form->addRow(Label5, cbTable);
    cbLobField = list("cbLobField", true);
    Label1 = label("Label1", QStringLiteral("&Lob Field: "), cbLobField);
    form->addRow(Label1, cbLobField);
    // The edit inside an editable box is announced on its own.
    cbTable->lineEdit()->setAccessibleName(QStringLiteral("Table"));
    cbLobField->lineEdit()->setAccessibleName(QStringLiteral("Lob Field"));
    memWhere = new QPlainTextEdit(settings);
    memWhere->setObjectName(QStringLiteral("memWhere"));
    memWhere->setToolTip(QStringLiteral("For example: where rownum<=100, \nor: where filetype='pdf'"));
    memWhere->setTabChangesFocus(true);
    memWhere->setFixedHeight(memWhere->fontMetrics().lineSpacing() * 4 + 12);
    lblWhere = label("lblWhere", QStringLiteral("&Where clause:"), memWhere);
    memWhere->setAccessibleName(QStringLiteral("Where clause:"));
    form->addRow(lblWhere, memWhere);
    edtSaveFile = new TFileEdit(QStringLiteral("edtSaveFile"), TFileEdit::TKind::SaveFile, settings);
    edtSaveFile->Title = QStringLiteral("Save to file");
    lbl2 = label("lbl2", QStringLiteral("Save to &file: "), edtSaveFile->Edit());
    edtSaveFile->SetLabel(lbl2);
    form->addRow(lbl2, edtSaveFile);

    btnSave = new QPushButton(QStringLiteral("&Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);
    btnStop = new QPushButton(QStringLiteral("S&top"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    btnStop->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnStop);

    CreateOutputPages(QStringLiteral("Output"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(settings);
    layout->addLayout(buttons);
    layout->addWidget(pgcOutput, 1);
    setMinimumSize(464, 342);
    resize(520, 440);
    SetRunControls({settings, btnSave});

    FDatabase = CurrentDatabase();
    connect(cbbSchema, &QComboBox::activated, this, [this] { SchemaChanged(); });
    connect(cbTable, &QComboBox::activated, this, [this] { TableChanged(); });
    connect(btnSave, &QPushButton::clicked, this, &TLobMergeForm::Merge);
    connect(btnStop, &QPushButton::clicked, this, &TLobMergeForm::Stop);
}

void TLobMergeForm::Init()
{
    TDBDictionary* dictionary = FDatabase.Dictionary;
    FillCombo(cbbSchema, dictionary->GetSchemas(), false);
    const std::string schema = dictionary->GetDefaultSchema();
    if (!SelectExact(cbbSchema, schema) && cbbSchema->count() > 0)
        cbbSchema->setCurrentIndex(0);
    FillCombo(cbTable, dictionary->GetTables(schema), true);
    TableChanged();
}

void TLobMergeForm::SchemaChanged()
{
    cbLobField->setEditText(QString());
    const QString current = cbTable->currentText();
    FillCombo(cbTable, FDatabase.Dictionary->GetTables(StdStr(cbbSchema->currentText())), false);
    if (cbTable->count() > 0 && !SelectExact(cbTable, StdStr(current)))
        cbTable->setCurrentIndex(0);
    TableChanged();
}

void TLobMergeForm::TableChanged()
{
    const std::string table = StdStr(cbTable->currentText());
    if (table.empty())
        return;
    TTableFieldTypesInfo info;
    info.SetConnection(FDatabase.Connection, FDatabase.Dictionary);
    info.Load(StdStr(cbbSchema->currentText()), table);
    FillCombo(cbLobField, info.BlobFields, true);
}

bool TLobMergeForm::Validate()
{
    if (cbTable->currentText().isEmpty()) {
        ValidationFailed(QStringLiteral("select a table"), cbTable);
        return false;
    }
    if (cbLobField->currentText().isEmpty()) {
        ValidationFailed(QStringLiteral("select a lob field"), cbLobField);
        return false;
    }
    if (edtSaveFile->Text().isEmpty()) {
        ValidationFailed(QStringLiteral("select a file"), edtSaveFile->Edit());
        return false;
    }
    return true;
}

void TLobMergeForm::Merge()
{
    if (Running() || !Validate())
        return;
    // The display is not reset: the log keeps the lines of earlier merges.
    auto merger = std::make_shared<TLobMerger>(FDatabase.Connection, FDatabase.Dictionary);
    merger->SetSchema(StdStr(cbbSchema->currentText()));
    merger->SetTable(StdStr(cbTable->currentText()));
    merger->SetWhere(StdStr(memWhere->toPlainText()));
    merger->SetLobField(StdStr(cbLobField->currentText()));
    merger->SetFileName(StdStr(edtSaveFile->Text()));
    Outputer().SetStatus(merger->GetStatus());
    Outputer().Attach();
    // An exception of the run reaches the desktop's exception handler after Stop is off.
    RunTask([merger] { merger->Run(); }, [merger] { merger->Cancel(); });
}
