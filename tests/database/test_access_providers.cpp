// One body per behaviour of the data-access layer, run on every provider of
// AccessProviderCases().

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AccessProviderCases.h"
#include "support/TestSupport.h"
#include "database/dac/UUniDAC.h"

namespace {

// Checks that connections, queries, scripts, transactions, batches and metadata behave alike
// whatever database is behind them, so the bodies use SQL the engines share and take the differing
// column types from the case. The fixture opens conn_ before a body runs, and TearDown drops the
// tables a body asked for through Table. A typical body writes through one query object and reads
// back through a second on the same connection. Names and error texts are compared without regard
// to case, because engines fold unquoted names differently: PostgreSQL to lower case, Firebird to
// upper.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool Contains(const std::string& text, const std::string& part) {
  return Lower(text).find(Lower(part)) != std::string::npos;
}

class AccessProvider : public ::testing::TestWithParam<TAccessProviderCase> {
protected:
  void SetUp() override {
    if (GetParam().ServiceVar) VK_REQUIRE_SERVICE(GetParam().ServiceVar);
    GetParam().Configure(conn_, scratch_.str());
    conn_.Connect();
  }

  void TearDown() override {
    for (const auto& table : tables_) DropQuietly(table);
  }

  // A table name no other test run uses; dropped before and after the test.
  std::string Table(const std::string& stem) {
    // The stem keeps tables apart within a body and the process id keeps runs apart on a shared
    // server: stem "lob" in process 4711 gives vk_lob_4711. Asking twice for one stem in a body
    // would drop the table handed out first.
    std::string name = "vk_" + stem + "_" + std::to_string(getpid());
    DropQuietly(name);
    tables_.push_back(name);
    return name;
  }

  void DropQuietly(const std::string& table) {
    try {
      // A body may have disconnected conn_ by now; then nothing is sent. A failing drop is normal,
      // as the table usually does not exist yet when Table calls.
      if (conn_.Connected()) conn_.ExecSQL("drop table " + table);
    } catch (const EDatabaseError&) {
    }
  }

  // Uses a query of its own on conn_, so the caller's cursors and parameters are left alone, and
  // rows of a transaction still open on conn_ are counted too.
  int64_t CountRows(const std::string& table) {
    TUniQuery q(&conn_);
    q.SetSQL("select count(*) from " + table);
    q.Open();
    return q.Fields(0).AsLargeInt();
  }

  vktest::TempDir scratch_;
  TUniConnection conn_;
  std::vector<std::string> tables_;
};

TEST_P(AccessProvider, ConnectsAndReportsTheServerVersion) {
  EXPECT_TRUE(conn_.Connected());
  std::string version = conn_.ServerVersion();
  EXPECT_TRUE(std::any_of(version.begin(), version.end(), ::isdigit)) << version;
  conn_.Disconnect();
  EXPECT_FALSE(conn_.Connected());
  EXPECT_THROW(conn_.ServerVersion(), EDatabaseError);
}

TEST_P(AccessProvider, LargeValuesRoundTripByteExactAndKeepNullApartFromEmpty) {
  const auto& p = GetParam();
  std::string t = Table("lob");
  conn_.ExecSQL("create table " + t + " (id integer not null primary key, b " + p.BlobType + ", c " + p.ClobType + ")");
  struct Row {
    int id;
    std::optional<std::string> bytes;
    std::optional<std::string> text;
  };
  // Row 1 holds empty values and row 2 nulls, the pair that must not merge. Row 3 has zero bytes,
  // and a quote and a colon name in its text; its length 7 is explicit because the plain
  // constructor would stop at the first zero byte and keep just "a". Row 4 is 50 << 20 =
  // 52,428,800 bytes and 3 << 20 = 3,145,728 characters.
  const std::vector<Row> rows = {
      {1, std::string(), std::string()},
      {2, std::nullopt, std::nullopt},
      {3, std::string("a\0b\0\0c\xff", 7), std::string("caf\xc3\xa9 'quoted' :not_a_param")},
      {4, vktest::RandomBytes(50u << 20, 7), std::string(3u << 20, 'x')},
  };
  TUniQuery ins(&conn_);
  ins.SetSQL("insert into " + t + " (id, b, c) values (:id, :b, :c)");
  // One prepared statement serves the four rows although :c changes between text LOB, null and
  // plain string, so the provider has to take the parameter type anew at each execution.
  ins.Prepare();
  for (const auto& r : rows) {
    ins.ParamByName("id").SetAsLargeInt(r.id);
    // Values stay in a parameter between executions, so a null row must call Clear or it would
    // send the previous row's bytes again; SetAsBlob with an empty string means zero length, not
    // null.
    if (r.bytes) ins.ParamByName("b").SetAsBlob(*r.bytes, ftBlob); else ins.ParamByName("b").Clear();
    // The long text goes as a plain text parameter, the others as text LOBs.
    if (!r.text) ins.ParamByName("c").Clear();
    else if (r.id == 4) ins.ParamByName("c").SetAsString(*r.text);
    else ins.ParamByName("c").SetAsBlob(*r.text, ftMemo);
    ins.ExecSQL();
    EXPECT_EQ(ins.RowsAffected(), 1);
  }
  TUniQuery sel(&conn_);
  sel.SetSQL("select id, b, c from " + t + " order by id");
  sel.Open();
  for (const auto& r : rows) {
    ASSERT_FALSE(sel.Eof());
    SCOPED_TRACE(r.id);
    EXPECT_EQ(sel.FieldByName("ID").AsInteger(), r.id);
    EXPECT_EQ(sel.FieldByName("b").IsNull(), !r.bytes);
    EXPECT_EQ(sel.FieldByName("c").IsNull(), !r.text);
    if (r.bytes) {
      // Compared inside EXPECT_TRUE because EXPECT_EQ would print both operands on a mismatch,
      // here up to 50 MB; the size alone is shown.
      EXPECT_TRUE(sel.FieldByName("b").AsBytes() == *r.bytes) << sel.FieldByName("b").AsBytes().size();
    }
    if (r.text) {
      EXPECT_TRUE(sel.FieldByName("c").AsString() == *r.text);
    }
    sel.Next();
  }
  EXPECT_TRUE(sel.Eof());
}

// Large values may stay in the provider's memory until the cursor moves: a view reads
// them in place, while a copy of the field and the accessors own their bytes.
TEST_P(AccessProvider, LargeValuesReadInPlaceAndCopiesOutliveTheCursor) {
  const auto& p = GetParam();
  std::string t = Table("view");
  conn_.ExecSQL("create table " + t + " (id integer not null primary key, b " + p.BlobType + ")");
  const std::vector<std::string> values = {vktest::RandomBytes(70000, 1), std::string(1, 'x'),
                                           vktest::RandomBytes(300000, 2), std::string()};
  TUniQuery ins(&conn_);
  ins.SetSQL("insert into " + t + " (id, b) values (:id, :b)");
  for (size_t i = 0; i < values.size(); ++i) {
    ins.ParamByName("id").SetAsLargeInt(static_cast<int64_t>(i));
    ins.ParamByName("b").SetAsBlob(values[i]);
    ins.ExecSQL();
  }
  TUniQuery sel(&conn_);
  sel.SetSQL("select id, b from " + t + " order by id");
  sel.Open();
  std::vector<TField> copies;
  for (const auto& expected : values) {
    ASSERT_FALSE(sel.Eof());
    TField& b = sel.FieldByName("b");
    EXPECT_TRUE(b.View() == expected) << b.View().size();
    // The copy must hold the bytes themselves: the cursor moves on and is closed before the copies
    // are compared.
    copies.push_back(b);
    EXPECT_TRUE(b.AsBytes() == expected);
    EXPECT_TRUE(b.View() == expected);
    sel.Next();
  }
  EXPECT_TRUE(sel.Eof());
  EXPECT_LE(sel.FieldByName("b").View().size(), values.back().size());  // nothing left dangling
  sel.Close();
  for (size_t i = 0; i < values.size(); ++i) EXPECT_TRUE(copies[i].AsBytes() == values[i]) << i;
}

TEST_P(AccessProvider, MapsTextBinaryAndNumberColumnsOnAnEmptyProbe) {
  const auto& p = GetParam();
  std::string t = Table("types");
  conn_.ExecSQL("create table " + t + " (n integer, s varchar(40), b " + p.BlobType + ", c " + p.ClobType +
                ", f float)");
  TUniQuery q(&conn_);
  q.SetSQL("select n, s, b, c, f from " + t + " where 1=0");
  q.Open();
  EXPECT_TRUE(q.Eof());
  auto type = [&](int i) { return std::string(FieldTypeName(q.Fields(i).DataType)); };
  EXPECT_TRUE(q.Fields(0).DataType == ftInteger || q.Fields(0).DataType == ftLargeint) << type(0);
  EXPECT_TRUE(q.Fields(1).DataType == ftString || q.Fields(1).DataType == ftWideString) << type(1);
  EXPECT_EQ(q.Fields(1).Size, 40);
  // The memo types are ruled out by name, so a binary column mapped to text fails even though it
  // is a large object.
  EXPECT_TRUE(q.Fields(2).IsBlob() && q.Fields(2).DataType != ftMemo && q.Fields(2).DataType != ftWideMemo) << type(2);
  EXPECT_TRUE(q.Fields(3).DataType == ftMemo || q.Fields(3).DataType == ftWideMemo) << type(3);
  EXPECT_EQ(q.Fields(4).DataType, ftFloat) << type(4);
}

TEST_P(AccessProvider, ScriptStopsAtTheFailingStatementAndKeepsEarlierOnes) {
  std::string t = Table("script");
  conn_.ExecSQL("create table " + t + " (id integer)");
  TUniScript script;
  script.Connection = &conn_;
  script.SQL = "insert into " + t + " values (1);\n"
               "-- the next one fails\n"
               "insert into vk_missing_table_x values (2);\n"
               "insert into " + t + " values (3);\n";
  try {
    script.Execute();
    FAIL() << "the script did not fail";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(Contains(e.what(), "vk_missing_table_x")) << e.what();
  }
  // One row means that the first insert stayed and the script stopped: 0 would mean it was undone,
  // 2 that the statement after the failure still ran.
  EXPECT_EQ(CountRows(t), 1);
}

TEST_P(AccessProvider, ParametersSkipQuotedTextAndComments) {
  std::string t = Table("params");
  conn_.ExecSQL("create table " + t + " (id integer, s varchar(40))");
  TUniQuery q(&conn_);
  // Four colon names appear, but :id and :x inside the quotes belong to the text value and :y to a
  // comment, so one parameter is left.
  q.SetSQL("insert into " + t + " (id, s) values (:id, ':id /* :x */') -- :y");
  ASSERT_EQ(q.Params().size(), 1u);
  q.ParamByName("ID").SetAsLargeInt(5);
  q.ExecSQL();
  q.SetSQL("select s from " + t + " where id = :id /* :z */");
  ASSERT_EQ(q.Params().size(), 1u);
  EXPECT_EQ(q.ParamByName("id").AsLargeInt(), 5);  // kept across SetSQL
  q.Open();
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(q.Fields(0).AsString(), ":id /* :x */");
}

TEST_P(AccessProvider, PreparedInsertRunsManyTimesAndCountsAreExactOrUnknown) {
  std::string t = Table("count");
  conn_.ExecSQL("create table " + t + " (id integer, s varchar(40))");
  TUniQuery ins(&conn_);
  ins.SetSQL("insert into " + t + " (id, s) values (:id, :s)");
  for (int i = 1; i <= 5; ++i) {
    ins.ParamByName("id").SetAsLargeInt(i);
    ins.ParamByName("s").SetAsString("row " + std::to_string(i));
    ins.ExecSQL();
  }
  TUniQuery q(&conn_);
  q.SetSQL("select id from " + t + " where id > :min order by id");
  q.ParamByName("min").SetAsLargeInt(1);
  q.Open();
  EXPECT_EQ(q.RecordCount(), -1);  // not read yet, no counting query: unknown, never partial
  q.QueryRecCount = true;
  q.Open();
  EXPECT_EQ(q.RecordCount(), 4);
  EXPECT_EQ(q.Fields(0).AsInteger(), 2);  // the counting query left the cursor alone
  int seen = 0;
  for (; !q.Eof(); q.Next()) ++seen;
  EXPECT_EQ(seen, 4);
  // The loop has read to the end, so the count is now known from the rows themselves and holds
  // without a counting query.
  q.QueryRecCount = false;
  EXPECT_EQ(q.RecordCount(), 4);

  TUniQuery upd(&conn_);
  upd.SetSQL("update " + t + " set s = 'x' where id <= :id");
  upd.ParamByName("id").SetAsLargeInt(3);
  upd.ExecSQL();
  EXPECT_EQ(upd.RowsAffected(), 3);
}

TEST_P(AccessProvider, SavepointUndoesOnlyTheFailedPart) {
  std::string t = Table("tx");
  // Created before the transaction starts: MySQL commits implicitly on DDL, and Firebird does not
  // let a transaction use a table whose creation is not yet committed.
  conn_.ExecSQL("create table " + t + " (id integer)");
  conn_.StartTransaction();
  EXPECT_TRUE(conn_.InTransaction());
  conn_.ExecSQL("insert into " + t + " values (1)");
  conn_.Savepoint("vk_sp");
  conn_.ExecSQL("insert into " + t + " values (2)");
  conn_.RollbackToSavepoint("vk_sp");
  conn_.ReleaseSavepoint("vk_sp");
  conn_.Commit();
  EXPECT_FALSE(conn_.InTransaction());
  EXPECT_EQ(CountRows(t), 1);
  conn_.StartTransaction();
  conn_.ExecSQL("insert into " + t + " values (3)");
  conn_.Rollback();
  EXPECT_EQ(CountRows(t), 1);
}

// A batch runs its sets in order and names the first one the database refuses; rolled
// back to a savepoint set before it, the batch leaves nothing behind.
TEST_P(AccessProvider, BatchRunsSetsInOrderAndNamesTheRefusedOne) {
  std::string t = Table("batch");
  conn_.ExecSQL("create table " + t + " (id integer not null primary key, b " + GetParam().BlobType + ")");
  TUniQuery q(&conn_);
  q.SetSQL("insert into " + t + " (id, b) values (:id, :b)");
  q.Prepare();
  auto batch = [&](std::vector<int> ids) {
    std::vector<std::vector<TParam>> sets;
    for (int id : ids) {
      // Copies of the query's own parameters serve as templates; they stand in the order of the
      // SQL, so [0] is :id and [1] is :b. The explicit length 2 keeps the zero byte after v.
      sets.push_back(q.Params());
      sets.back()[0].SetAsLargeInt(id);
      sets.back()[1].SetAsBlob(std::string("v\0", 2) + std::to_string(id));
    }
    return sets;
  };
  auto pointers = [](const std::vector<std::vector<TParam>>& sets) {
    std::vector<const std::vector<TParam>*> out;
    for (const auto& set : sets) out.push_back(&set);
    return out;
  };
  std::vector<int64_t> rows;
  size_t failedAt = 99;
  conn_.StartTransaction();
  conn_.Savepoint("vk_sp");
  auto first = batch({1, 2, 3});
  q.ExecBatch(pointers(first), rows, failedAt);
  EXPECT_EQ(rows, (std::vector<int64_t>{1, 1, 1}));

  // Moves the savepoint past the first batch; without this the rollback below would take rows 1 to
  // 3 away too.
  conn_.RenewSavepoint("vk_sp");
  // Id 4 goes in, 2 is a duplicate key and 5 is not reached: the failing index is 1, counted from
  // 0, and the rollback removes 4.
  auto second = batch({4, 2, 5});
  EXPECT_THROW(q.ExecBatch(pointers(second), rows, failedAt), EDatabaseError);
  EXPECT_EQ(failedAt, 1u);
  conn_.RollbackToSavepoint("vk_sp");

  TUniQuery update(&conn_);
  update.SetSQL("update " + t + " set b = :b where id = :id");
  std::vector<std::vector<TParam>> updates(2, update.Params());  // :b, then :id
  for (int i : {0, 1}) {
    updates[i][0].SetAsBlob("new");
    // Row 3 exists and 99 does not, giving counts 1 and 0: a set that matches no row is not a
    // refusal.
    updates[i][1].SetAsLargeInt(i == 0 ? 3 : 99);
  }
  update.ExecBatch(pointers(updates), rows, failedAt);
  EXPECT_EQ(rows, (std::vector<int64_t>{1, 0}));
  conn_.Commit();

  TUniQuery r(&conn_);
  r.SetSQL("select id, b from " + t + " order by id");
  r.Open();
  std::vector<std::pair<int64_t, std::string>> stored;
  for (; !r.Eof(); r.Next()) stored.emplace_back(r.Fields(0).AsLargeInt(), r.Fields(1).AsBytes());
  // The literals are split because "\01" would be read as a single octal escape; "v\0" "1" gives
  // the three bytes v, zero and 1.
  EXPECT_EQ(stored, (std::vector<std::pair<int64_t, std::string>>{
                        {1, std::string("v\0" "1", 3)}, {2, std::string("v\0" "2", 3)}, {3, "new"}}));
}

// One savepoint renewed per item, as the importer keeps it: a failed item is undone alone,
// and a renewal with no statement after it still moves the savepoint.
TEST_P(AccessProvider, RenewedSavepointUndoesOnlyTheFailedItem) {
  std::string t = Table("renew");
  conn_.ExecSQL("create table " + t + " (id integer not null primary key)");
  TUniQuery q(&conn_);
  q.SetSQL("insert into " + t + " (id) values (:id)");
  q.Prepare();
  auto insert = [&](int id) {
    q.ParamByName("id").SetAsLargeInt(id);
    q.ExecSQL();
  };
  conn_.StartTransaction();
  conn_.Savepoint("vk_sp");
  insert(1);
  conn_.RenewSavepoint("vk_sp");
  EXPECT_THROW(insert(1), EDatabaseError);
  conn_.RollbackToSavepoint("vk_sp");
  conn_.RenewSavepoint("vk_sp");
  insert(2);
  // No statement follows this renewal. A provider that delays it to the next statement must still
  // carry it out before the rollback, or row 2 would be lost.
  conn_.RenewSavepoint("vk_sp");
  conn_.RollbackToSavepoint("vk_sp");
  insert(3);
  // A statement sent with a renewal still reports the rows it touched.
  TUniQuery update(&conn_);
  // The update writes the value already there, so the count has to be of rows matched, not of rows
  // changed: 1 for id 2 and 0 for id 9.
  update.SetSQL("update " + t + " set id = id where id = :id");
  for (int id : {2, 9}) {
    conn_.RenewSavepoint("vk_sp");
    update.ParamByName("id").SetAsLargeInt(id);
    update.ExecSQL();
    EXPECT_EQ(update.RowsAffected(), id == 2 ? 1 : 0) << id;
  }
  conn_.Commit();
  TUniQuery r(&conn_);
  r.SetSQL("select id from " + t + " order by id");
  r.Open();
  std::vector<int64_t> ids;
  for (; !r.Eof(); r.Next()) ids.push_back(r.Fields(0).AsLargeInt());
  EXPECT_EQ(ids, (std::vector<int64_t>{1, 2, 3}));
}

TEST_P(AccessProvider, MetaDataDescribesACompositeKeyAndAnIndex) {
  std::string t = Table("meta");
  conn_.ExecSQL("create table " + t +
                " (a integer not null, b varchar(30) not null, c integer, primary key (a, b))");
  conn_.ExecSQL("create index " + t + "_ix on " + t + " (c)");

  // Opens the metadata for the one table and joins the wanted columns of each row with a bar, in
  // lower case, so a row reads like b|2|0: second position, not nullable.
  auto read = [&](const std::string& kind, const std::vector<std::string>& columns) {
    TUniMetaData md(&conn_);
    md.MetaDataKind = kind;
    md.Restrictions.SetValue("TABLE_NAME", t);
    md.Open();
    std::vector<std::string> rows;
    for (; !md.Eof(); md.Next()) {
      std::string row;
      for (const auto& c : columns) row += (row.empty() ? "" : "|") + Lower(md.FieldByName(c).AsString());
      rows.push_back(row);
    }
    return rows;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(read("Columns", {"COLUMN_NAME", "COLUMN_POSITION", "NULLABLE"}), (V{"a|1|0", "b|2|0", "c|3|1"}));
  EXPECT_EQ(read("Columns", {"DATA_LENGTH"})[1], "30");
  EXPECT_EQ(read("SpecialColumns", {"COLUMN_NAME"}), (V{"a", "b"}));
  V indexes = read("Indexes", {"INDEX_NAME", "UNIQUE"});
  // Searched for instead of comparing the whole list, since an engine may also report the index
  // behind the primary key. The 0 stands for not unique.
  EXPECT_NE(std::find(indexes.begin(), indexes.end(), Lower(t) + "_ix|0"), indexes.end()) << ::testing::PrintToString(indexes);
  V indexColumns = read("IndexColumns", {"INDEX_NAME", "COLUMN_NAME"});
  EXPECT_NE(std::find(indexColumns.begin(), indexColumns.end(), Lower(t) + "_ix|c"), indexColumns.end());

  TUniMetaData tables(&conn_);
  tables.MetaDataKind = "Tables";
  tables.Restrictions.SetValue("TABLE_TYPE", "TABLE");
  tables.Open();
  bool found = false;
  for (; !tables.Eof(); tables.Next()) found = found || Lower(tables.FieldByName("TABLE_NAME").AsString()) == Lower(t);
  EXPECT_TRUE(found);
}

TEST_P(AccessProvider, WrongLogonFailsWithTheEnginesMessage) {
  TUniConnection bad;
  GetParam().Configure(bad, scratch_.str());
  GetParam().Spoil(bad);
  try {
    bad.Connect();
    FAIL() << "connected with a spoiled logon";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(Contains(e.what(), GetParam().SpoiledMessage)) << e.what();
  }
  EXPECT_FALSE(bad.Connected());
}

// The case's Name becomes part of the test name, so GoogleTest needs it unique and made of
// letters, digits and underscores. Tests defined further down are instantiated too.
INSTANTIATE_TEST_SUITE_P(Providers, AccessProvider, ::testing::ValuesIn(AccessProviderCases()),
                         [](const auto& info) { return info.param.Name; });

}  // namespace

// After any failed statement the connection takes the next one, whatever the failure
// left behind: a prepared statement, a result read half-way, a failed direct command.
TEST_P(AccessProvider, ConnectionIsUsableAfterAnyFailedStatement) {
  std::string t = Table("after");
  conn_.ExecSQL("create table " + t + " (id integer not null primary key, s varchar(20))");
  TUniQuery ins(&conn_);
  ins.SetSQL("insert into " + t + " (id, s) values (:id, :s)");
  auto insert = [&](int id) {
    ins.ParamByName("id").SetAsLargeInt(id);
    ins.ParamByName("s").SetAsString("v" + std::to_string(id));
    ins.ExecSQL();
  };
  for (int id = 1; id <= 5; ++id) insert(id);
  EXPECT_THROW(insert(1), EDatabaseError);  // a prepared statement refused by the database
  insert(6);

  TUniQuery half(&conn_);  // a result read only half-way stays open during the failures below
  // With one row per fetch, Open and Next bring the cursor to row 2 and leave the rest of the
  // result unread while other statements fail.
  half.FetchRows = 1;
  half.SetSQL("select id from " + t + " order by id");
  half.Open();
  half.Next();
  TUniQuery bad(&conn_);
  bad.SetSQL("select nothing from vk_no_such_table_x");
  EXPECT_THROW(bad.Open(), EDatabaseError);
  EXPECT_THROW(conn_.ExecSQL("insert into vk_no_such_table_x values (1)"), EDatabaseError);
  EXPECT_THROW(insert(2), EDatabaseError);
  insert(7);
  EXPECT_FALSE(half.Eof());
  half.Close();
  EXPECT_EQ(CountRows(t), 7);
  EXPECT_TRUE(conn_.Connected());
  EXPECT_FALSE(conn_.InTransaction());
}

// A statement that another thread runs is stopped by Cancel and raises the engine's own
// error, well before it would have ended; the connection then takes the next statement.
// On the servers the statement waits for a row another session holds (without the
// cancel it would wait until that session lets go); elsewhere it is a long count.
TEST_P(AccessProvider, CancelStopsAStatementRunningOnAnotherThread) {
  const bool server = conn_.ProviderName == "PostgreSQL" || conn_.ProviderName == "MySQL";
  std::string sql;
  TUniConnection holder;
  if (server) {
    const std::string t = Table("cancel");
    conn_.ExecSQL("create table " + t + " (id integer not null primary key, n integer)");
    conn_.ExecSQL("insert into " + t + " values (1, 0)");
    GetParam().Configure(holder, scratch_.str());
    holder.Connect();
    holder.StartTransaction();
    holder.ExecSQL("update " + t + " set n = 1 where id = 1");
    sql = "update " + t + " set n = 2 where id = 1";
  } else if (conn_.ProviderName == "SQLite" || conn_.ProviderName == "ODBC") {
    sql = "with recursive c(x) as (select 1 union all select x + 1 from c where x < 100000000) select count(*) from c";
  } else {
    // Four copies of a system table joined without a condition: 200 rows in it would make 200 *
    // 200 * 200 * 200 = 1.6 billion combinations to count.
    sql = "select count(*) from rdb$types a, rdb$types b, rdb$types c, rdb$types d";
  }
  std::string error;
  bool ended = false;
  std::mutex lock;
  std::condition_variable changed;
  std::thread runner([&] {
    // Stays as it is if the statement ends normally, so the check on the text then fails and
    // prints it.
    std::string message = "(no error)";
    try {
      TUniQuery q(&conn_);
      q.SetSQL(sql);
      q.Execute();
    } catch (const EDatabaseError& e) {
      message = e.what();
    }
    const std::lock_guard<std::mutex> guard(lock);
    error = message;
    ended = true;
    changed.notify_all();
  });
  {
    // Asked again until it lands: the statement may not have reached the engine yet.
    std::unique_lock<std::mutex> wait(lock);
    // Up to 100 rounds of at most 200 ms, about 20 seconds of waiting; a round ends early when the
    // runner signals. The lock is released around Cancel so that the runner can record its end
    // meanwhile.
    for (int i = 0; i < 100 && !ended; ++i) {
      wait.unlock();
      conn_.Cancel();
      wait.lock();
      changed.wait_for(wait, std::chrono::milliseconds(200), [&] { return ended; });
    }
  }
  // Must come before join, which would otherwise wait for an update still blocked by the holder's
  // row lock.
  if (server) holder.Rollback();  // lets a statement that was not stopped end
  runner.join();
  // The engines word it differently: PostgreSQL speaks of canceling, SQLite and MySQL of
  // interrupting.
  EXPECT_TRUE(Contains(error, "cancel") || Contains(error, "interrupt")) << error;
  TUniQuery next(&conn_);
  next.SetSQL(conn_.ProviderName == "InterBase" ? "select 1 from rdb$database" : "select 1");
  next.Open();
  EXPECT_EQ(next.Fields(0).AsInteger(), 1);
}
