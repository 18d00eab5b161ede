/*
 * Passes one type name to both proxy factories, the database one first, skipping any not set.
 */
#include "desktop/logon/UVendrakolithDBTypeChangeNotifier.h"

#include "database/UMultipleProxyDBObjectFactory.h"
#include "engine/ULobObjectFactory.h"

void TVendrakolithDBTypeChangeNotifier::Notify(const std::string& typeName)
{
    if (FDBFactory)
        FDBFactory->SetDBTypeName(typeName);
    if (FLobFactory)
        FLobFactory->SetDBTypeName(typeName);
}
