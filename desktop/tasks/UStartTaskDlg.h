// The small dialog with which the user starts work after logging on: a new import or export
// of LOB or string values, or a saved task from a file or from the recently saved tasks.
#pragma once
#include <QDialog>

#include "core/UTypes.h"

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class TLinkButton;
class TMainForm;

// The menu captions of the recent tasks of one extension (".ilt" ...), compared exactly, in
// the store's order.
TStringList RecentTasksOfKind(const TStringList& savedTasks, const std::string& ext);
// A file path as a menu caption: "&" shown as itself, not as a mnemonic.
QString MenuCaptionOfPath(const QString& path);

class TStartTaskDlg : public QDialog {
    Q_OBJECT
public:
    explicit TStartTaskDlg(TMainForm* mainForm, QWidget* parent = nullptr);
    void LoadRecentTasks();

    TLinkButton* alblNewImportLob;
    TLinkButton* alblNewExportLob;
    TLinkButton* alblNewImportString;
    TLinkButton* alblNewExportString;
    TLinkButton* alblLoadImportLobTask;
    TLinkButton* alblLoadExportLobTask;
    TLinkButton* alblLoadImportStringTask;
    TLinkButton* alblLoadExportStringTask;
    QToolButton* cbbImportLobTasks;
    QToolButton* cbbExportLobTasks;
    QToolButton* cbbImportStringTasks;
    QToolButton* cbbExportStringTasks;
    QMenu* pmImportLobTasks;
    QMenu* pmExportLobTasks;
    QMenu* pmImportStringTasks;
    QMenu* pmExportStringTasks;
    QCheckBox* chkNotShow;
    QPushButton* btnClose;

private:
    TMainForm* FMainForm;
};
