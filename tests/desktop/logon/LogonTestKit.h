// What the logon dialog tests share: the GUI agent, a small SQLite database, showing a
// dialog so focus can be checked, and filling and reading controls by name.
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
#include <memory>
#include <string>

#include "core/UUIAgent.h"
#include "desktop/app/UGUIAgent.h"
#include "support/DesktopDrive.h"
#include "database/dac/UUniDAC.h"
#include "desktop/app/UQtText.h"

// The process's agent is the desktop's: the SSH host-key question of a logon reaches the
// user through it, and TScriptedAnswers answers every prompt of a test.
inline void InstallGuiAgent()
{
    if (!dynamic_cast<TGUIAgent*>(GetUIAgent())) {
        auto agent = std::make_unique<TGUIAgent>();
        agent->Init();
        SetUIAgent(std::move(agent));
    }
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

#include <QCheckBox>
#include <QRadioButton>

// "name=value;name=value", applied in order.
inline void SetFields(QWidget* form, const QString& fields)
{
    for (const QString& pair : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        int eq = pair.indexOf(QLatin1Char('='));
        FillChild(form, pair.left(eq), pair.mid(eq + 1));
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
