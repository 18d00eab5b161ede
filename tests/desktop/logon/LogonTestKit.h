// What the logon dialog tests share: an agent that records messages and answers
// confirmations, a small SQLite database, showing a dialog so focus can be checked, and
// the check that every control is named for screen readers.
#pragma once
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStringList>
#include <QWidget>
#include <QtTest>
#include <deque>
#include <memory>
#include <string>

#include "core/UUIAgent.h"
#include "database/dac/UUniDAC.h"
#include "desktop/app/UQtText.h"

class TRecordingAgent : public TUIAgent
{
public:
    void Init() override {}
    void RunGUI() override {}
    void ShowError(const std::string& text) override { Messages << QStr(text); }
    void HandleError(const std::string&) override {}
    void ProcessMessages() override { QApplication::processEvents(); }
    bool Confirm(const std::string& text) override
    {
        Questions << QStr(text);
        if (Answers.empty())
            return false;
        bool a = Answers.front();
        Answers.pop_front();
        return a;
    }
    QStringList Messages;
    QStringList Questions;
    std::deque<bool> Answers;
};

// Installs the recording agent once per program and returns it, emptied.
inline TRecordingAgent& TestAgent()
{
    static TRecordingAgent* agent = [] {
        auto a = std::make_unique<TRecordingAgent>();
        TRecordingAgent* raw = a.get();
        SetUIAgent(std::move(a));
        return raw;
    }();
    agent->Messages.clear();
    agent->Questions.clear();
    agent->Answers.clear();
    return *agent;
}

// A SQLite database file holding the given statements' result.
inline void MakeSqliteDb(const QString& file, const QStringList& statements = {"create table t(a)"})
{
    TUniConnection c;
    c.ProviderName = "SQLite";
    c.Database = StdStr(file);
    c.SpecificOptions.SetValue("ForceCreateDatabase", "True");
    c.Connect();
    for (const QString& s : statements)
        c.ExecSQL(StdStr(s));
    c.Disconnect();
}

// Shows the widget as the active window, so that focus moves can be seen.
inline bool ShowActive(QWidget* w)
{
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

template <class T = QWidget>
T* Child(QWidget* parent, const char* name)
{
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qWarning("no child %s", name);
    return w;
}

// The controls that have neither a caption, a buddy label nor an accessible name.
inline QStringList UnnamedControls(QWidget* form)
{
    QStringList buddied;
    for (QLabel* l : form->findChildren<QLabel*>())
        if (l->buddy())
            buddied << l->buddy()->objectName();
    QStringList bad;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        bool control = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                       qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractButton*>(w);
        if (!control || qobject_cast<QLineEdit*>(w->parentWidget()) ||
            qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
            continue;  // the inner parts of a combo or spin box
        auto* b = qobject_cast<QAbstractButton*>(w);
        bool named = !w->accessibleName().isEmpty() || (b && !b->text().remove('&').trimmed().isEmpty()) ||
                     buddied.contains(w->objectName());
        if (!named || w->objectName().isEmpty())
            bad << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    }
    return bad;
}

#include <QCheckBox>
#include <QRadioButton>

// Sets a named control from text: a check or radio button from "1"/"0", a combo box's
// text (an item when one equals it), a spin box's value, an edit's text.
inline void SetField(QWidget* form, const QString& name, const QString& value)
{
    QWidget* w = form->findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable("no control " + name));
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setChecked(value == QLatin1String("1"));
    else if (auto* c = qobject_cast<QComboBox*>(w)) {
        int i = c->findText(value);
        if (i >= 0)
            c->setCurrentIndex(i);
        else if (c->isEditable())
            c->setEditText(value);
        else
            QFAIL(qPrintable("no item " + value + " in " + name));
    } else if (auto* s = qobject_cast<QSpinBox*>(w))
        s->setValue(value.toInt());
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(value);
    else
        QFAIL(qPrintable("cannot set " + name));
}

// "name=value;name=value", applied in order.
inline void SetFields(QWidget* form, const QString& fields)
{
    for (const QString& pair : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        int eq = pair.indexOf(QLatin1Char('='));
        SetField(form, pair.left(eq), pair.mid(eq + 1));
    }
}

inline QString GetField(QWidget* form, const QString& name)
{
    QWidget* w = form->findChild<QWidget*>(name);
    if (!w)
        return QStringLiteral("<no control>");
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    if (auto* s = qobject_cast<QSpinBox*>(w))
        return QString::number(s->value());
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    return QStringLiteral("<unknown>");
}
