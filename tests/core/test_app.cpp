/*
 * Drives an application object through creation, run and destruction and checks the order in which
 * its hooks fire. The test subclass overrides the hooks to append a line to one global event list,
 * which the tests compare with the expected sequence. Static switches on that subclass make a
 * chosen step fail. The list, the switches, the GUI flag, the command line and the log outlive a
 * test, so the fixture resets them around each one. The last test covers the console agent alone,
 * without an application.
 */
#include <sys/stat.h>

#include "ScopedEnv.h"
#include "core/UConsoleAgent.h"
#include "core/ULog.h"
#include "core/USysUtils.h"
#include "core/UTarrowind.h"
#include "core/UUIAgent.h"
#include "support/TestSupport.h"

namespace {
std::vector<std::string> gEvents;

class TRecordingAgent : public TUIAgent {
public:
  void Init() override { gEvents.push_back("agent init"); }
  void RunGUI() override { gEvents.push_back("gui"); }
  void ShowError(const std::string& text) override { gEvents.push_back("show error: " + text); }
  void HandleError(const std::string&) override {}
  void ProcessMessages() override {}
  bool Confirm(const std::string&) override { return true; }
};

// Stand-in objects for the factories: only their lifetime is observed.
template <class T>
std::shared_ptr<T> Token(const std::string& name) {
  gEvents.push_back(name + " made");
  // The pointer really addresses an int, so it must not be dereferenced as T. The deleter casts it
  // back so that delete matches the new.
  return std::shared_ptr<T>(reinterpret_cast<T*>(new int(0)), [name](T* p) {
    gEvents.push_back(name + " freed");
    delete reinterpret_cast<int*>(p);
  });
}

class TTestApp : public TTarrowind {
public:
  static TApp* GetInstance() { return CreateInstance<TTestApp>(); }
  static inline bool FailLobFactory = false;
  static inline std::string CmdLineError;
  static inline std::string DBVersion;
  ~TTestApp() override { gEvents.push_back("destroyed"); }
  // The address serves only for pointer comparison; there is no logon option behind it.
  TLogonOption* GetSourceLogonOption() override { return reinterpret_cast<TLogonOption*>(&FOption); }
  bool Logon() override { return false; }

protected:
  // Lets TApp's creation code reach the protected constructor.
  friend class TApp;
  TTestApp() = default;
  void CreateUIAgent() override {
    gEvents.push_back("agent made");
    SetUIAgent(std::make_unique<TRecordingAgent>());
  }
  std::shared_ptr<TDBObjectFactory> CreateDBObjectFactory() override {
    // The variable is set before the factories are made.
    EXPECT_EQ(TTarrowind::GetTarrowind(), this);
    return Token<TDBObjectFactory>("db factory");
  }
  std::shared_ptr<TLobObjectFactory> CreateLobObjectFactory() override {
    // Throws before Token runs, so a failed factory leaves neither a "made" nor a "freed" event.
    if (FailLobFactory) throw Exception("no LOB provider");
    return Token<TLobObjectFactory>("lob factory");
  }
  void CreateSessionManager() override { gEvents.push_back("session made"); }
  void FreeSessionManager() override { gEvents.push_back("session freed"); }
  void Initialize() override { gEvents.push_back("initialize"); }
  bool RunCommandLine() override {
    gEvents.push_back("command line");
    if (!CmdLineError.empty()) throw Exception(CmdLineError);
    return true;
  }
  std::string GetDBVersionInfo() override { return DBVersion; }

private:
  int FOption = 0;
};

// Turns the outcome of f into text that can be compared. A call that wrongly succeeds gives "no
// error", which matches no expected message.
std::string Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const EAbort&) {
    return "silent abort";
  } catch (const Exception& e) {
    return e.Message();
  }
  return "no error";
}

void ExpectNoApplication() {
  EXPECT_EQ(Message([] { TApp::GetInstance(); }), "TApp not create.");
  EXPECT_EQ(Message([] { TDataApp::GetDataApp(); }), "TDataApp not create.");
  EXPECT_EQ(Message([] { TTarrowind::GetTarrowind(); }), "TTarrowind not create.");
}

struct AppTest : ::testing::Test {
  void SetUp() override {
    gEvents.clear();
    TTestApp::FailLobFactory = false;
    TTestApp::CmdLineError.clear();
    TTestApp::DBVersion.clear();
    GUIMode = false;
    TDebugHelper::ClearLog();
  }
  void TearDown() override {
    // Run frees the application itself, so an instance is left here only when the test did not run
    // it. Without this the next test would find the old object.
    if (TApp* app = Peek::Instance()) TApp::FreeInstance(app);
    SetCommandLine(TStringList{"vk_test_core"});
  }
  // Instance() is protected; tests reach it through this shim.
  struct Peek : TApp {
    using TApp::Instance;
  };
};
}  // namespace

TEST_F(AppTest, ConstructsInOrderAndEveryAccessorFindsTheObject) {
  ExpectNoApplication();
  TApp* app = TTestApp::GetInstance();
  EXPECT_EQ(gEvents, (std::vector<std::string>{"agent made", "agent init", "db factory made", "lob factory made",
                                               "session made"}));
  EXPECT_EQ(app->Name, "Vendrakolith");
  EXPECT_EQ(TTestApp::GetInstance(), app);  // made once
  EXPECT_EQ(TApp::GetInstance(), app);
  EXPECT_EQ(TDataApp::GetDataApp(), app);
  EXPECT_EQ(TTarrowind::GetTarrowind(), app);
  EXPECT_NE(TTarrowind::GetTarrowind()->DBObjectFactory(), nullptr);
  auto* data = TDataApp::GetDataApp();
  EXPECT_EQ(data->GetSourceLogonOption(), data->GetTargetLogonOption());
}

TEST_F(AppTest, RunWithoutArgumentsTakesTheInteractivePathAndFreesItself) {
  SetCommandLine(TStringList{"VendrakolithCmd"});
  TApp* app = TTestApp::GetInstance();
  // Drops the creation events so that the list below holds only what Run causes.
  gEvents.clear();
  EXPECT_FALSE(app->IsCommandLineMode());
  // Run destroys the object, so app dangles from here on and must not be used.
  EXPECT_EQ(app->Run(), 0);
  EXPECT_TRUE(GUIMode);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"initialize", "gui", "db factory freed", "lob factory freed",
                                               "session freed", "destroyed"}));
  EXPECT_NE(TDebugHelper::GetLogText().find("[debug]\tStart Vendrakolith\n"), std::string::npos);
  ExpectNoApplication();
}

TEST_F(AppTest, AnyArgumentTakesTheCommandLinePath) {
  // The first element is the program name; the two after it are what select the command line path.
  SetCommandLine(TStringList{"Vendrakolith", "--lang", "de"});
  TApp* app = TTestApp::GetInstance();
  gEvents.clear();
  EXPECT_EQ(app->Run(), 0);
  EXPECT_FALSE(GUIMode);
  EXPECT_EQ(gEvents.front(), "initialize");
  EXPECT_EQ(gEvents[1], "command line");
  EXPECT_EQ(gEvents.back(), "destroyed");
  ExpectNoApplication();
}

TEST_F(AppTest, ErrorEscapingTheCommandLineIsLoggedAndFailsTheRun) {
  SetCommandLine(TStringList{"VendrakolithCmd", "task=/x.ilt"});
  TTestApp::CmdLineError = "cannot open task";
  // The exception stays inside Run, which turns it into exit code 1 and a log line, and still
  // destroys the application.
  EXPECT_EQ(TTestApp::GetInstance()->Run(), 1);
  EXPECT_NE(TDebugHelper::GetLogText().find("[error]\tcannot open task\n"), std::string::npos);
  EXPECT_EQ(gEvents.back(), "destroyed");
}

TEST_F(AppTest, FactoryFailureIsShownThenAbortsSilently) {
  TTestApp::FailLobFactory = true;
  EXPECT_EQ(Message([] { TTestApp::GetInstance(); }), "silent abort");
  // The session was never made, yet "session freed" appears: cleanup calls FreeSessionManager
  // regardless, so an override must cope with that. The LOB factory has no "freed" event because
  // it was never created.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"agent made", "agent init", "db factory made",
                                               "show error: no LOB provider", "db factory freed", "session freed",
                                               "destroyed"}));
  ExpectNoApplication();
}

TEST_F(AppTest, SecondConstructionIsRefusedAndChangesNothing) {
  TApp* first = TTestApp::GetInstance();
  TUIAgent* agent = GetUIAgent();
  gEvents.clear();
  // Deriving from TApp gives access to NewInstance, which tries to construct a second object where
  // GetInstance would return the first.
  struct Maker : TApp {
    static void Make() { NewInstance<TTestApp>(); }
  };
  EXPECT_EQ(Message([] { Maker::Make(); }), "silent abort");
  // No "agent made" here: the refusal comes before CreateUIAgent, so the first application's agent
  // stays in place.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"destroyed"}));  // the refused object only
  EXPECT_EQ(TApp::GetInstance(), first);
  EXPECT_EQ(GetUIAgent(), agent);
}

TEST_F(AppTest, SystemInfo) {
  TApp* app = TTestApp::GetInstance();
  std::string os = GetOSVersion();
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(os.rfind("Linux", 0), 0u) << os;
  EXPECT_EQ(os.back(), '\n');
  EXPECT_EQ(app->GetSystemInfo(), "App Arch Version: Linux\r\nOS Version: " + os);
  TTestApp::DBVersion = "SQLite 3.40.1";
  // The OS text already ends in a newline, so a blank line precedes the DB line. With an empty
  // version, as above, the DB line and its separator are left out.
  EXPECT_EQ(app->GetSystemInfo(), "App Arch Version: Linux\r\nOS Version: " + os + "\r\nDB Version: SQLite 3.40.1");
}

TEST(ConsoleAgent, ErrorsGoToExceptionLogAndConfirmIsNo) {
  vktest::TempDir dir;
  // Declared after dir, so the variable is restored before the folder is removed.
  ScopedEnv xdg("XDG_CONFIG_HOME", dir.str().c_str());
  SetApplicationName("VendrakolithCmd");
  {
    TConsoleAgent agent;
    agent.Init();
    auto folder = dir / "Vendrakolith";
    EXPECT_FALSE(std::filesystem::exists(folder));  // nothing written yet, nothing made
    TLog::GetGlobalLogger()->Debug("debug only");
    agent.ShowError("Connection refused");
    EXPECT_FALSE(agent.Confirm("Accept the new host key?"));
    std::string log = vktest::ReadFile(folder / "exception.log");
    // One newline means one entry: the debug message and the declined confirmation left nothing in
    // this file.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("] [error]\tConnection refused\n"), std::string::npos) << log;
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // The mask drops the file type bits; 0700 leaves access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  // The name is global, so it is cleared for later tests, after the agent's scope has ended.
  SetApplicationName("");
}
