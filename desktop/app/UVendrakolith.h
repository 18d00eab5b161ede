// The desktop program's application object and program body.
#pragma once
#include "engine/UVendrakolithApp.h"

class TVendrakolith : public TVendrakolithApp {
public:
    static TApp* GetInstance() { return CreateInstance<TVendrakolith>(); }
    // The switchable logon dialog; true when the current connection is open afterwards.
    bool Logon() override;

protected:
    friend class TApp;
    TVendrakolith() = default;
    void CreateUIAgent() override;
    void CreateSessionManager() override;
    void FreeSessionManager() override;
};

// The program body: with any argument the command-line path, before and without any
// QApplication; with none the main window and the event loop. Returns the exit status.
int VendrakolithMain(int argc, char** argv);
