/*
 * Builds a dialog with two tabs, each holding a logon form for one side, source first and target
 * second. Each form is created for its factory's database type and then tied to that factory's
 * logon. Ok checks the sides in tab order and accepts only when both are connected and take their
 * typed fields. Cancel stops any connect still running on either side. Execute runs the dialog
 * modally and reports success from the forms' connection state, not from how the dialog closed.
 */
#include "ui/source_target_logon_form.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "logon/db_object_factory.h"
#include "db/db_dictionary.h"
#include "logon/db_logon.h"
#include "ui/db_logon_form.h"
#include "ui/desktop.h"
#include "ui/message_box.h"

namespace ferrox {
namespace {

// A bare tab page carrying the given object name; Embed lays a side's logon form onto it.
QWidget* NewPage(const char* name) {
  auto* page = new QWidget;
  page->setObjectName(name);
  return page;
}

}  // namespace

TSourceTargetLogonForm::TSourceTargetLogonForm(TDBObjectFactory& source, TDBObjectFactory& target,
                                               QWidget* parent)
    : QDialog(parent), source_(source), target_(target) {
  setObjectName("SourceTargetLogonForm");
  setWindowTitle("MysqlFerrox Logon");
  auto* layout = new QVBoxLayout(this);
  // The dialog cannot shrink below its layout's minimum size, so an embedded form is never cut
  // off.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  pgcDB_ = new QTabWidget;
  pgcDB_->setObjectName("pgcDB");
  layout->addWidget(pgcDB_, 1);

  // The sides' last logons are kept apart only when the sides are apart.
  const bool twoSides = &source != &target;
  // Form is a reference to the member pointer, so the assignment in the loop fills sourceForm_ and
  // targetForm_; the const on the array does not stop writes through a reference member.
  const struct {
    TDBObjectFactory& Factory;
    const char* Page;
    const char* Role;
    const char* Side;
    TDBLogonForm*& Form;
  } sides[] = {{source, "tsSource", " (Source)", "Source", sourceForm_},
               {target, "tsDest", " (Target)", "Dest", targetForm_}};
  for (const auto& side : sides) {
    QWidget* page = NewPage(side.Page);
    // The form is released here and owned by its page once Embed adds it to the page's layout.
    side.Form = NewLogonForm(side.Factory.GetDBType()).release();
    Embed(page, side.Form);
    side.Form->SetFormUseMode(TFormUseMode::fumMultiLogon);
    // With one factory for both sides, both forms get the empty side name and the same logon
    // object.
    side.Form->SetDBLogon(&side.Factory.GetLogon(), twoSides ? side.Side : "");
    // The caption is the provider name followed by " (Source)" or " (Target)".
    pgcDB_->addTab(
        page, QString::fromStdString(side.Factory.GetDictionary().GetProviderName()) + side.Role);
  }

  auto* buttons = new QHBoxLayout;
  auto* help = new QPushButton("Help");
  help->setObjectName("btnHelp");
  buttons->addWidget(help);
  buttons->addStretch(1);
  auto* ok = new QPushButton("Ok");
  ok->setObjectName("btConnect");
  ok->setDefault(true);
  buttons->addWidget(ok);
  auto* cancel = new QPushButton("Cancel");
  cancel->setObjectName("btCancel");
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &TSourceTargetLogonForm::ConfirmLogon);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, this, &TSourceTargetLogonForm::ShowHelp);
  resize(428, 444);
}

TSourceTargetLogonForm::~TSourceTargetLogonForm() = default;

void TSourceTargetLogonForm::Embed(QWidget* page, TDBLogonForm* form) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  form->setWindowFlags(Qt::Widget);
  layout->addWidget(form);
  form->show();
}

bool TSourceTargetLogonForm::Execute() {
  // The exec() return code is not used, so the answer depends only on whether both forms are
  // connected.
  exec();
  return sourceForm_->IsConnected() && targetForm_->IsConnected();
}

void TSourceTargetLogonForm::reject() {
  sourceForm_->Stop();
  targetForm_->Stop();
  QDialog::reject();
}

void TSourceTargetLogonForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Runs after the base class on every show, so each form's state is current whenever the dialog
  // appears.
  sourceForm_->RefreshState();
  targetForm_->RefreshState();
}

void TSourceTargetLogonForm::ConfirmLogon() {
  const struct {
    TDBLogonForm* Form;
    TDBObjectFactory& Factory;
    const char* Role;
  } sides[] = {{sourceForm_, source_, "source"}, {targetForm_, target_, "target"}};
  // The loop index is also the tab index, because the constructor added the source tab first.
  for (int page = 0; page < 2; ++page) {
    if (sides[page].Form->IsConnected()) {
      if (sides[page].Form->ApplyFields()) continue;
      // A connected side whose fields do not apply keeps the dialog open on its tab, with no
      // warning from here.
      pgcDB_->setCurrentIndex(page);
      return;
    }
    // Example: the source is connected but the target is not, so tab 1 comes forward with "Please
    // log on to target" followed by the target's provider name.
    pgcDB_->setCurrentIndex(page);
    Messages().Warning(
        this, kProductTitle,
        QString("Please log on to %1 %2")
            .arg(sides[page].Role,
                 QString::fromStdString(sides[page].Factory.GetDictionary().GetProviderName())));
    return;
  }
  accept();
}

void TSourceTargetLogonForm::ShowHelp() {
  // The page's provider names the topic; the page caption also holds the side.
  const TDBObjectFactory& factory = pgcDB_->currentIndex() == 1 ? target_ : source_;
  OpenHelpTopic(LogonHelpTopic(factory.GetDictionary().GetProviderName()));
}

}  // namespace ferrox
