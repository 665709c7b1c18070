/*
 * Logs both sides of the window on to their own test schemas at construction, and disconnects them
 * after dropping the wizard at destruction. Tests build a wizard with Start or Open and drive its
 * pages by control name through Find, Choose and Click. They read the latest recorded message box,
 * run a session to its end with RunFromSummary, and save it with SaveSessionAs. RunSession replays
 * a saved file with the built program.
 */
#include "wizard_fixture.h"

#include <QLineEdit>

#include "logon/db_object_factory.h"
#include "db/db_dictionary.h"
#include "logon/db_logon.h"

namespace ferrox::testing {

WizardTest::WizardTest() {
  LogOn(Side(true), source_.Schema());
  LogOn(Side(false), target_.Schema());
  // Each test starts as if nothing was chosen in the main window's trees.
  Side(true).GetDictionary().SelectedSchema.clear();
  Side(false).GetDictionary().SelectedSchema.clear();
}

// The wizard is destroyed first, while both logons are still connected.
WizardTest::~WizardTest() {
  wizard_.reset();
  Side(true).GetLogon().Disconnect();
  Side(false).GetLogon().Disconnect();
}

void WizardTest::Start(const std::string& convertType) {
  wizard_ = NewConvertWizard(convertType);
  wizard_->Start();
}

void WizardTest::Open(const std::string& convertType, const std::string& fileName) {
  wizard_ = NewConvertWizard(convertType);
  wizard_->StartWithSession(fileName);
}

// A failed assertion returns early, so a text not in the list leaves the box unchanged.
void WizardTest::Choose(QWidget& page, const char* box, const QString& text) {
  auto& combo = Find<QComboBox>(page, box);
  const int index = combo.findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  combo.setCurrentIndex(index);
}

// Returns an empty string when no message box was shown.
QString WizardTest::LastMessage() const {
  return messages_.shown.empty() ? QString() : messages_.shown.back().Text;
}

void WizardTest::RunFromSummary() {
  Click(wizard_->SummaryDlg(), "btnNext");
  QWidget& convert = wizard_->ConvertDlg();
  ASSERT_TRUE(convert.isVisible());
  // The Close button is enabled once the run has ended, so waiting on it waits for the run.
  ASSERT_TRUE(WaitFor([&] { return Find<QPushButton>(convert, "btnClose").isEnabled(); }));
}

void WizardTest::SaveSessionAs(const std::string& fileName) {
  // The handler is registered before the click, because the modal dialog opens during the click.
  WhenModalOpens([&](QWidget* dialog) {
    Find<QLineEdit>(*dialog, "edtFileName").setText(QString::fromStdString(fileName));
    Click(*dialog, "btnOK");
  });
  Click(wizard_->ConvertDlg(), "btnSaveConfig");
}

ProgramRun WizardTest::RunSession(const std::string& file) {
  const TestServer server = GetTestServer();
  return RunProgram(FerroxExecutable(),
                    {"session=" + file, "logfile=" + dir_.File("run.log"),
                     "mysql_server=" + server.Host, "mysql_port=" + std::to_string(server.Port),
                     "mysql_username=" + server.User, "mysql_password=" + server.Password},
                    home_.Path() / "cli");
}

}  // namespace ferrox::testing
