#include "ui/form_manager.h"

#include <QFileInfo>

#include "ui/mdi_pager.h"
#include "ui/message_box.h"

namespace ferrox {

void ShowNotAvailableYet(QWidget* parent, const QString& what) {
  Messages().Information(parent, kProductTitle,
                         "\"" + what +
                             "\" is not available yet in this version of MysqlFerrox. Copies "
                             "run from saved session files on the command line (mysqlferrox "
                             "--help).");
}

void TMDIFormManager::ActivateChild(int tabIndex) { pager_.ActivateChild(tabIndex); }

int TMDIFormManager::GetChildCount() const { return pager_.GetChildCount(); }

void TMDIFormManager::CloseAllChildren() { pager_.CloseAllChildren(); }

void TConvertFormManager::ShowTaskList(QWidget* parent) {
  ShowNotAvailableYet(parent, "Scheduled Tasks");
}

void TConvertFormManager::ShowLogViewer(QWidget* parent) {
  ShowNotAvailableYet(parent, "Show Log");
}

QString TDBConvertFormManager::FileTabCaption(const QString& fileName, const QString& prefix) {
  return prefix + " " + QFileInfo(fileName).fileName();
}

// The SQL window joins in a later version; until then each request says so.
void TDBConvertFormManager::NewSourceSqlWindow(const QString& prefix) {
  ShowNotAvailableYet(nullptr, prefix + " Query");
}

void TDBConvertFormManager::NewTargetSqlWindow(const QString& prefix) {
  ShowNotAvailableYet(nullptr, prefix + " Query");
}

void TDBConvertFormManager::OpenSourceSqlFile(const QString& fileName, const QString& prefix) {
  ShowNotAvailableYet(nullptr, FileTabCaption(fileName, prefix));
}

void TDBConvertFormManager::OpenTargetSqlFile(const QString& fileName, const QString& prefix) {
  ShowNotAvailableYet(nullptr, FileTabCaption(fileName, prefix));
}

void TDBConvertFormManager::ShowSourceTableData(const QString& statement, const QString& prefix) {
  ShowNotAvailableYet(nullptr, prefix + " " + statement);
}

void TDBConvertFormManager::ShowTargetTableData(const QString& statement, const QString& prefix) {
  ShowNotAvailableYet(nullptr, prefix + " " + statement);
}

}  // namespace ferrox
