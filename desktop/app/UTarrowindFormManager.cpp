/*
 * Routes requests for windows to where they are built: tabs go to the pager, while the import,
 * export and merge forms go to the EntryPoints functions with the main window as first argument.
 * OpenTaskFile picks the route for a task file from its extension alone, without reading the file.
 */
#include "desktop/app/UTarrowindFormManager.h"

#include "desktop/UEntryPoints.h"
#include "desktop/app/ULogViewerForm.h"
#include "desktop/app/UQtText.h"

#include <QFileInfo>

QWidget* TTarrowindFormManager::OpenForm(const TMDIPager::TFormCreator& create, const QString& caption)
{
    return FPager->AddForm(create, caption);
}

void TTarrowindFormManager::OpenTaskFile(const QString& fileName)
{
    // The suffix is what follows the last dot, without the dot: "a.b.ilt" gives "ilt" and opens a
    // LOB import, while "A.ILT" gives "ILT" and matches no branch.
    const QString suffix = QFileInfo(fileName).suffix();
    const std::string file = StdStr(fileName);
    if (suffix == QLatin1String("ilt"))
        OpenImportTask("LOB", file);
    else if (suffix == QLatin1String("elt"))
        OpenExportTask("LOB", file);
    else if (suffix == QLatin1String("ist"))
        OpenImportTask("String", file);
    else if (suffix == QLatin1String("est"))
        OpenExportTask("String", file);
}

void TTarrowindFormManager::ShowImportForm(const std::string& kind, const std::string& schema, const std::string& table)
{
    EntryPoints::ShowImportForm(FMainWindow, kind, schema, table);
}

void TTarrowindFormManager::ShowExportForm(const std::string& kind, const std::string& schema, const std::string& table)
{
    EntryPoints::ShowExportForm(FMainWindow, kind, schema, table);
}

void TTarrowindFormManager::ShowMergeForm()
{
    EntryPoints::ShowMergeForm(FMainWindow);
}

void TTarrowindFormManager::OpenImportTask(const std::string& kind, const std::string& taskFile)
{
    EntryPoints::OpenImportTask(FMainWindow, kind, taskFile);
}

void TTarrowindFormManager::OpenExportTask(const std::string& kind, const std::string& taskFile)
{
    EntryPoints::OpenExportTask(FMainWindow, kind, taskFile);
}

void TTarrowindFormManager::ShowLogViewer()
{
    // The log is loaded before exec(), which blocks until the viewer is closed; the form is then
    // destroyed on return.
    TLogViewerForm form(FMainWindow);
    form.LoadLog();
    form.exec();
}
