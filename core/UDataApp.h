#pragma once
// The application level of a data program: its logon options.

#include "core/UApp.h"

class TLogonOption;  // database layer

class TDataApp : public TApp {
public:
  // The object as TDataApp; raises "TDataApp not create." when there is none.
  static TDataApp* GetDataApp();
  // Borrowed; the application's database object factory owns it.
  virtual TLogonOption* GetSourceLogonOption() = 0;
  virtual TLogonOption* GetTargetLogonOption() = 0;

protected:
  TDataApp() = default;
};
