#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QStringList>

#include "wizard/data_convert_controller.h"

class QTableWidget;

namespace ferrox {

class TDestOptions;
class TFieldMapUIPackage;
class TSourceOptions;

/// The field-map grid: per source column whether it is copied, the target field it goes to,
/// its value format and its null-if text.
class TFieldMapView : public TDataConvertView {
 public:
  enum Column { kInclude = 0, kSource = 1, kDest = 2, kFormat = 3, kNullIf = 4 };

  /// showNullIf false hides the "NULLIF" column.
  TFieldMapView(TFieldMapUIPackage& area, bool showNullIf);

  int RowCount() const;
  void SetRowCount(int rows);
  bool Include(int row) const;
  void SetInclude(int row, bool include);
  std::string Source(int row) const;
  void SetSource(int row, const std::string& name);
  std::string DestField(int row) const;
  /// A name not among the choices selects nothing.
  void SetDestField(int row, const std::string& name);
  std::string Format(int row) const;
  void SetFormat(int row, const std::string& format);
  std::string NullIf(int row) const;
  void SetNullIf(int row, const std::string& text);
  void SetDestChoices(const std::vector<std::string>& names);
  const QStringList& DestChoices() const { return choices_; }
  /// An empty list hides the format column.
  void SetFormatChoices(const std::vector<std::string>& formats);
  /// A target field was chosen in a row by the user (not while loading).
  std::function<void(int row)> OnDestFieldChosen;
  void SelectAll(bool include);
  bool ValidateView() override;

  QTableWidget& Grid() const { return grid_; }

 private:
  std::string Text(int row, int column) const;
  void SetText(int row, int column, const std::string& text);
  bool Fail(int row, const QString& message);

  QTableWidget& grid_;
  QStringList choices_;
  QStringList formatChoices_;
};

/// Base of the field-map controllers: the source and target options of one copy item.
class TFieldMapController : public TDataConvertController {
 public:
  virtual void SetDestOptions(TDestOptions* dest) { dest_ = dest; }
  void SetSourceOptions(TSourceOptions* source) { source_ = source; }
  virtual void SourceChanged() {}
  virtual void DestChanged() {}

 protected:
  TSourceOptions* source_ = nullptr;
  TDestOptions* dest_ = nullptr;
};

/// The field map of a target table: rebuilt and mapped by name whenever the source or the
/// target changes, saved into the source's column selection and the target's field list.
class TTableFieldMapController : public TFieldMapController {
 public:
  void InitUI() override;
  void DoSaveSessionOptions() override;
  void DoLoadSessionOptions() override;
  bool DoValidate() override;
  void SourceChanged() override;
  void DestChanged() override;

  void FillSourceColumns();
  void FillDestFields();
  /// The format column offers the target's date formats; hidden when it has none.
  void FillFormatChoices();
  /// The format of a row's source values for a date field of the target; empty otherwise.
  std::string DetectFormat(const std::string& field, int row);
  /// Pairs every row with a target field by name (see AutoMapFields).
  void AutoMap();
  /// Fills the rows and the target's choices afresh and maps them by name.
  void Rebuild();
  TFieldMapView* FieldMapView() const;

 private:
  /// Rebuilds and maps the rows by name unless they already pair these source columns with
  /// these target fields: a change elsewhere (the load type, the update key) keeps the pairs
  /// the user made.
  void Remap();

  std::vector<std::string> shownSources_;
  std::vector<std::string> shownTargets_;
};

/// The field map of targets that have none of their own (a set of tables).
class TNullFieldMapController : public TFieldMapController {};

}  // namespace ferrox
