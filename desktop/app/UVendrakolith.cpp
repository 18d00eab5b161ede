#include "desktop/app/UVendrakolith.h"

#include "core/UException.h"
#include "core/ULog.h"
#include "core/USysUtils.h"
#include "desktop/UEntryPoints.h"
#include "desktop/app/UGUIAgent.h"

#include <memory>

bool TVendrakolith::Logon()
{
    return EntryPoints::ShowLogonDialog(DBObjectFactory(), LobObjectFactory());
}

void TVendrakolith::CreateUIAgent()
{
    SetUIAgent(std::make_unique<TGUIAgent>());
}

void TVendrakolith::CreateSessionManager()
{
    EntryPoints::CreateSessionManager();
}

void TVendrakolith::FreeSessionManager()
{
    EntryPoints::FreeSessionManager();
}

int VendrakolithMain(int argc, char** argv)
{
    SetCommandLine(argc, argv);
    TLog::GetGlobalLogger();  // the logger registry and its debug memory log
    try {
        return TVendrakolith::GetInstance()->Run();
    } catch (const EAbort&) {
        return 1;  // start-up failed; the reason was shown and logged
    }
}
