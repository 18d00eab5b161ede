// The file-name box of the logon and task dialogs: each kind asks its own question of the
// window it sits in, a file name chosen without extension gets the default one, and a
// cancelled choice keeps the text.
#include "desktop/app/UFileNameBox.h"
#include "support/DesktopDrive.h"
#include "support/DesktopTest.h"

#include <QDialog>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

class TstFileNameBox : public QObject {
    Q_OBJECT
private slots:
    void eachKindAsksItsQuestionOfItsWindow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("prompt");
        QTest::addColumn<bool>("confirmOverwrite");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("shown");
        using K = TFileNameBox::TKind;
        QTest::newRow("open") << int(K::OpenFile) << int(TPromptKind::OpenFile) << true << "/d/list" << "/d/list.txt";
        QTest::newRow("save") << int(K::SaveFile) << int(TPromptKind::SaveFile) << true << "/d/out.csv" << "/d/out.csv";
        QTest::newRow("open or new") << int(K::OpenOrNew) << int(TPromptKind::SaveFile) << false << "/d/new"
                                     << "/d/new.txt";
        QTest::newRow("folder") << int(K::Folder) << int(TPromptKind::Folder) << true << "/d/in" << "/d/in";
    }
    void eachKindAsksItsQuestionOfItsWindow()
    {
        QFETCH(int, kind);
        QFETCH(int, prompt);
        QFETCH(bool, confirmOverwrite);
        QFETCH(QString, answer);
        QFETCH(QString, shown);
        QDialog dlg;
        auto* panel = new QWidget(&dlg);
        auto* box = new TFileNameBox("edtFile", static_cast<TFileNameBox::TKind>(kind), panel);
        box->Filter = "TXT files|*.txt";
        box->DefaultExt = "txt";
        box->InitialDir = "/start";
        auto* label = new QLabel("R&&D &File", panel);
        box->SetLabel(label);
        auto* layout = new QVBoxLayout(panel);
        layout->addWidget(label);
        layout->addWidget(box);
        QCOMPARE(label->buddy(), static_cast<QWidget*>(box->Edit()));
        QCOMPARE(box->Edit()->accessibleName(), QString("R&D File"));
        QCOMPARE(box->objectName(), QString("edtFileBox"));
        QCOMPARE(box->Button()->objectName(), QString("edtFileBrowse"));

        QStringList chosen;
        connect(box, &TFileNameBox::Chosen, this, [&](const QString& path) { chosen << path; });
        TScriptedAnswers answers;
        answers.Path(answer).Cancel();
        box->Button()->click();
        QCOMPARE(answers.Prompts.size(), 1);
        const TPrompt& asked = answers.Prompts[0];
        QCOMPARE(int(asked.Kind), prompt);
        QCOMPARE(asked.Parent, static_cast<QWidget*>(&dlg));
        QCOMPARE(asked.Title, QString("R&D File"));
        QCOMPARE(asked.Dir, QString("/start"));
        if (asked.Kind == TPromptKind::SaveFile)
            QCOMPARE(asked.ConfirmOverwrite, confirmOverwrite);
        QCOMPARE(box->Text(), shown);
        QCOMPARE(chosen, QStringList{shown});

        // The next choice starts at the path; cancelled, it changes nothing.
        box->Button()->click();
        QCOMPARE(answers.Prompts[1].Dir, shown);
        QCOMPARE(box->Text(), shown);
        QCOMPARE(chosen.size(), 1);
    }
};

VK_QTEST_MAIN(TstFileNameBox)
#include "tst_file_name_box.moc"
