/*
 * Checks and completes the file name for a saved session, shows the Save Session dialog, and saves
 * through TTaskSession. TSessionManager drives the flow. SaveIfWanted only asks the question
 * through TSessionSaver. SaveAs runs the dialog, whose OK button checks the name with
 * CheckSessionFileName before accepting; it then saves and may pass the file to the batch file
 * creator. Whether a save happened is judged by the session file existing afterwards.
 */
#include "wizard/session_saver.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "app/app.h"
#include "batch/batch_file_creator.h"
#include "options/task_session.h"
#include "platform/special_folders.h"
#include "ui/file_dialogs.h"
#include "ui/message_box.h"

namespace ferrox {
namespace {

namespace fs = std::filesystem;

QString Q(const std::string& text) { return QString::fromStdString(text); }

std::string BlanksToUnderscores(std::string name) {
  for (char& c : name) {
    if (c == ' ') c = '_';
  }
  return name;
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  // Example: "  a b \n" becomes "a b". A string made only of blanks and line breaks becomes "".
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Creating the file proves that it can be written; the platform's reason when it cannot. The
// proof is removed again: a file there would look like an earlier session to back up.
std::string TryCreate(const std::string& fileName) {
  std::ofstream file(fileName);
  // One newline is written and the stream closed. Checking fail() after close means a failed flush
  // also counts as a failed write.
  const bool written = file && (file << "\n") && (file.close(), !file.fail());
  const std::string reason =
      written ? std::string() : std::error_code(errno, std::generic_category()).message();
  std::error_code ignored;
  // The removal runs whether or not the write succeeded, and any error from the removal is
  // dropped.
  fs::remove(fileName, ignored);
  return reason;
}

}  // namespace

TSessionFileCheck CheckSessionFileName(const std::string& typed, const std::string& defaultExt) {
  TSessionFileCheck check;
  std::string name = Trimmed(typed);
  if (name.empty()) {
    check.Error = "Please choose/enter Session file.";
    return check;
  }
  // The filename part equals the whole string only when there is no folder. Example: "my session"
  // with defaultExt "ses" becomes the path from GetDocumentsSubFolder followed by
  // "my_session.ses".
  if (fs::path(name).filename().string() == name) {
    name = GetDocumentsSubFolder("MysqlFerrox") + BlanksToUnderscores(name);
  }
  if (!fs::path(name).has_extension()) name += "." + defaultExt;
  check.FileName = name;
  // An existing file is accepted without the write test, because TryCreate would overwrite it and
  // then delete it.
  if (fs::exists(name)) return check;
  const std::string reason = TryCreate(name);
  if (!reason.empty()) {
    check.Error =
        "Can not create Session file \"" + name + "\": " + reason + ", please select another file.";
  }
  return check;
}

TSessionSaveDlg::TSessionSaveDlg(const TTaskSession& session, QWidget* parent)
    : QDialog(parent), session_(session) {
  setObjectName("SessionSaveDlg");
  setWindowTitle("Save Session");
  std::string description = session.DescribeSession();
  // Line breaks become two spaces so the description reads as one line in the label. The search
  // resumes at the replaced spot, which now holds a space. Example: "a\nb" becomes "a  b".
  for (size_t at = description.find('\n'); at != std::string::npos;
       at = description.find('\n', at)) {
    description.replace(at, 1, "  ");
  }
  auto* lblDescription = new QLabel(Q("Save Session (" + description + ")"), this);
  lblDescription->setObjectName("lblDescription");
  lblDescription->setWordWrap(true);

  auto* lblFileName = new QLabel("Session File", this);
  edtFileName_ = new QLineEdit(Q(session.SessionFileName()), this);
  edtFileName_->setObjectName("edtFileName");
  edtFileName_->setMinimumWidth(420);
  lblFileName->setBuddy(edtFileName_);
  auto* btnBrowse = new QToolButton(this);
  btnBrowse->setObjectName("btnBrowse");
  btnBrowse->setText("...");
  btnBrowse->setToolTip("Choose the session file");
  connect(btnBrowse, &QToolButton::clicked, this, &TSessionSaveDlg::Browse);

  auto* buttons = new QDialogButtonBox(this);
  auto* btnOK = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  // "&&" shows one literal "&" in the button text instead of marking a shortcut key.
  auto* btnBatch = buttons->addButton("Save && Make Batch File", QDialogButtonBox::ActionRole);
  btnBatch->setObjectName("btnSaveAndMakeBatch");
  auto* btnCancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
  btnCancel->setObjectName("btnCancel");
  connect(btnOK, &QPushButton::clicked, this, [this] { Accept(false); });
  connect(btnBatch, &QPushButton::clicked, this, [this] { Accept(true); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QGridLayout(this);
  layout->addWidget(lblDescription, 0, 0, 1, 3);
  layout->addWidget(lblFileName, 1, 0);
  layout->addWidget(edtFileName_, 1, 1);
  layout->addWidget(btnBrowse, 1, 2);
  layout->addWidget(buttons, 2, 0, 1, 3);
  layout->setColumnStretch(1, 1);
}

std::string TSessionSaveDlg::FileName() const { return edtFileName_->text().toStdString(); }

void TSessionSaveDlg::Browse() {
  const QString chosen =
      FileDialogs().SaveFileName(this, {.Caption = "Save Session",
                                        .StartPath = edtFileName_->text(),
                                        .Filter = Q(session_.Filter()).section('|', 0, 0),
                                        .DefaultSuffix = Q(session_.DefaultExt())});
  if (!chosen.isEmpty()) edtFileName_->setText(chosen);
}

void TSessionSaveDlg::Accept(bool batchFileWanted) {
  const TSessionFileCheck check = CheckSessionFileName(FileName(), session_.DefaultExt());
  // The completed name is written back even when the check fails, so the field shows the name the
  // warning is about.
  if (!check.FileName.empty()) edtFileName_->setText(Q(check.FileName));
  if (!check.Error.empty()) {
    Messages().Warning(this, kProductTitle, Q(check.Error));
    edtFileName_->setFocus();
    return;
  }
  batchFileWanted_ = batchFileWanted;
  accept();
}

bool TSessionSaver::AskSave() {
  if (session_.IsBlank() || !session_.IsChanged()) return false;
  return Messages().Question(nullptr, kProductTitle,
                             Q("Save changed session now?\n" + session_.DescribeSession()));
}

bool TSessionSaver::ShowSaveDialog() {
  TSessionSaveDlg dialog(session_, QApplication::activeWindow());
  // Cancel leaves the session unsaved and leaves batchFileWanted_ as it was.
  if (dialog.exec() != QDialog::Accepted) return false;
  batchFileWanted_ = dialog.BatchFileWanted();
  session_.SaveToFile(dialog.FileName());
  return true;
}

TSessionManager TSessionManager::ForApplication() {
  TBatchFileCreator* creator = nullptr;
  if (TApp::HasInstance()) {
    // The creator stays null when there is no application instance or it is not a TConvertApp.
    // SaveAs then makes no batch file.
    if (auto* app = dynamic_cast<TConvertApp*>(&TApp::Instance())) {
      creator = app->BatchFileCreator();
    }
  }
  return TSessionManager(creator);
}

bool TSessionManager::SaveIfWanted(TTaskSession& session) {
  return TSessionSaver(session).AskSave();
}

bool TSessionManager::SaveAs(TTaskSession& session) {
  TSessionSaver saver(session);
  saver.ShowSaveDialog();
  const std::string& fileName = session.SessionFileName();
  // Success is judged by the file existing after the dialog, not by the dialog's result. If the
  // session already names a file that exists, a cancelled dialog still returns true.
  const bool saved = !fileName.empty() && fs::exists(fileName);
  if (saved && saver.BatchFileWanted() && creator_) creator_->CreateBatchFile(fileName);
  return saved;
}

}  // namespace ferrox
