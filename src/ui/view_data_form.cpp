/*
 * Shows the rows of one SQL statement in a read-only grid, with an optional record count.
 * BindToSide must run first: it opens a separate TSqlSession from the factory's connection
 * parameters and attaches a TResultModel to the grid. ShowStatement runs the count, the open and
 * the first fetch in the background while the dialog is shown modally. The completion fills the
 * model and the count label and emits Opened.
 */
#include "ui/view_data_form.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "logon/db_object_factory.h"
#include "dac/connection.h"
#include "db/db_dictionary.h"
#include "db/sql_session.h"
#include "ui/background_task.h"
#include "ui/pan_db_grid.h"
#include "ui/result_model.h"

namespace ferrox {

TViewDataForm::TViewDataForm(QWidget* parent) : QDialog(parent) {
  setObjectName("ViewDataForm");
  setWindowTitle("View Data");
  resize(800, 500);
  txtCount_ = new QLabel(this);
  txtCount_->setObjectName("txtCount");
  grdData_ = new TPanDBGrid(this);
  grdData_->setObjectName("grdData");
  grdData_->setAccessibleName("Data");
  grdData_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* close = new QPushButton("Close", this);
  close->setObjectName("btnClose");
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(txtCount_, 1);
  bottom->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grdData_, 1);
  layout->addLayout(bottom);
}

TViewDataForm::~TViewDataForm() = default;

void TViewDataForm::BindToSide(TDBObjectFactory& factory) {
  factory_ = &factory;
  session_ = std::make_shared<TSqlSession>(factory.GetConnection().Params());
  model_ = new TResultModel(session_, this);
  grdData_->SetResultModel(model_);
}

bool TViewDataForm::ShowStatement(const QString& statement) {
  // Without BindToSide nothing is shown. The result is true on every path.
  if (!session_) return true;
  struct TOutcome {
    std::optional<uint64_t> Count;
    std::vector<TFieldDef> Fields;
    std::vector<TResultRow> Rows;
    bool AtEnd = false;
    uint64_t ResultId = 0;
  };
  const std::string sql = statement.toStdString();
  // Records are counted only for statements the dictionary reports it can count.
  const bool count = factory_->GetDictionary().CanCountRecords(sql);
  auto outcome = std::make_shared<TOutcome>();
  // The worker gets its own shared_ptr copy of the session.
  auto session = session_;
  txtCount_->clear();
  RunInBackground(
      this,
      [session, outcome, sql, count] {
        if (count) outcome->Count = session->CountRecords(sql);
        outcome->Fields = session->Open(sql, &outcome->ResultId);
        // Fetches the first kTBatchRows rows; AtEnd tells the model whether the result is already
        // exhausted.
        outcome->AtEnd = session->Fetch(TResultModel::kBatchRows, outcome->Rows);
      },
      [this, outcome](const std::string& error) {
        if (!error.empty()) {
          txtCount_->setText(QString::fromStdString(error));
        } else {
          model_->SetResult(std::move(outcome->Fields), std::move(outcome->Rows), outcome->AtEnd,
                            outcome->ResultId);
          if (outcome->Count) txtCount_->setText(QString::number(*outcome->Count) + " Records");
          grdData_->CapColumnWidths(200);
        }
        // Opened is emitted after either an error or a success.
        emit Opened();
      });
  // The background work runs while the dialog is open, and its completion arrives during exec.
  exec();
  // Once the dialog closes, the open result is released.
  session_->CloseResult();
  return true;
}

}  // namespace ferrox
