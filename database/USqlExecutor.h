#pragma once
// The one way the system runs an SQL script (one or more statements) on a connection.

#include <string>

class TSqlExecutor {
public:
  virtual ~TSqlExecutor() = default;
  // Runs the whole script. Returns true when every statement ran; a statement the
  // database rejects raises with the database's message (statements before it stay
  // applied, later ones do not run), so a failed script never returns false. The
  // data-access executor raises ESqlScriptError, which also names the statement's line.
  virtual bool Execute(const std::string& sql) = 0;
};
