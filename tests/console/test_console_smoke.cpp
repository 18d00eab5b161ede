/*
 * Runs the console program with no arguments and checks its exit code, output and home folder
 * afterwards.
 */
#include "support/TestSupport.h"

TEST(ConsoleProgram, WithoutArgumentsEndsAtOnceAndWritesNothing) {
  vktest::TempDir dir;
  auto r = vktest::RunProcess({VK_CONSOLE_EXE}, {"HOME=" + dir.str(), "XDG_CONFIG_HOME=" + dir.str()}, dir.str());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}
