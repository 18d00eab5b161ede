/*
 * Points ORACLE_HOME and TNS_ADMIN at temporary folders, writes tnsnames.ora files into them and
 * checks which file is found and which aliases are read from it. The steps build on each other:
 * network/admin wins over the net80/admin file written before it, and TNS_ADMIN then wins over
 * ORACLE_HOME.
 */
#include "core/ScopedEnv.h"
#include "database/types/oracle/UOracleTnsNames.h"
#include "support/TestSupport.h"

using vktest::TempDir;
using vktest::WriteFile;

TEST(TnsNames, AliasesFromTnsAdminOrOracleHome) {
  TempDir d;
  ScopedEnv admin("TNS_ADMIN", "");
  ScopedEnv home("ORACLE_HOME", d.str().c_str());
  TStringList list{"stale"};
  LoadTnsNamesAliases(list);
  EXPECT_TRUE(list.empty());

  WriteFile(d / "net80/admin/tnsnames.ora", "OLD = (DESCRIPTION = (ADDRESS = (HOST = h)))\n");
  EXPECT_EQ(FindTnsNamesFile(), d.str() + "/net80/admin/tnsnames.ora");
  WriteFile(d / "network/admin/tnsnames.ora",
            "# ORCL = (commented out)\n"
            "ORCL.WORLD =\n  (DESCRIPTION =\n    (ADDRESS = (PROTOCOL = TCP)(HOST = db.example.com)(PORT = 1521))\n"
            "    (CONNECT_DATA = (SERVICE_NAME = orcl)))\n"
            "SALES.EXAMPLE = (DESCRIPTION = (ADDRESS = (HOST = s)))  # trailing comment\n"
            "MY-DB = (DESCRIPTION = (ADDRESS = (HOST = m)))\r\n"
            "ORCL = (DESCRIPTION = (ADDRESS = (HOST = again)))\n");
  // ORCL.WORLD comes back as ORCL while SALES.EXAMPLE keeps its suffix, and the later ORCL entry
  // stays as a duplicate.
  LoadTnsNamesAliases(list);
  EXPECT_EQ(list, (TStringList{"ORCL", "SALES.EXAMPLE", "MY-DB", "ORCL"}));

  TempDir a;
  WriteFile(a / "tnsnames.ora", "X1 = (D = (H = 1))\n");
  ScopedEnv admin2("TNS_ADMIN", a.str().c_str());
  LoadTnsNamesAliases(list);
  EXPECT_EQ(list, (TStringList{"X1"}));
}
