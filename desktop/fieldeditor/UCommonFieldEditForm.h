// "Field Data Editor": the dialog's layout — menu, tool bar, the tabs of the views and a
// status bar — and the Load, Save and Font commands of the current view.
#pragma once
#include "desktop/fieldeditor/UFieldEditForm.h"

#include <cstdint>

class QStatusBar;
class QToolBar;

class TCommonFieldEditForm : public TFieldEditForm {
    Q_OBJECT
public:
    explicit TCommonFieldEditForm(QWidget* parent = nullptr);
    // A dialog of one view shows no tab headers.
    void HideTabs();

    // "48,213 bytes", "1 byte", "NULL".
    static QString ValueSizeText(bool isNull, int64_t size);

protected:
    void RecordShown() override;

private:
    void OnLoad();
    void OnSave();
    // Adds the view's note to the status bar's size text.
    void ShowStatusNote(const QString& note);
    void OnFont();
    void EditCommand(const char* slot);
    QToolBar* FToolBar;
    QStatusBar* FStatusBar;
};
