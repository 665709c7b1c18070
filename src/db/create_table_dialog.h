#pragma once

#include <string>

#include "base/rtti_util.h"

namespace ferrox {

class TDBDictionary;
class TNameValueList;
class TTableCreator;
struct TTableInfo;

/// The create-table dialog as table creation drives it. The window registers its dialog under
/// kCreateTableDialogClass, so the core opens it by name and never includes a window header.
class TCreateTableDialog : public TObject {
 public:
  /// The creator whose column types the dialog offers and which creates the table; not owned.
  virtual void SetTableCreator(TTableCreator* creator) = 0;
  /// The side's dictionary: the schema choices; not owned.
  virtual void SetDictionary(TDBDictionary* dictionary) = 0;
  virtual void SetSchema(const std::string& schema) = 0;
  /// The name as the creator cleans it.
  virtual void SetTableName(const std::string& name) = 0;
  virtual std::string GetTableName() const = 0;
  /// Fills the columns and indexes from a description.
  virtual void LoadTableInfo(const TTableInfo& info) = 0;
  /// Fills the columns from column=type lines, every flag cleared.
  virtual void LoadFieldTypes(const TNameValueList& fieldTypes) = 0;
  /// Shows the dialog modally; true when the table was created.
  virtual bool ShowModalDialog() = 0;
};

/// The class name the window registers its create-table dialog under.
inline const char* const kCreateTableDialogClass = "UCreateTableDlg.TCreateTableDlg";

}  // namespace ferrox
