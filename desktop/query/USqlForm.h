// The query window: an SQL editor, Run as a query (rows in an editable grid) or as a script
// (its outcome in the info panel), the field editors opened from a cell, and SQL files.
// The window keeps the connection it was made on, also after a log on elsewhere.
#pragma once
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/fieldeditor/UFieldEditor.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QStatusBar;
class QTableView;
class QToolBar;
class QTimer;
class QToolButton;
class TQueryDataModel;
class TDataSource;
class TFieldEditor;
class TGridIndicator;
class TEditableQuery;
class TSqlTextEdit;
class TUniConnection;
class TQueryGridDelegate;

class TSqlForm : public QWidget {
    Q_OBJECT
public:
    // What the grid's indicator shows for a row.
    enum class TRowIndicator { None, Current, Editing, Inserting };

    // `connection` is kept for the life of the window; nullptr takes the current one.
    explicit TSqlForm(QWidget* parent = nullptr, TUniConnection* connection = nullptr);
    ~TSqlForm() override;

    // A query window inside `parent` on `connection` (nullptr: the current one): the spare
    // made ahead when there is one, else a new one. Once windows are prepared ahead, a
    // taken spare is replaced when the program is next idle.
    static TSqlForm* Open(QWidget* parent, TUniConnection* connection = nullptr);
    // For a program that has shown its main window and is idle: sets up what the first
    // query window waits for (the editor, its lexer and fonts, the style's pixmaps) and
    // makes a spare window of about `size`, not shown, on no connection and in no window
    // list. Called again it only makes a spare when there is none.
    static void PrepareAhead(const QSize& size);
    // Frees the spare and makes no more (the program is going).
    static void FreeSpare();
    // The spare window not yet taken, if any.
    static const TSqlForm* Spare();

    void SetSql(const std::string& text);
    void Run();                     // actRunSql
    double Elapsed() const { return FElapsed; }
    TEditableQuery* DataSet() const { return FDataSet.get(); }
    TUniConnection* Connection() const { return FConnection; }
    // The field editor of that kind, made when first asked for and kept as long as the
    // window lives.
    TFieldEditor* FieldEditor(TFieldEditorKind kind);
    TRowIndicator RowIndicator(int row) const;
    // Whether the window may go: with a record being edited (or a cell's editor open) the
    // user is asked "Save Changes?"; Yes posts it (a refused post keeps the window, with
    // the record and the database's message), No drops it, Cancel keeps everything.
    bool CanClose();
    // What a cell shows: numbers in their display formats, with "." as decimal separator.
    QString CellText(const QModelIndex& index) const;
    // Whether the cells of the column draw the button of their field editor.
    bool CellHasButton(int column) const;

    TSqlTextEdit* edtSql;
    QWidget* pnlGrid;
    QToolBar* dbnvgr1;
    QTableView* grdData;
    QWidget* pnlInfo;
    QPlainTextEdit* memInfo;
    QToolBar* ToolBar2;
    QStatusBar* SqlStatusBar;
    QLabel* lblPostError; // above the grid: why the record being edited was not saved
    QLabel* lblElapsed;   // the status bar's first panel
    QLabel* lblStatus;    // the status bar's text
    QMenu* pmGrid;
    QAction* mniEditCell;
    QAction* Font1;
    QAction* actClear;
    QAction* actRunSql;
    QAction* actStop;     // stops a running statement; enabled only while one runs
    QAction* tbLoad;
    QAction* tbSave;

public slots:
    void LoadFile(const QString& path);
    void SaveFile(const QString& path);

private:
    struct TUnconnected {};
    explicit TSqlForm(TUnconnected);
    static TUniConnection* CurrentConnection();
    void Build();
    void BuildActions();
    void BuildGrid();
    void BuildGridMenu();
    void BuildLayout();
    void HearDataSet();
    static void SpareLater(int ms);
    static void MakeSpare();
    void BuildNavigator();
    void ShowGrid();
    void ShowInfo();
    void AddError(const QString& message, bool emptyLine);
    void OpenQuery();
    void RunScript();
    // Runs the script; the error to show, empty when none. Off the GUI thread.
    QString RunScriptText(const std::string& text);
    // Runs `work` on the dataset off the GUI thread (the window answers, Stop and Escape
    // cancel it); the grid and field links hear the dataset again afterwards.
    void RunStatement(const std::function<void()>& work);
    // A database call of this window on the one road: `what` in the status bar while it
    // waits; Escape and Stop end it when it is stoppable.
    void Call(const QString& what, const std::function<void()>& work, bool stoppable = true);
    void ApplyDisplayFormats();
    // Widens the columns the user has not resized to the texts of the rows now on the
    // screen, further down a long result; never narrows them.
    void GrowColumns();
    int FittedWidth(int column, int content) const;
    // The status text "%d records, %.3f seconds." of the open rows; when their count is
    // still to be asked of the server it comes after the rows are painted.
    void ShowRecordCount();
    void CountRecords(quint64 run);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void SetCaption();
    // The field editor of the cell's kind on the cell's record; nothing for a cell without one.
    void OpenFieldEditor(const QModelIndex& index);
    // The grid's menu on that cell; "Edit Cell" only in a string column.
    void ShowGridMenu(const QModelIndex& index, const QPoint& viewportPos);
    void CellEditorOpened(int row);
    void CellEditorClosed();
    void SyncCurrentRow();
    // The navigator's Last (and Ctrl+End): by offset off the GUI thread where the engine
    // allows, else every row off the GUI thread.
    // The dataset's record follows the grid's current row (the left record posted).
    void FollowGrid(int row);
    void GoLast();
    // Reads the rows in view (and a page around) that are not held; FReadTimer calls it
    // once the grid has come to rest.
    void ReadRowsInView();
    // Closes the rows and gives the memory of a large result back to the system.
    void FreeRows();
    // Runs a move off the current record, which posts it; a refused post is reported and
    // abandoned. False when it failed.
    bool LeaveRecord(const std::function<void()>& move);
    bool PostPending();
    // The open cell editor's text into the record (Commit), or thrown away (Discard).
    void CommitCellEditor();
    void DiscardCellEditor();
    bool Editing() const;
    void ShowRefused(const QString& message);
    void HideRefused();
    // Insert, Delete, Post and Cancel only where the rows can be written back.
    void UpdateNavigator();
    void ShowRecordCountNow();
    // The open rows read again (the navigator's Refresh); an edited record is posted first.
    void Refresh();
    void ChooseLoad();
    void ChooseSave();
    void ChooseFont();
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void FocusWhereTheWorkIs();

    TUniConnection* FConnection;
    std::unique_ptr<TEditableQuery> FDataSet;
    TDataSource* dsQuery;
    TQueryDataModel* FModel;
    TQueryGridDelegate* FDelegate;
    TGridIndicator* FIndicator;
    std::unique_ptr<TFieldEditor> FStringEditor;
    std::unique_ptr<TFieldEditor> FBinaryEditor;
    std::unique_ptr<TFieldEditor> FBlobEditor;
    int FCellEditorRow = -1;  // the row whose cell is being edited in place
    QSplitter* FSplitter;
    double FElapsed = 0;
    quint64 FRun = 0;               // a count answers only the run it was asked by
    int64_t FRowsAffected = -1;     // by the script's last statement, when it writes rows
    std::vector<int> FFittedWidths;  // per column the width it was last fitted to
    bool FCountWaitsForPaint = false;
    bool FCountPending = false;
    bool FSyncing = false;
    bool FShown = false;
    bool FRunning = false;
    bool FFocusAfterRun = false;
    QTimer* FReadTimer = nullptr;
};
