// The shared dialog routines and the busy cursor.
#include "desktop/app/UUIHelpers.h"
#include "desktop/app/UGUIAgent.h"
#include "support/DesktopDrive.h"
#include "support/DesktopTest.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Calls the shared dialog helpers directly and checks their effect on small widgets that each test
// builds for itself. The override cursor is the exception: it belongs to the whole application, so
// its test must find it clear and leave it clear. Requests to open an address are read from
// TScriptedAnswers, where they appear as OpenUrl prompts with the address as text. Tests about
// focus show their form and wait for it to become active first, because hasFocus() is true only in
// the active window.
class TstUIHelpers : public QObject {
    Q_OBJECT
private slots:
    // The helpers differ on purpose-built rows: NormalizeFlagText turns "1", "-1" and "True" into
    // "1", while IsFlagOne and FlagToBoolText accept just "1" of these, the latter giving "-1" for
    // it and "0" otherwise.
    void flagTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("one");
        QTest::addColumn<QString>("normalized");
        QTest::addColumn<QString>("boolText");
        QTest::newRow("1") << "1" << true << "1" << "-1";
        QTest::newRow("-1") << "-1" << false << "1" << "0";
        QTest::newRow("True") << "True" << false << "1" << "0";
        QTest::newRow("true is not True") << "true" << false << "0" << "0";
        QTest::newRow("0") << "0" << false << "0" << "0";
        QTest::newRow("empty") << "" << false << "0" << "0";
        // Nothing is trimmed: one trailing blank is enough to make the text count as off.
        QTest::newRow("1 with blank") << "1 " << false << "0" << "0";
    }
    void flagTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, one);
        QFETCH(QString, normalized);
        QFETCH(QString, boolText);
        QCOMPARE(IsFlagOne(text), one);
        QCOMPARE(NormalizeFlagText(text), normalized);
        QCOMPARE(FlagToBoolText(text), boolText);
    }

    void linkLabelOpensItsCurrentTextOnClickReturnOrSpace()
    {
        TScriptedAnswers answers;
        QLabel link(QStringLiteral("https://example.org/a"));
        MakeLinkLabel(&link, QStringLiteral("Link"));
        link.setText(QStringLiteral("https://example.org/b"));  // as a dialog does after a check
        // Neither the right button nor an ordinary letter may activate the link.
        QTest::mouseClick(&link, Qt::RightButton);
        QTest::keyClick(&link, Qt::Key_A);
        QCOMPARE(answers.Count(TPromptKind::OpenUrl), 0);
        QTest::mouseClick(&link, Qt::LeftButton);
        QTest::keyClick(&link, Qt::Key_Return);
        QTest::keyClick(&link, Qt::Key_Enter);
        QTest::keyClick(&link, Qt::Key_Space);
        // One left click and three keys make four; Key_Return is the main key and Key_Enter the
        // keypad's.
        QCOMPARE(answers.Count(TPromptKind::OpenUrl), 4);
        // The address is read from the label at the moment of activation. Had MakeLinkLabel kept
        // the text it saw, these would end in /a.
        for (const TPrompt& p : answers.Prompts)
            QCOMPARE(p.Text, QString("https://example.org/b"));
    }

    // Reached by Tab, the link shows that it has the focus.
    void linkLabelShowsItsFocus()
    {
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        auto* edit = new QLineEdit(&form);
        auto* link = new QLabel(QStringLiteral("https://example.org"), &form);
        MakeLinkLabel(link, QStringLiteral("Link"));
        layout->addWidget(edit);
        layout->addWidget(link);
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        edit->setFocus();
        // The picture is taken while the edit has the focus, so the later one can differ by the
        // link's focus mark.
        const QImage before = link->grab().toImage();
        // A plain QLabel takes no focus, so Tab reaches the link only if MakeLinkLabel gave it a
        // focus policy that allows tabbing.
        QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), link);
        QVERIFY(link->grab().toImage() != before);
    }

    void noUrlOpensNothingAndLetsTheKeyPass()
    {
        TScriptedAnswers answers;
        QWidget form;
        auto* picture = new QLabel(&form);
        picture->setFocusPolicy(Qt::StrongFocus);
        struct TKeySeen : QObject {
            int Returns = 0;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return)
                    ++Returns;
                // Returning false passes the event on, so counting does not change what the label
                // receives.
                return false;
            }
        } seen;
        // Qt calls the filter installed last first, so the order of these two calls decides what
        // the counter can see.
        picture->installEventFilter(&seen);  // installed first, so it sees what the opener lets pass
        QString file;
        // The function is asked anew on each activation. It captures file by reference, so setting
        // the path later changes the answer without a second call.
        OpenUrlOnActivate(picture, [&file] { return file.isEmpty() ? QUrl() : QUrl::fromLocalFile(file); });
        QTest::keyClick(picture, Qt::Key_Return);
        QTest::mouseClick(picture, Qt::LeftButton);
        QCOMPARE(answers.Count(TPromptKind::OpenUrl), 0);
        // With no address the Return key was not consumed and reached the counter.
        QCOMPARE(seen.Returns, 1);
        file = QStringLiteral("/tmp/shot.png");
        QTest::keyClick(picture, Qt::Key_Return);
        QCOMPARE(answers.Count(TPromptKind::OpenUrl), 1);
        QCOMPARE(answers.Prompts[0].Text, QUrl::fromLocalFile(file).toString());
        // Still one: the second Return opened the file and was consumed on the way.
        QCOMPARE(seen.Returns, 1);
    }

    void findComponentNamesWhatIsMissing()
    {
        QWidget form;
        form.setObjectName("LogonForm");
        auto* edit = new QLineEdit(&form);
        edit->setObjectName("edtUser");
        QCOMPARE(FindComponentOrRaise(&form, "edtUser"), edit);
        QCOMPARE(FindComponentOrRaise<QLineEdit>(&form, "edtUser"), edit);
        try {
            FindComponentOrRaise(&form, "edtPassword");
            // QFAIL by default returns from the test instead of throwing, so the catch below does
            // not swallow it.
            QFAIL("no error raised");
        } catch (const std::exception& e) {
            QCOMPARE(QString(e.what()), QString("Can not find 'edtPassword' in 'LogonForm'"));
        }
        // The name exists but belongs to a QLineEdit, and a child of the wrong type is an error
        // just like a missing one.
        QVERIFY_THROWS_EXCEPTION(std::exception, FindComponentOrRaise<QPushButton>(&form, "edtUser"));
    }

    void comboSelectionAndWidth()
    {
        QComboBox box;
        box.addItems({"UTF-8", "Windows-1252", "A much longer encoding display name"});
        box.setCurrentIndex(1);
        SelectComboItem(&box, "utf-8");  // exact, with case
        // No item matches, so the selection stays where it was instead of being cleared.
        QCOMPARE(box.currentIndex(), 1);
        SelectComboItem(&box, "UTF-8");
        QCOMPARE(box.currentIndex(), 0);
        FitComboDropDownWidth(&box);
        const QFontMetrics fm(box.font());
        // The list must be wide enough for the longest item plus a margin of at least the width of
        // "ok" in the box's own font.
        QVERIFY(box.view()->minimumWidth()
                >= fm.horizontalAdvance("A much longer encoding display name") + fm.horizontalAdvance("ok"));
    }

    // The logon dialog refills and refits its list on every change of the database type:
    // the width after many fits is the width after one, and follows the items it has now.
    void comboDropDownWidthDoesNotGrowWithEachFit()
    {
        QComboBox box;
        const QStringList longer{"admin@db.example.org:5432/warehouse", "x"};
        const QStringList shorter{"a.db"};
        box.addItems(longer);
        FitComboDropDownWidth(&box);
        const int once = box.view()->minimumWidth();
        const QFontMetrics fm(box.font());
        QVERIFY(once >= fm.horizontalAdvance(longer.front()) + fm.horizontalAdvance("ok"));
        // The rounds alternate between short and long lists. The last, i = 39, is odd and uses the
        // longer one, so the width can be compared with the first fit; padding added to the
        // previous width would have piled up 40 times.
        for (int i = 0; i < 40; ++i) {
            box.clear();
            box.addItems(i % 2 ? longer : shorter);
            FitComboDropDownWidth(&box);
        }
        QCOMPARE(box.view()->minimumWidth(), once);
        box.clear();
        box.addItems(shorter);
        FitComboDropDownWidth(&box);
        FitComboDropDownWidth(&box);
        // A fit must also narrow the list again, not only keep the largest width so far.
        QVERIFY(box.view()->minimumWidth() < once);
    }

    void focusOnlyWhenPossible()
    {
        QWidget form;
        auto* a = new QLineEdit(&form);
        auto* b = new QLineEdit(&form);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        a->setFocus();
        b->setEnabled(false);
        // The target is disabled, so the call must leave the focus on the first edit.
        FocusIfPossible(b);
        QVERIFY(a->hasFocus());
        b->setEnabled(true);
        FocusIfPossible(b);
        QVERIFY(b->hasFocus());
    }

    void waitCursorNests()
    {
        QVERIFY(!QApplication::overrideCursor());
        BeginWaitCursor();
        BeginWaitCursor();
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        EndWaitCursor();
        // Two begins need two ends: after the first end the depth is 1 and the cursor must still
        // be set.
        QVERIFY(QApplication::overrideCursor());
        EndWaitCursor();
        QVERIFY(!QApplication::overrideCursor());
        EndWaitCursor();  // unpaired: harmless
        // The depth stops at 0. If it fell to -1, the next begin would only bring it back to 0.
        QCOMPARE(WaitCursorDepth(), 0);
    }

    void busyControlsPutBackOnlyWhatTheyChanged()
    {
        QWidget form;
        auto* action = new QPushButton("Run", &form);
        auto* offBefore = new QPushButton("Other", &form);
        auto* stop = new QPushButton("Stop", &form);
        offBefore->setEnabled(false);
        stop->setEnabled(false);
        int ends = 0;
        try {
            // The first list is switched off and the second on for the object's lifetime; a null
            // entry is skipped. The object needs a name, since a temporary would end with this
            // statement.
            const TBusyControls busy({action, offBefore, nullptr}, {stop}, [&] { ++ends; });
            QVERIFY(!action->isEnabled());
            QVERIFY(stop->isEnabled());
            QCOMPARE(ends, 0);
            // Leaving by an exception destroys busy before the handler is entered, so the checks
            // below see the state it restored.
            throw std::runtime_error("the operation failed");
        } catch (const std::runtime_error&) {
        }
        QVERIFY(action->isEnabled());
        QVERIFY(!offBefore->isEnabled());  // it was off before the operation
        QVERIFY(!stop->isEnabled());
        // The callback runs exactly once, at the end, even when the operation fails.
        QCOMPARE(ends, 1);
    }
};

VK_QTEST_MAIN(TstUIHelpers)
#include "tst_ui_helpers.moc"
