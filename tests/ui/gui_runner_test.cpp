/*
 * Checks MissingDisplayReason against the three environment variables it reads. With
 * QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY all unset, the reason mentions "no display". With
 * any single one of them set, the reason is empty. ScopedVariable puts each variable back as it
 * was when the test ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ui/gui_runner.h"

namespace ferrox {
namespace {

// Restores one environment variable when the test ends.
class ScopedVariable {
 public:
  // Records whether the variable was set and its value, so the destructor can either restore it or
  // unset it. name_ keeps the pointer, so the name must outlive the object; here it is a string
  // literal.
  explicit ScopedVariable(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) saved_ = value, had_ = true;
  }
  ~ScopedVariable() {
    if (had_) {
      setenv(name_, saved_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::string saved_;
  bool had_ = false;
};

TEST(GuiRunner, AnyNamedDisplayLetsTheWindowOpenAndNoneIsExplained) {
  // Declared before the unsetenv calls so they save the values the test started with.
  ScopedVariable platform("QT_QPA_PLATFORM"), display("DISPLAY"), wayland("WAYLAND_DISPLAY");
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_NE(MissingDisplayReason().find("no display"), std::string::npos);
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    // The value does not matter. Only the presence of each variable on its own is checked.
    setenv(name, "x", 1);
    EXPECT_EQ(MissingDisplayReason(), "") << name;
    unsetenv(name);
  }
}

}  // namespace
}  // namespace ferrox
