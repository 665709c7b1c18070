#pragma once

#include <memory>
#include <string>

#include "options/convert_type_options.h"
#include "wizard/ui_package.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace ferrox {

/// Base of the source areas of a one-to-one session.
class TSourceUIPackage : public TPartUIPackage {};

/// The source schema drop-down and its "Show Views" check box.
class TSourceSchemaUIPackage : public TPartUIPackage {
 public:
  void AttachTo(QWidget* page) override;
  QLabel* lblSourceSchema = nullptr;
  QComboBox* cbbSourceSchema = nullptr;
  QCheckBox* chkShowViews = nullptr;
};

/// The source table drop-down.
class TSourceTableUIPackage : public TPartUIPackage {
 public:
  void AttachTo(QWidget* page) override;
  QLabel* lblSourceTable = nullptr;
  QComboBox* cbbSourceTable = nullptr;
};

/// A source table: its schema part and its table part.
class TTableSourceUIPackage : public TSourceUIPackage {
 public:
  void AttachTo(QWidget* page) override;
  TSourceSchemaUIPackage SchemaPart;
  TSourceTableUIPackage TablePart;
};

/// The SQL editor of a query source and its "Show Data" button.
class TSourceQueryUIPackage : public TPartUIPackage {
 public:
  void AttachTo(QWidget* page) override;
  QPlainTextEdit* edtSql = nullptr;
  QPushButton* btnGetFields = nullptr;
};

/// A query source: its query part.
class TQuerySourceUIPackage : public TSourceUIPackage {
 public:
  void AttachTo(QWidget* page) override;
  TSourceQueryUIPackage QueryPart;
};

/// A plain source area (built by name for type + "_Origin") with the grid that previews the
/// source's first rows.
class TShowDataSourceUIPackage : public TSourceUIPackage {
 public:
  /// Builds the inner area of originType through the session object factory.
  explicit TShowDataSourceUIPackage(const std::string& originType);
  ~TShowDataSourceUIPackage() override;
  void AttachTo(QWidget* page) override;
  TSourceUIPackage& Inner() const { return *inner_; }
  QTableWidget* grdData = nullptr;  ///< optional

 private:
  std::unique_ptr<TSourceUIPackage> inner_;
};

/// The source item grid (column 0 the include check box, column 1 the name) and its two
/// selection buttons.
class TSourceItemsUIPackage : public TPartUIPackage {
 public:
  void AttachTo(QWidget* page) override;
  QTableWidget* grdTableList = nullptr;
  QPushButton* btnSelectAll = nullptr;
  QPushButton* btnSelectNone = nullptr;
};

/// The source items of a set chosen in one schema: the schema part and the items part.
class TSchemaChoiceUIPackage : public TPartUIPackage {
 public:
  void AttachTo(QWidget* page) override;
  TSourceSchemaUIPackage SchemaPart;
  TSourceItemsUIPackage ItemsPart;
};

/// The source area of a many-item session: the choice part of the item type, built by name.
class TNItemSourceSetUIPackage : public TPartUIPackage {
 public:
  explicit TNItemSourceSetUIPackage(const std::string& itemType);
  ~TNItemSourceSetUIPackage() override;
  void AttachTo(QWidget* page) override;
  TPartUIPackage& ChoicePart() const { return *choice_; }

 private:
  std::unique_ptr<TPartUIPackage> choice_;
};

/// The target schema drop-down (and, on the schema page, its table list).
class TDestSchemaUIPackage : public TPartUIPackage {
 public:
  void AttachTo(QWidget* page) override;
  QLabel* lblDestSchema = nullptr;
  QComboBox* cbbDestSchema = nullptr;
  QTableWidget* grdTableList = nullptr;  ///< optional
};

/// The target table, its New Table and Refresh Tables buttons, load type and update key.
class TDestTableUIPackage : public TPartUIPackage {
 public:
  void AttachTo(QWidget* page) override;
  QComboBox* cbbDestTable = nullptr;
  QPushButton* btnNewTable = nullptr;
  QPushButton* btnRefreshTables = nullptr;
  QComboBox* cbbLoadType = nullptr;
  QLabel* lblUpdateKey = nullptr;
  QComboBox* cbbUpdateKey = nullptr;
};

/// A target table: its schema part and its table part.
class TTableDestUIPackage : public TPartUIPackage {
 public:
  void AttachTo(QWidget* page) override;
  TDestSchemaUIPackage SchemaPart;
  TDestTableUIPackage TablePart;
};

/// The load type of every table of a many-to-many copy: a radio group of "Replace", "Append"
/// and "Struct Only".
class TDestBatchDBUIPackage : public TPartUIPackage {
 public:
  void AttachTo(QWidget* page) override;
  QLabel* lblSaveType = nullptr;
  QGroupBox* rgConvertType = nullptr;
  /// The views, routines, triggers and events that go along, and the DEFINER choice.
  QCheckBox* cbCopyViews = nullptr;
  QCheckBox* cbCopyRoutines = nullptr;
  QCheckBox* cbCopyTriggers = nullptr;
  QCheckBox* cbCopyEvents = nullptr;
  QComboBox* cbbDefiner = nullptr;
};

/// The target schema of a set and the load type of its tables.
class TSchemaContainUIPackage : public TPartUIPackage {
 public:
  void AttachTo(QWidget* page) override;
  TDestSchemaUIPackage SchemaPart;
  TDestBatchDBUIPackage BatchPart;
};

/// The target area of a many-to-many session: the contain part of the item type, built by name.
class TNItemDestSetUIPackage : public TPartUIPackage {
 public:
  explicit TNItemDestSetUIPackage(const std::string& itemType);
  ~TNItemDestSetUIPackage() override;
  void AttachTo(QWidget* page) override;
  TPartUIPackage& ContainPart() const { return *contain_; }

 private:
  std::unique_ptr<TPartUIPackage> contain_;
};

/// The item map grid of a many-to-many session and its two selection buttons (hidden).
class TItemMapUIPackage : public TPartUIPackage {
 public:
  void AttachTo(QWidget* page) override;
  QTableWidget* grdTables = nullptr;
  QPushButton* btnSelectAll = nullptr;
  QPushButton* btnSelectNone = nullptr;
};

/// The item map of sessions that have none.
class TNullItemMapUIPackage : public TPartUIPackage {};

/// The field-map grid and its two selection buttons.
class TFieldMapUIPackage : public TPartUIPackage {
 public:
  void AttachTo(QWidget* page) override;
  QTableWidget* grdFields = nullptr;
  QPushButton* btnSelectAll = nullptr;
  QPushButton* btnSelectNone = nullptr;
};

/// The summary page's preview of the first rows under the target field names.
class TGridPreviewUIPackage : public TPartUIPackage {
 public:
  void AttachTo(QWidget* page) override;
  QTableWidget* grdPreview = nullptr;
};

/// All rows or a part of them, and the rows to skip.
class TConvertRowsSelectUIPackage : public TPartUIPackage {
 public:
  void AttachTo(QWidget* page) override;
  QComboBox* cbbConvertRows = nullptr;
  QSpinBox* edtConvertRows = nullptr;
  QSpinBox* edtSkipRows = nullptr;
  QLabel* lblSkipRows = nullptr;
};

/// The error limit and the log file.
class TConvertMiscUIPackage : public TPartUIPackage {
 public:
  void AttachTo(QWidget* page) override;
  QSpinBox* edtErrorsToAllow = nullptr;
  QLineEdit* edtLogFile = nullptr;
  QAbstractButton* btnLogFile = nullptr;     ///< optional: chooses the log file
  QCheckBox* chkVerify = nullptr;            ///< optional: verify after copy
  QCheckBox* chkAcceptRounding = nullptr;    ///< optional: accept rounded or cut values
  QLineEdit* edtReportFile = nullptr;        ///< optional: the run's JSON report
  QAbstractButton* btnReportFile = nullptr;  ///< optional: chooses the report file
  QCheckBox* chkFailOnEmpty = nullptr;       ///< optional: an item that wrote nothing fails
  QCheckBox* chkDifferencesOnly = nullptr;   ///< optional: copy only the differences
  QCheckBox* chkCompareOnly = nullptr;       ///< optional: compare only, change nothing
};

/// The execution page's progress, messages and View button.
class TConvertExecuteUIPackage : public TPartUIPackage {
 public:
  void AttachTo(QWidget* page) override;
  QProgressBar* pbConvert = nullptr;
  QLabel* lblMessage = nullptr;
  QLabel* lblNotify = nullptr;
  QLabel* lblPercent = nullptr;
  QPlainTextEdit* memOutput = nullptr;
  QPushButton* btnView = nullptr;
};

/// The execution page of a many-item session: the item's progress and the overall one.
class TNItemConvertExecuteUIPackage : public TConvertExecuteUIPackage {
 public:
  void AttachTo(QWidget* page) override;
  QProgressBar* pbBatch = nullptr;
  QLabel* lblBatchMessage = nullptr;
  QLabel* lblBatchNotify = nullptr;
  QLabel* lblBatchPercent = nullptr;
};

/// The eight areas of a session's wizard, in their fixed order. The wizards attach each area
/// to the page that carries it; AttachTo attaches all of them to one page.
class TConvertUIPackage : public TUIPackage {
 public:
  explicit TConvertUIPackage(const TConvertTypeOptions& typeOptions);
  ~TConvertUIPackage() override;
  void AttachTo(QWidget* page) override;

  TPartUIPackage& SourceArea() const { return *source_; }
  TPartUIPackage& DestArea() const { return *dest_; }
  TPartUIPackage& ItemMapArea() const { return *itemMap_; }
  TPartUIPackage& FieldMapArea() const { return *fieldMap_; }
  TPartUIPackage& PreviewArea() const { return *preview_; }
  TConvertRowsSelectUIPackage& RowsSelectArea() const { return *rowsSelect_; }
  TPartUIPackage& ExecuteArea() const { return *execute_; }
  TConvertMiscUIPackage& MiscArea() const { return *misc_; }

 private:
  std::unique_ptr<TPartUIPackage> source_;
  std::unique_ptr<TPartUIPackage> dest_;
  std::unique_ptr<TPartUIPackage> itemMap_;
  std::unique_ptr<TPartUIPackage> fieldMap_;
  std::unique_ptr<TPartUIPackage> preview_;
  std::unique_ptr<TConvertRowsSelectUIPackage> rowsSelect_;
  std::unique_ptr<TPartUIPackage> execute_;
  std::unique_ptr<TConvertMiscUIPackage> misc_;
};

}  // namespace ferrox
