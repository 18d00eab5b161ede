#pragma once
// Unattended runs from name=value command-line parameters: opens the log file, picks
// the database type, logs on and runs one task file or one SQL script file.
//
// The outcome is also an exit status (ExitCode): 0 when everything ran and no record
// failed, 1 when the logon, the task, the script or any record failed, 2 when the
// parameters themselves were unusable (no or unknown database type, no logon settings,
// a missing or invalid task or script file).

#include <memory>
#include <string>

#include "core/UException.h"
#include "core/ULog.h"
#include "core/UTypes.h"

class TDBObjectFactory;
class TFileLogAppender;
class TIniFile;
class TLobObjectFactory;
class TLogger;
class TSessionObjectFactory;
class TTaskSession;

// Raised for parameters that cannot be used; ends the run with exit status 2.
class EBadParameter : public Exception {
public:
  using Exception::Exception;
};

class TCmdLineProcessor {
public:
  enum : int { ExitOk = 0, ExitFailed = 1, ExitBadParameters = 2 };

  TCmdLineProcessor();
  virtual ~TCmdLineProcessor();
  TCmdLineProcessor(const TCmdLineProcessor&) = delete;
  TCmdLineProcessor& operator=(const TCmdLineProcessor&) = delete;

  void SetSessionObjectFactory(TSessionObjectFactory* factory) { FSessionObjectFactory = factory; }
  // Runs on the process's arguments; false when there were none or the run failed.
  bool Run();
  bool Run(const TStringList& args);
  int ExitCode() const { return FExitCode; }

  // Value of the first parameter of that name (without regard to case): everything after
  // its first "="; empty when absent.
  std::string ParamValue(const std::string& name) const;
  const TStringList& Params() const { return FParams; }

protected:
  virtual bool Execute() { return false; }
  // Records a failure; the worst one decides the exit status.
  void Fail(int exitCode) {
    if (exitCode > FExitCode) FExitCode = exitCode;
  }

  TStringList FParams;
  std::string FLogFileName;
  // password= of the command line, else VENDRAKOLITH_PASSWORD; for a logon without its own.
  std::string FRunTimePassword;
  // ssh_password= of the command line, else VENDRAKOLITH_SSH_PASSWORD; for a tunnel without its own.
  std::string FRunTimeSSHPassword;
  TSessionObjectFactory* FSessionObjectFactory = nullptr;  // borrowed
  TLogger* FLogger = nullptr;                                // borrowed, "cmdline"
  // The lines the log file lost, whoever wrote them (the logger's appender, the outputer).
  TLogLoss FLogLoss;

private:
  bool Init(const TStringList& args);
  // One line on standard error and a failed run when the log lost lines.
  void ReportLogLoss();
  std::unique_ptr<TFileLogAppender> FAppender;
  int FExitCode = ExitOk;
};

class TLobCmdLineProcessor : public TCmdLineProcessor {
public:
  TLobCmdLineProcessor();
  ~TLobCmdLineProcessor() override;
  void SetDBObjectFactory(TDBObjectFactory* factory) { FDBObjectFactory = factory; }
  // The LOB factory whose current type follows the database type of the run.
  void SetLobObjectFactory(TLobObjectFactory* factory) { FLobObjectFactory = factory; }

protected:
  bool Execute() override;
  bool Logon();
  // Reads the task file of the "task" parameter into a session before anything runs;
  // false (with the exit status 2 recorded) when it is missing, of no task kind, or not
  // a valid task of its kind.
  bool LoadTask();
  // Names each parameter that neither this processor nor the type's logon reads.
  void WarnUnknownParams();
  void RunTask();
  void RunSql();
  bool IniHasSection();
  // The task file of the "task" parameter, read once per run and shared by the type
  // lookup, the logon and the task; none when there is no such file or it cannot be
  // read (FTaskIniError says why).
  TIniFile* TaskIni();

  std::string FTaskFile;
  std::string FSqlFile;
  TDBObjectFactory* FDBObjectFactory = nullptr;    // borrowed
  TLobObjectFactory* FLobObjectFactory = nullptr;  // borrowed

private:
  std::unique_ptr<TIniFile> FTaskIni;
  bool FTaskIniRead = false;
  std::string FTaskIniError;
  std::unique_ptr<TTaskSession> FSession;
};

class TVendrakolithCmdLineProcessor : public TLobCmdLineProcessor {
protected:
  bool Execute() override;
  void ParseDBType();
};

// Key DBType of section SourceDB of the task file ("" when the file, section or key is
// absent).
std::string ReadTaskDBType(const std::string& taskFile);
std::string ReadTaskDBType(const TIniFile* taskIni);

// The environment variables (RunTimePasswordVariables) the job of a shell file will need:
// the task its command line names (task=...) keeps no password for its logon. None when
// the shell file or its task cannot be read.
TStringList JobPasswordVariables(const std::string& shellFile);
