// Child windows in tabs: adding, renaming, closing, task files by extension, the log viewer.
#include "core/ULog.h"
#include "desktop/app/ULogViewerForm.h"
#include "desktop/app/UTabRenameDlg.h"
#include "desktop/app/UTarrowindFormManager.h"
#include "desktop/dialogs/UExceptionReport.h"
#include "support/DesktopDrive.h"
#include "support/DesktopTest.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace {
// Opens child pages in a real tab widget and checks what the tab manager does with them. TWindow
// holds the main widget, its tabs and the manager bound to both, built in that order and destroyed
// in reverse, so the manager goes before main deletes the tabs. Tests open pages with Open, set
// the pager's TabUnderMouse and then call RenameTab or CloseTab, and read the result from Captions
// and PageCount. Modal dialogs are answered from a callback given to DriveModal, and message boxes
// are read back from TScriptedAnswers.
struct TWindow {
    QWidget main;
    QTabWidget* tabs = new QTabWidget(&main);
    TTarrowindFormManager manager{&main, tabs};
    QWidget* Open(const QString& caption)
    {
        // The label's parent is the sheet handed to the creator, so Qt deletes the label along
        // with the sheet.
        return manager.OpenForm([](QWidget* sheet) { return new QLabel("child", sheet); }, caption);
    }
    QStringList Captions() const
    {
        QStringList out;
        for (int i = 0; i < tabs->count(); ++i)
            out << tabs->tabText(i);
        return out;
    }
};

// Renames the tab with the rename dialog, answering with `newName` and OK or Cancel.
void Rename(TWindow& w, int index, const QString& newName, bool ok, QString* shownCurrent = nullptr)
{
    // The pager takes its target from TabUnderMouse, not from the current tab, so this must be set
    // before RenameTab runs.
    w.manager.Pager()->TabUnderMouse = index;
    // A failing QCOMPARE in the callback leaves only the lambda, and with no dialog the callback's
    // checks would not run at all. The count compared at the end catches that second case.
    const int seen = DriveModal([&] { w.manager.Pager()->RenameTab(); }, [&](QDialog* dlg) {
        QCOMPARE(dlg->objectName(), QString("TabRenameDlg"));
        if (shownCurrent)
            *shownCurrent = Child<QLabel>(dlg, "lblCurrentName")->text();
        // The edit must start out with the tab's present caption; this is read before FillChild
        // overwrites it.
        QCOMPARE(Child<QLineEdit>(dlg, "edtNewName")->text(), w.tabs->tabText(index));
        FillChild(dlg, "edtNewName", newName);
        PressButton(dlg, ok ? "OKBtn" : "CancelBtn");
    });
    QCOMPARE(seen, 1);
}
}  // namespace

class TstTabs : public QObject {
    Q_OBJECT
private slots:
    void tabsTakeTheTrimmedCaption()
    {
        TWindow w;
        QWidget* form = w.Open("  Edit documents \t");
        QVERIFY(form);
        QCOMPARE(w.Captions(), QStringList{"Edit documents"});
        QCOMPARE(w.tabs->currentIndex(), 0);
        // The page may wrap the form in further widgets, so ancestry is checked rather than
        // identity with the page.
        QVERIFY(w.tabs->widget(0)->isAncestorOf(form));
        QCOMPARE(w.manager.PageCount(), 1);
    }

    void aFormThatFailsLeavesNoTab()
    {
        TWindow w;
        w.Open("Query");
        TScriptedAnswers answers;
        // The return type has to be spelled out: a lambda whose body only throws would be deduced
        // as returning void and would not fit the creator's signature.
        QWidget* form = w.manager.OpenForm([](QWidget*) -> QWidget* { throw std::runtime_error("no memory"); }, "Broken");
        QVERIFY(!form);
        QCOMPARE(w.Captions(), QStringList{"Query"});
        QCOMPARE(answers.Prompts.size(), 1);
        QCOMPARE(answers.Prompts[0].Title, QString("System Error"));
        QCOMPARE(answers.Prompts[0].Icon, QMessageBox::Critical);
        QVERIFY(answers.Prompts[0].Text.startsWith("Form create error, please send mail to "));
        // A creator that declines (it told the user itself) leaves no tab either, silently.
        QVERIFY(!w.manager.OpenForm([](QWidget*) -> QWidget* { return nullptr; }, "Declined"));
        QCOMPARE(w.manager.PageCount(), 1);
        // Still one prompt, the one from the throwing creator: a null result adds no message of
        // its own.
        QCOMPARE(answers.Prompts.size(), 1);
    }

    void renameTakesTheNameAsTypedUnlessBlank()
    {
        TWindow w;
        w.Open("Query");
        w.Open("Edit t1");
        QString current;
        // Unlike the caption given on opening, a typed name is not trimmed, so both pairs of
        // blanks must survive.
        Rename(w, 1, "  orders  ", true, &current);
        QCOMPARE(current, QString("Edit t1"));
        QCOMPARE(w.Captions(), (QStringList{"Query", "  orders  "}));
        // OK is pressed here, yet a name of blanks only counts as no name and the old caption
        // stays.
        Rename(w, 0, "   ", true);
        QCOMPARE(w.Captions(), (QStringList{"Query", "  orders  "}));
        Rename(w, 0, "renamed", false);
        QCOMPARE(w.Captions(), (QStringList{"Query", "  orders  "}));
        // No tab under the mouse: nothing opens, nothing changes.
        w.manager.Pager()->TabUnderMouse = -1;
        // Zero means that no dialog came up, so the empty callback is never needed.
        QCOMPARE(DriveModal([&] { w.manager.Pager()->RenameTab(); }, [](QDialog*) {}), 0);
        w.manager.Pager()->CloseTab();
        QCOMPARE(w.manager.PageCount(), 2);
    }

    void closeTabFreesItsForm()
    {
        TWindow w;
        w.Open("a");
        // QPointer turns null when its widget is deleted, so the check right after CloseTab tells
        // a freed form from one merely removed from the tabs.
        QPointer<QWidget> b = w.Open("b");
        w.Open("c");
        w.manager.Pager()->TabUnderMouse = 1;
        w.manager.Pager()->CloseTab();
        QVERIFY(b.isNull());
        QCOMPARE(w.Captions(), (QStringList{"a", "c"}));
        // The tab bar's own close button does the same, and Ctrl+W for the current tab.
        emit w.tabs->tabCloseRequested(0);
        QCOMPARE(w.Captions(), QStringList{"c"});
        w.Open("d");
        w.main.show();
        // The shortcut needs an active window and the focus inside it, hence the wait here and the
        // setFocus on the page before the key is sent.
        QVERIFY(QTest::qWaitForWindowActive(&w.main));
        // The tabs are now c and d. Making c current means that closing the current tab must leave
        // d.
        w.tabs->setCurrentIndex(0);
        w.tabs->currentWidget()->setFocus();
        // The key is the platform's standard Close sequence, not a hard-coded one.
        QTest::keySequence(w.tabs->currentWidget(), QKeySequence::Close);
        QCOMPARE(w.Captions(), QStringList{"d"});
        QCOMPARE(MenuItemsWithoutOwnLetter({w.manager.Pager()->TabMenu()}), QStringList());
    }

    void closeAllFreesTheLastFirst()
    {
        TWindow w;
        QStringList freed;
        for (const QString name : {"first", "second", "third"}) {
            QWidget* form = w.Open(name);
            // The name is captured by value because the signal fires in CloseAll, long after the
            // loop variable is gone.
            connect(form, &QObject::destroyed, &w.main, [&freed, name] { freed << name; });
        }
        w.manager.CloseAll();
        QCOMPARE(freed, (QStringList{"third", "second", "first"}));
        QCOMPARE(w.manager.PageCount(), 0);
    }

    // A window that declines to close (its user kept pending edits) keeps its tab, and
    // closing all stops there, keeping the tabs before it.
    void aWindowThatDeclinesKeepsItsTab()
    {
        struct TDeclining : QWidget {
            using QWidget::QWidget;
            // While true, closeEvent ignores the event and QWidget::close() returns false. The
            // test clears it later so that the same window can go.
            bool Declines = true;
            void closeEvent(QCloseEvent* e) override { e->setAccepted(!Declines); }
        };
        TWindow w;
        w.Open("first");
        // The cast relies on OpenForm returning the very widget the creator made, not the sheet
        // around it.
        auto* declining = static_cast<TDeclining*>(
            w.manager.OpenForm([](QWidget* sheet) { return new TDeclining(sheet); }, "declines"));
        w.Open("third");
        w.manager.Pager()->TabUnderMouse = 1;
        w.manager.Pager()->CloseTab();
        QCOMPARE(w.Captions(), (QStringList{"first", "declines", "third"}));
        // Going from the end, "third" closes, "declines" refuses and "first" stays, so two of the
        // three tabs are left and the result is false.
        QVERIFY(!w.manager.CloseAll());
        QCOMPARE(w.Captions(), (QStringList{"first", "declines"}));
        QCOMPARE(w.tabs->currentIndex(), 1);  // the one that asked is in front
        declining->Declines = false;
        QVERIFY(w.manager.CloseAll());
        QCOMPARE(w.manager.PageCount(), 0);
    }

    void taskFilesGoByExactExtension_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("opens");
        QTest::newRow("ilt") << "/tmp/a.ilt" << true;
        QTest::newRow("elt") << "/tmp/a.elt" << true;
        QTest::newRow("ist") << "/tmp/a.ist" << true;
        QTest::newRow("est") << "/tmp/a.est" << true;
        // The comparison is case-sensitive: ILT is not taken for ilt.
        QTest::newRow("capitals") << "/tmp/a.ILT" << false;
        QTest::newRow("other") << "/tmp/a.txt" << false;
        // The file name is ilt without a dot, so it has no extension to match.
        QTest::newRow("none") << "/tmp/ilt" << false;
    }
    void taskFilesGoByExactExtension()
    {
        QFETCH(QString, file);
        QFETCH(bool, opens);
        TWindow w;
        TScriptedAnswers answers;
        // The report dialog outlives a single data row. Hiding it first means that one seen
        // visible afterwards was raised by this row.
        if (TExceptionStat::ReportDialog())
            TExceptionStat::ReportDialog()->hide();
        // Whatever the task form does (a form, a message, or the exception report of a task
        // file that cannot be read), it reaches the user.
        const int dialogs = DriveModal([&] { w.manager.OpenTaskFile(file); }, [](QDialog*) {});
        const bool reported = TExceptionStat::ReportDialog() && TExceptionStat::ReportDialog()->isVisible();
        // One sign from the three routes is enough for a file that opens; for one that does not,
        // all three must stay silent.
        QCOMPARE(dialogs + answers.Prompts.size() > 0 || reported, opens);
    }

    void logViewerShowsEarlierDebugLines()
    {
        TWindow w;
        TLog::GetGlobalLogger()->Debug("first line for the viewer");
        TLog::GetGlobalLogger()->Debug("second line for the viewer");
        QString text;
        QString title;
        const int seen = DriveModal([&] { w.manager.ShowLogViewer(); }, [&](QDialog* dlg) {
            title = dlg->windowTitle();
            text = Child<QPlainTextEdit>(dlg, "memLog")->toPlainText();
        });
        QCOMPARE(seen, 1);
        QCOMPARE(title, QString("Log"));
        const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
        // The log may already hold lines from earlier tests, so only the last two are compared.
        QVERIFY(lines.size() >= 2);
        QVERIFY(lines.last().endsWith("second line for the viewer"));
        QVERIFY(lines[lines.size() - 2].endsWith("first line for the viewer"));
        // Milliseconds follow a colon, not a dot, and a tab ends the stamp, as in 12:34:56:789 and
        // then the tab.
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}\\t").match(lines.last()).hasMatch());
        // A snapshot: a line logged later is not in an open viewer.
        TLogViewerForm form;
        // The form is never shown, so the text is loaded by an explicit call before the later line
        // is logged.
        form.LoadLog();
        TLog::GetGlobalLogger()->Debug("later line");
        QVERIFY(!form.memLog->toPlainText().contains("later line"));
    }

    void dialogsCanBeReadByAScreenReader()
    {
        TTabRenameDlg dlg;
        QCOMPARE(ControlsWithoutAccessibleName(&dlg), QStringList());
        TLogViewerForm log;
        QCOMPARE(ControlsWithoutAccessibleName(&log), QStringList());
    }
};

VK_QTEST_MAIN(TstTabs)
#include "tst_tabs.moc"
