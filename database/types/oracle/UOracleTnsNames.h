#pragma once
// The Oracle net service aliases of "tnsnames.ora", offered by the Oracle logon.

#include <string>

#include "core/UTypes.h"

// "tnsnames.ora" under TNS_ADMIN, else under the Oracle home; "" when there is none.
std::string FindTnsNamesFile();
// Fills list with the net service aliases of that file in file order; a file that cannot
// be read raises.
void LoadTnsNamesAliases(TStringList& list);
// The aliases of a "tnsnames.ora" text (exposed for the reader above).
TStringList ParseTnsNamesAliases(const std::string& text);
