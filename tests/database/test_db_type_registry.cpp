/*
 * Checks how per-type data is tied to the type registry: a TDBTypeExtension maps exact type names
 * to makers supplied by its user, and a factory built for a logon type must come with its full set
 * of objects.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "database/UDBObjectFactory.h"
#include "database/UDBLogon.h"
#include "database/UDBTypeRegistry.h"
#include "database/UDBTypes.h"
#include "database/UTableCreator.h"

TEST(DBTypeExtension, FindsTheMakersOfExactlyTheNamedTypes) {
  struct TMakers {
    int Form;
  };
  const TDBTypeExtension<TMakers> forms({{"SQLite", {1}}, {"Azure SQL", {2}}});
  ASSERT_NE(forms.Find("SQLite"), nullptr);
  EXPECT_EQ(forms.Find("SQLite")->Form, 1);
  EXPECT_EQ(forms.Find("Azure SQL")->Form, 2);
  EXPECT_EQ(forms.Find("SQL Server"), nullptr);  // Azure's makers are not its provider's
  EXPECT_EQ(forms.Find("sqlite"), nullptr);
  EXPECT_EQ(forms.Find(""), nullptr);
}

TEST(DBTypeExtension, RefusesANameTheRegistryDoesNotKnow) {
  struct TMakers {};
  // The check happens on construction, so a misspelt name fails there and not later as a null from
  // Find.
  EXPECT_THROW(TDBTypeExtension<TMakers>({{"Sybase", {}}}), std::logic_error);
  EXPECT_THROW(TDBTypeExtension<TMakers>({{"sqlite", {}}}), std::logic_error);
}

// Every type that can be logged on to gets the whole live object set.
TEST(DBTypeRegistry, EveryLogonTypeGetsItsWholeObjectSet) {
  for (const std::string& name : LogonDBTypeNames()) {
    SCOPED_TRACE(name);
    TDBObjectFactory factory(name);
    ASSERT_NE(factory.GetLogon(), nullptr);
    ASSERT_NE(factory.GetLogon()->GetLogonOption(), nullptr);
    EXPECT_NE(factory.GetDictionary(), nullptr);
    EXPECT_NE(factory.GetSqlExecutor(), nullptr);
    EXPECT_NE(TDBObjectFactory::CreateTableCreator(name), nullptr);
    EXPECT_EQ(factory.GetLogon()->GetTypeName(), name);
    // For "Azure SQL" the two names part: the logon reports "Azure SQL" while the connection's
    // provider is "SQL Server".
    EXPECT_EQ(factory.GetConnection()->ProviderName, FindDBType(name)->ProviderName);
  }
}
