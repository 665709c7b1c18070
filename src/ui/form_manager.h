#pragma once

#include <QString>
#include <string>

class QWidget;

namespace ferrox {

class TDBObjectFactory;
class TMDIPager;
class TSqlForm;

/// What the main window's commands ask of its child windows.
class TFormManager {
 public:
  virtual ~TFormManager() = default;
  virtual void ActivateChild(int tabIndex) = 0;
  virtual int GetChildCount() const = 0;
  virtual void CloseAllChildren() = 0;
};

/// Child windows in an MDI area, through its pager.
class TMDIFormManager : public TFormManager {
 public:
  explicit TMDIFormManager(TMDIPager& pager) : pager_(pager) {}
  void ActivateChild(int tabIndex) override;
  int GetChildCount() const override;
  void CloseAllChildren() override;
  TMDIPager& Pager() const { return pager_; }

 private:
  TMDIPager& pager_;
};

/// Adds the windows of a converter: the scheduled-task list and the log viewer.
class TConvertFormManager : public TMDIFormManager {
 public:
  using TMDIFormManager::TMDIFormManager;
  void ShowTaskList(QWidget* parent);
  void ShowLogViewer(QWidget* parent);
};

/// Adds the child windows of a converter between two databases, each tied to one side: SQL
/// windows, SQL files and table data.
class TDBConvertFormManager : public TConvertFormManager {
 public:
  TDBConvertFormManager(TMDIPager& pager, TDBObjectFactory* source, TDBObjectFactory* target)
      : TConvertFormManager(pager), source_(source), target_(target) {}

  TSqlForm* NewSourceSqlWindow(const QString& prefix);
  TSqlForm* NewTargetSqlWindow(const QString& prefix);
  TSqlForm* OpenSourceSqlFile(const QString& fileName, const QString& prefix);
  TSqlForm* OpenTargetSqlFile(const QString& fileName, const QString& prefix);
  TSqlForm* ShowSourceTableData(const QString& statement, const QString& prefix);
  TSqlForm* ShowTargetTableData(const QString& statement, const QString& prefix);

  /// The tab caption of a file opened in a new SQL window: prefix, a blank, the file's name.
  static QString FileTabCaption(const QString& fileName, const QString& prefix);
  /// The caption, a blank and the lowest number (from 1) that no open tab's caption has.
  QString NumberedCaption(const QString& caption) const;

 private:
  /// A new SQL window of the side under a tab of that caption; null when it could not be made.
  TSqlForm* AddSqlWindow(TDBObjectFactory* side, const QString& caption);
  TSqlForm* OpenSqlFile(TDBObjectFactory* side, const QString& fileName, const QString& prefix);
  TSqlForm* ShowTableData(TDBObjectFactory* side, const QString& statement, const QString& prefix);

  TDBObjectFactory* source_;
  TDBObjectFactory* target_;
};

/// Tells the user that a window of a later version is not part of this one yet.
void ShowNotAvailableYet(QWidget* parent, const QString& what);

}  // namespace ferrox
