/*
 * Prepares batch options through the subclass's CreateOptions and sets the session parameter to
 * "task" when KindWord says so. It can also preset the file names from a session file. The options
 * then go to a dialog created by its registered class name. They live only for the call and are
 * destroyed once the dialog returns.
 */
#include "batch/batch_file_creator.h"

#include <utility>

#include "base/text.h"

namespace ferrox {

TBatchFileCreator::TBatchFileCreator(TDBLogonOption* sourceOptions, TDBLogonOption* targetOptions,
                                     std::string exeName)
    : sourceOptions_(sourceOptions), targetOptions_(targetOptions), exeName_(std::move(exeName)) {}

TBatchFileCreator::~TBatchFileCreator() = default;

bool TBatchFileCreator::CreateBatchFile() {
  const auto options = NewBatchOptions();
  return ShowDialog(*options);
}

bool TBatchFileCreator::CreateBatchFile(const std::string& sessionFile) {
  const auto options = NewBatchOptions(sessionFile);
  return ShowDialog(*options);
}

std::unique_ptr<TBatchOptions> TBatchFileCreator::NewBatchOptions() const {
  auto options = CreateOptions();
  if (IsTaskKind()) options->SessionParamName = "task";
  return options;
}

std::unique_ptr<TBatchOptions> TBatchFileCreator::NewBatchOptions(
    const std::string& sessionFile) const {
  // Starting from the plain options keeps the task parameter; AssignSessionFile then turns
  // "/d/a.ses" into "/d/a.log", "/d/a.json" and "/d/a.sh".
  auto options = NewBatchOptions();
  options->AssignSessionFile(sessionFile);
  return options;
}

bool TBatchFileCreator::IsTaskKind() const { return LowerCase(KindWord) == "task"; }

std::string TBatchFileCreator::SessionFileLabel() const {
  return IsTaskKind() ? "Task File" : "Session File";
}

bool TBatchFileCreator::ShowDialog(TBatchOptions& options) {
  // CreateObjectAs throws when the name is not registered or the created object is not a
  // TBatchFileCreateDialog.
  auto dialog = TRttiUtil::CreateObjectAs<TBatchFileCreateDialog>(DialogClassName());
  return dialog->Execute(*this, options);
}

std::unique_ptr<TBatchOptions> TLogonBatchFileCreator::CreateOptions() const {
  return std::make_unique<TLogonBatchOptions>(SourceOptions(), TargetOptions(), ExeName());
}

std::string TLogonBatchFileCreator::DialogClassName() const {
  return TRttiUtil::QualifiedNameOf("TLogonBatchFileCreateDlg");
}

}  // namespace ferrox
