#pragma once
// The engine's few calls on the application core, in one place: logging on "Global"
// (never throws), the outputers' file lines, the elapsed-time text, and the desktop
// state the recent-task copy depends on.

#include <string>

#include "core/ULog.h"
#include "core/UTimeUtils.h"

inline void EngineLogDebug(const std::string& text) { TLog::GetGlobalLogger()->Debug(text); }
inline void EngineLogWarn(const std::string& text) { TLog::GetGlobalLogger()->Warn(text); }
inline void EngineLogError(const std::string& text) { TLog::GetGlobalLogger()->Error(text); }

// A file line that cannot be written is dropped, and counted in `loss` when one is given;
// a run never stops for its log.
inline void EngineAppendLogLine(const std::string& fileName, const std::string& text, TLogLoss* loss = nullptr) {
  int error = 0;
  if (!AppendLogLine(fileName, text, error) && loss) loss->Count(error);
}

// `text` fit for one log line: CR, LF, TAB, NUL and the other control characters of a
// file name or a value are written as \r, \n, \t, \0 and \xHH.
std::string EscapeLogText(const std::string& text);

inline std::string EngineFormatElapsed(double ms) { return FormatElapsedTime(ms, true); }

bool EngineGUIMode();
std::string EngineAppDataFolder();
