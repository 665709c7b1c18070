#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QComboBox>
#include <QPushButton>
#include <QWidget>

#include "dac/test_database.h"
#include "program_runner.h"
#include "support/test_env.h"
#include "ui/support/gui_test_support.h"
#include "wizard/convert_wizard.h"

namespace ferrox::testing {

/// A source and a target schema on the test server, both sides of the window logged on to
/// them, recorded message boxes, and a wizard driven through its pages by control names.
class WizardTest : public ::testing::Test {
 protected:
  WizardTest();
  ~WizardTest() override;

  /// Builds the wizard of a session kind and shows its first page.
  void Start(const std::string& convertType);
  /// Builds the wizard of a session kind and opens a session file in it (Summary page).
  void Open(const std::string& convertType, const std::string& fileName);

  template <class T>
  static T& Find(QWidget& page, const char* name) {
    T* control = page.findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    if (!control) throw std::runtime_error(std::string("no control ") + name);
    return *control;
  }
  static void Choose(QWidget& page, const char* box, const QString& text);
  static void Click(QWidget& page, const char* button) { Find<QPushButton>(page, button).click(); }

  QString LastMessage() const;
  /// Next on the summary page, then waits until the run has ended.
  void RunFromSummary();
  /// Saves the session through the execution page's "Save Session" and its dialog.
  void SaveSessionAs(const std::string& fileName);
  /// Runs a session file with the built program, logged on to the test server on both sides.
  ProgramRun RunSession(const std::string& file);

  ScopedHome home_;
  RecordingMessages messages_;
  TestDatabase source_{"wz_src"};
  TestDatabase target_{"wz_dst"};
  TempDir dir_;
  std::unique_ptr<TConvertWizard> wizard_;
};

}  // namespace ferrox::testing
