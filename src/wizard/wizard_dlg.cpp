/*
 * Builds the wizard's page dialogs in code. The base page has the step list, a work area and a
 * Back / Next / Cancel bar; the summary page adds a read-only summary text, and the execution page
 * adds its own buttons and an output memo. Button clicks call the page's bound std::function
 * events through Guarded, so an exception becomes an error message. The execution page switches
 * its buttons between running and idle states and refuses to close while a run is going and Stop
 * has not been pressed.
 */
#include "wizard/wizard_dlg.h"

#include <exception>

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/convert_session.h"
#include "ui/message_box.h"

namespace ferrox {
namespace {

// A page event runs inside Qt's event handling, which no exception may cross: a failure is
// shown as the application shows any error, and the page stays as it is.
void Guarded(const std::function<void()>& event) {
  // An unbound event does nothing.
  if (!event) return;
  try {
    event();
  } catch (const std::exception& error) {
    // Only std::exception is caught; the message goes to whichever window is active.
    Messages().Error(QApplication::activeWindow(), kProductTitle, QString::fromUtf8(error.what()));
  }
}

}  // namespace

TWizardDlg::TWizardDlg(QWidget* parent) : QDialog(parent) {
  // Application modal: the application's other windows take no input while a page is open.
  setWindowModality(Qt::ApplicationModal);
  resize(760, 520);
  auto* outer = new QVBoxLayout(this);
  auto* body = new QHBoxLayout();
  outer->addLayout(body, 1);

  wimg1_ = new QListWidget(this);
  wimg1_->setObjectName("wimg1");
  wimg1_->setFixedWidth(137);
  wimg1_->setFocusPolicy(Qt::NoFocus);
  // The panel only shows the steps; the current one is marked by its bold font, not by selection.
  wimg1_->setSelectionMode(QAbstractItemView::NoSelection);
  wimg1_->setStyleSheet("QListWidget { background: #1f4e79; color: white; }");
  wimg1_->setAccessibleName("Steps");
  body->addWidget(wimg1_);

  work_ = new QVBoxLayout();
  body->addLayout(work_, 1);

  buttons_ = new QHBoxLayout();
  buttons_->addStretch(1);
  outer->addLayout(buttons_);
  btnBack_ = NewButton("btnBack", "Back");
  btnNext_ = NewButton("btnNext", "Next");
  btnCancel_ = NewButton("btnCancel", "Cancel");
  // Enter presses Next. NewButton turns autoDefault off, so a focused button cannot take the
  // default over.
  btnNext_->setDefault(true);
  connect(btnNext_, &QPushButton::clicked, this, [this] { Guarded(OnWizardNext); });
  connect(btnBack_, &QPushButton::clicked, this, [this] { Guarded(OnWizardBack); });
  // Cancel goes through close(), so closeEvent runs and OnWizardClose is called as it is for the
  // window's own close button.
  connect(btnCancel_, &QPushButton::clicked, this, &QWidget::close);
}

QPushButton* TWizardDlg::NewButton(const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, this);
  button->setObjectName(name);
  button->setAutoDefault(false);
  buttons_->addWidget(button);
  return button;
}

void TWizardDlg::SetSteps(const TStepList& steps, int index) {
  wimg1_->clear();
  for (int position = 0; position < static_cast<int>(steps.size()); ++position) {
    const auto& [caption, comment] = steps[position];
    auto* item = new QListWidgetItem(QString::fromStdString(caption), wimg1_);
    item->setToolTip(QString::fromStdString(comment));
    QFont font("Tahoma");
    // Only the step at index is bold.
    font.setBold(position == index);
    item->setFont(font);
  }
  // An index outside the list, such as -1, lists the steps with no current row and keeps the
  // window caption.
  if (index >= 0 && index < wimg1_->count()) {
    wimg1_->setCurrentRow(index);
    setWindowTitle(QString::fromStdString(steps[index].first));
  }
}

void TWizardDlg::HideBack() {
  if (btnBack_) btnBack_->hide();
}

// Esc and reject() go through close(), so closeEvent runs instead of the dialog only being hidden.
void TWizardDlg::reject() { close(); }

void TWizardDlg::closeEvent(QCloseEvent* event) {
  // The event is accepted before the handler runs, so the page closes even when OnWizardClose
  // fails.
  event->accept();
  Guarded(OnWizardClose);
}

TSummaryDlg::TSummaryDlg(QWidget* parent) : TWizardDlg(parent) {
  auto* label = new QLabel("Summary", this);
  memSummary_ = new QPlainTextEdit(this);
  memSummary_->setObjectName("memSummary");
  memSummary_->setReadOnly(true);
  memSummary_->setAccessibleName("Summary");
  label->setBuddy(memSummary_);
  WorkLayout()->addWidget(label);
  WorkLayout()->addWidget(memSummary_, 1);
}

void TSummaryDlg::ShowSessionSummary(const TConvertSession& session) {
  // What the session copies, whether it is new or was opened from a file.
  std::string text = session.Description();
  // The session file line is added only when the session has a file name.
  if (!session.SessionFileName().empty()) text += "\r\nSession File : " + session.SessionFileName();
  memSummary_->setPlainText(QString::fromStdString(text));
}

TConvertDlg::TConvertDlg(QWidget* parent) : TWizardDlg(parent) {
  // The execution page's own bar: Back, Stop, Close, Save Session, View.
  btnNext_->hide();
  // Back stays; the new buttons are added after it, in the order Stop, Close, Save Session, View.
  btnCancel_->hide();
  btnStop_ = NewButton("btnStop", "Stop");
  btnClose_ = NewButton("btnClose", "Close");
  btnClose_->setToolTip("Close wizard and see import results");
  btnSaveConfig_ = NewButton("btnSaveConfig", "Save Session");
  btnView_ = NewButton("btnView", "View");
  // Stop and View stay disabled until SetRunning or SetIdle switches them.
  btnStop_->setEnabled(false);
  btnView_->setEnabled(false);

  auto* label = new QLabel("Output", this);
  memOutput_ = new QPlainTextEdit(this);
  memOutput_->setObjectName("memOutput");
  memOutput_->setReadOnly(true);
  memOutput_->setAccessibleName("Output");
  memOutput_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  label->setBuddy(memOutput_);
  WorkLayout()->addWidget(label);
  WorkLayout()->addWidget(memOutput_, 1);

  connect(btnStop_, &QPushButton::clicked, this, [this] {
    // The flag is set before OnStop, so closeEvent now lets the page close, and Close is enabled
    // at once.
    stopRequested_ = true;
    Guarded(OnStop);
    // The run ends at its next row and then says how far it got.
    memOutput_->appendPlainText("Stopping...");
    btnClose_->setEnabled(true);
  });
  connect(btnSaveConfig_, &QPushButton::clicked, this, [this] { Guarded(OnSaveSession); });
  connect(btnClose_, &QPushButton::clicked, this, [this] {
    // A close that OnCanClose allows still passes through closeEvent and its running check.
    if (!OnCanClose || OnCanClose()) close();
  });
  connect(btnView_, &QPushButton::clicked, this, [this] { Guarded(OnViewResult); });
}

void TConvertDlg::SetRunning() {
  running_ = true;
  // A new run clears any earlier Stop, so the page cannot close until Stop is pressed again.
  stopRequested_ = false;
  btnBack_->setEnabled(false);
  btnClose_->setEnabled(false);
  btnSaveConfig_->setEnabled(false);
  btnView_->setEnabled(false);
  btnStop_->setEnabled(true);
}

void TConvertDlg::SetIdle() {
  running_ = false;
  btnBack_->setEnabled(true);
  btnClose_->setEnabled(true);
  btnSaveConfig_->setEnabled(true);
  btnView_->setEnabled(true);
  btnStop_->setEnabled(false);
}

void TConvertDlg::reject() { close(); }

// A run in progress keeps the page (and so the wizard) open until Stop was pressed; the wizard
// then waits for the stopped run to end before it frees the session.
void TConvertDlg::closeEvent(QCloseEvent* event) {
  if (running_ && !stopRequested_) {
    // Ignoring the event keeps the page open.
    event->ignore();
    return;
  }
  TWizardDlg::closeEvent(event);
}

}  // namespace ferrox
