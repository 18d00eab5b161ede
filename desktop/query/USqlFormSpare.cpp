// The query window made ahead of the user's asking: a first window painted once and thrown
// away (the style's pixmaps, the editor's fonts), then a spare window kept for the next View/
// Edit Data or New Query, each step at an idle moment.
#include "desktop/query/USqlForm.h"

#include "database/dac/UEditableQuery.h"
#include "desktop/data/UDatabaseCall.h"
#include "desktop/query/UQueryGrid.h"
#include "desktop/query/USqlEditor.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QStandardItemModel>
#include <QStyleOption>
#include <QTimer>

namespace {

// The window made ahead for the next View/Edit Data or New Query.
struct TSpareWindow {
    QPointer<TSqlForm> Form;
    QPointer<QTimer> Later;  // the idle moment the next spare is made at
    QPointer<TSqlForm> Warming;  // the window painted once and thrown away
    QSize Size;
    bool Wanted = false;     // windows are prepared ahead in this process
    bool Warm = false;       // the once-per-process set-up is done
};
TSpareWindow gSpare;
// Between two steps of the preparation: long enough for the input that came meanwhile to be
// handled first (a zero timer can run in the same pass as the step before).
constexpr int StepPause = 20;

// Paints a window into an image once: the style's pixmaps, the fonts and the glyphs it
// paints with are loaded then, not when a user waits for a window.
void RenderOffscreen(QWidget* window, const QSize& size)
{
    window->resize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    window->render(&image);
}

}  // namespace

TSqlForm* TSqlForm::Open(QWidget* parent, TUniConnection* connection)
{
    TSqlForm* form = gSpare.Form.data();
    if (!form)
        return new TSqlForm(parent, connection);
    TUniConnection* on = connection ? connection : CurrentConnection();
    gSpare.Form.clear();
    form->FConnection = on;
    form->FDataSet->Connection = on;
    form->setParent(parent);
    // Not while the window just taken makes its first paint and asks its count.
    SpareLater(400);
    return form;
}

void TSqlForm::PrepareAhead(const QSize& size)
{
    if (!gSpare.Wanted) {
        gSpare.Wanted = true;
        // Before the application object goes: a widget must not outlive it.
        qAddPostRoutine(&TSqlForm::FreeSpare);
    }
    gSpare.Size = size.isValid() ? size : QSize(800, 560);
    if (!gSpare.Warm) {
        gSpare.Warm = true;
        // A window that is thrown away paints once what the first one would: SQL in each
        // style of the lexer (the keywords' bold font too), cells with text and with the
        // field editor's button, and the numbers of a first block of rows, which the header
        // measures. It is made now and painted at the next idle moment, and the spare is
        // made at the one after, so no step holds the program long.
        auto* warm = new TSqlForm(TUnconnected());
        warm->edtSql->SetText("select a, 'b', 1.5 from t -- c\n/* d */ where x = 0123456789");
        auto* rows = new QStandardItemModel(TEditableQuery::DefaultFetchRows, 2, warm);
        for (int c = 0; c < rows->columnCount(); ++c)
            rows->setItem(0, c, new QStandardItem(QStringLiteral("name 1234567890.25 (x)")));
        warm->grdData->setModel(rows);
        warm->FDelegate->Kinds[1] = TFieldEditorKind::Blob;
        gSpare.Warming = warm;
        QTimer::singleShot(StepPause, warm, [warm] {
            RenderOffscreen(warm, gSpare.Size);
            // The close button of the tab a window comes in: the style reads its icon's
            // files the first time it draws one.
            QImage button(16, 16, QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&button);
            QStyleOption option;
            option.initFrom(warm);
            option.rect = button.rect();
            warm->style()->drawPrimitive(QStyle::PE_IndicatorTabClose, &option, &painter, warm);
            painter.end();
            warm->deleteLater();
            SpareLater(StepPause);
        });
        return;
    }
    if (!gSpare.Warming)
        SpareLater(StepPause);
}

void TSqlForm::SpareLater(int ms)
{
    if (!gSpare.Wanted || gSpare.Form)
        return;
    if (!gSpare.Later) {
        auto* timer = new QTimer(qApp);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [timer] {
            if (DatabaseCall::Busy())
                DatabaseCall::WhenIdle(timer, [] { MakeSpare(); });  // not inside a call's wait
            else
                MakeSpare();
        });
        gSpare.Later = timer;
    }
    if (!gSpare.Later->isActive())
        gSpare.Later->start(ms);
}

void TSqlForm::MakeSpare()
{
    if (!gSpare.Wanted || gSpare.Form)
        return;
    auto* form = new TSqlForm(TUnconnected());
    RenderOffscreen(form, gSpare.Size);
    gSpare.Form = form;
}

void TSqlForm::FreeSpare()
{
    gSpare.Wanted = false;
    delete gSpare.Warming.data();
    delete gSpare.Later.data();
    delete gSpare.Form.data();
}

const TSqlForm* TSqlForm::Spare()
{
    return gSpare.Form.data();
}
