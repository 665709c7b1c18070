#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

// Every test binary starts with HOME and XDG_CONFIG_HOME inside the build folder, so no test
// can reach the real home folder even before it sets up a temporary one of its own.
int main(int argc, char** argv) {
  std::filesystem::create_directories(FERROX_TEST_HOME "/.config");
  setenv("HOME", FERROX_TEST_HOME, 1);
  setenv("XDG_CONFIG_HOME", FERROX_TEST_HOME "/.config", 1);
  unsetenv("XDG_DOCUMENTS_DIR");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
