#pragma once
// What the console program prints when it is started without a run to do: how to call
// it, read from the type registry so that it names exactly the parameters the logons read.

#include <string>

std::string CmdLineUsage();
