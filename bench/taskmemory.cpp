// The desktop's export and merge dialogs on one table, for their memory: the program logs on
// as the logon dialog does, fills the dialog, presses its button, waits for the run's end
// and closes the dialog. The peak is measured from outside (bench/taskmemory.sh); printed
// here are the resident size before the dialog opened, after the run and after the dialog
// closed, and the dialog's summary line.
//
//   vk_bench_taskmemory merge TYPE TABLE COLUMN FILE LOGON-PARAM...
//   vk_bench_taskmemory export TYPE TASK-FILE LOGON-PARAM...
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "core/UAppDataFolder.h"
#include "core/USysUtils.h"
#include "core/UTarrowind.h"
#include "database/UDBLogon.h"
#include "database/UDBObjectFactory.h"
#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UQtText.h"
#include "desktop/app/UVendrakolith.h"
#include "desktop/tasks/ULobExportForm.h"
#include "desktop/tasks/ULobMergeForm.h"
#include "desktop/tasks/UTaskWidgets.h"
#include "engine/UVendrakolithApp.h"

namespace {

long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Every question a run or the close asks (save the changed task?) is answered No, and every
// message is named on stderr: nobody is there to answer a real box.
class TAnswerNo : public TPromptAnswerer {
public:
    TPromptAnswer Answer(const TPrompt& prompt) override
    {
        std::fprintf(stderr, "asked: %s\n", qPrintable(prompt.Text));
        TPromptAnswer answer;
        answer.Button = QMessageBox::No;
        return answer;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    SetCommandLine(TStringList{"Vendrakolith"});
    TVendrakolith::GetInstance();
    TAnswerNo answerNo;
    TGUIAgent::Get()->SetAnswerer(&answerNo);
    const std::string mode = argc > 2 ? argv[1] : "";
    const int firstParam = mode == "merge" ? 6 : 4;
    if ((mode != "merge" && mode != "export") || argc < firstParam) {
        std::fprintf(stderr, "usage: vk_bench_taskmemory merge TYPE TABLE COLUMN FILE LOGON-PARAM...\n"
                             "       vk_bench_taskmemory export TYPE TASK-FILE LOGON-PARAM...\n");
        return 2;
    }
    TTarrowind* tw = TTarrowind::GetTarrowind();
    SetCurrentDBType(tw->DBObjectFactory(), tw->LobObjectFactory(), argv[2]);
    TStringList params;
    for (int i = firstParam; i < argc; ++i)
        params.push_back(argv[i]);
    TDBLogon* logon = tw->DBObjectFactory()->GetLogon();
    if (!logon->LogonByParams(params) || !logon->IsConnected()) {
        std::fprintf(stderr, "cannot log on\n");
        return 1;
    }
    const long before = ResidentKb();
    std::unique_ptr<TTaskForm> form;
    if (mode == "merge") {
        auto merge = std::make_unique<TLobMergeForm>();
        merge->Init();
        merge->SelectTable("", argv[3]);
        merge->cbLobField->setEditText(QString::fromLocal8Bit(argv[4]));
        merge->edtSaveFile->SetText(QString::fromLocal8Bit(argv[5]));
        merge->show();
        QApplication::processEvents();
        merge->btnSave->click();
        form = std::move(merge);
    } else {
        auto exportForm = std::make_unique<TLobExportForm>();
        exportForm->SetFieldType("LOB");
        exportForm->LoadTask(argv[3]);
        exportForm->show();
        QApplication::processEvents();
        exportForm->btnExport->click();
        form = std::move(exportForm);
    }
    // The button's handler returns when the run has ended.
    const QString summary = form->lblMessage->text();
    const long afterRun = ResidentKb();
    form->close();
    form.reset();
    QApplication::processEvents();
    const long afterClose = ResidentKb();
    std::printf("resident_kb_before %ld\nresident_kb_after_run %ld\nresident_kb_after_close %ld\nsummary %s\n", before,
                afterRun, afterClose, qPrintable(summary));
    return summary.contains(QLatin1String("can not convert")) || summary.isEmpty() ? 1 : 0;
}
