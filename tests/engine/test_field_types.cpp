// The column lists the dialogs offer, read from a query that returns no rows.
#include <gtest/gtest.h>

#include <algorithm>

#include "EngineTestKit.h"
#include "engine/UFieldTypesInfo.h"

TEST(FieldTypesInfo, TableColumnsSortedByKind) {
  vktest::TempDir dir;
  enginetest::TEngineDb db;
  db.Connection.ProviderName = "SQLite";
  db.Connection.Database = (dir / "f.db").string();
  db.Open("SQLite");
  db.Exec("create table t (id integer, name varchar(20), note text, data blob)");
  db.Exec("insert into t values (1, 'a', 'b', x'00')");

  TTableFieldTypesInfo info;
  info.SetConnection(&db.Connection, db.Dictionary.get());
  info.Load("", "t");
  // SQLite's implicit rowid comes last, though the table does not declare it.
  EXPECT_EQ(info.AllFields, (TStringList{"id", "name", "note", "data", "rowid"}));
  auto has = [](const TStringList& l, const char* n) {
    return std::find(l.begin(), l.end(), n) != l.end();
  };
  // The lists overlap: note, declared as text, is offered both for blobs and for text, while data
  // is for blobs only.
  EXPECT_TRUE(has(info.BlobFields, "note") && has(info.BlobFields, "data"));
  EXPECT_FALSE(has(info.BlobFields, "id") || has(info.BlobFields, "name"));
  EXPECT_TRUE(has(info.TextFields, "id") && has(info.TextFields, "name") &&
              has(info.TextFields, "note"));
  EXPECT_FALSE(has(info.TextFields, "data"));
  // Only the varchar column counts here; id and note are text fields but not string fields.
  EXPECT_EQ(info.StringFields, TStringList{"name"});

  TQueryFieldTypesInfo q;
  q.SetConnection(&db.Connection);
  q.Load("select data, name from t");
  EXPECT_EQ(q.AllFields, (TStringList{"data", "name"}));
  EXPECT_EQ(q.StringFields, TStringList{"name"});

  // info still holds the columns of t here, so the empty list after the throw shows that a failed
  // load drops the earlier result.
  EXPECT_THROW(info.Load("", "missing"), std::exception);
  EXPECT_TRUE(info.AllFields.empty());
}
