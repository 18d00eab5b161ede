#pragma once
// The main window's handle on the database object factory.

class TDBObjectFactory;

class TDBFacade {
public:
  // Borrowed.
  void SetDBObjectFactory(TDBObjectFactory* factory) { DBObjectFactory = factory; }
  // Closes the connection and the SSH tunnel of the factory's logon; true when the
  // connection is closed afterwards. An error of the logoff passes on.
  bool Logoff();
  bool IsConnected();

private:
  TDBObjectFactory* DBObjectFactory = nullptr;
};
