/*
 * Casts the application object; none at all and a wrong class raise alike.
 */
#include "core/UDataApp.h"

TDataApp* TDataApp::GetDataApp() {
  auto* app = dynamic_cast<TDataApp*>(Instance());
  if (!app) throw Exception("TDataApp not create.");
  return app;
}
