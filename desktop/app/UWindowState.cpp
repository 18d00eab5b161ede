#include "desktop/app/UWindowState.h"

#include "core/UAppDataFolder.h"
#include "core/UIniFile.h"
#include "core/ULog.h"
#include "desktop/app/UQtText.h"

#include <QSplitter>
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
}  // namespace

bool RestoreWindowState(QWidget* window)
{
    try {
        const TIniFile ini(GetConfIniPath());
        bool restored = false;
        const QByteArray geometry = ReadState(ini, Key(window, QStringLiteral("Geometry")));
        if (!geometry.isEmpty())
            restored = window->restoreGeometry(geometry);
        for (QSplitter* splitter : window->findChildren<QSplitter*>()) {
            if (splitter->objectName().isEmpty())
                continue;
            const QByteArray state = ReadState(ini, Key(window, splitter->objectName()));
            if (!state.isEmpty())
                splitter->restoreState(state);
        }
        return restored;
    } catch (const std::exception& e) {
        TLog::GetGlobalLogger()->Warn(std::string("Window state not restored: ") + e.what());
        return false;
    }
}

void SaveWindowState(QWidget* window)
{
    try {
        TIniFile ini(GetConfIniPath());
        ini.CacheUpdates = true;
        ini.WriteString(Section, Key(window, QStringLiteral("Geometry")), window->saveGeometry().toBase64().toStdString());
        for (QSplitter* splitter : window->findChildren<QSplitter*>())
            if (!splitter->objectName().isEmpty())
                ini.WriteString(Section, Key(window, splitter->objectName()), splitter->saveState().toBase64().toStdString());
        EnsureAppDataFolder();
        ini.UpdateFile();
    } catch (const std::exception& e) {
        TLog::GetGlobalLogger()->Warn(std::string("Window state not saved: ") + e.what());
    }
}
