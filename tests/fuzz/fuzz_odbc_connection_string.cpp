// fuzz-link: vk_dac_odbc
// The ODBC connection-string scanner on any text: no crash, no hang; names compare without
// regard to case; a braced value (with its "}}") ahead of the text never changes what the
// text names; and a connection string built from the text keeps it whole at its start.
#include <cstdlib>
#include <string>

#include "database/dac/UUniDAC.h"
#include "database/dac/providers/odbc/UOdbcDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // Up to the first NUL: a value to brace; after it: the connection string.
  const size_t nul = input.find('\0');
  const std::string raw = nul == std::string::npos ? std::string() : input.substr(0, nul);
  const std::string text = nul == std::string::npos ? input : input.substr(nul + 1);

  const bool uid = OdbcNamesAttribute(text, "UID");
  const bool pwd = OdbcNamesAttribute(text, "PWD");
  if (OdbcNamesAttribute(text, "uid") != uid || OdbcNamesAttribute(text, "Pwd") != pwd) abort();

  std::string braced;
  for (char c : raw) braced += c == '}' ? std::string("}}") : std::string(1, c);
  const std::string ahead = "DBQ={" + braced + "};" + text;
  if (OdbcNamesAttribute(ahead, "UID") != uid || OdbcNamesAttribute(ahead, "PWD") != pwd) abort();
  if (!OdbcNamesAttribute(" dbq = {" + braced + "} ;" + text, "DBQ")) abort();

  TUniConnection conn;
  conn.ProviderName = "ODBC";
  conn.Username = "u";
  conn.Password = "p";
  conn.SpecificOptions.SetValue("ConnectionString", text);
  try {
    const std::string built = BuildOdbcConnectionString("ODBC", conn);
    if (!text.empty() && built.compare(0, text.size(), text) != 0) abort();
  } catch (const std::exception&) {
    // A refused value is an answer too.
  }
  return 0;
}
