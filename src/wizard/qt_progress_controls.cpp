/*
 * Adapts the core's progress bar, label and memo interfaces to Qt widgets, so the calls may come
 * from a worker thread. Each setter first records its value where the core reads it back, then
 * posts the widget change through OnUiThread.
 */
#include "wizard/qt_progress_controls.h"

#include <QLabel>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>

namespace ferrox {
namespace {

// The progress bar's range is an int: large counts are scaled down.
int Scaled(long long value, long long max) {
  // Example: a max of 5,000,000,000 gives the divisor 5,000,000,000 / 2,147,483,647 + 1 = 3. The
  // bar's maximum becomes 1,666,666,666, and positions shrink by the same 3.
  if (max <= 0x7fffffff) return static_cast<int>(value);
  return static_cast<int>(value / (max / 0x7fffffff + 1));
}

template <class Widget, class Call>
void OnUiThread(const QPointer<Widget>& widget, Call call) {
  // The pointer is checked before posting and again inside the call, because the widget can be
  // destroyed while the call waits in the queue.
  if (!widget) return;
  QMetaObject::invokeMethod(
      widget.data(),
      [widget, call] {
        if (widget) call(*widget);
      },
      Qt::AutoConnection);
}

}  // namespace

void TQtProgressBarControl::SetMax(long long max) {
  max_ = max;
  OnUiThread(bar_, [max](QProgressBar& bar) { bar.setMaximum(Scaled(max, max)); });
}

void TQtProgressBarControl::SetPosition(long long position) {
  position_ = position;
  const long long max = max_;
  OnUiThread(bar_, [position, max](QProgressBar& bar) {
    bar.setValue(std::min(Scaled(position, max), bar.maximum()));
  });
}

void TQtLabelControl::SetText(const std::string& text) {
  {
    std::lock_guard lock(mutex_);
    text_ = text;
  }
  const QString value = QString::fromStdString(text);
  OnUiThread(label_, [value](QLabel& label) { label.setText(value); });
}

void TQtLabelControl::SetHint(const std::string& hint) {
  const QString value = QString::fromStdString(hint);
  OnUiThread(label_, [value](QLabel& label) { label.setToolTip(value); });
}

std::string TQtLabelControl::Text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

void TQtMemoControl::Clear() {
  OnUiThread(memo_, [](QPlainTextEdit& memo) { memo.clear(); });
}

void TQtMemoControl::AddLine(const std::string& line) {
  const QString value = QString::fromStdString(line);
  OnUiThread(memo_, [value](QPlainTextEdit& memo) { memo.appendPlainText(value); });
}

}  // namespace ferrox
