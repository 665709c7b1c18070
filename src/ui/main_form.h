#pragma once

#include <QMainWindow>

namespace ferrox {

/// The main window: both sides' object trees on the left, the child windows on the right.
class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;
};

}  // namespace ferrox
