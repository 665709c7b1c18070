// The window's run of a session when the process gets SIGTERM: it ends as the Stop button ends
// it, with the rows sent so far committed and counted, and the window then asks to close.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/stop_signal.h"
#include "ui/stop_signal_watcher.h"
#include "wizard_fixture.h"

namespace ferrox {
namespace {

constexpr int kRows = 20000;

class StopSignalWindowTest : public testing::WizardTest {
 protected:
  void SetUp() override {
    // A BLOB column: rows go one at a time and commit every few, and a slow trigger keeps the
    // run going until the signal comes.
    for (auto* side : {&source_, &target_}) {
      side->Connection().ExecSQL(
          "CREATE TABLE big (id INT PRIMARY KEY, name VARCHAR(40), payload BLOB)");
    }
    source_.Connection().ExecSQL(
        "INSERT INTO big SELECT seq, CONCAT('row ', seq), REPEAT(CHAR(seq % 256), 500) "
        "FROM seq_1_to_" +
        std::to_string(kRows));
    target_.Connection().ExecSQL(
        "CREATE TRIGGER slow BEFORE INSERT ON big FOR EACH ROW IF NEW.id % 400 = 0 THEN "
        "DO SLEEP(0.1); END IF");
  }
  // The next test must not find this one's signal.
  void TearDown() override { ResetStopSignal(); }

  long long TargetCount() {
    return std::stoll(target_.Connection().QueryScalar("SELECT COUNT(*) FROM big"));
  }
};

TEST_F(StopSignalWindowTest, SigtermStopsTheRunLikeStopThenTheWindowCloses) {
  // The window closes only once the run has committed its last rows.
  bool quit = false;
  long long heldAtQuit = -1;
  TStopSignalWatcher watcher([&] {
    quit = true;
    heldAtQuit = TargetCount();
  });
  Start("TableToTable");
  Choose(wizard_->SourceDlg(), "cbbSourceTable", "big");
  Click(wizard_->SourceDlg(), "btnNext");
  Click(wizard_->DestDlg(), "btnNext");
  Click(wizard_->SummaryDlg(), "btnNext");
  QWidget& convert = wizard_->ConvertDlg();
  ASSERT_TRUE(testing::WaitFor([&] { return TargetCount() > 0; }));
  ASSERT_FALSE(Find<QPushButton>(convert, "btnClose").isEnabled()) << "the run ended too soon";

  ::kill(::getpid(), SIGTERM);
  ASSERT_TRUE(testing::WaitFor([&] { return quit; }));
  ASSERT_TRUE(testing::WaitFor([&] { return Find<QPushButton>(convert, "btnClose").isEnabled(); }));

  const long long held = TargetCount();
  EXPECT_EQ(heldAtQuit, held);
  EXPECT_LT(held, kRows);
  const QString output = Find<QPlainTextEdit>(convert, "memOutput").toPlainText();
  const QString count = QString::number(held);
  EXPECT_TRUE(output.contains("Total Convert Records: " + count)) << output.toStdString();
  EXPECT_TRUE(
      output.contains("Stopped by SIGTERM after " + count + " rows; the target holds them."))
      << output.toStdString();
  EXPECT_FALSE(output.contains("End Convert")) << output.toStdString();
}

}  // namespace
}  // namespace ferrox
