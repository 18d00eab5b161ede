/*
 * Routes errors to the global logger, after Init sets up the error log.
 */
#include "core/UConsoleAgent.h"

void TConsoleAgent::Init() { InitErrorLog(); }

void TConsoleAgent::ShowError(const std::string& text) { TLog::GetGlobalLogger()->Error(text); }
