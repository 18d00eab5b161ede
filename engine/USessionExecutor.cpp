/*
 * Runs an import or export session and reports how it went. Execute checks the session's type,
 * gives it to the converter and calls RunConverter, which hooks the outputer to the converter's
 * status and turns an exception of the run into log lines and a False result. A wrong session or
 * outputer type is thrown to the caller instead. The converter belongs to the executor; session
 * and outputer are borrowed and must be set before Execute.
 */
#include "engine/USessionExecutor.h"

#include "core/UException.h"
#include "core/UUIAgent.h"
#include "engine/UEngineLog.h"
#include "engine/ULobExporter.h"
#include "engine/ULobImporter.h"
#include "engine/ULobObjectFactory.h"
#include "engine/UOutputer.h"
#include "engine/UTaskSession.h"

bool TSessionExecutor::RunConverter(TIterativeConverter& converter, const char* logPrefix,
                                    const char* title) {
  // A null Outputer also fails this cast, so a run without an outputer ends here.
  auto* outputer = dynamic_cast<TConvertOutputer*>(Outputer);
  if (!outputer) throw Exception("Invalid type cast: the outputer is not a TConvertOutputer");
  // Status first: Attach hooks the status set at that moment, and hooks nothing when there is
  // none.
  outputer->SetStatus(converter.GetStatus());
  outputer->Attach();
  bool ok = true;
  try {
    converter.Run();
  } catch (const std::exception& e) {
    ok = false;
    // The same text goes to the run's own log and, behind the prefix naming the caller, to the
    // engine log.
    outputer->Output(LogLevelPrefix(llError) + EscapeLogText(e.what()));
    EngineLogError(std::string(logPrefix) + EscapeLogText(e.what()));
  }
  // Offers the error report when lines were logged; the console agent does nothing.
  if (TUIAgent* agent = GetUIAgent()) agent->HandleError(title);
  return ok;
}

TLobImportSessionExecutor::TLobImportSessionExecutor(TLobObjectFactory& factory,
                                                     TUniConnection* connection,
                                                     TDBDictionary* dictionary)
    : Converter(factory.CreateImporter(connection, dictionary)) {}

TLobImportSessionExecutor::TLobImportSessionExecutor(std::unique_ptr<TLobImporter> converter)
    : Converter(std::move(converter)) {}

// Defined here because the header only declares TLobImporter, and unique_ptr needs the complete
// type to delete it.
TLobImportSessionExecutor::~TLobImportSessionExecutor() = default;

bool TLobImportSessionExecutor::Execute() {
  auto* session = dynamic_cast<TLobImportSession*>(Session);
  if (!session) throw Exception("Invalid type cast: the session is not a TLobImportSession");
  Converter->SetImportSession(session);
  return RunConverter(*Converter, "In TLobImportSessionExecutor.Execute, ",
                      "Lob Import Has Exception.");
}

void TLobImportSessionExecutor::Cancel() { Converter->Cancel(); }

TLobExportSessionExecutor::TLobExportSessionExecutor(TLobObjectFactory& factory,
                                                     TUniConnection* connection,
                                                     TDBDictionary* dictionary)
    : Converter(factory.CreateExporter(connection, dictionary)) {}

TLobExportSessionExecutor::TLobExportSessionExecutor(std::unique_ptr<TLobExporter> converter)
    : Converter(std::move(converter)) {}

TLobExportSessionExecutor::~TLobExportSessionExecutor() = default;

bool TLobExportSessionExecutor::Execute() {
  auto* session = dynamic_cast<TLobExportSession*>(Session);
  if (!session) throw Exception("Invalid type cast: the session is not a TLobExportSession");
  Converter->SetExportSession(session);
  // The list is rebuilt on each Execute, since the converter lives on and would otherwise keep the
  // names of an earlier session.
  Converter->ClearProtectedFiles();
  Converter->AddProtectedFile(session->GetFileName(), "the task file of this run");
  if (Outputer) Converter->AddProtectedFile(Outputer->GetLogFile(), "the log file of this run");
  return RunConverter(*Converter, "In TLobExportSessionExecutor.Execute, ",
                      "Lob Export Has Exception.");
}

void TLobExportSessionExecutor::Cancel() { Converter->Cancel(); }
