#pragma once
// Told when the user picks another database type in the logon dialog.

#include <string>

class TDBTypeChangeNotifier
{
public:
    virtual ~TDBTypeChangeNotifier() = default;
    virtual void Notify(const std::string& typeName) { (void)typeName; }
};
