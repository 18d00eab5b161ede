#pragma once
// The PostgreSQL and Redshift providers (libpq), for the provider list.
//
// Connection settings: Server (empty: the local socket), Port (0: 5432), Database,
// Username, Password. Specific options read:
//   SSLMode     smDisable, smAllow, smPrefer, smRequire, smVerifyCA, smVerifyFull
//               (or libpq's own words disable ... verify-full); when absent, libpq's own
//               default ("prefer", or the PGSSLMODE of the environment)
//   SSLCACert   file of the trusted certificate authorities (libpq sslrootcert)
//   SSLCert     client certificate file (sslcert)
//   SSLKey      client key file (sslkey)
//   ConnectionTimeout  seconds to wait for the connection (connect_timeout)
//   UseUnicode  accepted and ignored: the client encoding is always UTF-8
// Query specific options: none; TUniQuery::FetchRows is not needed because rows come one
// at a time (single-row mode) and only the current row is held.

#include <memory>

class IConnectionDriver;

std::unique_ptr<IConnectionDriver> CreatePostgreSQLDriver();
std::unique_ptr<IConnectionDriver> CreateRedshiftDriver();
