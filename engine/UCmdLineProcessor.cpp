#include "engine/UCmdLineProcessor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/UFileUtils.h"
#include "core/UIniFile.h"
#include "core/ULog.h"
#include "core/UShellQuote.h"
#include "core/UStrUtils.h"
#include "core/USysUtils.h"
#include "database/UDBLogon.h"
#include "database/UDBObjectFactory.h"
#include "database/ULogonOption.h"
#include "database/UDBTypes.h"
#include "database/UUniSqlExecutor.h"
#include "database/dac/UUniDAC.h"
#include "engine/UEngineLog.h"
#include "engine/ULobObjectFactory.h"
#include "engine/UOutputer.h"
#include "engine/UIterativeConverter.h"
#include "engine/USessionExecutor.h"
#include "engine/USessionObjectFactory.h"
#include "engine/UTaskSession.h"
#include "engine/UTextEncoding.h"
#include "engine/UVendrakolithApp.h"

namespace {

// True when the log file can be appended to (it is created when missing). Only a regular
// file will do: opening a FIFO for writing waits for a reader, for ever under cron, and a
// device or folder is no log. O_NONBLOCK makes that open return at once.
bool CanAppend(const std::string& file, std::string& why) {
  int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) {
    const int err = errno;
    struct stat st {};
    if (err == ENXIO || ((err == EISDIR || err == EACCES) && ::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)))
      why = "it is not a regular file";
    else
      why = err == ELOOP ? "it is a symbolic link, which a log file must not be" : std::strerror(err);
    return false;
  }
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  if (!regular) why = "it is not a regular file";
  return regular;
}

}  // namespace

// ------------------------------------------------------------------ TCmdLineProcessor

TCmdLineProcessor::TCmdLineProcessor() = default;

TCmdLineProcessor::~TCmdLineProcessor() {
  if (FLogger && FAppender) FLogger->RemoveAppender(FAppender.get());
}

std::string TCmdLineProcessor::ParamValue(const std::string& name) const {
  for (const auto& p : FParams) {
    auto eq = p.find('=');
    if (eq != std::string::npos && SameText(p.substr(0, eq), name)) return p.substr(eq + 1);
  }
  return {};
}

bool TCmdLineProcessor::Init(const TStringList& args) {
  if (args.empty()) return false;
  FParams = args;
  // For whichever logon the run takes, from parameters or from the task's SourceDB. The
  // environment keeps it off the command line, where other users could read it.
  FRunTimePassword = ParamValue("password");
  if (const char* pw = std::getenv(kPasswordVariable); FRunTimePassword.empty() && pw) FRunTimePassword = pw;
  // The SSH tunnel's logon is another secret, given the same two ways.
  FRunTimeSSHPassword = ParamValue("ssh_password");
  if (const char* pw = std::getenv(kSSHPasswordVariable); FRunTimeSSHPassword.empty() && pw)
    FRunTimeSSHPassword = pw;

  FLogFileName = Trim(ParamValue("logfile"));
  std::string why;
  if (!FLogFileName.empty() && !CanAppend(FLogFileName, why)) {
    // Nothing runs without its log: a scheduled job's only record of what it did.
    std::fprintf(stderr, "%s: cannot write the log file %s: %s; nothing was run.\n", program_invocation_short_name,
                 FLogFileName.c_str(), why.c_str());
    Fail(ExitBadParameters);
    return false;
  }
  FAppender = std::make_unique<TFileLogAppender>(FLogFileName);
  FAppender->SetThresholdInfo();
  FAppender->Loss = &FLogLoss;
  FLogger = TLog::GetLogger("cmdline");
  FLogger->AddAppender(FAppender.get());
  return true;
}

bool TCmdLineProcessor::Run() {
  TStringList args;
  for (int i = 1; i <= ParamCount(); ++i) args.push_back(ParamStr(i));
  return Run(args);
}

bool TCmdLineProcessor::Run(const TStringList& args) {
  if (!Init(args)) return false;
  bool result = false;
  try {
    result = Execute();
  } catch (const EBadParameter& e) {
    FLogger->Error(EscapeLogText(e.what()));
    Fail(ExitBadParameters);
  } catch (const std::exception& e) {
    FLogger->Error(EscapeLogText(e.what()));
    // Also to "exception.log", so an unattended failure is found where errors are kept.
    TLog::GetGlobalLogger()->Error(EscapeLogText(e.what()));
    Fail(ExitFailed);
  }
  if (!result) Fail(ExitFailed);
  ReportLogLoss();
  return result && FExitCode == ExitOk;
}

void TCmdLineProcessor::ReportLogLoss() {
  const int64_t lost = FLogLoss.Lines();
  if (lost == 0) return;
  // The log is a scheduled job's only record of what it did: a run whose log is not whole
  // (a full disk) must not end as if all were well, and the log itself cannot say so.
  std::fprintf(stderr, "%s: %lld line%s of this run could not be written to the log file %s: %s.\n",
               program_invocation_short_name, static_cast<long long>(lost), lost == 1 ? "" : "s",
               FLogFileName.c_str(), std::strerror(FLogLoss.LastError()));
  Fail(ExitFailed);
}

// ------------------------------------------------------------------ TLobCmdLineProcessor

TLobCmdLineProcessor::TLobCmdLineProcessor() = default;
TLobCmdLineProcessor::~TLobCmdLineProcessor() = default;

TIniFile* TLobCmdLineProcessor::TaskIni() {
  if (!FTaskIniRead) {
    FTaskIniRead = true;
    const std::string file = Trim(ParamValue("task"));
    if (!file.empty() && FileExists(file)) {
      std::error_code ec;
      std::string path = std::filesystem::absolute(file, ec).string();
      try {
        FTaskIni = std::make_unique<TIniFile>(ec ? file : path);
      } catch (const Exception& e) {
        FTaskIniError = e.what();
      }
    }
  }
  return FTaskIni.get();
}

void TLobCmdLineProcessor::WarnUnknownParams() {
  if (!FDBObjectFactory) return;
  TDBLogon* logon = FDBObjectFactory->GetLogon();
  TDBLogonOption* option = logon ? logon->GetLogonOption() : nullptr;
  if (!option) return;  // a type without its own options reads whatever the driver takes
  TStringList known = option->KnownParamNames();
  for (const char* own : {"task", "sql", "logfile", "source_db_type", "password", "ssh_password"})
    known.push_back(own);
  for (const std::string& p : FParams) {
    size_t eq = p.find('=');
    if (eq == std::string::npos) continue;  // a word without a name is only kept
    std::string name = LowerCase(p.substr(0, eq));
    if (std::find(known.begin(), known.end(), name) == known.end())
      FLogger->Warn("Unknown parameter \"" + EscapeLogText(p.substr(0, eq)) + "\" is ignored.");
  }
}

bool TLobCmdLineProcessor::Execute() {
  FTaskFile = Trim(ParamValue("task"));
  if (FTaskFile.empty() && Trim(ParamValue("sql")).empty()) {
    FLogger->Error("Nothing was run: give a task file (task=...) or an SQL script (sql=...).");
    Fail(ExitBadParameters);
    return false;
  }
  WarnUnknownParams();
  if (!FTaskFile.empty() && !LoadTask()) return false;
  bool loggedOn = Logon();
  if (loggedOn) {
    if (FSession) {
      RunTask();
    } else {
      FSqlFile = Trim(ParamValue("sql"));
      if (!FSqlFile.empty()) RunSql();
    }
  }
  return loggedOn;
}

bool TLobCmdLineProcessor::IniHasSection() {
  TIniFile* ini = TaskIni();
  return ini && ini->SectionExists("SourceDB");
}

bool TLobCmdLineProcessor::Logon() {
  if (!FDBObjectFactory) return false;
  try {
    TDBLogon* logon = FDBObjectFactory->GetLogon();
    if (!logon) throw Exception("no logon for database type \"" + FDBObjectFactory->GetDBTypeName() + "\"");
    logon->SetRunTimePassword(FRunTimePassword);
    logon->SetRunTimeSSHPassword(FRunTimeSSHPassword);
    if (HasLogonParams(FParams)) return logon->LogonByParams(FParams);
    if (IniHasSection()) return logon->LogonByIni(*TaskIni(), "SourceDB");
    FLogger->Error("Can not logon Source DB, no cmd params, no ini values.");
    Fail(ExitBadParameters);
    return false;
  } catch (const std::exception& e) {
    FLogger->Error("Exception on logon.");
    FLogger->Error(EscapeLogText(e.what()));
    Fail(ExitFailed);
    return false;
  }
}

bool TLobCmdLineProcessor::LoadTask() {
  if (!FileExists(FTaskFile)) {
    FLogger->Error("task file: " + EscapeLogText(FTaskFile) + " not exists.");
    Fail(ExitBadParameters);
    return false;
  }
  FLogger->Info(EscapeLogText(FTaskFile));
  if (!FSessionObjectFactory || !FSessionObjectFactory->IsSessionFile(FTaskFile)) {
    FLogger->Error("invalid task file.");
    Fail(ExitBadParameters);
    return false;
  }
  TIniFile* ini = TaskIni();
  try {
    if (!ini) throw ETaskFileError(FTaskIniError);
    FSession = FSessionObjectFactory->LoadSession(*ini, FTaskFile);
  } catch (const ETaskFileError& e) {
    FLogger->Error(EscapeLogText(e.what()));
    Fail(ExitBadParameters);
    return false;
  }
  return true;
}

void TLobCmdLineProcessor::RunTask() {
  auto outputer = FSessionObjectFactory->CreateOutputer(FTaskFile, FLogFileName);
  outputer->SetLogLoss(&FLogLoss);
  auto executor = FSessionObjectFactory->CreateExecutor(FTaskFile);
  executor->SetSession(FSession.get());
  executor->SetOutputer(outputer.get());
  try {
    if (!executor->Execute()) Fail(ExitFailed);
    // A run that went through but lost records has still failed for a scheduler.
    if (auto* convert = dynamic_cast<TConvertOutputer*>(outputer.get()))
      if (convert->GetStatus() && convert->GetStatus()->Errors > 0) Fail(ExitFailed);
  } catch (const std::exception& e) {
    FLogger->Error("Exception on Execute Task.");
    FLogger->Error(EscapeLogText(e.what()));
    Fail(ExitFailed);
  }
  executor.reset();
  outputer.reset();
  FSession.reset();
}

void TLobCmdLineProcessor::RunSql() {
  if (!FDBObjectFactory) {
    FLogger->Error("can not execute sql file, check your parameter sql.");
    Fail(ExitBadParameters);
    return;
  }
  FLogger->Info("start execute sql.");
  TUniSqlExecutor executor;
  try {
    executor.SetConnection(FDBObjectFactory->GetConnection());
    if (!FileExists(FSqlFile)) {
      Fail(ExitBadParameters);
      throw Exception("sql file " + FSqlFile + " not exists.");
    }
    // The file's bytes as they stand, as the databases' own clients send them: a value
    // of a dump may hold a carriage return or bytes that are not UTF-8.
    std::string script = StripBOM(ReadFileBytes(FSqlFile));
    FLogger->Info(script);
    executor.Execute(script);
  } catch (const ESqlScriptError& e) {
    FLogger->Error("Exception on execute sql: " + e.Located());
    Fail(ExitFailed);
  } catch (const std::exception& e) {
    FLogger->Error(std::string("Exception on execute sql: ") + EscapeLogText(e.what()));
    Fail(ExitFailed);
  }
  FLogger->Info("end execute sql.");
}

// ------------------------------------------------------------------ TVendrakolithCmdLineProcessor

std::string ReadTaskDBType(const TIniFile* taskIni) {
  return taskIni ? taskIni->ReadString("SourceDB", "DBType", "") : std::string();
}

std::string ReadTaskDBType(const std::string& taskFile) {
  if (taskFile.empty()) return {};
  std::error_code ec;
  std::string path = std::filesystem::absolute(taskFile, ec).string();
  if (ec || !FileExists(path)) return {};
  try {
    return TIniFile(path).ReadString("SourceDB", "DBType", "");
  } catch (const Exception&) {
    return {};
  }
}

bool TVendrakolithCmdLineProcessor::Execute() {
  ParseDBType();
  return TLobCmdLineProcessor::Execute();
}

void TVendrakolithCmdLineProcessor::ParseDBType() {
  std::string type = ParamValue("source_db_type");
  if (type.empty()) {
    // The type is looked for in the task file: a task file that is not there (moved, a
    // path mistyped) is what the user must hear of, not the missing type.
    const std::string task = Trim(ParamValue("task"));
    if (!task.empty() && !FileExists(task)) throw EBadParameter("task file: " + task + " not exists.");
    type = ReadTaskDBType(TaskIni());
  }
  if (type.empty())
    throw EBadParameter("Exception on TVendrakolithCmdLineProcessor.ParseDBType, source_db_type not defined.");
  if (IndexOfTextNoCase(LogonDBTypeNames(), type) < 0) {
    std::string known;
    for (const std::string& name : LogonDBTypeNames()) known += (known.empty() ? "" : ", ") + name;
    throw EBadParameter("Exception on TVendrakolithCmdLineProcessor.ParseDBType, unknown source_db_type \"" + type +
                        "\"; known: " + known + ".");
  }
  SetCurrentDBType(FDBObjectFactory, FLobObjectFactory, type);
}

TStringList JobPasswordVariables(const std::string& shellFile) {
  try {
    std::string task;
    for (const std::string& word : ShellWords(ReadFileBytes(shellFile)))
      if (task.empty() && word.size() > 5 && SameText(word.substr(0, 5), "task=")) task = Trim(word.substr(5));
    if (task.empty() || !FileExists(task)) return {};
    return RunTimePasswordVariables(TIniFile(task), "SourceDB");
  } catch (const std::exception&) {
    return {};
  }
}
