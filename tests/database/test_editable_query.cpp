// The editable dataset: what the SELECT text allows, and editing by key on every provider
// of AccessProviderCases().

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <initializer_list>
#include <map>
#include <numeric>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AccessProviderCases.h"
#include "FakeTestKit.h"
#include "database/dac/UAccessDriver.h"
#include "database/dac/UEditableQuery.h"
#include "database/dac/USelectShape.h"
#include "database/dac/providers/sqlite/USQLiteDriver.h"
#include "support/TestSupport.h"

namespace {

// ------------------------------------------------------------------ the SELECT text

struct ShapeCase {
  const char* Sql;
  TScriptDialect Dialect;
  const char* ReasonPart;  // "" when the text may be written back
  const char* Table;
  const char* Alias;
};

TEST(SelectShape, TellsWhichTextsReadPlainColumnsOfOneTable) {
  const ShapeCase cases[] = {
      {"select * from t", TScriptDialect::SQLite, "", "t", ""},
      {"  SELECT a, \"B c\" AS x, t.d FROM main.t WHERE a > (select max(a) from u) ORDER BY 1;", TScriptDialect::SQLite, "", "t", ""},
      {"select q.a, q.* from \"My Table\" as q limit 10", TScriptDialect::PostgreSQL, "", "My Table", "q"},
      {"select `a b` from `db`.`t t` x", TScriptDialect::MySQL, "", "t t", "x"},
      {"select top 5 [a] from [dbo].[t]", TScriptDialect::SqlServer, "", "t", ""},
      {"select * from [documents]", TScriptDialect::SQLite, "", "documents", ""},
      {"select `a` from `t` x", TScriptDialect::SQLite, "", "t", "x"},
      {"select first 5 skip 2 a from t", TScriptDialect::InterBase, "", "t", ""},
      {"select a from t for update", TScriptDialect::PostgreSQL, "", "t", ""},
      {"select distinct a from t", TScriptDialect::SQLite, "distinct rows", "", ""},
      {"select a, count(*) from t", TScriptDialect::SQLite, "Column 2 (count(*)) is not a plain column", "", ""},
      {"select a from t group by a", TScriptDialect::SQLite, "groups rows (GROUP BY)", "", ""},
      {"select a from t union select a from u", TScriptDialect::SQLite, "combines the rows", "", ""},
      {"select t.a, u.b from t join u on u.id = t.id", TScriptDialect::SQLite, "more than one table", "t", ""},
      {"select t.a from t, u", TScriptDialect::SQLite, "more than one table", "t", ""},
      {"select a from (select a from t) s", TScriptDialect::SQLite, "subquery", "", ""},
      {"select a + 1 from t", TScriptDialect::SQLite, "Column 1 (a + 1) is not a plain column", "", ""},
      {"select 'x' from t", TScriptDialect::SQLite, "Column 1 ('x')", "", ""},
      {"select u.a from t", TScriptDialect::SQLite, "names \"u\", which is not the table", "t", ""},
      {"with w as (select 1) select * from w", TScriptDialect::SQLite, "not a single SELECT", "", ""},
      {"update t set a = 1", TScriptDialect::SQLite, "not a single SELECT", "", ""},
      {"select a from t; delete from t", TScriptDialect::SQLite, "more than one statement", "", ""},
      {"select 'unterminated from t", TScriptDialect::SQLite, "unterminated", "", ""},
      {"select a", TScriptDialect::SQLite, "no FROM", "", ""},
      {"select a from generate_series(1, 3)", TScriptDialect::PostgreSQL, "function", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sql);
    TSelectShape s = ParseSelectShape(c.Sql, c.Dialect);
    if (*c.ReasonPart) {
      EXPECT_NE(s.ReadOnlyReason.find(c.ReasonPart), std::string::npos) << s.ReadOnlyReason;
    } else {
      EXPECT_EQ(s.ReadOnlyReason, "");
      EXPECT_EQ(s.Table, c.Table);
      EXPECT_EQ(s.Alias, c.Alias);
    }
  }
}

TEST(SelectShape, KeepsQuotedNamesAndWhereTheListEnds) {
  const std::string sql = "select \"Id\", \"a\"\"b\" bee, * from \"S\".\"T\" where x = ';'";
  TSelectShape s = ParseSelectShape(sql, TScriptDialect::PostgreSQL);
  ASSERT_EQ(s.ReadOnlyReason, "");
  ASSERT_EQ(s.Items.size(), 3u);
  EXPECT_TRUE(s.Items[0].ColumnQuoted);
  EXPECT_EQ(s.Items[0].Column, "Id");
  EXPECT_EQ(s.Items[1].Column, "a\"b");
  EXPECT_EQ(s.Items[1].Alias, "bee");
  EXPECT_TRUE(s.Items[2].Star);
  EXPECT_EQ(s.Schema, "S");
  EXPECT_EQ(s.TableText, "\"S\".\"T\"");
  EXPECT_EQ(sql.substr(0, s.ListEnd), "select \"Id\", \"a\"\"b\" bee, *");
  EXPECT_EQ(s.TextEnd, sql.size());
}

// ------------------------------------------------------------------ the dataset on every provider

// Bytes this process has received on the TCP connections it holds open (the kernel's count
// per connection): what the clients were sent, whether their libraries kept it or not.
int64_t TcpBytesReceived() {
  int64_t total = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::atoi(entry.path().filename().c_str());
    tcp_info info{};
    socklen_t length = sizeof info;
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 &&
        length >= offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
      total += static_cast<int64_t>(info.tcpi_bytes_received);
  }
  return total;
}

// An auto-increment primary key column, per provider case.
std::string AutoIncrementKey(const std::string& caseName) {
  static const std::map<std::string, std::string> ddl = {
      {"SQLite", "id integer primary key"},
      {"ODBC_SQLite3", "id integer primary key"},
      {"PostgreSQL", "id serial primary key"},
      {"MariaDB", "id integer not null auto_increment primary key"},
      {"FirebirdServer", "id integer generated by default as identity primary key"},
      {"FirebirdEmbedded", "id integer generated by default as identity primary key"},
  };
  return ddl.at(caseName);
}

class EditableQuery : public ::testing::TestWithParam<TAccessProviderCase> {
protected:
  void SetUp() override {
    if (GetParam().ServiceVar) VK_REQUIRE_SERVICE(GetParam().ServiceVar);
    GetParam().Configure(conn_, scratch_.str());
    conn_.Connect();
    t_ = Table("ed");
    conn_.ExecSQL("create table " + t_ + " (" + AutoIncrementKey(GetParam().Name) +
                  ", name varchar(100) not null, status varchar(20) default 'new', data " + GetParam().BlobType + ")");
    for (const char* name : {"one", "two", "three"})
      conn_.ExecSQL("insert into " + t_ + " (name, status) values ('" + name + "', 'old')");
  }

  void TearDown() override {
    ds_.reset();
    for (const auto& table : tables_) DropQuietly(table);
  }

  std::string Table(const std::string& stem) {
    std::string name = "vk_" + stem + "_" + std::to_string(getpid());
    DropQuietly(name);
    tables_.push_back(name);
    return name;
  }

  void DropQuietly(const std::string& table) {
    try {
      if (conn_.Connected()) conn_.ExecSQL("drop table " + table);
    } catch (const EDatabaseError&) {
    }
  }

  TEditableQuery& Open(const std::string& sql) {
    ds_ = std::make_unique<TEditableQuery>(&conn_);
    ds_->SQL = sql;
    ds_->Open();
    return *ds_;
  }

  // One value as the database holds it now; nullopt for NULL or no row.
  std::optional<std::string> Stored(const std::string& column, const std::string& where) {
    TUniQuery q(&conn_);
    q.SetSQL("select " + column + " from " + t_ + " where " + where);
    q.Open();
    if (q.Eof() || q.Fields(0).IsNull()) return std::nullopt;
    return q.Fields(0).AsString();
  }

  int64_t Rows() {
    TUniQuery q(&conn_);
    q.SetSQL("select count(*) from " + t_);
    q.Open();
    return q.Fields(0).AsLargeInt();
  }

  // Moves to the record whose id is `id`.
  void Locate(TEditableQuery& ds, int64_t id) {
    for (ds.First(); !ds.Eof(); ds.Next())
      if (ds.FieldByName("id").AsLargeInt() == id) return;
    FAIL() << "no record with id " << id;
  }

  vktest::TempDir scratch_;
  TUniConnection conn_;
  std::string t_;
  std::vector<std::string> tables_;
  std::unique_ptr<TEditableQuery> ds_;
};

TEST_P(EditableQuery, PostsOnlyTheChangedColumnsAndShowsWhatTheDatabaseHolds) {
  auto& ds = Open("select * from " + t_ + " order by id");
  ASSERT_EQ(ds.ReadOnlyReason(), "");
  Locate(ds, 2);
  // Someone else changes another column of the same row after it was read.
  conn_.ExecSQL("update " + t_ + " set status = 'theirs' where id = 2");
  const std::string blob = vktest::RandomBytes(70000, 7) + std::string("\0tail", 5);
  ds.Edit();
  EXPECT_EQ(ds.State(), dsEdit);
  ds.FieldByName("name").SetAsString("zwei");
  ds.FieldByName("data").SetAsBytes(blob);
  EXPECT_TRUE(ds.Modified());
  EXPECT_EQ(ds.FieldByName("name").AsString(), "zwei");
  ds.Post();
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_FALSE(ds.Modified());
  EXPECT_EQ(Stored("name", "id = 2"), "zwei");
  EXPECT_EQ(Stored("data", "id = 2"), blob);
  EXPECT_EQ(Stored("status", "id = 2"), "theirs") << "the UPDATE wrote a column that was not edited";
  // The record now shows the row as read back, with the other user's change.
  EXPECT_EQ(ds.FieldByName("status").AsString(), "theirs");
  EXPECT_EQ(ds.FieldByName("data").AsBytes(), blob);
  EXPECT_EQ(ds.FieldByName("id").AsLargeInt(), 2);
}

TEST_P(EditableQuery, InsertReadsBackTheDefaultAndTheAutoIncrementKey) {
  auto& ds = Open("select id, name, status from " + t_ + " order by id");
  ds.Append();
  EXPECT_EQ(ds.State(), dsInsert);
  EXPECT_TRUE(ds.FieldByName("id").IsNull());
  ds.FieldByName("name").SetAsString("four");
  ds.Post();
  EXPECT_EQ(ds.State(), dsBrowse);
  ASSERT_FALSE(ds.FieldByName("id").IsNull());
  const int64_t id = ds.FieldByName("id").AsLargeInt();
  EXPECT_GT(id, 3);
  EXPECT_EQ(ds.FieldByName("status").AsString(), "new");
  EXPECT_EQ(Stored("name", "id = " + std::to_string(id)), "four");
  EXPECT_EQ(ds.RecordCount(), 4);
}

TEST_P(EditableQuery, DeleteRemovesTheRowAndCancelledInsertLeavesNoTrace) {
  auto& ds = Open("select * from " + t_ + " order by id");
  Locate(ds, 2);
  ds.Delete();
  EXPECT_EQ(Rows(), 2);
  EXPECT_FALSE(Stored("name", "id = 2"));
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(ds.FieldByName("id").AsLargeInt(), 3);  // the next record becomes current

  ds.Insert();
  EXPECT_EQ(ds.RecordCount(), 3);
  ds.Cancel();
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(ds.FieldByName("id").AsLargeInt(), 3);
  EXPECT_EQ(Rows(), 2);
}

TEST_P(EditableQuery, FailingPostKeepsTheEditsAndRaisesTheDatabasesMessage) {
  auto& ds = Open("select * from " + t_ + " order by id");
  ds.Edit();
  ds.FieldByName("status").SetAsString("edited");
  ds.FieldByName("name").Clear();  // NOT NULL
  try {
    ds.Post();
    FAIL() << "a NULL in a NOT NULL column was posted";
  } catch (const EDatabaseError& e) {
    EXPECT_FALSE(std::string(e.what()).empty());
    EXPECT_EQ(e.Provider, conn_.ProviderName) << e.what();
  }
  EXPECT_EQ(ds.State(), dsEdit);
  EXPECT_TRUE(ds.Modified());
  EXPECT_EQ(ds.FieldByName("status").AsString(), "edited");
  EXPECT_EQ(Stored("status", "id = 1"), "old");
  ds.FieldByName("name").SetAsString("uno");
  ds.Post();
  EXPECT_EQ(Stored("status", "id = 1"), "edited");
  EXPECT_EQ(Stored("name", "id = 1"), "uno");
}

TEST_P(EditableQuery, PostOfARowDeletedUnderTheDatasetIsAnError) {
  auto& ds = Open("select * from " + t_ + " order by id");
  Locate(ds, 3);
  conn_.ExecSQL("delete from " + t_ + " where id = 3");
  ds.Edit();
  ds.FieldByName("name").SetAsString("gone");
  try {
    ds.Post();
    FAIL() << "an update that matched no row was reported as posted";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("changed or deleted by another session"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ds.State(), dsEdit);
  EXPECT_EQ(ds.FieldByName("name").AsString(), "gone");
  ds.Cancel();
  EXPECT_THROW(ds.Delete(), EDatabaseError);
}

TEST_P(EditableQuery, IsReadOnlyWithAReasonWhenRowsCannotBeFoundByKey) {
  const std::string other = Table("ro");
  conn_.ExecSQL("create table " + other + " (a integer, b varchar(10))");
  conn_.ExecSQL("insert into " + other + " (a, b) values (1, 'x')");
  const bool rowid = GetParam().Name == "SQLite";
  struct Case {
    std::string Sql;
    std::string ReasonPart;
  } cases[] = {
      {"select * from " + other, rowid ? "" : "has no primary key and no unique key"},
      {"select t.id, o.a from " + t_ + " t join " + other + " o on o.a = t.id", "more than one table"},
      {"select id, upper(name) from " + t_, "is not a plain column"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sql);
    auto& ds = Open(c.Sql);
    EXPECT_FALSE(ds.IsEmpty());
    if (c.ReasonPart.empty()) {
      EXPECT_EQ(ds.ReadOnlyReason(), "");
      EXPECT_TRUE(ds.CanModify());
      continue;
    }
    EXPECT_NE(ds.ReadOnlyReason().find(c.ReasonPart), std::string::npos) << ds.ReadOnlyReason();
    EXPECT_FALSE(ds.CanModify());
    EXPECT_TRUE(ds.Fields(0).ReadOnly());
    EXPECT_THROW(ds.Edit(), EDatabaseError);
    EXPECT_THROW(ds.Append(), EDatabaseError);
    EXPECT_EQ(ds.State(), dsBrowse);
  }
}

TEST_P(EditableQuery, WritesByAUniqueKeyOfNotNullColumnsWhenThereIsNoPrimaryKey) {
  const std::string uk = Table("uk"), nk = Table("nk");
  conn_.ExecSQL("create table " + uk + " (code integer not null, v varchar(10), constraint " + uk + "_u unique (code))");
  conn_.ExecSQL("create table " + nk + " (code integer, v varchar(10), constraint " + nk + "_u unique (code))");
  for (const auto& t : {uk, nk}) {
    conn_.ExecSQL("insert into " + t + " (code, v) values (1, 'a')");
    conn_.ExecSQL("insert into " + t + " (code, v) values (2, 'b')");
  }
  auto& ds = Open("select v from " + uk + " order by code");
  ASSERT_EQ(ds.ReadOnlyReason(), "");
  ds.Next();
  ds.Edit();
  ds.Fields(0).SetAsString("B");
  ds.Post();
  TUniQuery q(&conn_);
  q.SetSQL("select v from " + uk + " where code = 2");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsString(), "B");
  // A unique key with a nullable column does not name one row; SQLite still has its rowid.
  // (The SQLite ODBC driver answers the key question itself and is left out here.)
  auto& nullable = Open("select * from " + nk);
  if (GetParam().Name != "ODBC_SQLite3") {
    EXPECT_EQ(nullable.CanModify(), GetParam().Name == "SQLite") << nullable.ReadOnlyReason();
  }
}

TEST_P(EditableQuery, ValuesSetAsEachKindReadBackAsTheDatabaseStoredThem) {
  const std::string k = Table("kinds");
  const bool sqlite = GetParam().Name == "SQLite" || GetParam().Name == "ODBC_SQLite3";
  const bool maria = GetParam().Name == "MariaDB";
  conn_.ExecSQL("create table " + k + " (id integer not null primary key, big bigint, f double precision, stamp " +
                std::string(sqlite ? "text" : maria ? "datetime" : "timestamp") + ", t varchar(20))");
  conn_.ExecSQL("insert into " + k + " (id, big, f, t) values (1, 5, 1.5, 'x')");
  auto& ds = Open("select * from " + k);
  TDateTime at = 0;
  ASSERT_TRUE(ParseDateTimeText("2024-02-29 13:45:30", at));
  ds.Edit();
  ds.FieldByName("big").SetAsLargeInt(9007199254740993LL);  // not exact as a double
  ds.FieldByName("f").SetAsFloat(0.1);
  ds.FieldByName("stamp").SetAsDateTime(at);
  ds.FieldByName("t").Clear();
  ds.Post();
  EXPECT_EQ(ds.FieldByName("big").AsLargeInt(), 9007199254740993LL);
  EXPECT_DOUBLE_EQ(ds.FieldByName("f").AsFloat(), 0.1);
  EXPECT_NEAR(ds.FieldByName("stamp").AsDateTime(), at, 1e-8);
  EXPECT_TRUE(ds.FieldByName("t").IsNull());
  // Text typed into a grid cell goes as the column's type.
  ds.Edit();
  ds.FieldByName("big").SetAsString("-42");
  ds.Post();
  EXPECT_EQ(ds.FieldByName("big").AsLargeInt(), -42);
}

TEST_P(EditableQuery, APostWhileRowsRemainUnreadIsCommittedAndTheRestStillComes) {
  auto& ds = Open("select * from " + t_ + " order by id");
  ds_->Close();
  ds.FetchRows = 1;
  ds.Open();
  EXPECT_EQ(ds.RowsFetched(), 1);
  ds.Edit();
  ds.FieldByName("name").SetAsString("first");
  ds.Post();
  // Another session sees the change at once: it is not waiting for the read to end.
  TUniConnection other;
  GetParam().Configure(other, scratch_.str());
  other.Connect();
  TUniQuery q(&other);
  q.SetSQL("select name from " + t_ + " where id = 1");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsString(), "first");
  q.Close();
  other.Disconnect();
  std::vector<std::string> names;
  for (ds.First(); !ds.Eof(); ds.Next()) names.push_back(ds.FieldByName("name").AsString());
  EXPECT_EQ(names, (std::vector<std::string>{"first", "two", "three"}));
}

// A count asked after the first rows, beside the open read (or before it, where the engine
// cannot run both), is exact and leaves the rest of the rows to come.
TEST_P(EditableQuery, CountAfterOpenLeavesTheReadWhole) {
  auto& ds = Open("select * from " + t_ + " order by id");
  ds.Close();
  ds.FetchRows = 1;
  ds.QueryRecCount = true;
  ds.CountAfterOpen = true;
  ds.Open();
  EXPECT_EQ(ds.RowsFetched(), 1);
  EXPECT_EQ(ds.CountRecords(), 3);
  EXPECT_FALSE(ds.CountPending());
  EXPECT_EQ(ds.RowsFetched(), 1);
  std::vector<std::string> names;
  for (ds.First(); !ds.Eof(); ds.Next()) names.push_back(ds.FieldByName("name").AsString());
  EXPECT_EQ(names, (std::vector<std::string>{"one", "two", "three"}));
}

TEST_P(EditableQuery, FiftyMegabyteValueWrittenThroughTheDatasetReadsBackByteIdentical) {
  const std::string big = vktest::RandomBytes(50u << 20, 50);
  {
    auto& ds = Open("select id, data from " + t_ + " order by id");
    ds.Edit();
    ds.FieldByName("data").SetAsBytes(big);
    ds.Post();
  }
  EXPECT_TRUE(Stored("data", "id = 1") == big);
  auto& ds = Open("select id, data from " + t_ + " order by id");
  EXPECT_EQ(ds.CellSize(0, 1), static_cast<int64_t>(big.size()));
  EXPECT_TRUE(ds.FieldByName("data").AsBytes() == big);
}

// A large value is read a range at a time, each range the value's own bytes (also across
// the kept head and at the end), and a value put together from its ranges saves back byte
// for byte.
TEST_P(EditableQuery, RangesOfALargeValueAreItsBytesAndSaveBackIdentical) {
  const std::string big = vktest::RandomBytes(3u << 20, 39);
  {
    TUniQuery q(&conn_);
    q.SetSQL("update " + t_ + " set data = :d where name = 'two'");
    q.ParamByName("d").SetAsBlob(big);
    q.ExecSQL();
  }
  auto& ds = Open("select id, name, data from " + t_ + " order by id");
  ASSERT_EQ(ds.CellSize(1, 2), static_cast<int64_t>(big.size()));
  const uint64_t size = big.size();
  const std::pair<uint64_t, size_t> ranges[] = {
      {0, 100}, {1000, 5000}, {(1u << 20) + 7, 65536}, {size - 10, 100}, {size, 10}, {size + 5, 10}};
  for (const auto& [offset, count] : ranges) {
    const std::string got = ds.CellRange(1, 2, offset, count);
    EXPECT_TRUE(got == big.substr(std::min(offset, size), count)) << "from " << offset << ": " << got.size() << " bytes";
  }
  std::string joined;
  for (uint64_t at = 0; at < size; at += 1u << 20) joined += ds.CellRange(1, 2, at, 1u << 20);
  ds.SetRecNo(2);
  ds.Edit();
  ds.FieldByName("data").SetAsBytes(joined);
  ds.FieldByName("name").SetAsString("two again");
  ds.Post();
  EXPECT_TRUE(Stored("data", "name = 'two again'") == big);
}

// A binary value larger than the limit is not read to open its table: the cell comes from
// its size, and the value is read by key when asked for, whole, a range or its first bytes;
// small, empty and NULL values and text read as before, and a posted row keeps the value
// it did not read. Opening the table and reading the value's first bytes cost a fraction
// of the value: in bytes received from a server, or in pages Firebird fetches.
TEST_P(EditableQuery, ALargeValuesCellComesFromItsSizeWithoutReadingIt) {
  const std::string p = Table("lv");
  conn_.ExecSQL("create table " + p + " (id integer not null primary key, name varchar(20), note " +
                GetParam().ClobType + ", pic " + GetParam().BlobType + ")");
  const std::string big = vktest::RandomBytes(16000000, 5), small("\x01\x00\x02", 3);
  const std::string note(100000, 'n');
  {
    TUniQuery q(&conn_);
    q.SetSQL("insert into " + p + " (id, name, note, pic) values (:i, :n, :t, :b)");
    auto row = [&](int id, const char* name, const std::optional<std::string>& text,
                   const std::optional<std::string>& bytes) {
      q.ParamByName("i").SetAsLargeInt(id);
      q.ParamByName("n").SetAsString(name);
      if (text) q.ParamByName("t").SetAsString(*text);
      else q.ParamByName("t").Clear();
      if (bytes) q.ParamByName("b").SetAsBlob(*bytes);
      else q.ParamByName("b").Clear();
      q.ExecSQL();
    };
    row(1, "one", note, big);
    row(2, "two", "short", small);
    row(3, "three", std::nullopt, std::nullopt);
    row(4, "four", std::string(), std::string());
  }

  // What the value costs where it is read: the pages Firebird fetches for the attachment
  // the dataset reads on, or the bytes this process receives from a server.
  std::function<int64_t()> meter;
  std::string meterUnit;
  int64_t valueCost = 0;
  if (conn_.ProviderName == "InterBase") {
    meter = [this] {
      TUniQuery q(&conn_);
      q.SetSQL("select i.mon$page_fetches from mon$attachments a join mon$io_stats i "
               "on i.mon$stat_id = a.mon$stat_id where a.mon$attachment_id = current_connection");
      q.Open();
      return q.Fields(0).AsLargeInt();
    };
    meterUnit = "pages fetched";
    TUniQuery q(&conn_);
    q.SetSQL("select mon$page_size from mon$database");
    q.Open();
    valueCost = static_cast<int64_t>(big.size()) / q.Fields(0).AsLargeInt();
  } else if (GetParam().ServiceVar) {
    meter = TcpBytesReceived;
    meterUnit = "bytes received";
    valueCost = static_cast<int64_t>(big.size());
  }

  // One row at a time: the session of a read of its own stays open, and with it its count.
  TEditableQuery ds(&conn_);
  ds.SQL = "select * from " + p + " order by id";
  ds.FetchRows = 1;
  const int64_t before = meter ? meter() : 0;
  ds.Open();
  ASSERT_EQ(ds.FieldCount(), 4);
  EXPECT_EQ(ds.CellSize(0, 3), 16000000);
  EXPECT_FALSE(ds.CellIsNull(0, 3));
  EXPECT_TRUE(ds.CellBytes(0, 3, 1024) == big.substr(0, 1024));
  if (meter) {
    const int64_t cost = meter() - before;
    EXPECT_LT(cost, valueCost / 2) << meterUnit << " to open the table and read the value's first bytes";
  }
  ds.SetRecNo(4);  // the rest of the rows

  EXPECT_EQ(ds.Fields(3).DataType, ftBlob);
  EXPECT_EQ(ds.Fields(2).DataType, ftMemo);
  EXPECT_TRUE(ds.CellRange(0, 3, big.size() - 100, 200) == big.substr(big.size() - 100));
  EXPECT_TRUE(ds.CellBytes(0, 3) == big);
  EXPECT_TRUE(ds.CellBytes(0, 2) == note);
  EXPECT_TRUE(ds.CellBytes(0, 2, 10) == note.substr(0, 10));
  EXPECT_TRUE(ds.CellBytes(1, 3) == small);
  EXPECT_EQ(ds.CellBytes(1, 2), "short");
  EXPECT_TRUE(ds.CellIsNull(2, 2));
  EXPECT_TRUE(ds.CellIsNull(2, 3));
  EXPECT_FALSE(ds.CellIsNull(3, 3));
  EXPECT_EQ(ds.CellSize(3, 3), 0);
  EXPECT_EQ(ds.CellBytes(3, 3), "");

  ds.SetRecNo(1);
  EXPECT_TRUE(ds.FieldByName("pic").AsBytes() == big);
  ds.Edit();
  ds.FieldByName("name").SetAsString("one again");
  ds.Post();
  EXPECT_EQ(ds.CellSize(0, 3), 16000000);
  TUniQuery q(&conn_);
  q.SetSQL("select pic, name from " + p + " where id = 1");
  q.Open();
  EXPECT_TRUE(q.Fields(0).AsBytes() == big);
  EXPECT_EQ(q.Fields(1).AsString(), "one again");
}

// Last counts and reads the last block by offset where the engine can, holding none of the
// rows between; those come when reached, and a row reached either way is edited, deleted
// and appended to as any other.
TEST_P(EditableQuery, LastReachesTheEndWithoutTheRowsBetweenAndEditsThere) {
  for (int i = 4; i <= 30; ++i)
    conn_.ExecSQL("insert into " + t_ + " (name) values ('n" + std::to_string(i) + "')");
  auto& ds = Open("select id, name from " + t_ + " order by id");
  ds.Close();
  ds.FetchRows = 3;
  ds.Open();
  ds.Last();
  EXPECT_EQ(ds.RecNo(), 30);
  EXPECT_EQ(ds.RecordCount(), 30);
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.FieldByName("name").AsString(), "n30");
  if (DriverFeatures(conn_).Paging != TDriverFeatures::TRowPaging::None) {
    EXPECT_EQ(ds.RowsHeld(), 6) << "the first block and the last";
    EXPECT_FALSE(ds.RowHeld(15));
    // The row just before held ones still brings a whole block.
    ds.SetRecNo(27);
    EXPECT_EQ(ds.FieldByName("name").AsString(), "n27");
    EXPECT_TRUE(ds.RowHeld(24));
  }
  ds.SetRecNo(15);
  EXPECT_EQ(ds.FieldByName("name").AsString(), "n15");
  EXPECT_EQ(ds.MoveBy(-2), -2);
  EXPECT_EQ(ds.FieldByName("name").AsString(), "n13");

  ds.Last();
  ds.Edit();
  ds.FieldByName("name").SetAsString("last");
  ds.Post();
  EXPECT_EQ(Stored("name", "id = 30"), "last");
  // A refused post keeps the record and what was typed.
  ds.Edit();
  ds.FieldByName("name").Clear();
  EXPECT_THROW(ds.Post(), EDatabaseError);
  EXPECT_EQ(ds.State(), dsEdit);
  EXPECT_TRUE(ds.FieldByName("name").IsNull());
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName("name").AsString(), "last");

  // A deletion moves the database's offsets of the rows after it back by one.
  ds.SetRecNo(10);
  EXPECT_EQ(ds.FieldByName("name").AsString(), "n10");
  ds.Delete();
  EXPECT_EQ(Rows(), 29);
  EXPECT_EQ(ds.RecordCount(), 29);
  EXPECT_EQ(ds.FieldByName("name").AsString(), "n11");
  ds.SetRecNo(20);
  EXPECT_EQ(ds.FieldByName("name").AsString(), "n21");
  ds.SetRecNo(14);
  EXPECT_EQ(ds.FieldByName("name").AsString(), "n15");

  ds.Last();
  ds.Append();
  ds.FieldByName("name").SetAsString("appended");
  ds.Post();
  EXPECT_EQ(ds.RecNo(), 30);
  EXPECT_EQ(ds.FieldByName("name").AsString(), "appended");
  EXPECT_EQ(Stored("count(*)", "name = 'appended'"), "1");
  ds.First();
  EXPECT_EQ(ds.FieldByName("name").AsString(), "one");
}

// An edit posted before a jump to the end does not move rows read by offset: without an
// order of its own, PostgreSQL gives an updated row last, where the last block found it
// again and lost the row it pushed out. Every row comes once, in the key's order.
TEST_P(EditableQuery, RowsReadByOffsetKeepTheirPlacesAfterAnEdit) {
  for (int i = 4; i <= 40; ++i)
    conn_.ExecSQL("insert into " + t_ + " (name) values ('n" + std::to_string(i) + "')");
  auto& ds = Open("select id, name from " + t_);
  ds.Close();
  ds.FetchRows = 5;
  ds.Open();
  ds.SetRecNo(3);
  ASSERT_EQ(ds.FieldByName("id").AsLargeInt(), 3);
  ds.Edit();
  ds.FieldByName("name").SetAsString("edited");
  ds.Post();
  ds.Last();
  EXPECT_EQ(ds.FieldByName("id").AsLargeInt(), 40);
  std::vector<int64_t> ids;
  for (int64_t r = 1; r <= ds.RecordCount(); ++r) {
    ds.SetRecNo(r);
    ids.push_back(ds.FieldByName("id").AsLargeInt());
  }
  std::vector<int64_t> expected(40);
  std::iota(expected.begin(), expected.end(), 1);
  EXPECT_EQ(ids, expected);
}

// A stop during Last ends it with the engine's error and leaves the rows read before.
TEST_P(EditableQuery, StopDuringLastEndsItAndKeepsTheRowsReadBefore) {
  if (GetParam().Name != "PostgreSQL") GTEST_SKIP() << "a select list that sleeps per row";
  conn_.ExecSQL("insert into " + t_ + " (name) select 'n' || i from generate_series(4, 400) i");
  auto& ds = Open("select id, name, pg_sleep(0.005) from " + t_ + " order by id");
  ds.Close();
  ds.FetchRows = 3;
  ds.Open();
  ASSERT_EQ(ds.RowsFetched(), 3);
  auto stop = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ds.StopRunning();
  });
  EXPECT_THROW(ds.Last(), EDatabaseError);  // unstopped, it takes 4 s and succeeds
  stop.get();
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_EQ(ds.RowsFetched(), 3);
  EXPECT_EQ(ds.FieldByName("name").AsString(), "one");
}

// A range of a value whose read is stopped (the hex view's Escape) ends there: the stop is
// not taken for an engine that cannot cut ranges, which would read the whole value instead.
TEST_P(EditableQuery, AStoppedRangeReadIsNotReadAgainWhole) {
  if (GetParam().Name != "PostgreSQL" && GetParam().Name != "MariaDB") GTEST_SKIP() << "a lock that holds a read";
  {
    TUniQuery q(&conn_);
    q.SetSQL("update " + t_ + " set data = :d where name = 'two'");
    q.ParamByName("d").SetAsBlob(vktest::RandomBytes(1u << 20, 7));
    q.ExecSQL();
  }
  auto& ds = Open("select id, name, data from " + t_ + " order by id");
  ds.LargeValueLimit = 1024;
  ds.Close();
  ds.Open();
  TUniConnection other;
  GetParam().Configure(other, scratch_.str());
  other.Connect();
  if (GetParam().Name == "PostgreSQL") {
    other.StartTransaction();
    other.ExecSQL("lock table " + t_ + " in access exclusive mode");
  } else {
    other.ExecSQL("lock tables " + t_ + " write");
  }
  auto stop = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ds.StopRunning();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (GetParam().Name == "PostgreSQL") other.Rollback();
    else other.ExecSQL("unlock tables");
  });
  EXPECT_THROW(ds.CellRange(1, 2, 500000, 65536), EDatabaseError);
  stop.get();
}

INSTANTIATE_TEST_SUITE_P(Providers, EditableQuery, ::testing::ValuesIn(AccessProviderCases()),
                         [](const auto& info) { return info.param.Name; });

// ------------------------------------------------------------------ SQLite alone

class EditableQueryOnSQLite : public ::testing::Test {
protected:
  void SetUp() override {
    conn_.ProviderName = "SQLite";
    conn_.Database = (dir_ / "t.db").string();
    conn_.SpecificOptions.SetValue("ForceCreateDatabase", "True");
    conn_.Connect();
    conn_.ExecSQL("create table t (id integer primary key, v text, b blob)");
    for (int i = 1; i <= 10; ++i)
      conn_.ExecSQL("insert into t (v, b) values ('v" + std::to_string(i) + "', randomblob(" +
                    std::to_string(i * 1000) + "))");
    ds_.SQL = "select * from t order by id";
  }
  vktest::TempDir dir_;
  TUniConnection conn_;
  TEditableQuery ds_{&conn_};
};

// A window runs a post's and a delete's database calls off its GUI thread: the write may be
// stopped; the read of the written row back may not, since the write is done by then.
TEST_F(EditableQueryOnSQLite, PostsAndDeletesRunTheirDatabaseCallsThroughTheRunner) {
  std::vector<bool> calls;
  ds_.CallRunner = [&](const std::function<void()>& call, bool stoppable) {
    calls.push_back(stoppable);
    std::async(std::launch::async, call).get();
  };
  ds_.Open();
  ds_.Edit();
  ds_.FieldByName("v").SetAsString("edited");
  ds_.Post();
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
  EXPECT_EQ(ds_.FieldByName("v").AsString(), "edited");
  ds_.Append();
  ds_.FieldByName("v").SetAsString("new");
  ds_.Post();
  EXPECT_EQ(calls, (std::vector<bool>{true, false, true, false}));
  const int64_t id = ds_.FieldByName("id").AsInteger();
  EXPECT_EQ(id, 11);
  ds_.Delete();
  EXPECT_EQ(calls, (std::vector<bool>{true, false, true, false, true}));
  TUniQuery q(&conn_);
  q.SetSQL("select group_concat(v) from (select v from t order by id)");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsString(), "edited,v2,v3,v4,v5,v6,v7,v8,v9,v10");
}

// A table without a key is written by rowid, which another session's VACUUM renumbers while
// the rows are on screen: a row is written only while it still holds the values read, so
// a renumbered row is refused instead of another row being written.
TEST_F(EditableQueryOnSQLite, ARowKeyedByRowidIsWrittenOnlyWhileItHoldsTheValuesRead) {
  // `extra` has no declared type, so its values keep the kind they were stored with.
  conn_.ExecSQL("create table staff (name text, salary real, extra, pic blob)");
  const std::string big(100000, 'b');
  {
    TUniQuery q(&conn_);
    q.SetSQL("insert into staff values ('alice', 0.1 + 0.2, null, :big), ('bob', 1, 2, null), "
             "('carol', 3.0, 7, x'00ff'), ('dave', 1e20, 'text', null)");
    q.ParamByName("big").SetAsBlob(big);
    q.ExecSQL();
  }
  conn_.ExecSQL("delete from staff where name = 'bob'");  // rowids 1, 3, 4
  ds_.SQL = "select * from staff";
  ds_.Open();
  ASSERT_TRUE(ds_.CanModify()) << ds_.ReadOnlyReason();

  TUniConnection other;
  other.ProviderName = "SQLite";
  other.Database = conn_.Database;
  other.Connect();
  other.ExecSQL("vacuum");  // rowids 1, 2, 3
  auto stored = [&](const std::string& sql) {
    TUniQuery q(&conn_);
    q.SetSQL(sql);
    q.Open();
    std::string out;
    for (; !q.Eof(); q.Next()) out += q.Fields(0).AsString() + ";";
    return out;
  };
  const std::string before = stored("select name || ' ' || quote(salary) || ' ' || quote(extra) from staff order by name");

  // carol's rowid is dave's now: her edit and her delete are refused, dave is untouched.
  ds_.SetRecNo(2);
  ASSERT_EQ(ds_.FieldByName("name").AsString(), "carol");
  ds_.Edit();
  ds_.FieldByName("salary").SetAsFloat(999);
  try {
    ds_.Post();
    FAIL() << "a renumbered row was posted";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "the row was changed or deleted by another session");
  }
  EXPECT_EQ(ds_.State(), dsEdit);
  ds_.Cancel();
  EXPECT_THROW(ds_.Delete(), EDatabaseError);
  EXPECT_EQ(stored("select name || ' ' || quote(salary) || ' ' || quote(extra) from staff order by name"), before);

  // A row whose rowid stayed still matches whatever its values are: a float that prints
  // long, a NULL, a large value compared by its size; and each kind in a column without
  // a type, after a reopen that reads the new rowids.
  ds_.SetRecNo(1);
  ds_.Edit();
  ds_.FieldByName("extra").SetAsString("alice's");
  ds_.Post();
  EXPECT_EQ(stored("select extra from staff where name = 'alice'"), "alice's;");
  ds_.Close();
  ds_.Open();
  for (const char* name : {"carol", "dave"}) {
    SCOPED_TRACE(name);
    for (ds_.First(); !ds_.Eof() && ds_.FieldByName("name").AsString() != name;) ds_.Next();
    ds_.Edit();
    ds_.FieldByName("name").SetAsString(std::string(name) + "!");
    ds_.Post();
  }
  EXPECT_EQ(stored("select name from staff order by rowid"), "alice;carol!;dave!;");
  ds_.Last();
  ds_.Delete();
  EXPECT_EQ(stored("select name from staff order by rowid"), "alice;carol!;");
}

// A view has no rowid to find its rows by (it reads NULL): its rows are not written.
TEST_F(EditableQueryOnSQLite, AViewIsReadOnly) {
  conn_.ExecSQL("create view tv as select id, v from t");
  ds_.SQL = "select * from tv";
  ds_.Open();
  EXPECT_FALSE(ds_.CanModify());
  EXPECT_NE(ds_.ReadOnlyReason().find("view"), std::string::npos) << ds_.ReadOnlyReason();
  EXPECT_THROW(ds_.Edit(), EDatabaseError);
}

TEST_F(EditableQueryOnSQLite, NavigatesAndReadsRowsInBlocksAsTheyAreReached) {
  ds_.FetchRows = 3;
  ds_.Open();
  EXPECT_EQ(ds_.RowsFetched(), 3);
  EXPECT_EQ(ds_.RecordCount(), -1);
  EXPECT_TRUE(ds_.Bof());
  EXPECT_FALSE(ds_.Eof());
  EXPECT_EQ(ds_.RecNo(), 1);
  ds_.Prior();
  EXPECT_TRUE(ds_.Bof());
  EXPECT_EQ(ds_.RecNo(), 1);
  for (int i = 0; i < 3; ++i) ds_.Next();
  EXPECT_EQ(ds_.RecNo(), 4);
  EXPECT_EQ(ds_.FieldByName("v").AsString(), "v4");
  EXPECT_EQ(ds_.RowsFetched(), 6);
  EXPECT_FALSE(ds_.Bof());
  EXPECT_EQ(ds_.MoveBy(100), 6);
  EXPECT_TRUE(ds_.Eof());
  EXPECT_EQ(ds_.RecNo(), 10);
  EXPECT_EQ(ds_.RecordCount(), 10);
  ds_.Next();
  EXPECT_TRUE(ds_.Eof());
  EXPECT_EQ(ds_.RecNo(), 10);
  EXPECT_EQ(ds_.MoveBy(-100), -9);
  EXPECT_TRUE(ds_.Bof());
  ds_.SetRecNo(5);
  EXPECT_EQ(ds_.FieldByName("id").AsInteger(), 5);

  ds_.Close();
  ds_.QueryRecCount = true;
  ds_.Open();
  EXPECT_EQ(ds_.RowsFetched(), 3);
  EXPECT_EQ(ds_.RecordCount(), 10);  // asked of the server, not counted by reading
  ds_.Last();
  EXPECT_EQ(ds_.RecNo(), 10);
  EXPECT_TRUE(ds_.Eof());
}

// After Last on a large result the dataset holds about a block; rows read back in the gap
// are the result's own, and reading more drops the rows farthest away.
TEST_F(EditableQueryOnSQLite, LastOnALargeResultHoldsAboutABlockAndReadsTheGapWhenReached) {
  conn_.ExecSQL("create table big (id integer primary key, v text)");
  conn_.ExecSQL("with recursive n(i) as (select 1 union all select i + 1 from n where i < 200000) "
                "insert into big select i, 'v' || i from n");
  TEditableQuery ds(&conn_);
  ds.SQL = "select id, v from big order by id";
  ds.FetchRows = 50;
  ds.Open();
  ds.Last();
  EXPECT_EQ(ds.RecNo(), 200000);
  EXPECT_EQ(ds.RecordCount(), 200000);
  EXPECT_EQ(ds.FieldByName("v").AsString(), "v200000");
  EXPECT_LE(ds.RowsHeld(), 100);
  ds.SetRecNo(123457);
  EXPECT_EQ(ds.FieldByName("v").AsString(), "v123457");
  ds.MaxHeldRows = 500;
  for (int64_t r = 1000; r < 200000; r += 997) {
    ds.SetRecNo(r);
    ASSERT_EQ(ds.FieldByName("id").AsLargeInt(), r);
  }
  EXPECT_LE(ds.RowsHeld(), 550);
  ds.First();
  EXPECT_EQ(ds.FieldByName("v").AsString(), "v1");
  ds.Last();
  EXPECT_EQ(ds.FieldByName("v").AsString(), "v200000");
  EXPECT_EQ(ds.RecordCount(), 200000);
}

// Last and a move into rows passed over read only inside the runner a window gives, so
// none of it runs on the window's thread: the count and the last block, the rest of a
// result read in order, and the block of a gap.
TEST_F(EditableQueryOnSQLite, LastAndMovesIntoRowsPassedOverReadOnlyInTheRunner) {
  conn_.ExecSQL("create table big (id integer primary key, v text)");
  conn_.ExecSQL("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                "insert into big select i, 'v' || i from n");
  struct TTrace {
    bool InRunner = false;
    int Outside = 0, Inside = 0;
  } trace;
  sqlite3* db = dynamic_cast<TSQLiteConnection&>(conn_.Driver()).Handle();
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW,
                   [](unsigned, void* context, void*, void*) {
                     auto* t = static_cast<TTrace*>(context);
                     ++(t->InRunner ? t->Inside : t->Outside);
                     return 0;
                   },
                   &trace);
  const std::unique_ptr<sqlite3, void (*)(sqlite3*)> untrace(db, [](sqlite3* h) { sqlite3_trace_v2(h, 0, nullptr, nullptr); });
  struct TCase {
    const char* Sql;
    const char* Last;
    int Calls;  // by offset: the count and last block, then the gap; in order: the rest
  } cases[] = {
      {"select id, v from big order by id", "v3000", 2},
      {"select v from big order by id limit 2000", "v2000", 1},
  };
  for (const TCase& c : cases) {
    int calls = 0;
    TEditableQuery ds(&conn_);
    ds.SQL = c.Sql;
    ds.FetchRows = 10;
    ds.CallRunner = [&](const std::function<void()>& call, bool) {
      ++calls;
      trace.InRunner = true;
      std::async(std::launch::async, call).get();
      trace.InRunner = false;
    };
    ds.Open();
    trace.Outside = trace.Inside = 0;
    ds.Last();
    EXPECT_EQ(ds.FieldByName("v").AsString(), c.Last) << c.Sql;
    ds.SetRecNo(1500);
    EXPECT_EQ(ds.FieldByName("v").AsString(), "v1500") << c.Sql;
    EXPECT_GT(trace.Inside, 0) << c.Sql;
    EXPECT_EQ(trace.Outside, 0) << c.Sql;
    EXPECT_EQ(calls, c.Calls) << c.Sql;
  }
}

// The paging clause goes after the statement's own end (its ";" and comments), on
// read-only statements too; a statement with its own row limit is read in order.
TEST_F(EditableQueryOnSQLite, LastByOffsetTakesTheStatementsEndAndLeavesItsOwnLimit) {
  conn_.ExecSQL("create table big (id integer primary key, v text)");
  conn_.ExecSQL("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                "insert into big select i, 'v' || i from n");
  struct TCase {
    const char* Sql;
    const char* Field;
    const char* Last;
    int64_t Count;
    bool Paged;
  } cases[] = {
      {"select id, v from big order by id desc ; -- the end", "v", "v1", 3000, true},
      {"select v || '' as w from big /* no key */ order by id\n-- last line", "w", "v3000", 3000, true},
      {"select v from big where id % 2 = 0 order by id", "v", "v3000", 1500, true},
      {"select v from big order by id limit 2000", "v", "v2000", 2000, false},
      {"select v from big order by id limit 2000 offset 10", "v", "v2010", 2000, false},
  };
  for (const TCase& c : cases) {
    TEditableQuery ds(&conn_);
    ds.SQL = c.Sql;
    ds.FetchRows = 10;
    ds.Open();
    ds.Last();
    EXPECT_EQ(ds.FieldByName(c.Field).AsString(), c.Last) << c.Sql;
    EXPECT_EQ(ds.RecordCount(), c.Count) << c.Sql;
    EXPECT_EQ(ds.RowsHeld() < c.Count, c.Paged) << c.Sql;
  }
}

// A value larger than the limit is not read to open the table: the cell comes from its
// size (in the record's header), and the value is read by key when it is asked for, whole
// and byte for byte; a small value, NULL and text read as before, and a posted row keeps
// the value it did not read.
TEST_F(EditableQueryOnSQLite, ALargeValuesCellComesFromItsSizeWithoutReadingIt) {
  conn_.ExecSQL("create table p (id integer primary key, name text, note text, pic blob)");
  const std::string big = vktest::RandomBytes(8000000, 5);
  const std::string note(100000, 'n');
  {
    TUniQuery q(&conn_);
    q.SetSQL("insert into p values (1, 'one', :n, :b), (2, 'two', 'short', x'0102'), (3, 'three', null, null)");
    q.ParamByName("b").SetAsBlob(big);
    q.ParamByName("n").SetAsString(note);
    q.ExecSQL();
  }
  conn_.ExecSQL("pragma cache_size = 50");  // far fewer pages than the value's
  sqlite3* db = dynamic_cast<TSQLiteConnection&>(conn_.Driver()).Handle();
  int pages = 0, high = 0;
  sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_MISS, &pages, &high, 1);
  ds_.SQL = "select * from p order by id";
  ds_.Open();
  sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_MISS, &pages, &high, 1);
  EXPECT_LT(pages, 200) << "the large value was read to open the table";

  ASSERT_EQ(ds_.FieldCount(), 4);
  EXPECT_EQ(ds_.Fields(3).FieldName, "pic");
  EXPECT_EQ(ds_.Fields(3).DataType, ftBlob);
  EXPECT_EQ(ds_.Fields(2).DataType, ftMemo);
  EXPECT_EQ(ds_.CellSize(0, 3), 8000000);
  EXPECT_FALSE(ds_.CellIsNull(0, 3));
  EXPECT_TRUE(ds_.CellBytes(0, 3, 1024) == big.substr(0, 1024));
  EXPECT_TRUE(ds_.CellBytes(0, 3) == big);
  EXPECT_TRUE(ds_.CellBytes(0, 2) == note);
  EXPECT_EQ(ds_.CellBytes(1, 3), std::string("\x01\x02", 2));
  EXPECT_EQ(ds_.CellBytes(1, 2), "short");
  EXPECT_TRUE(ds_.CellIsNull(2, 2));
  EXPECT_TRUE(ds_.CellIsNull(2, 3));

  ds_.SetRecNo(1);
  EXPECT_TRUE(ds_.FieldByName("pic").AsBytes() == big);
  ds_.Edit();
  ds_.FieldByName("name").SetAsString("one again");
  ds_.Post();
  EXPECT_EQ(ds_.CellSize(0, 3), 8000000);
  TUniQuery q(&conn_);
  q.SetSQL("select pic, name from p where id = 1");
  q.Open();
  EXPECT_TRUE(q.Fields(0).AsBytes() == big);
  EXPECT_EQ(q.Fields(1).AsString(), "one again");
}

// A count left for after Open: nothing is counted before the first rows, the count is
// asked once, and a failed one stays unknown, never partial.
TEST_F(EditableQueryOnSQLite, CountAfterOpenIsAskedOnceWhenWanted) {
  ds_.FetchRows = 3;
  ds_.QueryRecCount = true;
  ds_.CountAfterOpen = true;
  ds_.Open();
  EXPECT_EQ(ds_.RowsFetched(), 3);
  EXPECT_TRUE(ds_.CountPending());
  EXPECT_EQ(ds_.RecordCount(), -1);
  ds_.Append();
  ds_.FieldByName("v").SetAsString("v11");
  ds_.Post();  // SQLite reads the rest of the rows before it writes
  EXPECT_EQ(ds_.CountRecords(), 11);
  EXPECT_FALSE(ds_.CountPending());
  ds_.Delete();
  EXPECT_EQ(ds_.CountRecords(), 10);

  // Asked of the server once, and then kept.
  ds_.Close();
  ds_.Open();
  EXPECT_TRUE(ds_.CountPending());
  EXPECT_EQ(ds_.CountRecords(), 10);
  EXPECT_FALSE(ds_.CountPending());
  EXPECT_EQ(ds_.RowsFetched(), 3);  // counted, not read
  conn_.ExecSQL("insert into t (v) values ('v11')");
  EXPECT_EQ(ds_.CountRecords(), 10);
  conn_.ExecSQL("delete from t where id = 11");

  // Every row read with the first block: exact without asking.
  ds_.Close();
  ds_.FetchRows = 100;
  ds_.Open();
  EXPECT_FALSE(ds_.CountPending());
  EXPECT_EQ(ds_.RecordCount(), 10);

  // Valid on its own, not inside the counting query (the comment swallows its end).
  ds_.Close();
  ds_.FetchRows = 3;
  ds_.SQL = "select * from t /* unterminated";
  ds_.Open();
  EXPECT_TRUE(ds_.CountPending());
  EXPECT_EQ(ds_.CountRecords(), -1);
  EXPECT_EQ(ds_.RowsFetched(), 3);
  EXPECT_EQ(ds_.FieldByName("v").AsString(), "v1");
}

TEST_F(EditableQueryOnSQLite, LargeValuesAreReadAgainByKeyOrKeptInTheTemporaryFile) {
  // An editable result reads large values again by key; a read-only one (no key) keeps
  // them in the temporary file. Both give back every byte, and a prefix from memory.
  for (const char* sql : {"select id, v, b from t order by id", "select id, upper(v), b from t order by id"}) {
    SCOPED_TRACE(sql);
    ds_.Close();
    ds_.SQL = sql;
    ds_.LargeValueLimit = 4000;
    ds_.Open();
    TUniQuery q(&conn_);
    q.SetSQL("select b from t order by id");
    q.Open();
    for (int64_t row = 0; !q.Eof(); q.Next(), ++row) {
      ds_.FetchMore(10);
      const std::string stored = q.Fields(0).AsBytes();
      EXPECT_EQ(ds_.CellSize(row, 2), static_cast<int64_t>(stored.size()));
      EXPECT_EQ(ds_.CellBytes(row, 2), stored);
      EXPECT_EQ(ds_.CellBytes(row, 2, 10), stored.substr(0, 10));
    }
    ds_.Last();
    EXPECT_EQ(ds_.FieldByName("b").DataSize(), 10000);
    EXPECT_EQ(ds_.FieldByName("b").AsBytes().size(), 10000u);
  }
  // A value whose row has gone cannot be read again: an error, not an empty value.
  ds_.Close();
  ds_.SQL = "select id, b from t order by id";
  ds_.Open();
  conn_.ExecSQL("delete from t where id = 5");
  EXPECT_EQ(ds_.CellBytes(4, 1, 10).size(), 10u);  // the kept prefix
  EXPECT_THROW(ds_.CellBytes(4, 1), EDatabaseError);
}

TEST_F(EditableQueryOnSQLite, LargeValuesReadAgainGiveTheQuerysBytesWhateverTheKeyAndEncoding) {
  // The engine reads a value by rowid in pieces where it can, else by query: the bytes
  // are the same through either way.
  conn_.ExecSQL("create table r (k text, v text, b blob)");  // keyed by rowid
  conn_.ExecSQL("create table p (k text primary key, v text, b blob)");
  conn_.ExecSQL("create table w (k text primary key, v text, b blob) without rowid");
  for (const char* table : {"r", "p", "w"})
    conn_.ExecSQL(std::string("insert into ") + table +
                  " select v, v || replace(hex(zeroblob(3000)), '00', '\xc3\xa9'), b from t where id > 8");
  TUniConnection wide;
  wide.ProviderName = "SQLite";
  wide.Database = (dir_ / "u16.db").string();
  wide.SpecificOptions.SetValue("ForceCreateDatabase", "True");
  wide.Connect();
  wide.ExecSQL("pragma encoding = 'UTF-16le'");
  wide.ExecSQL("create table p (k text primary key, v text, b blob)");
  wide.ExecSQL("insert into p values ('a', replace(hex(zeroblob(3000)), '00', '\xd0\xb6'), randomblob(9000))");

  struct Case {
    TUniConnection* Connection;
    const char* Table;
  };
  for (const Case& c : {Case{&conn_, "r"}, Case{&conn_, "p"}, Case{&conn_, "w"}, Case{&wide, "p"}}) {
    SCOPED_TRACE(std::string(c.Table) + (c.Connection == &wide ? " UTF-16" : ""));
    TEditableQuery ds(c.Connection);
    ds.SQL = std::string("select k, v, b from ") + c.Table + " order by k";
    ds.LargeValueLimit = 4000;
    ds.Open();
    ASSERT_TRUE(ds.CanModify()) << ds.ReadOnlyReason();
    ds.FetchMore(10);
    TUniQuery q(c.Connection);
    q.SetSQL(ds.SQL);
    q.Open();
    for (int64_t row = 0; !q.Eof(); q.Next(), ++row)
      for (int field : {1, 2}) {
        const std::string stored = q.Fields(field).AsBytes();
        ASSERT_GT(stored.size(), 4000u);
        EXPECT_TRUE(ds.CellBytes(row, field) == stored) << "row " << row << " field " << field;
        EXPECT_EQ(ds.CellBytes(row, field, 2000), stored.substr(0, 2000));
      }
  }
}

// Records what listeners hear.
class Recorder : public IDataSetListener {
public:
  void DataEvent(TEditableQuery&, const TDataEvent& e) override {
    if (e.What == TDataEvent::Kind::BeforePost && failBeforePost) throw EDatabaseError("stopped before post");
    events.push_back(e.What);
  }
  bool Heard(std::initializer_list<TDataEvent::Kind> order) const {  // in this order, others between
    auto it = events.begin();
    for (auto k : order) {
      it = std::find(it, events.end(), k);
      if (it == events.end()) return false;
      ++it;
    }
    return true;
  }
  std::vector<TDataEvent::Kind> events;
  bool failBeforePost = false;
};

TEST_F(EditableQueryOnSQLite, ListenersHearEditsPostsAndScrollsAndABeforePostErrorStopsThePost) {
  using K = TDataEvent::Kind;
  Recorder r;
  ds_.AddListener(&r);
  ds_.Open();
  EXPECT_TRUE(r.Heard({K::RowsAboutToBeInserted, K::RowsInserted, K::Opened}));
  r.events.clear();
  ds_.Edit();
  ds_.FieldByName("v").SetAsString("changed");
  r.failBeforePost = true;
  EXPECT_THROW(ds_.Post(), EDatabaseError);
  EXPECT_EQ(ds_.State(), dsEdit);
  r.failBeforePost = false;
  // Moving on posts the modified record first.
  ds_.Next();
  EXPECT_TRUE(r.Heard({K::StateChanged, K::FieldChanged, K::BeforePost, K::StateChanged, K::RowChanged,
                       K::AfterPost, K::Scrolled}));
  EXPECT_EQ(ds_.RecNo(), 2);
  ds_.First();
  EXPECT_EQ(ds_.FieldByName("v").AsString(), "changed");
  r.events.clear();
  ds_.Delete();
  EXPECT_TRUE(r.Heard({K::RowsAboutToBeRemoved, K::RowsRemoved, K::Scrolled, K::AfterDelete}));
  ds_.RemoveListener(&r);
}

// ------------------------------------------------------------------ engines that cannot run here

class EditableQueryOnFake : public vktest::FakeConnectionTest {
protected:
  void Catalog() {
    fake().SetMetaData("Tables", kTablesMetaColumns, {{"db", "dbo", "T", "TABLE"}});
    fake().SetMetaData("Columns", kColumnsMetaColumns,
                       {{"db", "dbo", "T", "Id", "1", "int", std::nullopt, std::nullopt, std::nullopt, "0", std::nullopt},
                        {"db", "dbo", "T", "Name", "2", "varchar", "20", std::nullopt, std::nullopt, "1", std::nullopt},
                        {"db", "dbo", "T", "Note", "3", "varchar", "20", std::nullopt, std::nullopt, "1", std::nullopt}});
    fake().SetMetaData("SpecialColumns", kSpecialColumnsMetaColumns, {{"dbo", "T", "Id"}});
    fake().OnStatement("FROM [dbo].[T]", vktest::FakeResult({{"Id", ftInteger}, {"Name", ftString}, {"Note", ftString},
                                                             {"vk_key_0", ftInteger}},
                                                            {{"7", "seven", "n", "7"}}));
  }
};

TEST_F(EditableQueryOnFake, SqlServerGetsItsQuotingAndAnUpdateOfTheChangedColumnOnly) {
  fake().Impersonate("SQL Server");
  connection.Disconnect();
  connection.ProviderName = "SQL Server";
  connection.Connect();
  Catalog();
  TFakeResult updated;
  updated.RowsAffected = 1;
  fake().OnStatement("UPDATE ", updated);
  TEditableQuery ds(&connection);
  ds.SQL = "select Id, [Name], Note from [dbo].[T]";
  ds.Open();
  ASSERT_EQ(ds.ReadOnlyReason(), "");
  ds.Edit();
  ds.FieldByName("name").SetAsString("sieben");
  ds.Post();
  auto sent = Sent("UPDATE ");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Sql, "UPDATE [dbo].[T] SET [Name] = ? WHERE [Id] = ?");
  ASSERT_EQ(sent[0].Params.size(), 2u);
  EXPECT_EQ(sent[0].Params[0].Value, "sieben");
  EXPECT_EQ(sent[0].Params[1].Kind, TParam::Kind::Integer);
  EXPECT_EQ(sent[0].Params[1].Value, "7");
  EXPECT_FALSE(Sent("select Id, [Name], Note, [dbo].[T].[Id] AS vk_key_0 from [dbo].[T]").empty());
}

TEST_F(EditableQueryOnFake, SqlServerInsertTakesTheGeneratedKeyFromOutputInserted) {
  fake().Impersonate("SQL Server");
  connection.Disconnect();
  connection.ProviderName = "SQL Server";
  connection.Connect();
  Catalog();
  fake().OnStatement("OUTPUT INSERTED", vktest::FakeResult({{"Id", ftInteger}}, {{"8"}}));
  fake().OnStatement("WHERE [dbo].[T].[Id] = ?", vktest::FakeResult({{"Id", ftInteger}, {"Name", ftString},
                                                                    {"Note", ftString}, {"vk_key_0", ftInteger}},
                                                                   {{"8", "acht", "default", "8"}}));
  TEditableQuery ds(&connection);
  ds.SQL = "select * from [dbo].[T]";
  ds.Open();
  ds.Append();
  ds.FieldByName("Name").SetAsString("acht");
  ds.Post();
  ASSERT_EQ(Sent("INSERT ").size(), 1u);
  EXPECT_EQ(Sent("INSERT ")[0].Sql, "INSERT INTO [dbo].[T] ([Name]) OUTPUT INSERTED.[Id] VALUES (?)");
  auto reread = Sent("WHERE [dbo].[T].[Id] = ?");
  ASSERT_EQ(reread.size(), 1u);
  EXPECT_EQ(reread[0].Params.at(0).Value, "8");
  EXPECT_EQ(ds.FieldByName("Note").AsString(), "default");
  EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 8);
}

// A server that refuses the expressions which read a large value as its size (a Firebird
// older than 2.0) still opens the table editable, with its values read whole.
TEST_F(EditableQueryOnFake, AServerWithoutTheSizeExpressionsReadsValuesWholeAndStillEdits) {
  fake().Impersonate("InterBase");
  connection.Disconnect();
  connection.ProviderName = "InterBase";
  connection.Connect();
  fake().SetMetaData("Tables", kTablesMetaColumns, {{"db", "", "T", "TABLE"}});
  fake().SetMetaData("Columns", kColumnsMetaColumns,
                     {{"db", "", "T", "ID", "1", "INTEGER", std::nullopt, std::nullopt, std::nullopt, "0", std::nullopt},
                      {"db", "", "T", "PIC", "2", "BLOB", std::nullopt, std::nullopt, std::nullopt, "1", std::nullopt}});
  fake().SetMetaData("SpecialColumns", kSpecialColumnsMetaColumns, {{"", "T", "ID"}});
  const std::string pic = std::string(3000, 'p') + std::string("\0end", 4);
  fake().OnStatement("FROM T", vktest::FakeResult({{"ID", ftInteger}, {"PIC", ftBlob}, {"vk_key_0", ftInteger}},
                                                  {{"7", pic, "7"}}));
  fake().FailStatement("OCTET_LENGTH", "Function unknown");
  TEditableQuery ds(&connection);
  ds.SQL = "select * from T";
  ds.Open();
  EXPECT_FALSE(Sent("OCTET_LENGTH").empty());
  EXPECT_EQ(ds.ReadOnlyReason(), "");
  EXPECT_EQ(ds.FieldByName("pic").DataType, ftBlob);
  EXPECT_EQ(ds.CellSize(0, 1), static_cast<int64_t>(pic.size()));
  EXPECT_TRUE(ds.CellBytes(0, 1) == pic);
  TFakeResult updated;
  updated.RowsAffected = 1;
  fake().OnStatement("UPDATE ", updated);
  ds.Edit();
  ds.FieldByName("pic").SetAsBytes("new");
  ds.Post();
  ASSERT_EQ(Sent("UPDATE ").size(), 1u);
  EXPECT_EQ(Sent("UPDATE ")[0].Params.at(0).Value, "new");
  EXPECT_EQ(Sent("OCTET_LENGTH").size(), 1u) << "the row read back after the post asked for the size again";
}

// On MySQL the server reads a large value whole to tell its size, so the value's first
// bytes come with the row: the view that probes them asks the server nothing more.
TEST_F(EditableQueryOnFake, MySqlGivesALargeValuesFirstBytesWithItsSize) {
  fake().Impersonate("MySQL");
  connection.Disconnect();
  connection.ProviderName = "MySQL";
  connection.Connect();
  fake().SetMetaData("Tables", kTablesMetaColumns, {{"db", "db", "T", "TABLE"}});
  fake().SetMetaData("Columns", kColumnsMetaColumns,
                     {{"db", "db", "T", "ID", "1", "int", std::nullopt, std::nullopt, std::nullopt, "0", std::nullopt},
                      {"db", "db", "T", "PIC", "2", "longblob", std::nullopt, std::nullopt, std::nullopt, "1", std::nullopt}});
  fake().SetMetaData("SpecialColumns", kSpecialColumnsMetaColumns, {{"db", "T", "ID"}});
  fake().OnStatement("select database()", vktest::FakeResult({{"database()", ftString}}, {{"db"}}));
  fake().OnStatement("FROM T", vktest::FakeResult({{"ID", ftInteger}, {"PIC", ftBlob}, {"vk_key_0", ftInteger}}, {}));
  const std::string head = std::string("\x89PNG\0", 5) + std::string(1019, 'h');
  fake().OnStatement("vk_size_1", vktest::FakeResult({{"ID", ftInteger}, {"vk_value_1", ftBlob}, {"vk_key_0", ftInteger},
                                                      {"vk_size_1", ftLargeint}, {"vk_head_1", ftBlob}},
                                                     {{"7", std::nullopt, "7", "200000000", head},
                                                      {"8", std::string("\x01\x02", 2), "8", std::nullopt, std::nullopt}}));
  TEditableQuery ds(&connection);
  ds.SQL = "select * from T";
  ds.Open();
  ASSERT_EQ(ds.ReadOnlyReason(), "");
  EXPECT_FALSE(Sent("THEN SUBSTRING(T.`PIC`, 1, 1024) END AS vk_head_1").empty());
  const size_t asked = fake().Executed.size();
  EXPECT_EQ(ds.CellSize(0, 1), 200000000);
  EXPECT_TRUE(ds.CellBytes(0, 1, 512) == head.substr(0, 512));
  EXPECT_TRUE(ds.CellRange(0, 1, 100, 900) == head.substr(100, 900));
  EXPECT_EQ(ds.CellBytes(1, 1), std::string("\x01\x02", 2));
  EXPECT_EQ(fake().Executed.size(), asked) << fake().Executed.back().Sql;
}

TEST_F(EditableQueryOnFake, AccessConnectionsAreReadOnly) {
  fake().Impersonate("Access");
  connection.Disconnect();
  connection.ProviderName = "Access";
  connection.Connect();
  Catalog();
  fake().OnStatement("from T", vktest::FakeResult({{"Id", ftInteger}}, {{"7"}}));
  TEditableQuery ds(&connection);
  ds.SQL = "select Id from T";
  ds.Open();
  EXPECT_EQ(ds.ReadOnlyReason(), "The connection is read-only (Access).");
  EXPECT_THROW(ds.Edit(), EDatabaseError);
  EXPECT_EQ(ds.FieldByName("id").AsInteger(), 7);
}

}  // namespace
