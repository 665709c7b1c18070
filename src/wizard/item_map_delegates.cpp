/*
 * Draws the item map grid's special cells. TItemMapDestDelegate paints each destination cell as a
 * drop-down face. When a cell is edited it builds a combo box named after the row, and every
 * change of that box is committed to the model at once; setEditorData blocks signals so that
 * filling the box commits nothing. TButtonCellDelegate paints a push button that either fills the
 * cell or sits at its right edge beside the text. paint and editorEvent both use ButtonRect, so a
 * click counts exactly where the face was drawn, and a press calls the supplied callback with the
 * cell's index.
 */
#include "wizard/item_map_delegates.h"

#include <utility>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>

namespace ferrox {
namespace {

// Falls back to the application's style when the option carries no widget, so painting still works
// without a view.
QStyle& StyleOf(const QStyleOptionViewItem& option) {
  return option.widget ? *option.widget->style() : *QApplication::style();
}

}  // namespace

TItemMapDestDelegate::TItemMapDestDelegate(std::function<QStringList()> choices, QObject* parent)
    : TComboBoxDelegate(std::move(choices), false, parent) {}

void TItemMapDestDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  // The selection's colour first, then a drop-down's face, so a row reads as one line.
  QStyledItemDelegate::paint(painter, option, QModelIndex());
  QStyleOptionComboBox box;
  // A one-pixel inset on every side keeps neighbouring drop-down faces from touching.
  box.rect = option.rect.adjusted(1, 1, -1, -1);
  // State_Enabled is forced so the face never looks disabled, while the selection and focus bits
  // still come from the cell.
  box.state = option.state | QStyle::State_Enabled;
  box.currentText = index.data().toString();
  box.palette = option.palette;
  box.fontMetrics = option.fontMetrics;
  QStyle& style = StyleOf(option);
  // The complex control draws the frame and arrow and the label element draws the text; a full
  // face needs both.
  style.drawComplexControl(QStyle::CC_ComboBox, &box, painter, option.widget);
  style.drawControl(QStyle::CE_ComboBoxLabel, &box, painter, option.widget);
}

QWidget* TItemMapDestDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const {
  auto* box = static_cast<QComboBox*>(TComboBoxDelegate::createEditor(parent, option, index));
  // Column 1 holds the source item, so row 3 with source "orders" gets the editor name
  // cbbDestItem3 and the accessible name "Destination Item of orders".
  const QString source = index.siblingAtColumn(1).data().toString();
  box->setObjectName("cbbDestItem" + QString::number(index.row()));
  box->setAccessibleName("Destination Item of " + source);
  box->setFocusPolicy(Qt::StrongFocus);
  // The view asks an editor for its value only when it closes; a choice is a choice at once.
  auto* self = const_cast<TItemMapDestDelegate*>(this);
  // createEditor is const, but commitData has to be emitted from a non-const delegate, hence the
  // const_cast; the lambda captures the box so the commit names the right editor.
  QObject::connect(box, &QComboBox::currentIndexChanged, self,
                   [self, box] { emit self->commitData(box); });
  return box;
}

void TItemMapDestDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  // Without the blocker, selecting the stored value would fire currentIndexChanged and commit it
  // back as if the user had chosen it.
  const QSignalBlocker quiet(editor);
  TComboBoxDelegate::setEditorData(editor, index);
}

TButtonCellDelegate::TButtonCellDelegate(QString caption,
                                         std::function<void(const QModelIndex&)> onPress,
                                         QObject* parent)
    : QStyledItemDelegate(parent), caption_(std::move(caption)), onPress_(std::move(onPress)) {}

QString TButtonCellDelegate::ButtonText(const QModelIndex& index) const {
  // With an empty caption the button shows the cell's own text.
  return caption_.isEmpty() ? index.data().toString() : caption_;
}

QRect TButtonCellDelegate::ButtonRect(const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
  const QRect cell = option.rect.adjusted(1, 1, -1, -1);
  if (caption_.isEmpty()) return cell;
  // The width is the caption's text advance plus 12 pixels of padding. With an advance of 40 and a
  // cell spanning x 1..99 after the inset, the button is 52 wide and covers x 48..99.
  const int width = option.fontMetrics.horizontalAdvance(ButtonText(index)) + 12;
  return QRect(cell.right() - width + 1, cell.top(), width, cell.height());
}

void TButtonCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  const QRect button = ButtonRect(option, index);
  if (caption_.isEmpty()) {
    // An empty index draws only the background and selection, because the button face carries the
    // text.
    QStyledItemDelegate::paint(painter, option, QModelIndex());
  } else {
    // The cell's own text to the left of its button.
    QStyleOptionViewItem text = option;
    // The text is clipped to end one pixel left of the button. The strip under the button is then
    // painted with an empty index, which gives it the background without a second copy of the
    // text.
    text.rect.setRight(button.left() - 1);
    QStyledItemDelegate::paint(painter, text, index);
    QStyleOptionViewItem rest = option;
    rest.rect.setLeft(button.left());
    QStyledItemDelegate::paint(painter, rest, QModelIndex());
  }
  QStyleOptionButton face;
  face.rect = button;
  face.text = ButtonText(index);
  face.palette = option.palette;
  face.fontMetrics = option.fontMetrics;
  face.state = QStyle::State_Enabled | QStyle::State_Raised;
  // Focus is passed on to the face so a keyboard user sees which button Space will press.
  if (option.state & QStyle::State_HasFocus) face.state |= QStyle::State_HasFocus;
  StyleOf(option).drawControl(QStyle::CE_PushButton, &face, painter, option.widget);
}

QSize TButtonCellDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  // This uses 16 pixels of padding against 12 in ButtonRect, which leaves a little slack around
  // the face.
  const int button = option.fontMetrics.horizontalAdvance(ButtonText(index)) + 16;
  size.setWidth(caption_.isEmpty() ? button : size.width() + button);
  return size;
}

bool TButtonCellDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                      const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
  bool pressed = false;
  if (event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    pressed = mouse->button() == Qt::LeftButton &&
              ButtonRect(option, index).contains(mouse->position().toPoint());
  } else if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Space or Select presses the button wherever the pointer is; for the mouse, only the release
    // of a left click inside ButtonRect counts.
    pressed = key == Qt::Key_Space || key == Qt::Key_Select;
  }
  if (pressed && onPress_) onPress_(index);
  // Returning true consumes the event so the view does not act on it as well; any other event
  // returns false and the view handles it as usual.
  return pressed;
}

}  // namespace ferrox
