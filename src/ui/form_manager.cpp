/*
 * Implements the main window's form managers on top of a pager of tabbed child windows.
 * TMDIFormManager forwards tab activation, counting and closing to the pager, and
 * TConvertFormManager shows the task list and log viewer. TDBConvertFormManager opens SQL windows
 * for the source or target side, adding each as a child built by NewSqlWindow under a caption. It
 * then loads a file into the window or runs a statement in it. Captions are a prefix plus a file
 * name, a statement, or the lowest free number.
 */
#include "ui/form_manager.h"

#include <QFileInfo>
#include <QTabBar>

#include "ui/log_viewer_form.h"
#include "ui/mdi_pager.h"
#include "ui/message_box.h"
#include "ui/sql_form.h"
#include "ui/task_list_form.h"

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

// The list runs modally and is destroyed when exec returns; the parent argument is ignored.
void TConvertFormManager::ShowTaskList(QWidget*) {
  // Without an owner, as a window of its own that lives for one showing.
  TTaskListForm list;
  list.exec();
}

void TConvertFormManager::ShowLogViewer(QWidget* parent) { ferrox::ShowLogViewer(parent); }

// "/tmp/dump.sql" with prefix "Source" gives "Source dump.sql".
QString TDBConvertFormManager::FileTabCaption(const QString& fileName, const QString& prefix) {
  return prefix + " " + QFileInfo(fileName).fileName();
}

// The pager builds the widget through the factory; with a null side the factory yields nullptr,
// and the callers below test the result before using it.
TSqlForm* TDBConvertFormManager::AddSqlWindow(TDBObjectFactory* side, const QString& caption) {
  QWidget* child = Pager().AddChild(
      [side]() -> QWidget* { return side ? NewSqlWindow(*side) : nullptr; }, caption);
  return static_cast<TSqlForm*>(child);
}

TSqlForm* TDBConvertFormManager::OpenSqlFile(TDBObjectFactory* side, const QString& fileName,
                                             const QString& prefix) {
  TSqlForm* window = AddSqlWindow(side, FileTabCaption(fileName, prefix));
  if (window) window->LoadSqlFile(fileName);
  return window;
}

TSqlForm* TDBConvertFormManager::ShowTableData(TDBObjectFactory* side, const QString& statement,
                                               const QString& prefix) {
  TSqlForm* window = AddSqlWindow(side, prefix + " " + statement);
  if (window) {
    window->SetSqlText(statement);
    // The statement runs as soon as it is placed in the editor.
    window->actRunSqlExecute();
  }
  return window;
}

// With "Source Query 1" and "Source Query 3" open, "Source Query" gets "Source Query 2". The loop
// ends because only finitely many tabs are open.
QString TDBConvertFormManager::NumberedCaption(const QString& caption) const {
  QStringList open;
  for (int tab = 0; tab < Pager().Tabs().count(); ++tab) open << Pager().Tabs().tabText(tab);
  // The lowest number no open tab shows, so windows of one side can be told apart.
  for (int number = 1;; ++number) {
    const QString numbered = caption + " " + QString::number(number);
    if (!open.contains(numbered)) return numbered;
  }
}

TSqlForm* TDBConvertFormManager::NewSourceSqlWindow(const QString& prefix) {
  return AddSqlWindow(source_, NumberedCaption(prefix + " Query"));
}

TSqlForm* TDBConvertFormManager::NewTargetSqlWindow(const QString& prefix) {
  return AddSqlWindow(target_, NumberedCaption(prefix + " Query"));
}

TSqlForm* TDBConvertFormManager::OpenSourceSqlFile(const QString& fileName, const QString& prefix) {
  return OpenSqlFile(source_, fileName, prefix);
}

TSqlForm* TDBConvertFormManager::OpenTargetSqlFile(const QString& fileName, const QString& prefix) {
  return OpenSqlFile(target_, fileName, prefix);
}

TSqlForm* TDBConvertFormManager::ShowSourceTableData(const QString& statement,
                                                     const QString& prefix) {
  return ShowTableData(source_, statement, prefix);
}

TSqlForm* TDBConvertFormManager::ShowTargetTableData(const QString& statement,
                                                     const QString& prefix) {
  return ShowTableData(target_, statement, prefix);
}

}  // namespace ferrox
