#pragma once
// Runs one task session: hands it to the importer or exporter, hooks the outputer to
// the converter's status, runs, and reports a run that failed.

#include <memory>
#include <string>

class TTaskSession;
class TOutputer;
class TLobImporter;
class TLobExporter;
class TLobObjectFactory;
class TIterativeConverter;
class TUniConnection;
class TDBDictionary;

class TSessionExecutor {
public:
  virtual ~TSessionExecutor() = default;
  virtual void SetSession(TTaskSession* session) { Session = session; }
  void SetOutputer(TOutputer* outputer) { Outputer = outputer; }
  // True when the run ended normally; a run that raised is reported and gives False.
  virtual bool Execute() = 0;
  // Takes effect before the next record.
  virtual void Cancel() = 0;

protected:
  bool RunConverter(TIterativeConverter& converter, const char* logPrefix, const char* title);
  TTaskSession* Session = nullptr;  // borrowed
  TOutputer* Outputer = nullptr;    // borrowed
};

class TLobImportSessionExecutor : public TSessionExecutor {
public:
  // The importer comes from the factory of the current database type.
  TLobImportSessionExecutor(TLobObjectFactory& factory, TUniConnection* connection,
                            TDBDictionary* dictionary);
  explicit TLobImportSessionExecutor(std::unique_ptr<TLobImporter> converter);
  ~TLobImportSessionExecutor() override;
  bool Execute() override;
  void Cancel() override;

private:
  std::unique_ptr<TLobImporter> Converter;
};

class TLobExportSessionExecutor : public TSessionExecutor {
public:
  TLobExportSessionExecutor(TLobObjectFactory& factory, TUniConnection* connection,
                            TDBDictionary* dictionary);
  explicit TLobExportSessionExecutor(std::unique_ptr<TLobExporter> converter);
  ~TLobExportSessionExecutor() override;
  bool Execute() override;
  void Cancel() override;

private:
  std::unique_ptr<TLobExporter> Converter;
};
