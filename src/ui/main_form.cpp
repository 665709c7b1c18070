#include "ui/main_form.h"

namespace ferrox {

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName("MainForm");
  setWindowTitle("MysqlFerrox");
}

TMainForm::~TMainForm() = default;

}  // namespace ferrox
