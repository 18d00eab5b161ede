// The product's form manager: tabs, the modal import, export and merge forms, task files
// and the log viewer.
#pragma once
#include "desktop/app/UMDIFormManager.h"
#include "desktop/app/UMDIPager.h"

#include <string>

class TTarrowindFormManager : public TMDIFormManager {
public:
    using TMDIFormManager::TMDIFormManager;

    // A new tab holding a form made by `create`; the caller shows it. nullptr when no
    // form was made.
    QWidget* OpenForm(const TMDIPager::TFormCreator& create, const QString& caption);
    // By extension, compared exactly: ".ilt", ".elt", ".ist", ".est"; others do nothing.
    void OpenTaskFile(const QString& fileName) override;
    // kind is "LOB" or "String".
    void ShowImportForm(const std::string& kind, const std::string& schema, const std::string& table);
    void ShowExportForm(const std::string& kind, const std::string& schema, const std::string& table);
    void ShowMergeForm();
    void OpenImportTask(const std::string& kind, const std::string& taskFile);
    void OpenExportTask(const std::string& kind, const std::string& taskFile);
    void ShowLogViewer();
};
