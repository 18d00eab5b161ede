#pragma once
// Appends every non-null value of one column of a table, in result order, to a single
// file, each value followed by CR LF.

#include <cstdio>
#include <string>

#include "engine/ULobConverter.h"

class TLobMerger : public TLobConverter {
public:
  TLobMerger(TUniConnection* connection, TDBDictionary* dictionary);
  ~TLobMerger() override;

  void SetSchema(const std::string& v) { Schema = v; }
  void SetTable(const std::string& v) { Table = v; }
  void SetWhere(const std::string& v) { Where = v; }
  void SetLobField(const std::string& v) { LobField = v; }
  void SetFileName(const std::string& v) { FileName = v; }

  // The statement of a merge: the column of the table, with the condition appended
  // after " " when it starts with "where" (any case), else after " where ".
  static std::string BuildStatement(const std::string& quotedField,
                                    const std::string& qualifiedTable, const std::string& where);

protected:
  void Prepare() override;
  void AfterLoop() override;
  void Finish() override;
  void Cleanup() override;
  bool HasNext() override;
  void Next() override;
  void ConvertOneRecord() override;
  void CountTotal() override;

  std::string Schema, Table, Where, LobField, FileName;
  FILE* FileStream = nullptr;  // owned during a run
  // The file is written under this name in the target's folder and renamed to FileName
  // only when the run went through: a stopped or failed merge leaves no partial file
  // under the target name, and an older file there stays as it was.
  std::string TempName;
  bool ValueIsNull = true;
  bool AdvancePending = false;  // the cursor still stands on the record just taken
};
