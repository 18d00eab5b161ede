#pragma once
// The application object: one per process, reached through class-level accessors that
// all read one process-wide variable.
//
// C++ cannot call an overridden virtual from a base constructor, so an application
// object is made in two steps: the leaf's GetInstance calls CreateInstance<TLeaf>(),
// which constructs the object and then runs the virtual Construct chain (agent, name,
// factories ...) with the leaf's overrides in place. Freeing likewise runs the virtual
// Teardown chain before the destructor (FreeInstance). A leaf keeps its constructor
// protected and declares `friend class TApp;`, e.g.
//   static TApp* GetInstance() { return CreateInstance<TVendrakolithCmd>(); }

#include <string>

#include "core/UException.h"

// Set when a program takes the interactive path; never cleared.
inline bool GUIMode = false;

class TApp {
public:
  virtual ~TApp();
  TApp(const TApp&) = delete;
  TApp& operator=(const TApp&) = delete;

  std::string Name;

  // True when the process got at least one command-line argument.
  virtual bool IsCommandLineMode();
  // Hook called by Run before either path.
  virtual void Initialize() {}
  // The object; raises "TApp not create." when none exists.
  static TApp* GetInstance();
  // Logs "Start <Name>" at debug level on "Global", then the command-line path (when
  // there are arguments) or the user interface. Returns the process exit status: 0,
  // or what the command-line run set in ExitCode (1 when it failed and set nothing).
  virtual int Run();
  // The command-line path; the product level runs its command-line processor here.
  // Returns whether the run succeeded.
  virtual bool RunCommandLine() { return false; }
  // "App Arch Version: Linux\r\nOS Version: <uname -a>"
  virtual std::string GetSystemInfo();

  // Exit status of a command-line run: 1 failed, 2 bad parameters (set by the run).
  int ExitCode = 0;

  // Runs Teardown and frees the object (clearing the variable when it is this one).
  static void FreeInstance(TApp* app);

protected:
  TApp() = default;
  // Stores the process's UI agent (SetUIAgent); each deliverable supplies its own.
  virtual void CreateUIAgent() = 0;
  // Construction chain; overrides call the inherited step first. Silent abort when an
  // application object already exists.
  virtual void Construct();
  // Destruction chain, run before the destructor; overrides call the inherited step last.
  virtual void Teardown();

  // Makes the application object of class T on first call; the variable otherwise.
  template <class T>
  static TApp* CreateInstance() {
    if (TApp* existing = Instance()) return existing;
    return NewInstance<T>();
  }
  // Constructs an object of class T (the Pascal-style constructor). A failure frees the
  // half-built object and propagates: a silent abort when an object already exists, or
  // after the error was shown (see TTarrowind).
  template <class T>
  static T* NewInstance();

  static TApp* Instance();  // the variable, may be nullptr
  void SetAsInstance();
  void ClearInstance();
  // True once this object became the application object: only then does Teardown touch
  // process-wide state.
  bool IsRegistered() const { return FRegistered; }

private:
  bool FRegistered = false;
};

template <class T>
T* TApp::NewInstance() {
  T* obj = new T();
  try {
    obj->Construct();
  } catch (...) {
    FreeInstance(obj);
    throw;
  }
  return obj;
}
