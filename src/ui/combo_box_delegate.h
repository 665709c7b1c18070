#pragma once

#include <functional>

#include <QStringList>
#include <QStyledItemDelegate>

namespace ferrox {

/// Edits the cells of a grid column with a drop-down. The choices are asked for each time an
/// editor opens, so they may change with the grid's content; an editable drop-down also takes
/// text that is not among them.
class TComboBoxDelegate : public QStyledItemDelegate {
 public:
  TComboBoxDelegate(std::function<QStringList()> choices, bool editable, QObject* parent);
  /// Fixed choices (SetItems replaces them).
  TComboBoxDelegate(QStringList items, bool editable, QObject* parent);

  void SetItems(QStringList items);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex&) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;

 private:
  std::function<QStringList()> choices_;
  bool editable_;
};

}  // namespace ferrox
