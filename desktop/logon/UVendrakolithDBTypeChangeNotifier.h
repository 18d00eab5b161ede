#pragma once
// The type-change notifier of the desktop program.

#include "desktop/logon/UDBTypeChangeNotifier.h"

class TMultipleProxyDBObjectFactory;
class TMultipleProxyLobObjectFactory;

// Switches the application's database and LOB proxy factories together, so that the
// importer always belongs to the type logged on to. Both factories are borrowed.
class TVendrakolithDBTypeChangeNotifier : public TDBTypeChangeNotifier
{
public:
    void SetDBObjectFactory(TMultipleProxyDBObjectFactory* factory) { FDBFactory = factory; }
    void SetLobObjectFactory(TMultipleProxyLobObjectFactory* factory) { FLobFactory = factory; }
    void Notify(const std::string& typeName) override;

private:
    TMultipleProxyDBObjectFactory* FDBFactory = nullptr;
    TMultipleProxyLobObjectFactory* FLobFactory = nullptr;
};
