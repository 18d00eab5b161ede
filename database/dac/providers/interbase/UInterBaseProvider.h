#pragma once
// The InterBase provider (Firebird 3 client, fbclient), for the provider list.
//
// Where the database is:
//   Server set:   Server[/Port]:Database on a Firebird server (Port 0: the default 3050)
//   Server empty: Database as given: "host/port:path" or "host:path" reaches a server,
//                 a plain local path opens the file with the embedded engine (no server)
// Username and Password as the server knows them; the character set is always UTF8 and
// the SQL dialect 3. Specific options read:
//   Role                SQL role of the attachment
//   ConnectionTimeout   seconds to wait for the server
//   ForceCreateDatabase "True": a database file that does not exist is created (UTF8)
//   ClientLibrary       accepted and ignored: the provider is linked to fbclient
//   UseUnicode          accepted and ignored: text is always UTF-8
//
// Without StartTransaction every statement runs in a transaction of its own (read
// committed), committed when the statement ends or, for a query, when its result closes.

#include <memory>

class IConnectionDriver;

std::unique_ptr<IConnectionDriver> CreateInterBaseDriver();
