#pragma once
// Writes one file per record of a table or query: the export column's value is the
// file's content, its name comes from a column or the serial number, its extension
// from a column or a fixed text, and it may go into a sub-folder per serial range or
// per column value.

#include <string>

#include "core/UTypes.h"
#include "engine/ULobConverter.h"

class TLobExportSession;
class TField;

// The cleaned parts of one export file's path. Nothing taken from a field value can
// leave the unload folder.
struct TExportName {
  std::string Folder;  // the unload folder or one sub-folder below it
  std::string Name;
  std::string Ext;     // without dot; empty gives a name without "."
  std::string Path;    // Folder + "/" + Name [+ "." + Ext]
  bool Cleaned = false;  // a value had to change to make a safe name
};

struct TExportNameInput {
  int64_t Serial = 0;
  int NameType = 0;           // 0 from NameValue, 1 the serial number
  std::string NameValue;
  int ExtType = 0;            // 0 from ExtValue, 1 the fixed Ext
  std::string ExtValue;
  std::string Ext;
  std::string UnloadFolder;
  int SubFolderCreateType = 0;
  int SubCount = 0;
  std::string SubValue;
};

// Raises when SubFolderCreateType is 1 and SubCount is below 1.
TExportName BuildExportName(const TExportNameInput& in);

class TLobExporter : public TLobConverter {
public:
  TLobExporter(TUniConnection* connection, TDBDictionary* dictionary);
  ~TLobExporter() override;

  void SetExportSession(TLobExportSession* session) { ExportSession = session; }
  TLobExportSession* GetExportSession() const { return ExportSession; }

protected:
  void Prepare() override;
  void Cleanup() override;
  bool HasNext() override;
  void Next() override;
  void ConvertOneRecord() override;
  void CountTotal() override;

  bool WhereListMode() const;
  void OpenSelect();
  void BindFields();
  void ReadValues();
  void SaveRecord();

  TStringList WhereList;
  TLobExportSession* ExportSession = nullptr;  // borrowed
  TField* BlobField = nullptr;
  TField* StringField = nullptr;
  TField* NameFieldRef = nullptr;
  TField* ExtFieldRef = nullptr;
  TField* SubFieldRef = nullptr;
  std::string NameValue;
  std::string ExtValue;
  std::string SubValue;
  std::string StringValue;
  bool ValueIsNull = false;
  bool NoRecord = false;  // a where-list item whose SELECT returned no row
  bool AdvancePending = false;  // the cursor still stands on the record just read
  // Table mode: the column names as the table spells them.
  std::string ExportColumn, NameColumn, ExtColumn, SubColumn;
};
