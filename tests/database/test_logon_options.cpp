// Logon options of the nine types: ini sections, command-line parameters, validation,
// what reaches the connection, and the stored logons of the recent lists.

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/UIniFile.h"
#include "core/ULog.h"
#include "core/UMRUList.h"
#include "core/UPasswordCipher.h"
#include "database/ULogonOption.h"
#include "database/USSHConnection.h"
#include "database/dac/UUniDAC.h"
#include "database/types/access/UAccessDBLogonOption.h"
#include "database/types/dbf/UDBFDBLogonOption.h"
#include "database/types/interbase/UInterbaseDBLogonOption.h"
#include "database/types/mssql/UMsSqlDBLogonOption.h"
#include "database/types/mysql/UMysqlDBLogonOption.h"
#include "database/types/oracle/UOracleDBLogonOption.h"
#include "database/types/postgres/UPostgresDBLogonOption.h"
#include "database/types/redshift/URedshiftDBLogonOption.h"
#include "database/types/sqlite/USqliteDBLogonOption.h"
#include "support/TestSupport.h"

using namespace vktest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Every test gets its own application data folder and a fixed key text.
class LogonOptionTest : public ::testing::Test {
protected:
  // The last argument 1 overwrites values already in the environment, so the developer's own
  // settings can't leak into a test. The variables have to be set before an option touches the
  // application folder or a password.
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", home.str().c_str(), 1);
    setenv("VENDRAKOLITH_KEY_TEXT", "40213", 1);
  }
  // Ends with a slash, so a test can append a bare file name.
  std::string AppFolder() const { return home.str() + "/" + AppName() + "/"; }
  static std::string AppName() {
    // The test program's own name decides the folder, as for the real programs.
    return std::filesystem::read_symlink("/proc/self/exe").filename().string();
  }
  TempDir home;
  TempDir work;
};

// One row per database type, shared by the tests that loop over all of them. A test makes an
// object, lets fill change it, and compares the result with typeKeys or with a second object of
// the same row.
struct TypeCase {
  std::string storeKey;
  std::function<std::unique_ptr<TDBLogonOption>()> make;
  std::function<void(TDBLogonOption&)> fill;  // every field of the type set, none default
  std::vector<std::pair<std::string, std::string>> typeKeys;  // the type's own keys and
                                                              // their filled values, in file order
};

// The cast is not checked at run time. T has to be the class that the same row's make creates,
// otherwise the behaviour is undefined.
template <class T>
T& As(TDBLogonOption& o) { return static_cast<T&>(o); }

// A new stored field belongs in two places of its row: in fill, with a value that differs from the
// default, and in typeKeys, at the position where SaveToIni writes it. Passwords, SSH and SSL
// settings are left out here because the tests set them on the base class.
std::vector<TypeCase> AllTypes() {
  return {
      {"Access", [] { return std::make_unique<TAccessDBLogonOption>(); },
       [](TDBLogonOption& o) {
         As<TAccessDBLogonOption>(o).Username = "admin";
         As<TAccessDBLogonOption>(o).Database = "/data/shop.accdb";
       },
       {{"Username", "admin"}, {"Database", "/data/shop.accdb"}}},
      {"InterBase", [] { return std::make_unique<TInterbaseDBLogonOption>(); },
       [](TDBLogonOption& o) {
         auto& t = As<TInterbaseDBLogonOption>(o);
         t.Server = "fb.local"; t.Port = "3051"; t.Username = "SYSDBA";
         t.Database = "/db/x.fdb"; t.ClientLibrary = "libfbclient.so.2";
       },
       {{"Server", "fb.local"}, {"Port", "3051"}, {"Username", "SYSDBA"}, {"Database", "/db/x.fdb"},
        {"ClientLibrary", "libfbclient.so.2"}}},
      {"DBF", [] { return std::make_unique<TDBFDBLogonOption>(); },
       [](TDBLogonOption& o) {
         auto& t = As<TDBFDBLogonOption>(o);
         t.Username = "u"; t.Database = "/dbf"; t.DBFFormat = "dfFoxPro"; t.CodePage = "dp1252";
       },
       {{"Username", "u"}, {"Database", "/dbf"}, {"DBFFormat", "dfFoxPro"}, {"CodePage", "dp1252"}}},
      {"MsSql", [] { return std::make_unique<TMsSqlDBLogonOption>(); },
       [](TDBLogonOption& o) {
         auto& t = As<TMsSqlDBLogonOption>(o);
         t.Server = "sql1"; t.Port = "1533"; t.Authentication = "SQL Server Authentication";
         // The boolean SSLEncrypt is expected in the file as the text "1", not as "True".
         t.Username = "sa"; t.Database = "shop"; t.SSLEncrypt = true;
       },
       {{"Server", "sql1"}, {"Port", "1533"}, {"Authentication", "SQL Server Authentication"},
        {"Username", "sa"}, {"Database", "shop"}, {"SSLEncrypt", "1"}}},
      {"Mysql", [] { return std::make_unique<TMysqlDBLogonOption>(); },
       [](TDBLogonOption& o) {
         auto& t = As<TMysqlDBLogonOption>(o);
         t.Server = "my.local"; t.Port = "3307"; t.Username = "root"; t.Database = "shop";
       },
       {{"Server", "my.local"}, {"Port", "3307"}, {"Username", "root"}, {"Database", "shop"}}},
      {"Oracle", [] { return std::make_unique<TOracleDBLogonOption>(); },
       [](TDBLogonOption& o) {
         // These values are also used by ParametersReplaceEveryFieldOfAFilledOption, which expects
         // "ora" and "1522" to remain in the Oracle connect string. Changing them here changes
         // that expected text.
         auto& t = As<TOracleDBLogonOption>(o);
         t.Username = "scott"; t.Protocol = "TCP/IP Connect"; t.Server = "ora";
         t.Port = "1522"; t.Database = "XE"; t.Mode = "sysdba";
       },
       {{"Username", "scott"}, {"Protocol", "TCP/IP Connect"}, {"Server", "ora"}, {"Port", "1522"},
        {"Database", "XE"}, {"Mode", "sysdba"}}},
      {"Postgres", [] { return std::make_unique<TPostgresDBLogonOption>(); },
       [](TDBLogonOption& o) {
         auto& t = As<TPostgresDBLogonOption>(o);
         t.Server = "pg.local"; t.Port = "5433"; t.Username = "postgres"; t.Database = "shop";
       },
       {{"Server", "pg.local"}, {"Port", "5433"}, {"Username", "postgres"}, {"Database", "shop"}}},
      {"Sqlite", [] { return std::make_unique<TSqliteDBLogonOption>(); },
       [](TDBLogonOption& o) { As<TSqliteDBLogonOption>(o).Database = "/data/a b.db"; },
       {{"Database", "/data/a b.db"}}},
      {"Redshift", [] { return std::make_unique<TRedshiftDBLogonOption>(); },
       [](TDBLogonOption& o) {
         auto& t = As<TRedshiftDBLogonOption>(o);
         t.Endpoint = "rs.aws:5439/dev"; t.Username = "awsuser";
       },
       {{"Endpoint", "rs.aws:5439/dev"}, {"Username", "awsuser"}}},
  };
}

// The three lists give the order in which the keys stand in a saved section: common keys, then
// SSH, then SSL, with the type's own keys after them. The SSH group is present only when UseSSH is
// on.
const std::vector<std::string> kBaseKeys = {"SavePassword", "PasswordEncrypted", "Password",
                                            "UseUnicode", "UseSSH", "UseSSL", "DBType"};
const std::vector<std::string> kSSHKeys = {"SSHHost", "SSHPort", "SSHUserName", "SSHSavePassword",
                                           "SSHPasswordEncrypted", "SSHPassword"};
const std::vector<std::string> kSSLKeys = {"SSLCACert", "SSLCert", "SSLKey", "SSLCipherList",
                                           "SSLServerCertDN"};

}  // namespace

TEST_F(LogonOptionTest, IniRoundTripOfEveryTypeKeepsKeyOrderAndValues) {
  for (const TypeCase& tc : AllTypes()) {
    SCOPED_TRACE(tc.storeKey);
    auto out = tc.make();
    tc.fill(*out);
    // The semicolon and the quote are characters that an ini reader could take for a comment or
    // for quoting, so the password also tests that it comes back whole.
    out->Password = "pw;\"x";
    out->SavePassword = true;
    out->UseUnicode = "True";  // what an ini read gives back
    out->UseSSH = true;
    out->UseSSL = true;
    out->SSHOption->Host = "jump";
    out->SSHOption->Port = 2222;
    out->SSHOption->UserName = "tunnel";
    out->SSHOption->SavePassword = true;
    out->SSHOption->Password = "sshpw";
    *out->SSLOption = {"ca.pem", "cert.pem", "key.pem", "HIGH", "CN=db"};
    EXPECT_EQ(out->GetStoreKey(), tc.storeKey);

    // Each type writes to a file of its own, so keys of one type can't satisfy the check of the
    // next.
    std::string file = (work / (tc.storeKey + ".ini")).string();
    out->SaveToIni(file, "SourceDB");

    TIniFile ini(file);
    TStringList keys;
    ini.ReadSection("SourceDB", keys);
    std::vector<std::string> expected = kBaseKeys;
    expected.insert(expected.end(), kSSHKeys.begin(), kSSHKeys.end());
    expected.insert(expected.end(), kSSLKeys.begin(), kSSLKeys.end());
    for (const auto& [key, value] : tc.typeKeys) {
      expected.push_back(key);
      EXPECT_EQ(ini.ReadString("SourceDB", key, "?"), value) << key;
    }
    // Comparing the whole list catches a missing key, an extra one and a changed order alike.
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(ini.ReadString("SourceDB", "DBType", ""), out->GetDBTypeName());
    // UseUnicode is a text in memory but a flag in the file: "True" is written as "1" and comes
    // back as "True" further down.
    EXPECT_EQ(ini.ReadString("SourceDB", "UseUnicode", ""), "1");
    EXPECT_NE(ini.ReadString("SourceDB", "Password", ""), "pw;\"x");
    EXPECT_EQ(DecryptPassword(ini.ReadString("SourceDB", "SSHPassword", "")), "sshpw");

    auto in = tc.make();
    in->LoadFromIni(file, "SourceDB");
    // The parameter text holds the type's own fields, so one comparison covers them for all nine
    // types. SSH and SSL settings are not part of that text and are checked one by one below.
    EXPECT_EQ(in->GetCmdLineParams(), out->GetCmdLineParams());
    EXPECT_EQ(in->Password, "pw;\"x");
    EXPECT_TRUE(in->PasswordEncrypted);
    EXPECT_EQ(in->UseUnicode, "True");
    EXPECT_TRUE(in->UseSSH && in->UseSSL);
    EXPECT_EQ(in->SSHOption->Host, "jump");
    EXPECT_EQ(in->SSHOption->Port, 2222);
    EXPECT_EQ(in->SSHOption->UserName, "tunnel");
    EXPECT_EQ(in->SSHOption->Password, "sshpw");
    EXPECT_EQ(in->SSLOption->ServerCertDN, "CN=db");
    EXPECT_EQ(in->SSLOption->CipherList, "HIGH");
    EXPECT_EQ(in->SSLOption->CACert, "ca.pem");
    // Every key read back: saving what was loaded gives the same file, byte for byte.
    std::string again = (work / (tc.storeKey + "-again.ini")).string();
    // Equal files also require that the same password is written as the same stored text both
    // times. A random salt in the encryption would break this check.
    in->SaveToIni(again, "SourceDB");
    EXPECT_EQ(ReadFile(again), ReadFile(file));
  }
}

TEST_F(LogonOptionTest, MissingSectionGivesEveryDefault) {
  for (const TypeCase& tc : AllTypes()) {
    SCOPED_TRACE(tc.storeKey);
    // One object stays at its defaults while the other is filled first, so a field that
    // LoadFromIni fails to reset shows up as a difference.
    auto fresh = tc.make();
    auto loaded = tc.make();
    tc.fill(*loaded);
    loaded->Password = "left over";
    loaded->LoadFromIni((work / "absent.ini").string(), "SourceDB");
    // A load sets UseUnicode to "False" when the key is missing, which need not be the value of a
    // newly made object. The lambda therefore aligns that one field before the texts are compared.
    EXPECT_EQ(loaded->GetCmdLineParams(),
              [&] { fresh->UseUnicode = "False"; return fresh->GetCmdLineParams(); }());
    EXPECT_EQ(loaded->Password, "");
    EXPECT_FALSE(loaded->UseSSH || loaded->UseSSL || loaded->SavePassword);
  }
  // Loading must not create the file it failed to find.
  EXPECT_FALSE(std::filesystem::exists(work / "absent.ini"));
}

TEST_F(LogonOptionTest, PasswordKeysFollowSavePassword) {
  std::string file = (work / "t.ini").string();
  struct Case {
    std::string section;  // lines of the section
    std::string password; // loaded
    bool encrypted;
  };
  // The first row shows that SavePassword=0 overrules the rest: the stored text is ignored and the
  // encrypted flag is dropped too. In the third row an empty text marked as encrypted is a valid
  // empty password and keeps its flag.
  std::vector<Case> cases = {
      {"SavePassword=0\nPasswordEncrypted=1\nPassword=ABCDEF0123456789\n", "", false},
      {"SavePassword=1\nPasswordEncrypted=0\nPassword=plain text\n", "plain text", false},
      {"SavePassword=1\nPasswordEncrypted=1\nPassword=\n", "", true},
      {"SavePassword=1\nPasswordEncrypted=1\nPassword=" + EncryptPassword("s3cret") + "\n", "s3cret", true},
      {"SavePassword=yes\nPassword=x\n", "x", false},  // any text but "0..." is true
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    WriteFile(file, "[Mysql]\n" + c.section);
    TMysqlDBLogonOption o;
    o.LoadFromIni(file, "Mysql");
    EXPECT_EQ(o.Password, c.password);
    EXPECT_EQ(o.PasswordEncrypted, c.encrypted);
  }

  // A plain stored password is written back encrypted.
  WriteFile(file, "[Mysql]\nSavePassword=1\nPasswordEncrypted=0\nPassword=plain text\n");
  // The load takes the text as it stands because PasswordEncrypted is 0. The save to the same
  // section then has to turn the flag to 1 along with the text, or the next load would hand out
  // the cipher text as the password.
  TMysqlDBLogonOption o;
  o.LoadFromIni(file, "Mysql");
  o.SaveToIni(file, "Mysql");
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadString("Mysql", "PasswordEncrypted", ""), "1");
  EXPECT_EQ(DecryptPassword(ini.ReadString("Mysql", "Password", "")), "plain text");
  // The whole file is searched, so a plain copy left under another key would fail as well.
  EXPECT_THAT(ReadFile(file), Not(HasSubstr("plain text")));
}

TEST_F(LogonOptionTest, SavingClearsKeysOfAnEarlierSave) {
  std::string file = (work / "task.ilt").string();
  // The file starts with a section that the logon option knows nothing about. It has to survive
  // both saves.
  WriteFile(file, "[Task]\nSource=/in\n");
  TPostgresDBLogonOption o;
  o.Password = "first-secret";
  o.SavePassword = true;
  o.UseSSH = true;
  o.SSHOption->Host = "jump";
  o.SSHOption->SavePassword = true;
  o.SSHOption->Password = "ssh-secret";
  o.SaveToIni(file, "SourceDB");
  // Confirms that the SSH keys were written in the first place. Without this, the checks for their
  // absence after the second save would prove nothing.
  std::string withSecrets = ReadFile(file);
  EXPECT_THAT(withSecrets, HasSubstr("SSHHost=jump"));

  // The option still holds both passwords in memory; just the switches change. What the second
  // save writes must follow the switches and not the fields.
  o.SavePassword = false;
  o.UseSSH = false;
  o.SaveToIni(file, "SourceDB");
  TIniFile ini(file);
  // The fallback "?" tells an empty key from a missing one. The Password key stays in the section
  // with an empty value, whereas the SSH keys are removed altogether.
  EXPECT_EQ(ini.ReadString("SourceDB", "Password", "?"), "");
  EXPECT_FALSE(ini.ValueExists("SourceDB", "SSHPassword"));
  EXPECT_FALSE(ini.ValueExists("SourceDB", "SSHHost"));
  EXPECT_EQ(ini.ReadString("Task", "Source", ""), "/in");  // other sections stay

  // A section whose UseSSH is 0 ignores SSH keys it still holds; a missing SSHPort is 22.
  WriteFile(file, "[S]\nUseSSH=0\nSSHHost=jump\nUseSSL=0\nSSLKey=k.pem\nUseUnicode=yes\n");
  TPostgresDBLogonOption a;
  a.LoadFromIni(file, "S");
  EXPECT_EQ(a.SSHOption->Host, "");
  EXPECT_EQ(a.SSLOption->Key, "");
  EXPECT_EQ(a.UseUnicode, "True");
  // With SSH on, SSHSavePassword=0 makes the load ignore a password that is still in the file, the
  // same rule that SavePassword follows for the database password.
  WriteFile(file, "[S]\nUseSSH=1\nSSHHost=jump\nSSHSavePassword=0\nSSHPassword=leak\n");
  a.LoadFromIni(file, "S");
  EXPECT_EQ(a.SSHOption->Port, 22);
  EXPECT_EQ(a.SSHOption->Password, "");
}

TEST_F(LogonOptionTest, FileWithPasswordIsOwnerOnly) {
  std::string file = (work / "t.ini").string();
  TSqliteDBLogonOption o;
  o.Database = "/x.db";
  o.Password = "pw";
  o.SavePassword = true;
  o.SaveToIni(file, "Sqlite");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask 0777 strips the file type bits from st_mode. What remains must be 0600, read and
  // write for the owner and nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LogonOptionTest, UndecryptablePasswordLoadsEmptyWithWarning) {
  std::string file = (work / "t.ini").string();
  WriteFile(file, "[Mysql]\nSavePassword=1\nPasswordEncrypted=1\nPassword=NOT-HEX-AT-ALL\n"
                  "UseSSH=1\nSSHSavePassword=1\nSSHPasswordEncrypted=1\nSSHPassword=ZZ\nServer=h\n");
  // Empties the log, so the messages found below come from this one load.
  TDebugHelper::ClearLog();
  TMysqlDBLogonOption o;
  // A password that can't be decrypted must not abort the load. The database password and the SSH
  // password fail independently, each with its own warning, and the Server key that follows them
  // is still read.
  ASSERT_NO_THROW(o.LoadFromIni(file, "Mysql"));
  EXPECT_EQ(o.Password, "");
  EXPECT_EQ(o.SSHOption->Password, "");
  EXPECT_EQ(o.Server, "h");
  std::string log = TDebugHelper::GetLogText();
  EXPECT_THAT(log, HasSubstr("[warn]\tThe stored password in section Mysql"));
  EXPECT_THAT(log, HasSubstr("[warn]\tThe stored SSH password in section Mysql"));
  // The warning names the section but must not repeat the stored text, which could otherwise
  // spread a password into log files.
  EXPECT_THAT(log, Not(HasSubstr("NOT-HEX-AT-ALL")));
}

TEST_F(LogonOptionTest, CommandLineParametersOfEveryType) {
  struct Case {
    std::function<std::unique_ptr<TDBLogonOption>()> make;
    TStringList params;
    std::string expected;  // GetCmdLineParams after LoadFromParams
  };
  // The null pointer just carries a type into the generic lambda and is never dereferenced. The
  // returned factory creates a new T and hands it out as the base class, so differing types fit in
  // one table.
  auto mk = [](auto* tag) {
    using T = std::remove_pointer_t<decltype(tag)>;
    return [] { return std::unique_ptr<TDBLogonOption>(new T); };
  };
  // In the first row "username= bob " arrives as mysql_username="bob": spaces and tabs around a
  // value are trimmed, and the unknown name task is ignored. Each part of the expected text begins
  // with a space, so the text can be appended directly to a command.
  std::vector<Case> cases = {
      // fallbacks only; no port gives an empty port
      {mk((TMysqlDBLogonOption*)nullptr),
       {"username= bob ", "password=\tpw\t", "server=db1", "task=/t/x.ilt"},
       R"( mysql_username="bob" mysql_password="pw" mysql_server="db1" mysql_database="" mysql_port="" mysql_unicode="")"},
      // the type's own name wins over the fallback; names without regard to case
      {mk((TMysqlDBLogonOption*)nullptr),
       {"MYSQL_USERNAME=own", "username=generic", "port=3307", "Unicode=TRUE", "mysql_database=shop"},
       R"( mysql_username="own" mysql_password="" mysql_server="" mysql_database="shop" mysql_port="3307" mysql_unicode="true")"},
      {mk((TPostgresDBLogonOption*)nullptr),
       {"postgres_server=pg", "database=d", "postgres_port= 5433", "postgres_unicode=True", "username=u", "postgres_password=p"},
       R"( postgres_username="u" postgres_password="p" postgres_server="pg" postgres_database="d" postgres_port="5433" postgres_unicode="true")"},
      // InterBase has no fallbacks
      {mk((TInterbaseDBLogonOption*)nullptr),
       {"username=u", "interbase_server=fb", "interbase_database=/d.fdb", "interbase_port=3050",
        "interbase_client_library=libfbclient.so", "interbase_unicode=FALSE", "interbase_username=SYSDBA", "interbase_password=mk"},
       R"( interbase_username="SYSDBA" interbase_password="mk" interbase_server="fb" interbase_database="/d.fdb" interbase_port="3050" interbase_client_library="libfbclient.so" interbase_unicode="false")"},
      {mk((TAccessDBLogonOption*)nullptr),
       {"database=/a.mdb", "username=admin"},
       R"( access_username="admin" access_password="" access_database="/a.mdb" access_unicode="False")"},
      {mk((TDBFDBLogonOption*)nullptr),
       {"dbf_database=/dbf", "dbf_format=dfFoxPro", "dbf_codepage=dp866", "database=/other"},
       R"( dbf_username="" dbf_password="" dbf_database="/dbf" dbf_format="dfFoxPro" dbf_codepage="dp866" dbf_unicode="False")"},
      {mk((TMsSqlDBLogonOption*)nullptr),
       {"server=sql1", "port=1434", "database=shop", "auth=SQL Server Authentication", "username=sa", "password=x", "mssql_ssl_encrypt=TRUE"},
       R"( mssql_username="sa" mssql_password="x" mssql_server="sql1" mssql_port="1434" mssql_database="shop" mssql_auth="sql server authentication" mssql_ssl_encrypt="True")"},
      {mk((TMsSqlDBLogonOption*)nullptr),
       {"mssql_server=sql1"},
       R"( mssql_username="" mssql_password="" mssql_server="sql1" mssql_port="" mssql_database="" mssql_auth="" mssql_ssl_encrypt="False")"},
      {mk((TOracleDBLogonOption*)nullptr),
       {"oracle_username=scott", "password=tiger", "oracle_database=ora1:1521:XE", "mode=SYSDBA"},
       R"( oracle_username="scott" oracle_password="tiger" oracle_database="ora1:1521:XE" oracle_mode="sysdba" oracle_unicode="False")"},
      // fewer than two ":" is read as a server text, never built from empty parts
      {mk((TOracleDBLogonOption*)nullptr),
       {"oracle_database=XEPDB1", "unicode=True"},
       R"( oracle_username="" oracle_password="" oracle_database="XEPDB1" oracle_mode="" oracle_unicode="true")"},
      {mk((TOracleDBLogonOption*)nullptr),
       {"database=ora2:1522"},
       R"( oracle_username="" oracle_password="" oracle_database="ora2:1522:ORCL" oracle_mode="" oracle_unicode="False")"},
      {mk((TSqliteDBLogonOption*)nullptr),
       {"database= /data/x.db ", "password=k", "sqlite_unicode=TRUE"},
       R"( sqlite_database="/data/x.db" sqlite_password="k" sqlite_unicode="true")"},
      {mk((TRedshiftDBLogonOption*)nullptr),
       {"redshift_endpoint=rs:5439/dev", "redshift_username=aws", "password=ignored", "redshift_password=pw"},
       R"( redshift_endpoint="rs:5439/dev" redshift_username="aws" redshift_password="pw" redshift_unicode="False")"},
  };
  // The Oracle rows show how a connect string is completed. "ora1:1521:XE" has all three parts and
  // stays as it is, "XEPDB1" has no colon and is kept whole, and "ora2:1522" has host and port and
  // gets ORCL as its third part.
  for (const Case& c : cases) {
    auto o = c.make();
    SCOPED_TRACE(o->GetDBTypeName() + ": " + c.expected);
    o->LoadFromParams(c.params);
    EXPECT_EQ(o->GetCmdLineParams(), c.expected);
    // None of the parameter lists above turns the tunnel on.
    EXPECT_FALSE(o->UseSSH);
  }
}

TEST_F(LogonOptionTest, SqlServerEncryptParameterMustBeBoolean) {
  TMsSqlDBLogonOption o;
  // Text that is not a boolean raises instead of counting as false, so a typing error can't
  // silently switch encryption off. The same object is used again afterwards and takes "1" and "0"
  // normally.
  EXPECT_THROW(o.LoadFromParams({"mssql_ssl_encrypt=maybe"}), EConvertError);
  o.LoadFromParams({"mssql_ssl_encrypt=1"});
  EXPECT_TRUE(o.SSLEncrypt);
  o.LoadFromParams({"mssql_ssl_encrypt=0"});
  EXPECT_FALSE(o.SSLEncrypt);
}

// The parameters as a shell file writes them: through "sh -c" and back into an option,
// every value arrives unchanged, however it is quoted.
TEST_F(LogonOptionTest, CommandLineParametersSurviveTheShell) {
  // The password gathers the characters that keep a meaning inside double quotes in a shell: the
  // quote itself, the dollar sign, the backquote and the backslash. An unescaped one would end the
  // word, expand a variable or run a command.
  TMysqlDBLogonOption out;
  out.Username = "o'brien";
  out.Password = "p\"w $HOME `id` $(id) \\ ; & |";
  out.Server = "db host";
  out.Database = "a\nb";
  out.Port = "3306";
  out.UseUnicode = "true";
  // printf repeats its format for every argument, so each word that the shell produced ends with a
  // line feed. The parameter text can follow the format directly because it starts with a space.
  auto r = RunProcess({"/bin/sh", "-c", "printf '%s\\n' " + out.GetCmdLineParams()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  TStringList words;
  // Takes the text up to each line feed as one word. Nothing is lost at the end, since printf also
  // closes the last word with a line feed.
  for (size_t at = 0, nl; (nl = r.out.find("\n", at)) != std::string::npos; at = nl + 1)
    words.push_back(r.out.substr(at, nl - at));
  // The database holds a line end: its word came out in two lines.
  ASSERT_EQ(words.size(), 7u) << r.out;
  // MySQL writes username, password, server, database, port and unicode, six words in all. The
  // database "a\nb" is the fourth and fills two lines, which makes seven, so entries 3 and 4 are
  // joined again. The ASSERT above guarantees that both indexes exist.
  words[3] += "\n" + words[4];
  words.erase(words.begin() + 4);
  TMysqlDBLogonOption in;
  in.LoadFromParams(words);
  EXPECT_EQ(in.Username, out.Username);
  EXPECT_EQ(in.Password, out.Password);
  EXPECT_EQ(in.Server, out.Server);
  EXPECT_EQ(in.Database, out.Database);
  // Comparing the complete texts also covers the port and the Unicode setting, which have no check
  // of their own here.
  EXPECT_EQ(in.GetCmdLineParams(), out.GetCmdLineParams());
}

// Loading parameters into an option that holds settings: every field a type reads is
// replaced, by its own parameter, its generic one where it has that, or emptied.
TEST_F(LogonOptionTest, ParametersReplaceEveryFieldOfAFilledOption) {
  // Upper-case values make visible where a type changes case: auth=A ends as "a" for SQL Server
  // and mode=M as "m" for Oracle. The entry "=stray" has an empty name and must not be taken for
  // the value of a field.
  const TStringList generic = {"username=U", "password=P", "server=S", "port=1", "database=D",
                               "unicode=TRUE", "auth=A", "mode=M", "=stray"};
  struct Case {
    std::string storeKey;
    TStringList params;
    std::string expected;  // GetCmdLineParams after LoadFromParams
    std::string unicode;   // UseUnicode after LoadFromParams; it was "Kept"
  };
  // InterBase, DBF and Redshift read none of the generic names, so the same list empties their
  // fields. Access and SQLite take the generic user data or database but not the generic unicode,
  // which is why "unicode=TRUE" still ends as "False" there.
  std::vector<Case> cases = {
      {"Access", generic,
       R"( access_username="U" access_password="P" access_database="D" access_unicode="False")", "False"},
      {"InterBase", generic,
       R"( interbase_username="" interbase_password="" interbase_server="" interbase_database="" interbase_port="" interbase_client_library="" interbase_unicode="")", ""},
      {"DBF", generic,
       R"( dbf_username="" dbf_password="" dbf_database="" dbf_format="" dbf_codepage="" dbf_unicode="False")", "False"},
      // SQL Server has no Unicode parameter and leaves the setting as it was.
      {"MsSql", generic,
       R"( mssql_username="U" mssql_password="P" mssql_server="S" mssql_port="1" mssql_database="D" mssql_auth="a" mssql_ssl_encrypt="False")", "Kept"},
      {"Mysql", generic,
       R"( mysql_username="U" mysql_password="P" mysql_server="S" mysql_database="D" mysql_port="1" mysql_unicode="true")", "true"},
      {"Oracle", generic,
       R"( oracle_username="U" oracle_password="P" oracle_database="D" oracle_mode="m" oracle_unicode="true")", "true"},
      // Without a database parameter Oracle keeps protocol, host and port.
      {"Oracle", {},
       R"( oracle_username="" oracle_password="" oracle_database="ora:1522:" oracle_mode="" oracle_unicode="False")", "False"},
      {"Postgres", generic,
       R"( postgres_username="U" postgres_password="P" postgres_server="S" postgres_database="D" postgres_port="1" postgres_unicode="true")", "true"},
      {"Sqlite", generic, R"( sqlite_database="D" sqlite_password="P" sqlite_unicode="False")", "False"},
      {"Redshift", generic,
       R"( redshift_endpoint="" redshift_username="" redshift_password="" redshift_unicode="False")", "False"},
  };
  // The list is held in a variable because the iterator found in the loop points into it.
  // Searching a temporary would leave the iterator dangling.
  std::vector<TypeCase> types = AllTypes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storeKey + ": " + c.expected);
    auto type = std::find_if(types.begin(), types.end(),
                             [&](const TypeCase& t) { return t.storeKey == c.storeKey; });
    // Guards the dereference below against a storeKey in the case table that matches no type.
    ASSERT_NE(type, types.end());
    auto o = type->make();
    type->fill(*o);
    o->Password = "old";
    // "Kept" is a marker that none of the parameters contains. If it is still there after the
    // load, the type did not touch the setting.
    o->UseUnicode = "Kept";
    o->LoadFromParams(c.params);
    EXPECT_EQ(o->GetCmdLineParams(), c.expected);
    EXPECT_EQ(o->UseUnicode, c.unicode);
  }
}

TEST_F(LogonOptionTest, ValidationMessagesInCheckOrder) {
  std::string existingFile = (work / "x.db").string();
  // An empty file is enough, because the SQLite check accepts it: Validate asks whether the file
  // exists, not whether it is a database.
  WriteFile(existingFile, "");
  struct Case {
    std::function<std::unique_ptr<TDBLogonOption>()> make;
    TStringList params;
    std::string message;  // "" when valid
  };
  auto my = [] { return std::unique_ptr<TDBLogonOption>(new TMysqlDBLogonOption); };
  auto pg = [] { return std::unique_ptr<TDBLogonOption>(new TPostgresDBLogonOption); };
  auto ib = [] { return std::unique_ptr<TDBLogonOption>(new TInterbaseDBLogonOption); };
  auto ms = [] { return std::unique_ptr<TDBLogonOption>(new TMsSqlDBLogonOption); };
  auto ora = [] { return std::unique_ptr<TDBLogonOption>(new TOracleDBLogonOption); };
  auto lite = [] { return std::unique_ptr<TDBLogonOption>(new TSqliteDBLogonOption); };
  auto acc = [] { return std::unique_ptr<TDBLogonOption>(new TAccessDBLogonOption); };
  auto dbf = [] { return std::unique_ptr<TDBLogonOption>(new TDBFDBLogonOption); };
  auto rs = [] { return std::unique_ptr<TDBLogonOption>(new TRedshiftDBLogonOption); };
  // Within a type the rows add parameters step by step, and each step uncovers the next message,
  // so the order of the checks is fixed as well. SQL Server with Windows authentication is valid
  // without a user name. DBF needs a folder, so the path of an existing plain file is reported as
  // missing.
  std::vector<Case> cases = {
      {my, {}, "Please enter Username."},
      {my, {"username=u"}, "Please enter Password."},
      {my, {"username=u", "password=p"}, "Please enter Server (hostname or ip)."},
      {my, {"username=u", "password=p", "server=s"}, "Please enter Port."},
      {my, {"username=u", "password=p", "server=s", "port=1"}, ""},
      {pg, {"username=u", "password=p"}, "Please enter Server (hostname or ip)."},
      {ib, {"interbase_username=u", "interbase_password=p", "interbase_server=s"}, "Please enter Port."},
      {ms, {}, "Please choose Server."},
      {ms, {"server=s"}, "Please choose Database."},
      {ms, {"server=s", "database=d"}, "Please choose Authentication."},
      {ms, {"server=s", "database=d", "auth=windows authentication"}, ""},
      {ora, {"username=u"}, "Please enter Password."},
      {ora, {"username=u", "password=p"}, "Please choose Database."},
      {lite, {}, "Please choose Sqlite file."},
      {lite, {"database=" + work.str() + "/none.db"}, "File " + work.str() + "/none.db not exists."},
      {lite, {"database=" + existingFile}, ""},
      {acc, {}, "Please choose Access file."},
      {acc, {"database=/no/such.mdb"}, "File /no/such.mdb not exists."},
      {dbf, {}, "Please choose DBF path."},
      {dbf, {"dbf_database=/no/such/dir"}, "Path /no/such/dir not exists."},
      {dbf, {"dbf_database=" + existingFile}, "Path " + existingFile + " not exists."},
      {dbf, {"dbf_database=" + work.str()}, ""},
      {rs, {}, "Please input Redshift Endpoint."},
      {rs, {"redshift_endpoint=h:1/d"}, "Please input Redshift Username."},
  };
  for (const Case& c : cases) {
    auto o = c.make();
    SCOPED_TRACE(o->GetDBTypeName() + " -> " + c.message);
    o->LoadFromParams(c.params);
    // The result and the message have to agree: true comes with an empty ErrorMessage, false with
    // the text of the first check that failed.
    EXPECT_EQ(o->Validate(), c.message.empty());
    EXPECT_EQ(o->ErrorMessage, c.message);
  }
}

TEST_F(LogonOptionTest, ApplyToConnectionOfEveryType) {
  // Holds the complete state expected on the connection. The options are compared as an ordered
  // list, so an additional option or a changed order fails just like a wrong value.
  struct Expect {
    std::string server;
    int port;
    std::string user, password, database;
    std::vector<std::pair<std::string, std::string>> options;  // all specific options, in order
  };
  struct Case {
    std::function<std::unique_ptr<TDBLogonOption>()> make;
    TStringList params;
    // Runs after the parameters are loaded and before the option is applied, for settings that the
    // parameters in these cases don't carry, such as SSL.
    std::function<void(TDBLogonOption&)> tweak;
    Expect expect;
  };
  auto none = [](TDBLogonOption&) {};
  auto ssl = [](TDBLogonOption& o) {
    o.UseSSL = true;
    *o.SSLOption = {"/c/ca.pem", "/c/cl.pem", "/c/cl.key", "HIGH", "CN=x"};
  };
  auto my = [] { return std::unique_ptr<TDBLogonOption>(new TMysqlDBLogonOption); };
  auto pg = [] { return std::unique_ptr<TDBLogonOption>(new TPostgresDBLogonOption); };
  // A missing port, or one that is not a number such as "x1", falls back to the default of the
  // type: 3306 for MySQL, 5432 for PostgreSQL, 3050 for InterBase and 1433 for SQL Server. The
  // file types leave the port at 0. Oracle does too, because its port travels inside the Server
  // text.
  std::vector<Case> cases = {
      {my, {"username=u", "password=p", "server=s", "database=d"}, none,
       {"s", 3306, "u", "p", "d", {{"UseUnicode", ""}, {"Protocol", "mpDefault"}}}},
      {my, {"username=u", "server=s", "port=x1", "unicode=True"}, ssl,
       {"s", 3306, "u", "", "", {{"UseUnicode", "true"}, {"Protocol", "mpSSL"}, {"SSLCACert", "/c/ca.pem"},
                                 {"SSLCert", "/c/cl.pem"}, {"SSLKey", "/c/cl.key"}}}},
      {pg, {"username=u", "password=p", "server=s", "database=d", "port=6543"}, none,
       {"s", 6543, "u", "p", "d", {{"UseUnicode", ""}}}},
      {pg, {"server=s"}, ssl,
       {"s", 5432, "", "", "", {{"UseUnicode", ""}, {"SSLMode", "smVerifyFull"}, {"SSLCACert", "/c/ca.pem"},
                                {"SSLCert", "/c/cl.pem"}, {"SSLKey", "/c/cl.key"}}}},
      {pg, {"server=s"}, [&](TDBLogonOption& o) { ssl(o); o.SSLOption->CACert.clear(); },
       {"s", 5432, "", "", "", {{"UseUnicode", ""}, {"SSLMode", "smRequire"}, {"SSLCACert", ""},
                                {"SSLCert", "/c/cl.pem"}, {"SSLKey", "/c/cl.key"}}}},
      {[] { return std::unique_ptr<TDBLogonOption>(new TInterbaseDBLogonOption); },
       {"interbase_server=fb", "interbase_database=/d.fdb", "interbase_username=SYSDBA", "interbase_password=m",
        "interbase_client_library=libfbclient.so.2"}, none,
       {"fb", 3050, "SYSDBA", "m", "/d.fdb", {{"ClientLibrary", "libfbclient.so.2"}, {"UseUnicode", ""}}}},
      {[] { return std::unique_ptr<TDBLogonOption>(new TDBFDBLogonOption); },
       {"dbf_database=/dbf", "dbf_format=dfFoxPro", "dbf_codepage=dpDefault"}, none,
       {"", 0, "", "", "/dbf", {{"DBFFormat", "dfFoxPro"}, {"CodePage", "dpDefault"}, {"UseUnicode", "False"},
                                {"IgnoreDataErrors", "True"}, {"IgnoreMetadataErrors", "True"},
                                {"IgnoreBrokenTables", "True"}, {"AllFieldsAsNullable", "True"}, {"Direct", "True"}}}},
      {[] { return std::unique_ptr<TDBLogonOption>(new TSqliteDBLogonOption); },
       {"database=/x.db", "password=key"}, none, {"", 0, "", "key", "/x.db", {{"UseUnicode", "False"}}}},
      {[] { return std::unique_ptr<TDBLogonOption>(new TRedshiftDBLogonOption); },
       {"redshift_endpoint=rs.aws.com:5439/dev", "redshift_username=aws", "redshift_password=p"}, none,
       {"rs.aws.com", 5439, "aws", "p", "dev", {}}},
      {[] { return std::unique_ptr<TDBLogonOption>(new TRedshiftDBLogonOption); },
       {"redshift_endpoint=rs.aws.com:5439"}, none, {"rs.aws.com", 5439, "", "", "", {}}},
      {[] { return std::unique_ptr<TDBLogonOption>(new TAccessDBLogonOption); },
       {"database=/d/Shop.ACCDB", "password=a;b"}, none,
       {"", 0, "", "a;b", "/d/Shop.ACCDB", {{"UseUnicode", "False"}, {"DriverVersion", "dvAccdb"},
        {"ODBCDriver", "MDBTools"}}}},
      {[] { return std::unique_ptr<TDBLogonOption>(new TAccessDBLogonOption); },
       {"database=/d/old.mdb"}, none,
       {"", 0, "", "", "/d/old.mdb", {{"UseUnicode", "False"}, {"DriverVersion", "dvAuto"},
        {"ODBCDriver", "MDBTools"}}}},
      {[] { return std::unique_ptr<TDBLogonOption>(new TMsSqlDBLogonOption); },
       {"server=sql1", "database=shop", "username=sa", "password=p}w", "mssql_ssl_encrypt=true", "auth=sql server authentication"}, none,
       {"sql1", 1433, "sa", "p}w", "shop", {{"Provider", "prDirect"}, {"Encrypt", "True"}, {"Authentication", "auServer"},
        {"ODBCDriver", "FreeTDS"}, {"ODBCAttributes", "TDS_Version=7.4;Encryption=require;"}}}},
      {[] { return std::unique_ptr<TDBLogonOption>(new TOracleDBLogonOption); },
       {"username=scott", "password=tiger", "database=ora1:1521:XE", "unicode=true"}, none,
       {"ora1:1521:XE", 0, "scott", "tiger", "", {{"Direct", "True"}, {"UseUnicode", "true"}, {"CharLength", "0"},
        {"ConnectMode", "cmNormal"}, {"ConnectionString", "DRIVER={Oracle};DBQ=ora1:1521/XE;"}}}},
      {[] { return std::unique_ptr<TDBLogonOption>(new TOracleDBLogonOption); },
       {"database=TNSALIAS", "mode=SysDBA"}, none,
       {"TNSALIAS", 0, "", "", "", {{"Direct", "False"}, {"UseUnicode", "False"}, {"CharLength", "1"},
        {"ConnectMode", "cmsysdba"}, {"ConnectionString", "DRIVER={Oracle};DBQ=TNSALIAS;"}}}},
  };
  // Some values are derived. "/d/Shop.ACCDB" selects dvAccdb whatever the case of the extension,
  // while "/d/old.mdb" gives dvAuto. "rs.aws.com:5439/dev" is split into server, port and
  // database. Oracle's "ora1:1521:XE" sets Direct and becomes DBQ=ora1:1521/XE, while an alias
  // without colons turns Direct off and goes into DBQ unchanged.
  for (const Case& c : cases) {
    auto o = c.make();
    // front() requires at least one parameter, so a case with an empty list can't be added to this
    // table.
    SCOPED_TRACE(o->GetDBTypeName() + ": " + c.params.front());
    o->LoadFromParams(c.params);
    c.tweak(*o);
    // A new connection for each case keeps options of an earlier type out of the comparison.
    TUniConnection conn;
    o->ApplyToConnection(conn);
    EXPECT_EQ(conn.Server, c.expect.server);
    EXPECT_EQ(conn.Port, c.expect.port);
    EXPECT_EQ(conn.Username, c.expect.user);
    EXPECT_EQ(conn.Password, c.expect.password);
    EXPECT_EQ(conn.Database, c.expect.database);
    EXPECT_EQ(conn.SpecificOptions.Items(), c.expect.options);
  }
}

// TLS as asked: without SSL the library's default (an earlier SSL logon's mode does not
// stay on the connection); with SSL and no CA certificate a warning line, on the console
// run's log too; through the SSH tunnel the certificate's name cannot match 127.0.0.1.
TEST_F(LogonOptionTest, SslModesAndTheUnverifiedServerWarning) {
  // The loggers get the addresses of these local objects, so both have to be removed again before
  // the test returns. The checks in between are EXPECTs, which carry on after a failure; an ASSERT
  // would return early and leave the loggers with dangling pointers.
  TMemoryLogAppender global, cmdline;
  TLog::GetGlobalLogger()->AddAppender(&global);
  TLog::GetLogger("cmdline")->AddAppender(&cmdline);
  const std::string warning = "[warn]\tThe connection to the PostgreSQL server pg.example is encrypted, but the "
                              "server is not verified: no CA certificate is given, so anyone on the way could "
                              "pose as the server.";
  TPostgresDBLogonOption pg;
  TSSHConnection tunnel;
  // One connection serves all three database types in this test, so an option that an earlier
  // logon left behind becomes visible.
  TUniConnection conn;
  pg.Server = "pg.example";
  pg.UseSSL = true;
  pg.ApplyToConnectionWithSSH(conn, tunnel);
  EXPECT_EQ(conn.SpecificOptions.Value("SSLMode"), "smRequire");
  EXPECT_THAT(global.GetText(), HasSubstr(warning));
  EXPECT_THAT(cmdline.GetText(), HasSubstr(warning));

  // Cleared so that the later comparison with an empty log covers just the logons that follow,
  // none of which may warn.
  global.Clear();
  pg.SSLOption->CACert = "/c/ca.pem";
  pg.ApplyToConnectionWithSSH(conn, tunnel);
  EXPECT_EQ(conn.SpecificOptions.Value("SSLMode"), "smVerifyFull");
  EXPECT_FALSE(conn.SpecificOptions.Has("SSLVerifyServerName"));
  // The program now connects to the local end of the tunnel, so the host name in the certificate
  // can't be compared. The mode drops from smVerifyFull to smVerifyCA: the issuer is still
  // checked, the name is not.
  pg.UseSSH = true;
  pg.ApplyToConnectionWithSSH(conn, tunnel);
  EXPECT_EQ(conn.SpecificOptions.Value("SSLMode"), "smVerifyCA");
  EXPECT_EQ(conn.SpecificOptions.Value("SSLVerifyServerName"), "False");
  pg.UseSSH = pg.UseSSL = false;
  pg.ApplyToConnectionWithSSH(conn, tunnel);
  // Without SSL the two options are removed and not set to some neutral value, so the library
  // decides as if they had never been there.
  EXPECT_FALSE(conn.SpecificOptions.Has("SSLMode"));
  EXPECT_FALSE(conn.SpecificOptions.Has("SSLVerifyServerName"));
  EXPECT_EQ(global.GetText(), "");

  TMysqlDBLogonOption my;
  my.Server = "my.example";
  my.UseSSL = true;
  // The warning also has to come from the plain call without a tunnel, and it carries the name of
  // the database type and its server.
  my.ApplyToConnection(conn);
  EXPECT_THAT(global.GetText(), HasSubstr("[warn]\tThe connection to the MySQL server my.example is encrypted, but"));
  global.Clear();
  my.SSLOption->CACert = "/c/ca.pem";
  my.ApplyToConnection(conn);
  EXPECT_EQ(global.GetText(), "");

  // SQL Server: encryption verified against the logon's CA certificate when it has one.
  TMsSqlDBLogonOption ms;
  ms.Server = "sql.example";
  // SQL Server is switched by its own SSLEncrypt field. UseSSL is not set here, yet the CA
  // certificate is still taken from SSLOption.
  ms.SSLEncrypt = true;
  ms.ApplyToConnection(conn);
  // The MySQL logon above put its CA certificate on this same connection. An SQL Server logon
  // without one has to remove it, or the server would be checked against a foreign certificate.
  EXPECT_FALSE(conn.SpecificOptions.Has("SSLCACert"));
  EXPECT_THAT(global.GetText(), HasSubstr("[warn]\tThe connection to the SQL Server server sql.example is encrypted, but"));
  global.Clear();
  ms.SSLOption->CACert = "/c/ca.pem";
  ms.ApplyToConnection(conn);
  EXPECT_EQ(conn.SpecificOptions.Value("SSLCACert"), "/c/ca.pem");
  // The option still holds the certificate, but with encryption off it must not reach the
  // connection.
  ms.SSLEncrypt = false;
  ms.ApplyToConnection(conn);
  EXPECT_FALSE(conn.SpecificOptions.Has("SSLCACert"));
  EXPECT_EQ(global.GetText(), "");
  // Ends the loggers' use of the two local appenders while these still exist.
  TLog::GetGlobalLogger()->RemoveAppender(&global);
  TLog::GetLogger("cmdline")->RemoveAppender(&cmdline);
}

TEST_F(LogonOptionTest, ApplyParticulars) {
  // An Oracle alias after an earlier direct logon on the same connection is not direct.
  TOracleDBLogonOption ora;
  TUniConnection conn;
  // The Database field can carry the complete "host:port:service" text, and with the default
  // protocol this makes a direct logon.
  ora.Database = "h:1521:XE";
  ora.ApplyToConnection(conn);
  EXPECT_EQ(conn.SpecificOptions.Value("Direct"), "True");
  ora.Protocol = "OCI Connect";
  ora.Database = "ALIAS";
  ora.ApplyToConnection(conn);
  EXPECT_EQ(conn.Server, "ALIAS");
  EXPECT_EQ(conn.SpecificOptions.Value("Direct"), "False");

  // The number of colons decides how the text is read. "dbhost" has none and is kept whole as an
  // OCI name. "dbhost:1522" has one, so it is split into host and port, the protocol changes to
  // TCP/IP and the database becomes ORCL.
  ora.ParseConnectString("dbhost");
  EXPECT_EQ(ora.Protocol, "OCI Connect");
  EXPECT_EQ(ora.Database, "dbhost");
  ora.ParseConnectString("dbhost:1522");
  EXPECT_EQ(ora.Protocol, "TCP/IP Connect");
  EXPECT_EQ(ora.Server, "dbhost");
  EXPECT_EQ(ora.Port, "1522");
  EXPECT_EQ(ora.Database, "ORCL");

  // A value that could end or add ODBC attributes is braced; one with "}" is refused.
  EXPECT_EQ(OdbcAttributeValue("plain/path.mdb"), "plain/path.mdb");
  EXPECT_EQ(OdbcAttributeValue("a;PWD=x"), "{a;PWD=x}");
  EXPECT_EQ(OdbcAttributeValue(" pad"), "{ pad}");
  EXPECT_THAT([] { OdbcAttributeValue("x}y"); }, ::testing::ThrowsMessage<Exception>(HasSubstr(
                                                     "The database can not contain the character \"}\"")));
  // Inside braces the semicolon and the opening brace are plain text, so the second DRIVER remains
  // part of the DBQ value and does not replace the driver. The next value contains a closing
  // brace, which would end the quoting early, so applying it raises.
  ora.Protocol = "OCI Connect";
  ora.Database = "ALIAS;DRIVER={Other";
  ora.ApplyToConnection(conn);
  EXPECT_EQ(conn.SpecificOptions.Value("ConnectionString"), "DRIVER={Oracle};DBQ={ALIAS;DRIVER={Other};");
  ora.Database = "ALIAS};DumpFile=/tmp/x;";
  EXPECT_THROW(ora.ApplyToConnection(conn), Exception);
  TMsSqlDBLogonOption ms;
  // With SSLEncrypt off the driver is told "request", compared with "require" when it is on, as
  // the cases of ApplyToConnectionOfEveryType show.
  ms.ApplyToConnection(conn);
  EXPECT_EQ(conn.SpecificOptions.Value("ODBCAttributes"), "TDS_Version=7.4;Encryption=request;");

  // A Redshift endpoint without a numeric port is a conversion error.
  for (const char* endpoint : {"rs.aws.com/dev", "rs.aws.com:/dev", "rs:54x/dev"}) {
    TRedshiftDBLogonOption rs;
    rs.Endpoint = endpoint;
    EXPECT_THROW(rs.ApplyToConnection(conn), EConvertError) << endpoint;
  }

  // A MySQL logon without SSL after one with it keeps no certificates.
  TMysqlDBLogonOption my;
  my.UseSSL = true;
  my.SSLOption->Key = "/k";
  my.ApplyToConnection(conn);
  my.UseSSL = false;
  my.ApplyToConnection(conn);
  EXPECT_FALSE(conn.SpecificOptions.Has("SSLKey"));
  // Protocol is set back to mpDefault and stays on the connection, whereas the certificate options
  // are taken off.
  EXPECT_EQ(conn.SpecificOptions.Value("Protocol"), "mpDefault");

  // SQLite's fixed options come with the connection defaults.
  TSqliteDBLogonOption lite;
  TUniConnection liteConn;
  // These options come from SetConnectionDefaults and not from ApplyToConnection, which sets just
  // UseUnicode for SQLite. Code that opens a SQLite connection needs both calls.
  lite.SetConnectionDefaults(liteConn);
  EXPECT_EQ(liteConn.SpecificOptions.Items(),
            (std::vector<std::pair<std::string, std::string>>{
                {"Direct", "True"}, {"NativeDate", "False"}, {"LockingMode", "lmNormal"}}));
}

TEST_F(LogonOptionTest, EveryTypeReadsBackWhatItApplied) {
  for (const TypeCase& tc : AllTypes()) {
    SCOPED_TRACE(tc.storeKey);
    auto out = tc.make();
    tc.fill(*out);
    out->Password = "pw";
    // Redshift does not write UseUnicode to the connection, so nothing could be read back. An
    // empty value on the writing side keeps the two parameter texts equal.
    out->UseUnicode = tc.storeKey == "Redshift" ? "" : "True";  // Redshift hands none on
    bool ssl = tc.storeKey == "Mysql" || tc.storeKey == "Postgres";  // the two that hand SSL on
    // The certificates are set for every type, but the types that don't pass SSL on must come back
    // with empty fields. That shows that the values travel through the connection and not by some
    // other way.
    out->UseSSL = ssl;
    out->SSLOption->CACert = "ca.pem";
    out->SSLOption->Cert = "cert.pem";
    out->SSLOption->Key = "key.pem";
    TUniConnection conn;
    out->ApplyToConnection(conn);
    auto in = tc.make();
    in->ReadFromConnection(conn);
    // Compares the type's own fields in one go. A field that ApplyToConnection stores in another
    // form, such as Redshift's endpoint or Oracle's connect string, has to be put together again
    // exactly.
    EXPECT_EQ(in->GetCmdLineParams(), out->GetCmdLineParams());
    EXPECT_EQ(in->Password, "pw");
    EXPECT_EQ(in->UseSSL, ssl);
    EXPECT_EQ(in->SSLOption->Key, ssl ? "key.pem" : "");
    EXPECT_EQ(in->SSLOption->CACert, ssl ? "ca.pem" : "");
  }
}

TEST_F(LogonOptionTest, ReadFromConnectionIsTheInverseOfApply) {
  TMsSqlDBLogonOption ms;
  TUniConnection conn;
  // The connection is filled by hand and its port is left alone, so the 1433 expected below is the
  // default that the read puts in.
  conn.Server = "sql1";
  conn.SpecificOptions.SetValue("Encrypt", "True");
  conn.SpecificOptions.SetValue("Authentication", "auServer");
  ms.ReadFromConnection(conn);
  EXPECT_EQ(ms.Port, "1433");
  EXPECT_TRUE(ms.SSLEncrypt);
  EXPECT_EQ(ms.Authentication, "SQL Server Authentication");
  // As with the command line, an Encrypt text that is not a boolean raises and is not read as
  // false.
  conn.SpecificOptions.SetValue("Encrypt", "perhaps");
  EXPECT_THROW(ms.ReadFromConnection(conn), EConvertError);

  TOracleDBLogonOption ora;
  TUniConnection oc;
  // The Server text holds host, port and service, and the read splits it at the colons. No
  // ConnectMode is set on this connection, which reads back as the mode "normal".
  oc.Server = "h:1600:SVC";
  ora.ReadFromConnection(oc);
  EXPECT_EQ(ora.Server + "|" + ora.Port + "|" + ora.Database + "|" + ora.Mode, "h|1600|SVC|normal");

  TRedshiftDBLogonOption rs;
  // Applying splits the endpoint into server, port and database; reading joins the three again
  // with ":" and "/".
  rs.Endpoint = "a.b:5439/dev";
  TUniConnection rc;
  rs.ApplyToConnection(rc);
  TRedshiftDBLogonOption back;
  back.ReadFromConnection(rc);
  EXPECT_EQ(back.Endpoint, "a.b:5439/dev");

  // Through the tunnel, MySQL keeps the database port, not the tunnel's local one.
  TMysqlDBLogonOption my;
  TSSHConnection tunnel;
  tunnel.Host = "jump";
  tunnel.DestPort = 3306;
  TUniConnection mc;
  mc.Server = "127.0.0.1";
  mc.Port = 4217;
  // The tunnel object has its values but was never opened. UseSSH therefore reads as false, and
  // the port is the connection's own 4217, not the tunnel's DestPort. The SSH host is taken over
  // all the same.
  my.ReadFromConnectionWithSSH(mc, tunnel);
  EXPECT_FALSE(my.UseSSH);  // the tunnel is not forwarding
  EXPECT_EQ(my.Port, "4217");
  EXPECT_EQ(my.SSHOption->Host, "jump");
}

TEST_F(LogonOptionTest, DescribeAndDisplayText) {
  TDBFDBLogonOption dbf;
  dbf.UseUnicode = "False";
  // The description is compared in full, so a password that found its way into it would fail the
  // check.
  dbf.Password = "never-logged";
  EXPECT_EQ(dbf.Describe(),
            "DBType: DBF, UseSSH: 0, UseUnicode: False, DBFFormat: dfdBaseVII, CodePage: dpDefault");
  TMsSqlDBLogonOption azure;  // serves "Azure SQL" as well
  // Booleans appear as numbers in the description: -1 for true here and 0 for false in the DBF
  // text above. DBF also adds its own fields, which SQL Server does not.
  azure.UseSSH = true;
  azure.UseUnicode = "true";
  EXPECT_EQ(azure.Describe(), "DBType: SQL Server, UseSSH: -1, UseUnicode: true");
  EXPECT_EQ(azure.GetStoreKey(), "MsSql");

  TUniConnection conn;
  conn.Username = "u";
  conn.Server = "s";
  conn.Database = "d";
  TMysqlDBLogonOption my;
  // Without SSH the caption is built from the connection, since the option itself is still empty.
  // The connection was given no port, and none is shown.
  EXPECT_EQ(my.GetDisplayText(conn), "u@s:d");
  // With SSH on, the text changes to the option's own fields and names the jump host in place of
  // the database server: "SSH", then user, SSH host, port and database.
  my.UseSSH = true;
  my.Username = "u";
  my.Port = "3306";
  my.Database = "d";
  my.SSHOption->Host = "jump";
  EXPECT_EQ(my.GetDisplayText(conn), "SSH u@jump:3306:d");
  TSqliteDBLogonOption lite;
  TUniConnection file;
  file.Database = "/data/x.db";
  // A file database has no user or server to show, so the path alone is the caption.
  EXPECT_EQ(lite.GetDisplayText(file), "/data/x.db");
}

// Through the SSH tunnel the connection holds 127.0.0.1 and the tunnel's local port: the
// caption of the recent logon and the window's title name the server and its port.
TEST_F(LogonOptionTest, DisplayTextThroughTheTunnelNamesTheServersPort) {
  TPostgresDBLogonOption pg;
  pg.UseSSH = true;
  pg.Username = "u";
  pg.Server = "db.internal";
  pg.Port = "6543";
  pg.Database = "shop";
  pg.SSHOption->Host = "jump";
  TUniConnection conn;
  TSSHConnection tunnel;
  pg.ApplyToConnectionWithSSH(conn, tunnel);
  // Overwrites what the apply just stored, so the server and port expected in the caption can no
  // longer come from the connection's visible address.
  conn.Server = "127.0.0.1";  // what the logon does once the tunnel is open
  conn.Port = 4217;
  EXPECT_EQ(pg.GetDisplayText(conn), "u@db.internal:6543:shop");
  pg.UseSSH = false;
  // Switching SSH off and applying again must not leave anything of the tunnel behind. The caption
  // is the same both ways, so a server reached by either route goes under one name.
  pg.ApplyToConnectionWithSSH(conn, tunnel);
  EXPECT_EQ(pg.GetDisplayText(conn), "u@db.internal:6543:shop");
}

TEST_F(LogonOptionTest, RecentLogonsOnePerCaption) {
  TMysqlDBLogonOption o;
  o.OpenRecentList("");
  // The two saves under one caption differ in their Server, which makes it possible to tell later
  // which of them was kept.
  o.Server = "first";
  o.SaveAsRecent("u@db:3306:shop");
  o.Server = "second";
  o.SaveAsRecent("u@db:3306:shop");
  o.Server = "other";
  o.SaveAsRecent("u@other:3306:shop");

  TStringList captions;
  o.GetRecentCaptions(captions);
  // Three saves leave two captions, the newest first.
  EXPECT_EQ(captions, (TStringList{"u@other:3306:shop", "u@db:3306:shop"}));
  EXPECT_TRUE(std::filesystem::exists(AppFolder() + "recent_mysql_list.txt"));
  int stored = 0;
  // rfind with the start position 0 can match at the beginning alone, so this picks the files
  // whose names start with "Mysql_". The list file and files of other types are not counted.
  for (const auto& entry : std::filesystem::directory_iterator(AppFolder()))
    if (entry.path().filename().string().rfind("Mysql_", 0) == 0) {
      ++stored;
      // Stored logons can hold passwords, so the permission bits have to be exactly read and write
      // for the owner.
      EXPECT_EQ(std::filesystem::status(entry.path()).permissions() & std::filesystem::perms::all,
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
  // The repeated caption leaves no third file: the earlier logon is replaced and not kept as an
  // orphan beside the new one.
  EXPECT_EQ(stored, 2);

  // A second object has no values of its own from the saves, so what it loads has to come from the
  // disk. "second" shows that the later save under the caption counts.
  TMysqlDBLogonOption fresh;
  fresh.OpenRecentList("");
  fresh.LoadRecent("u@db:3306:shop");
  EXPECT_EQ(fresh.Server, "second");
  // Saving stamps the descriptor of the saving object with a date and time. Loading leaves this
  // field empty, so code that shows the time can't rely on it after LoadRecent.
  EXPECT_THAT(fresh.StoreDescriptor->Time, ::testing::IsEmpty());
  EXPECT_THAT(o.StoreDescriptor->Time, ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"));

  // A prefix names a list of its own.
  TPostgresDBLogonOption pg;
  // The prefix goes into the file name in lower case: "Target" becomes
  // recent_target_postgres_list.txt. The same type opened with another prefix therefore does not
  // share these entries.
  pg.OpenRecentList("Target");
  pg.SaveAsRecent("x");
  EXPECT_TRUE(std::filesystem::exists(AppFolder() + "recent_target_postgres_list.txt"));
}
