/*
 * Maps a task file's extension to the objects that run it: ".ilt" and ".ist" stand for import,
 * ".elt" and ".est" for export, the first of each pair for LOB and the second for String fields.
 * Loading and executor creation both start from TaskExtension and return null for another
 * extension. Outputers do not depend on the task file.
 */
#include "engine/USessionObjectFactory.h"

#include "database/UDBObjectFactory.h"
#include "engine/ULobObjectFactory.h"
#include "engine/UOutputer.h"
#include "engine/USessionExecutor.h"
#include "engine/UTaskSession.h"

std::string TTarrowindSessionObjectFactory::TaskExtension(const std::string& fileName) {
  size_t slash = fileName.find_last_of('/');
  size_t dot = fileName.rfind('.');
  // A dot before the last slash belongs to a folder: in "jobs.d/nightly" the dot is at 4 and the
  // slash at 6, so the result is "".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return fileName.substr(dot);
}

bool TTarrowindSessionObjectFactory::IsSessionFile(const std::string& fileName) {
  std::string ext = TaskExtension(fileName);
  return ext == ".ilt" || ext == ".ist" || ext == ".elt" || ext == ".est";
}

namespace {

// An empty session of the file's kind; none for a file of another kind.
std::unique_ptr<TTaskSession> NewSession(const std::string& ext) {
  if (ext == ".ilt" || ext == ".ist") {
    auto s = std::make_unique<TLobImportSession>();
    s->SetFieldType(ext == ".ilt" ? "LOB" : "String");
    return s;
  }
  if (ext == ".elt" || ext == ".est") {
    auto s = std::make_unique<TLobExportSession>();
    s->SetFieldType(ext == ".elt" ? "LOB" : "String");
    return s;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<TTaskSession> TTarrowindSessionObjectFactory::LoadSession(
    const std::string& fileName) {
  auto s = NewSession(TaskExtension(fileName));
  if (s) s->LoadFromFile(fileName);
  return s;
}

std::unique_ptr<TTaskSession> TTarrowindSessionObjectFactory::LoadSession(
    const TIniFile& ini, const std::string& fileName) {
  auto s = NewSession(TaskExtension(fileName));
  if (!s) return s;
  s->LoadFromIni(ini, fileName);
  // After the load, because CheckSection names the file by the FileName set there. Without this
  // check a missing section would pass as a session of defaults.
  s->CheckSection(ini);
  return s;
}

std::unique_ptr<TSessionExecutor> TTarrowindSessionObjectFactory::CreateExecutor(
    const std::string& fileName) {
  std::string ext = TaskExtension(fileName);
  // A database factory, when set, wins over the pair given directly. LobFactory has no such
  // fallback and must not be null for the four known extensions.
  TUniConnection* connection = DBFactory ? DBFactory->GetConnection() : Connection;
  TDBDictionary* dictionary = DBFactory ? DBFactory->GetDictionary() : Dictionary;
  if (ext == ".ilt" || ext == ".ist")
    return std::make_unique<TLobImportSessionExecutor>(*LobFactory, connection, dictionary);
  if (ext == ".elt" || ext == ".est")
    return std::make_unique<TLobExportSessionExecutor>(*LobFactory, connection, dictionary);
  return nullptr;
}

std::unique_ptr<TOutputer> TTarrowindSessionObjectFactory::CreateOutputer(
    const std::string& /*taskFileName*/, const std::string& logFileName) {
  auto out = std::make_unique<TLogConvertOutputer>();
  out->SetLogFile(logFileName);
  return out;
}
