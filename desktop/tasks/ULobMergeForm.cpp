/*
 * Builds the dialog that merges the values of one column into a file, and starts that merge. The
 * constructor lays out the controls and leaves the buttons and the log to FinishFrame; Init fills
 * the schema and table lists afterwards. A change of table reloads the column list for the chosen
 * schema. Merge checks the input, copies it from the controls into a TLobMerger, ties the merger's
 * status to the outputer and gives Run and Cancel to RunTask.
 */
#include "desktop/tasks/ULobMergeForm.h"

#include "desktop/app/UQtText.h"
#include "desktop/tasks/UTaskWidgets.h"
#include "engine/UFieldTypesInfo.h"
#include "engine/ULobMerger.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

TLobMergeForm::TLobMergeForm(QWidget* parent)
    : TTaskForm(QStringLiteral("LobMergeForm"), QStringLiteral("Merge LOBs to a file"), parent)
{
    QWidget* settings = pnlSettings;
    auto* form = new QFormLayout(settings);
    form->setContentsMargins(0, 0, 0, 0);
    auto list = [settings](const char* name, bool editable) {
        auto* c = new QComboBox(settings);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(editable);
        return c;
    };
    cbbSchema = list("cbbSchema", false);
    lbl1 = NewTaskLabel("lbl1", QStringLiteral("Sc&hema"), settings, cbbSchema);
    form->addRow(lbl1, cbbSchema);
    cbTable = list("cbTable", true);
    Label5 = NewTaskLabel("Label5", QStringLiteral("&Table: "), settings, cbTable);
    form->addRow(Label5, cbTable);
    cbLobField = list("cbLobField", true);
    Label1 = NewTaskLabel("Label1", QStringLiteral("&Lob Field: "), settings, cbLobField);
    form->addRow(Label1, cbLobField);
    // The edit inside an editable box is announced on its own.
    cbTable->lineEdit()->setAccessibleName(QStringLiteral("Table"));
    cbLobField->lineEdit()->setAccessibleName(QStringLiteral("Lob Field"));
    memWhere = new QPlainTextEdit(settings);
    memWhere->setObjectName(QStringLiteral("memWhere"));
    memWhere->setToolTip(QStringLiteral("For example: where rownum<=100, \nor: where filetype='pdf'"));
    // Tab moves on to the next control instead of putting a tab character into the clause.
    memWhere->setTabChangesFocus(true);
    // Four text lines plus 12 pixels: a line spacing of 16 gives 4 * 16 + 12 = 76, whatever the
    // size of the dialog.
    memWhere->setFixedHeight(memWhere->fontMetrics().lineSpacing() * 4 + 12);
    lblWhere = NewTaskLabel("lblWhere", QStringLiteral("&Where clause:"), settings, memWhere);
    memWhere->setAccessibleName(QStringLiteral("Where clause:"));
    form->addRow(lblWhere, memWhere);
    edtSaveFile = new TFileNameBox(QStringLiteral("edtSaveFile"), TFileNameBox::TKind::SaveFile, settings);
    edtSaveFile->Title = QStringLiteral("Save to file");
    // Created without a target widget, because the file box takes the label itself through
    // SetLabel.
    lbl2 = NewTaskLabel("lbl2", QStringLiteral("Save to &file: "), settings, nullptr);
    edtSaveFile->SetLabel(lbl2);
    form->addRow(lbl2, edtSaveFile);

    TFrame frame;
    frame.ActionName = QStringLiteral("btnSave");
    frame.ActionCaption = QStringLiteral("&Save");
    frame.StopCaption = QStringLiteral("S&top");
    frame.LogCaption = QStringLiteral("Output");
    btnSave = FinishFrame(frame).Action;
    setMinimumSize(464, 342);
    resize(520, 440);

    FValueField = cbLobField;
    connect(btnSave, &QPushButton::clicked, this, &TLobMergeForm::Merge);
}

void TLobMergeForm::Init()
{
    FillSchemasAndTables();
}

void TLobMergeForm::TableChanged()
{
    // With no table name there is nothing to look up, and the column list stays as it was.
    const std::string table = StdStr(cbTable->currentText());
    if (table.empty())
        return;
    // A name picked from the list is the catalog's own, blanks and quotes included.
    const bool listed = cbTable->findText(cbTable->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
    TTableFieldTypesInfo info;
    info.SetConnection(FDatabase.Connection, FDatabase.Dictionary);
    // The comparison with the list is exact and case-sensitive: if the list holds EMP, a typed emp
    // gives listed = false and Load treats it as typed text.
    info.Load(StdStr(cbbSchema->currentText()), table, listed);
    FillCombo(cbLobField, info.BlobFields, true);
}

bool TLobMergeForm::Validate()
{
    // Each row holds the condition that fails, its message and the control concerned. The where
    // clause has no row, so it may stay empty.
    return RunChecks({
        {cbTable->currentText().isEmpty(), QStringLiteral("select a table"), cbTable},
        {cbLobField->currentText().isEmpty(), QStringLiteral("select a lob field"), cbLobField},
        {edtSaveFile->Text().isEmpty(), QStringLiteral("select a file"), edtSaveFile->Edit()},
    });
}

void TLobMergeForm::Merge()
{
    // Running is tested first, so a click during a run neither validates nor touches the display
    // of that run.
    if (Running() || !Validate())
        return;
    // The bar and the labels start clean (a stopped merge's note must not stand beside a
    // later merge that went through); the log keeps the lines of earlier merges.
    Outputer().Monitor().Reset();
    // Shared, because both the run and the cancel function hold it; the merger lives until the
    // last of them is gone.
    auto merger = std::make_shared<TLobMerger>(FDatabase.Connection, FDatabase.Dictionary);
    merger->SetSchema(StdStr(cbbSchema->currentText()));
    merger->SetTable(StdStr(cbTable->currentText()));
    merger->SetWhere(StdStr(memWhere->toPlainText()));
    merger->SetLobField(StdStr(cbLobField->currentText()));
    merger->SetFileName(StdStr(edtSaveFile->Text()));
    // The outputer is connected before RunTask, so that it is listening when the run sends its
    // first event. The controls have all been read by now, and the worker needs only the merger.
    Outputer().SetStatus(merger->GetStatus());
    Outputer().Attach();
    // An exception of the run reaches the desktop's exception handler after Stop is off.
    RunTask([merger] { merger->Run(); }, [merger] { merger->Cancel(); });
}
