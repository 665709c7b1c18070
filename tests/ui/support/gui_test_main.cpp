#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/app.h"
#include "app/startup.h"
#include "ui/background_task.h"
#include "ui/gui_runner.h"
#include "ui/register_gui_classes.h"

// Window suites: HOME inside the build folder (as every suite), Qt's offscreen platform unless
// the caller chose one (scripts/screenshots.sh uses Xvfb), the application object built as the
// window run builds it, and one Qt application for all tests.
int main(int argc, char** argv) {
  using namespace ferrox;
  std::filesystem::create_directories(FERROX_TEST_HOME "/.config");
  setenv("HOME", FERROX_TEST_HOME, 1);
  setenv("XDG_CONFIG_HOME", FERROX_TEST_HOME "/.config", 1);
  unsetenv("XDG_DOCUMENTS_DIR");
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  InitializeProcess();
  RegisterGuiClasses();
  TMysqlFerrox::Create({}, "mysqlferrox");
  int result = 0;
  {
    TFerroxApplication application(argc, argv);
    result = RUN_ALL_TESTS();
    WaitForBackgroundWork();
  }
  TMysqlFerrox::FreeInstance();
  return result;
}
