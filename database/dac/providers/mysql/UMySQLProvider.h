#pragma once
// The MySQL provider (MariaDB Connector/C, libmariadb), for the provider list.
//
// Connection settings: Server (empty: localhost), Port (0: 3306), Database (may be empty),
// Username, Password. The character set is always utf8mb4. Specific options read:
//   Protocol    "mpSSL" requires an encrypted connection; "mpDefault" (or empty) does not
//   SSLCACert   file of the trusted certificate authorities (with mpSSL); when given, the
//               server's certificate is verified, its name included
//   SSLVerifyServerName  "False": with a CA, the name in the certificate is not checked
//               (a server reached through an SSH tunnel as 127.0.0.1)
//   SSLCert     client certificate file (with mpSSL)
//   SSLKey      client key file (with mpSSL)
//   ConnectionTimeout  seconds to wait for the connection
//   UseUnicode  accepted and ignored: text is always UTF-8
// LOAD DATA LOCAL is switched off: a server cannot ask for client files.

#include <memory>

class IConnectionDriver;

std::unique_ptr<IConnectionDriver> CreateMySQLDriver();
