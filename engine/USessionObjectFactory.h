#pragma once
// Makes session, executor and outputer for a task file, chosen by its extension
// (".ilt", ".ist", ".elt", ".est", compared exactly).

#include <memory>
#include <string>

class TIniFile;
class TTaskSession;
class TSessionExecutor;
class TOutputer;
class TLobObjectFactory;
class TUniConnection;
class TDBDictionary;
class TDBObjectFactory;

class TSessionObjectFactory {
public:
  virtual ~TSessionObjectFactory() = default;
  virtual bool IsSessionFile(const std::string& fileName) = 0;
  virtual std::unique_ptr<TTaskSession> LoadSession(const std::string& fileName) = 0;
  // The session of a task file already read, to be run: besides a value outside its set
  // (LoadFromFile), a missing or empty section raises ETaskFileError.
  virtual std::unique_ptr<TTaskSession> LoadSession(const TIniFile& ini, const std::string& fileName) = 0;
  // None for a file of another kind.
  virtual std::unique_ptr<TSessionExecutor> CreateExecutor(const std::string& fileName) = 0;
  virtual std::unique_ptr<TOutputer> CreateOutputer(const std::string& taskFileName,
                                                    const std::string& logFileName) = 0;
};

class TTarrowindSessionObjectFactory : public TSessionObjectFactory {
public:
  // The LOB factory, connection and dictionary of the current database, borrowed; the
  // executors' converters are made from them.
  TTarrowindSessionObjectFactory(TLobObjectFactory* lobFactory, TUniConnection* connection,
                                 TDBDictionary* dictionary)
      : LobFactory(lobFactory), Connection(connection), Dictionary(dictionary) {}
  // Connection and dictionary are those of the database factory's current type when an
  // executor is made, so the type may still be chosen after this factory is set up.
  TTarrowindSessionObjectFactory(TLobObjectFactory* lobFactory, TDBObjectFactory* dbFactory)
      : LobFactory(lobFactory), DBFactory(dbFactory) {}

  bool IsSessionFile(const std::string& fileName) override;
  std::unique_ptr<TTaskSession> LoadSession(const std::string& fileName) override;
  std::unique_ptr<TTaskSession> LoadSession(const TIniFile& ini, const std::string& fileName) override;
  std::unique_ptr<TSessionExecutor> CreateExecutor(const std::string& fileName) override;
  std::unique_ptr<TOutputer> CreateOutputer(const std::string& taskFileName,
                                            const std::string& logFileName) override;

  // The text from the last "." of the file name on ("" when there is none).
  static std::string TaskExtension(const std::string& fileName);

private:
  TLobObjectFactory* LobFactory;
  TDBObjectFactory* DBFactory = nullptr;
  TUniConnection* Connection = nullptr;
  TDBDictionary* Dictionary = nullptr;
};
