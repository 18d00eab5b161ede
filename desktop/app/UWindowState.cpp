#include "desktop/app/UWindowState.h"

#include "core/UAppDataFolder.h"
#include "core/UIniFile.h"
#include "core/ULog.h"
#include "desktop/app/UQtText.h"

#include <QList>
#include <QSplitter>
#include <QTabWidget>
#include <QWidget>

namespace {
const char* const Section = "Windows";

std::string Key(const QWidget* window, const QString& part)
{
    return StdStr(window->objectName() + QLatin1Char('.') + part);
}

QByteArray ReadState(const TIniFile& ini, const std::string& key)
{
    return QByteArray::fromBase64(QByteArray::fromStdString(ini.ReadString(Section, key, "")));
}

// The named splitters of the window itself: one inside a tab page belongs to the child
// window shown there.
QList<QSplitter*> OwnSplitters(QWidget* window)
{
    QList<QSplitter*> out;
    for (QSplitter* splitter : window->findChildren<QSplitter*>()) {
        if (splitter->objectName().isEmpty())
            continue;
        bool inTab = false;
        for (QWidget* w = splitter->parentWidget(); w && w != window && !inTab; w = w->parentWidget())
            inTab = qobject_cast<QTabWidget*>(w) != nullptr;
        if (!inTab)
            out << splitter;
    }
    return out;
}

// A state saved by another splitter of the same name (a query window's, once) turned the
// main window's tree above its tabs on every start: such a state is not applied.
void RestoreSplitter(QSplitter* splitter, const QByteArray& state)
{
    const Qt::Orientation built = splitter->orientation();
    const QList<int> sizes = splitter->sizes();
    if (splitter->restoreState(state) && splitter->orientation() == built)
        return;
    splitter->setOrientation(built);
    splitter->setSizes(sizes);
}
}  // namespace

void RestoreWindowState(QWidget* window)
{
    try {
        const TIniFile ini(GetConfIniPath());
        for (QSplitter* splitter : OwnSplitters(window)) {
            const QByteArray state = ReadState(ini, Key(window, splitter->objectName()));
            if (!state.isEmpty())
                RestoreSplitter(splitter, state);
        }
    } catch (const std::exception& e) {
        TLog::GetGlobalLogger()->Warn(std::string("Window state not restored: ") + e.what());
    }
}

void SaveWindowState(QWidget* window)
{
    try {
        TIniFile ini(GetConfIniPath());
        ini.CacheUpdates = true;
        // Kept by earlier versions; the window no longer reopens where it was left.
        ini.DeleteKey(Section, Key(window, QStringLiteral("Geometry")));
        for (QSplitter* splitter : OwnSplitters(window))
            ini.WriteString(Section, Key(window, splitter->objectName()), splitter->saveState().toBase64().toStdString());
        EnsureAppDataFolder();
        ini.UpdateFile();
    } catch (const std::exception& e) {
        TLog::GetGlobalLogger()->Warn(std::string("Window state not saved: ") + e.what());
    }
}
