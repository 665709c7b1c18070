/*
 * Gives a grid column a drop-down editor whose list comes from a stored function, called each time
 * an editor opens. SetItems swaps that function for one that returns a captured copy of a fixed
 * list. The editor shows the cell's text when it opens and writes its current text back on commit.
 */
#include "ui/combo_box_delegate.h"

#include <QComboBox>
#include <utility>

namespace ferrox {

TComboBoxDelegate::TComboBoxDelegate(std::function<QStringList()> choices, bool editable,
                                     QObject* parent)
    : QStyledItemDelegate(parent), choices_(std::move(choices)), editable_(editable) {}

TComboBoxDelegate::TComboBoxDelegate(QStringList items, bool editable, QObject* parent)
    : TComboBoxDelegate([] { return QStringList(); }, editable, parent) {
  SetItems(std::move(items));
}

void TComboBoxDelegate::SetItems(QStringList items) {
  // The lambda owns the moved list, so each later call returns that same list until SetItems runs
  // again.
  choices_ = [items = std::move(items)] { return items; };
}

QWidget* TComboBoxDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex&) const {
  auto* box = new QComboBox(parent);
  box->setEditable(editable_);
  box->addItems(choices_());
  return box;
}

void TComboBoxDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* box = static_cast<QComboBox*>(editor);
  const QString text = index.data().toString();
  // A fixed list shows nothing chosen for a value it does not hold.
  if (box->isEditable()) {
    box->setCurrentText(text);
  } else {
    box->setCurrentIndex(box->findText(text));
  }
}

void TComboBoxDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const {
  // For a fixed list left with no current item, currentText is empty, so the cell is written back
  // as empty text.
  model->setData(index, static_cast<QComboBox*>(editor)->currentText());
}

}  // namespace ferrox
