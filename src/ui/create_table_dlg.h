#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "db/create_table_dialog.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;

namespace ferrox {

class TSqlMessageForm;

/// "Create Table": the structure of a table before it is created (schema, name, columns and
/// indexes), the statements that will run, and the creation itself on OK, which runs off the
/// UI thread through the creator's executor. Read-only, it only shows a table's structure.
class TCreateTableDlg : public QDialog, public TCreateTableDialog {
  Q_OBJECT

 public:
  explicit TCreateTableDlg(QWidget* parent = nullptr);
  ~TCreateTableDlg() override;

  /// Hides the insert and delete buttons, locks the inputs, and makes OK close without
  /// creating anything.
  void SetReadOnly(bool readOnly);
  bool IsReadOnly() const { return readOnly_; }

  void SetTableCreator(TTableCreator* creator) override;
  void SetDictionary(TDBDictionary* dictionary) override;
  void SetSchema(const std::string& schema) override;
  void SetTableName(const std::string& name) override;
  std::string GetTableName() const override;
  void LoadTableInfo(const TTableInfo& info) override;
  void LoadFieldTypes(const TNameValueList& fieldTypes) override;
  bool ShowModalDialog() override;

  /// True after a successful create; false after Cancel or a failed one.
  bool Created() const { return created_; }
  /// True while the schema list is read or the table is being created.
  bool IsBusy() const { return busy_ > 0; }
  /// The description the grids hold now.
  std::unique_ptr<TTableInfo> ReadGrids() const;
  /// The window that reports what OK did.
  TSqlMessageForm& MessageForm() const { return *messageForm_; }

  void reject() override;

 private:
  QTableWidget* NewGrid(const char* name, const QStringList& titles);
  void AddColumnRow(int row, const QString& name, const QString& type, const QString& value,
                    bool notNull, bool primaryKey, bool autoIncrement);
  void AddIndexRow(int row, const QString& name, const QString& columns, const QString& kind);
  /// Columns and indexes read-only, schema and name editable.
  void LockStructure();
  void InsertRow(QTableWidget& grid);
  void DeleteRow(QTableWidget& grid, const QString& message);
  void ColumnItemChanged(QTableWidgetItem* item);
  void ShowSqlView(bool sql);
  /// Empty when the input can be created; else shows the message and focuses the culprit.
  bool Validate();
  void Fail(const QString& message, QWidget* focus);
  void FailAtCell(const QString& message, QTableWidget& grid, int row, int column);
  void OkClicked();
  void SetBusy(bool busy);
  QString UniqueFieldName(const QString& name, const QStringList& used) const;

  TTableCreator* creator_ = nullptr;
  TDBDictionary* dictionary_ = nullptr;
  bool readOnly_ = false;
  bool created_ = false;
  int busy_ = 0;
  /// What the creator builds from; kept while it runs.
  std::unique_ptr<TTableInfo> tableInfo_;
  std::unique_ptr<TSqlMessageForm> messageForm_;

  QPushButton* okButton_;
  QPushButton* cancelButton_;
  QToolButton* changeView_;
  QWidget* design_;
  QWidget* sqlPanel_;
  QPlainTextEdit* sqlText_;
  QLabel* schemaLabel_;
  QComboBox* schemaBox_;
  QLineEdit* tableName_;
  QTabWidget* pages_;
  QTableWidget* columns_;
  QTableWidget* indexes_;
  QWidget* indexPage_;
  QToolButton* insertColumn_;
  QToolButton* deleteColumn_;
  QToolButton* insertIndex_;
  QToolButton* deleteIndex_;
};

}  // namespace ferrox
