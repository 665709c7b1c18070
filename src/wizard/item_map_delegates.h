#pragma once

#include <functional>

#include <QString>
#include <QStyledItemDelegate>

#include "ui/combo_box_delegate.h"

namespace ferrox {

/// The item map's "Destination Item" cells: drawn as drop-downs, edited by a drop-down of the
/// offered tables that is named after its row and source item, and whose choice goes into the
/// cell at once (so a choice counts even while the drop-down is still open).
class TItemMapDestDelegate : public TComboBoxDelegate {
 public:
  TItemMapDestDelegate(std::function<QStringList()> choices, QObject* parent);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  /// Showing the cell's value is no choice of the user's: nothing goes back into the cell.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
};

/// A cell that works as a button: drawn as one (alone, or at the right of the cell's own text),
/// pressed by a click on it or by Space on the current cell. Its screen-reader text is the
/// cell's, so a grid of thousands of rows holds no widget per row.
class TButtonCellDelegate : public QStyledItemDelegate {
 public:
  /// caption empty: the button fills the cell and shows the cell's text; else a small button of
  /// that caption beside the text.
  TButtonCellDelegate(QString caption, std::function<void(const QModelIndex&)> onPress,
                      QObject* parent);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  /// Where the button is drawn within a cell.
  QRect ButtonRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;

 protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 private:
  QString ButtonText(const QModelIndex& index) const;

  QString caption_;
  std::function<void(const QModelIndex&)> onPress_;
};

}  // namespace ferrox
