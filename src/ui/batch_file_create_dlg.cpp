/*
 * Gathers the session, log, report and batch file names of a TBatchOptions, writes the batch file
 * through it, then either shows the file or hands it to the task list. Execute calls Prepare to
 * fill the fields from the options and the creator, then runs the dialog modally. OK and Create &
 * Schedule both go through WriteFiles, which copies the trimmed fields back into the options,
 * validates them and sets created_ on success. The logon variant adds one panel per database side
 * above the file rows through HeadLayout, and fills those panels in its ShowOptions override.
 */
#include "ui/batch_file_create_dlg.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "ui/file_dialogs.h"
#include "ui/message_box.h"
#include "ui/task_list_form.h"
#include "ui/text_viewer_form.h"

namespace ferrox {
namespace {

constexpr const char* kTitle = "Create Batch File";

// Tells how a row's browse button asks for a file: the dialog's filter, the suffix added when the
// user types none, and whether it asks for a file to save rather than one to open.
struct FileField {
  const char* Filter;
  const char* Suffix;
  bool Save;
};

// Chooses by the edit's object name; any name not listed, here edtBatchFile, gets the shell-script
// filter.
FileField FieldOf(const QString& name) {
  if (name == "edtSessionFile") {
    return {"Session files (*.uld *.ulq *.ula *.uls);;All files (*)", "", false};
  }
  if (name == "edtLogFile") return {"Log files (*.log);;All files (*)", "log", true};
  if (name == "edtReportFile") return {"JSON files (*.json);;All files (*)", "json", true};
  return {"Shell scripts (*.sh);;All files (*)", "sh", true};
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TBatchFileCreateDlg::TBatchFileCreateDlg(QWidget* parent)
    : QDialog(parent), taskList_(std::make_unique<TTaskListForm>(nullptr, this)) {
  setObjectName("BatchFileCreateDlg");
  setWindowTitle(kTitle);
  // head_ is made without a parent and handed to the main layout below; subclasses fill it through
  // HeadLayout in their constructors, which run after this one.
  head_ = new QVBoxLayout;

  auto* files = new QGridLayout;
  edtSessionFile_ = AddFileRow(*files, "edtSessionFile", "Session File", 0);
  edtLogFile_ = AddFileRow(*files, "edtLogFile", "Log File", 1);
  edtReportFile_ = AddFileRow(*files, "edtReportFile", "Report File", 2);
  edtReportFile_->setToolTip("A JSON report of each run; empty: none");
  edtBatchFile_ = AddFileRow(*files, "edtBatchFile", "Batch File", 3);
  files->setColumnStretch(1, 1);
  // The label is found by the name AddFileRow gave it ("lbl" + "SessionFile"), because Prepare
  // later sets its text from the creator.
  lblSessionFile_ = findChild<QLabel*>("lblSessionFile");

  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("btnOK");
  ok->setDefault(true);
  // The doubled ampersand shows one "&" instead of marking a shortcut key.
  auto* schedule = new QPushButton("Create && Schedule Task", this);
  schedule->setObjectName("btnSchedule");
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("btnCancel");
  connect(ok, &QPushButton::clicked, this, &TBatchFileCreateDlg::Ok);
  connect(schedule, &QPushButton::clicked, this, &TBatchFileCreateDlg::CreateAndSchedule);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(schedule);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(head_);
  layout->addLayout(files);
  layout->addLayout(buttons);
  setMinimumWidth(620);
}

TBatchFileCreateDlg::~TBatchFileCreateDlg() = default;

QLineEdit* TBatchFileCreateDlg::AddFileRow(QGridLayout& files, const char* name,
                                           const QString& caption, int row) {
  // Drops the three-letter prefix: "edtLogFile" gives "LogFile", so the label is named
  // "lblLogFile" and the button "btnLogFile".
  const QString base = QString(name).mid(3);
  auto* edit = new QLineEdit(this);
  edit->setObjectName(name);
  edit->setAccessibleName(caption);
  auto* label = new QLabel(caption, this);
  label->setObjectName("lbl" + base);
  label->setBuddy(edit);
  auto* browse = new QToolButton(this);
  browse->setObjectName("btn" + base);
  browse->setText("...");
  browse->setAccessibleName("Choose the " + caption);
  // The lambda captures this row's edit, so each browse button fills its own field.
  connect(browse, &QToolButton::clicked, this, [this, edit] { Browse(edit); });
  files.addWidget(label, row, 0);
  files.addWidget(edit, row, 1);
  files.addWidget(browse, row, 2);
  return edit;
}

void TBatchFileCreateDlg::Browse(QLineEdit* edit) {
  const FileField field = FieldOf(edit->objectName());
  // The edit's accessible name (its caption, or the creator's session-file label) becomes the
  // question's caption, and its current text the starting path.
  const TFileQuestion question{.Caption = edit->accessibleName(),
                               .StartPath = edit->text(),
                               .Filter = field.Filter,
                               .DefaultSuffix = field.Suffix};
  const QString chosen = field.Save ? FileDialogs().SaveFileName(this, question)
                                    : FileDialogs().OpenFileName(this, question);
  // A cancelled file dialog returns empty text and leaves the field unchanged.
  if (!chosen.isEmpty()) edit->setText(chosen);
}

void TBatchFileCreateDlg::Prepare(TBatchFileCreator& creator, TBatchOptions& options) {
  // The options are kept by pointer, because WriteFiles later writes the fields into them; they
  // must outlive the dialog's run.
  options_ = &options;
  lblSessionFile_->setText(Text(creator.SessionFileLabel()));
  edtSessionFile_->setAccessibleName(Text(creator.SessionFileLabel()));
  edtSessionFile_->setText(Text(options.SessionFile));
  edtLogFile_->setText(Text(options.LogFile));
  edtReportFile_->setText(Text(options.ReportFile));
  edtBatchFile_->setText(Text(options.BatchFile));
  ShowOptions(options);
}

bool TBatchFileCreateDlg::Execute(TBatchFileCreator& creator, TBatchOptions& options) {
  Prepare(creator, options);
  exec();
  // created_, not exec's result, tells whether a batch file was written.
  return created_;
}

// The base dialog shows nothing beyond the file names.
void TBatchFileCreateDlg::ShowOptions(TBatchOptions&) {}

bool TBatchFileCreateDlg::WriteFiles() {
  // Fields are copied back trimmed before validation, so the options hold what was typed even when
  // validation or the write fails.
  options_->SessionFile = edtSessionFile_->text().trimmed().toStdString();
  options_->LogFile = edtLogFile_->text().trimmed().toStdString();
  options_->ReportFile = edtReportFile_->text().trimmed().toStdString();
  options_->BatchFile = edtBatchFile_->text().trimmed().toStdString();
  // A validation failure shows the options' own message as a warning, and the dialog stays open
  // for another try.
  if (!options_->Validate()) {
    Messages().Warning(this, kTitle, Text(options_->ErrorMessage));
    return false;
  }
  try {
    // An exception from writing shows as an error, leaves created_ false and keeps the dialog
    // open.
    options_->CreateBatchFile();
  } catch (const std::exception& error) {
    Messages().Error(this, kTitle, QString::fromUtf8(error.what()));
    return false;
  }
  created_ = true;
  return true;
}

void TBatchFileCreateDlg::Ok() {
  if (!WriteFiles()) return;
  Messages().Information(this, kTitle, "File " + Text(options_->BatchFile) + " Created.");
  // The dialog is accepted first, and the viewer then opens under the dialog's parent.
  accept();
  // The program's own viewer: the desktop's opener may run a script instead of showing it.
  TTextViewerForm::ShowFile(parentWidget(), Text(options_->BatchFile));
}

void TBatchFileCreateDlg::CreateAndSchedule() {
  if (!WriteFiles()) return;
  // A relative batch file name is made absolute against the current folder before the task list
  // gets it.
  taskList_->AddTaskForFile(QFileInfo(Text(options_->BatchFile)).absoluteFilePath());
  taskList_->exec();
  // The dialog is accepted only after the task list has closed, whatever the user did there.
  accept();
}

TLogonBatchFileCreateDlg::TLogonBatchFileCreateDlg(QWidget* parent) : TBatchFileCreateDlg(parent) {
  setObjectName("LogonBatchFileCreateDlg");
  // Builds one framed panel with a bold kind label and a wrapping, selectable parameters label,
  // adds the panel to the head layout and returns both labels.
  auto addSide = [this](const char* panel, const char* kind, const char* params) {
    auto* group = new QFrame(this);
    group->setObjectName(panel);
    group->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(group);
    auto* kindLabel = new QLabel(group);
    kindLabel->setObjectName(kind);
    QFont bold = kindLabel->font();
    bold.setBold(true);
    kindLabel->setFont(bold);
    auto* paramsLabel = new QLabel(group);
    paramsLabel->setObjectName(params);
    paramsLabel->setWordWrap(true);
    paramsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(kindLabel);
    layout->addWidget(paramsLabel);
    layout->addStretch();
    // HeadLayout can be used here because the base constructor has already made head_.
    HeadLayout().addWidget(group);
    return std::pair{kindLabel, paramsLabel};
  };
  std::tie(lblSourceKind_, lblSourceParams_) =
      addSide("pnlSource", "lblSourceKind", "lblSourceParams");
  std::tie(lblTargetKind_, lblTargetParams_) =
      addSide("pnlTarget", "lblTargetKind", "lblTargetParams");
}

void TLogonBatchFileCreateDlg::ShowOptions(TBatchOptions& options) {
  // Only logon options have sides to show; for other options the panels stay empty.
  auto* logon = dynamic_cast<TLogonBatchOptions*>(&options);
  if (logon == nullptr) return;
  lblSourceKind_->setText(Text(logon->GetSourceTitle()));
  lblSourceParams_->setText(Text(logon->GetSourceParams()).trimmed());
  lblTargetKind_->setText(Text(logon->GetTargetTitle()));
  lblTargetParams_->setText(Text(logon->GetTargetParams()).trimmed());
}

}  // namespace ferrox
