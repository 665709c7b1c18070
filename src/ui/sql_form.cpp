#include "ui/sql_form.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "app/db_object_factory.h"
#include "dac/connection.h"
#include "db/db_dictionary.h"
#include "db/sql_session.h"
#include "log/log.h"
#include "parsing/text_util.h"
#include "ui/background_task.h"
#include "ui/message_box.h"
#include "ui/pan_db_grid.h"
#include "ui/result_model.h"
#include "ui/sql_highlighter.h"
#include "ui/sql_mru_list.h"
#include "ui/text_viewer_form.h"

namespace ferrox {

using parsing_text::LowerAscii;
using parsing_text::Trim;

namespace {

TMacroPrompt& MacroPrompt() {
  static TMacroPrompt prompt;
  return prompt;
}

bool AskWithDialog(QWidget* parent, const QString& title, const QString& prompt, QString* value) {
  bool ok = false;
  *value = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, {}, &ok);
  return ok;
}

// The value of a macro: the typed text, empty when the user cancelled.
QString AskMacroValue(QWidget* parent, const QString& name) {
  const QString prompt = "Enter value for \"" + name + "\"";
  QString value;
  const auto& ask = MacroPrompt() ? MacroPrompt() : TMacroPrompt(AskWithDialog);
  if (!ask(parent, "Set Value", prompt, &value)) return {};
  return value;
}

TSqlFileChooser& FileChooser() {
  static TSqlFileChooser chooser;
  return chooser;
}

QString ChooseWithDialog(QWidget* parent, bool save) {
  const QString filter = "Sql file (*.sql)";
  if (!save) return QFileDialog::getOpenFileName(parent, "Open Sql File", {}, filter);
  QFileDialog dialog(parent, "Save Sql", {}, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("sql");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QString ChooseSqlFile(QWidget* parent, bool save) {
  return FileChooser() ? FileChooser()(parent, save) : ChooseWithDialog(parent, save);
}

// Statements whose rows go to the grid.
bool ReturnsRows(const std::string& sql, bool* countable) {
  const std::string lower = LowerAscii(Trim(sql));
  for (const char* word : {"select", "with", "pragma", "show", "desc", "explain"}) {
    if (lower.rfind(word, 0) == 0) {
      *countable = lower.rfind("select", 0) == 0 || lower.rfind("with", 0) == 0;
      return true;
    }
  }
  return false;
}

constexpr const char* kStoppedText = "Stopped: the statement was cancelled by the user.";

}  // namespace

void SetMacroPrompt(TMacroPrompt prompt) { MacroPrompt() = std::move(prompt); }

void SetSqlFileChooser(TSqlFileChooser chooser) { FileChooser() = std::move(chooser); }

TSqlForm::TSqlForm(QWidget* parent)
    : QWidget(parent),
      mruList_(std::make_unique<TSqlMruList>()),
      textViewer_(new TTextViewerForm(this)) {
  setObjectName("SqlForm");
  setWindowTitle("Query");
  setAttribute(Qt::WA_DeleteOnClose);
  BuildControls();
}

TSqlForm::~TSqlForm() {
  // An edit left open is dropped, as a data set closed in edit state drops it: a write started
  // now could no longer show a refusal. Nothing the model reports may reach the half-destroyed
  // window either.
  sqlGrid_->DiscardEdit();
  disconnect(model_, nullptr, this, nullptr);
  if (running_ && session_) {
    try {
      session_->Cancel();
    } catch (const std::exception&) {
      // The window is going; a statement that cannot be stopped ends on its own.
    }
  }
}

void TSqlForm::BuildControls() {
  auto* tools = new QToolBar(this);
  tools->setObjectName("ToolBar");
  tools->setOrientation(Qt::Vertical);
  tools->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  auto addButton = [&](QAction* action, const char* name) {
    tools->addAction(action);
    tools->widgetForAction(action)->setObjectName(name);
  };
  auto* load = new QAction("Open", this);
  load->setToolTip("Open Sql File");
  connect(load, &QAction::triggered, this, &TSqlForm::LoadClicked);
  addButton(load, "tbLoad");
  auto* save = new QAction("Save", this);
  save->setToolTip("Save Sql");
  connect(save, &QAction::triggered, this, &TSqlForm::SaveClicked);
  addButton(save, "tbSave");
  actClear_ = new QAction("Clear", this);
  actClear_->setObjectName("actClear");
  actClear_->setToolTip("Clear Text");
  addButton(actClear_, "tbClear");
  actRunSql_ = new QAction("Run", this);
  actRunSql_->setObjectName("actRunSql");
  actRunSql_->setToolTip("Execute");
  actRunSql_->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)});
  actRunSql_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addButton(actRunSql_, "tbRun");
  actPause_ = new QAction("Stop Execute", this);
  actPause_->setObjectName("actPause");
  actPause_->setToolTip("Stop Fetch");
  actPause_->setEnabled(false);
  addButton(actPause_, "tbBreak");
  btnWrap_ = new QToolButton(this);
  btnWrap_->setObjectName("btnWrap");
  btnWrap_->setText("Wrap");
  btnWrap_->setToolTip("Word Wrap");
  btnWrap_->setCheckable(true);
  tools->addWidget(btnWrap_);
  addAction(actRunSql_);

  edtSql_ = new QPlainTextEdit(this);
  edtSql_->setObjectName("edtSql");
  edtSql_->setAccessibleName("SQL");
  edtSql_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  edtSql_->setLineWrapMode(QPlainTextEdit::NoWrap);
  new TSqlHighlighter(edtSql_->document());

  pnlGrid_ = new QWidget(this);
  pnlGrid_->setObjectName("pnlGrid");
  auto* navigator = new QWidget(pnlGrid_);
  navigator->setObjectName("dbnvgr1");
  auto* navigatorLayout = new QHBoxLayout(navigator);
  navigatorLayout->setContentsMargins(0, 0, 0, 0);
  auto addNavigatorButton = [&](const char* text, const char* name) {
    auto* button = new QToolButton(navigator);
    button->setObjectName(name);
    button->setText(text);
    // Taking the focus closes a cell editor, so its text is in the row before the button acts.
    button->setFocusPolicy(Qt::StrongFocus);
    navigatorLayout->addWidget(button);
    return button;
  };
  nbInsert_ = addNavigatorButton("Insert", "nbInsert");
  nbDelete_ = addNavigatorButton("Delete", "nbDelete");
  nbPost_ = addNavigatorButton("Post", "nbPost");
  nbCancel_ = addNavigatorButton("Cancel", "nbCancel");
  navigatorLayout->addStretch(1);
  sqlGrid_ = new TPanDBGrid(pnlGrid_);
  sqlGrid_->setObjectName("SqlGrid");
  sqlGrid_->setAccessibleName("Result");
  sqlGrid_->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* font = new QAction("Font", sqlGrid_);
  connect(font, &QAction::triggered, this, &TSqlForm::ChooseGridFont);
  actCopyGrid_ = new QAction("Copy", sqlGrid_);
  actCopyGrid_->setObjectName("actCopyGrid");
  actCopyGrid_->setToolTip("Copy From Grid");
  actPasteGrid_ = new QAction("Paste", sqlGrid_);
  actPasteGrid_->setObjectName("actPasteGrid");
  actPasteGrid_->setToolTip("Paste To Grid");
  sqlGrid_->addActions({font, actCopyGrid_, actPasteGrid_});
  auto* gridLayout = new QVBoxLayout(pnlGrid_);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  gridLayout->addWidget(navigator);
  gridLayout->addWidget(sqlGrid_);

  pnlInfo_ = new QWidget(this);
  pnlInfo_->setObjectName("pnlInfo");
  memInfo_ = new QPlainTextEdit(pnlInfo_);
  memInfo_->setObjectName("memInfo");
  memInfo_->setAccessibleName("Messages");
  memInfo_->setReadOnly(true);
  memInfo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* infoLayout = new QVBoxLayout(pnlInfo_);
  infoLayout->setContentsMargins(0, 0, 0, 0);
  infoLayout->addWidget(memInfo_);

  panels_ = new QStackedWidget(this);
  panels_->addWidget(pnlGrid_);
  panels_->addWidget(pnlInfo_);
  panels_->setCurrentWidget(pnlInfo_);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName("Splitter");
  splitter->addWidget(edtSql_);
  splitter->addWidget(panels_);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 2);

  sqlStatusBar_ = new QStatusBar(this);
  sqlStatusBar_->setObjectName("SqlStatusBar");
  sqlStatusBar_->setSizeGripEnabled(false);
  statusPanel_ = new QLabel(sqlStatusBar_);
  statusPanel_->setObjectName("StatusPanel");
  sqlStatusBar_->addWidget(statusPanel_, 1);

  auto* body = new QHBoxLayout;
  body->addWidget(tools);
  body->addWidget(splitter, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addLayout(body, 1);
  layout->addWidget(sqlStatusBar_);

  connect(actClear_, &QAction::triggered, edtSql_, &QPlainTextEdit::clear);
  connect(actRunSql_, &QAction::triggered, this, &TSqlForm::actRunSqlExecute);
  connect(actPause_, &QAction::triggered, this, &TSqlForm::StopExecute);
  connect(btnWrap_, &QToolButton::toggled, this, [this](bool on) {
    edtSql_->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  });
  connect(actCopyGrid_, &QAction::triggered, this, [this] {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    connect(
        sqlGrid_, &TPanDBGrid::Copied, this, [] { QApplication::restoreOverrideCursor(); },
        Qt::SingleShotConnection);
    if (sqlGrid_->SelectOptions().Mode == TPanDBGrid::ModeNone || model_->rowCount() == 0) {
      QApplication::restoreOverrideCursor();
      disconnect(sqlGrid_, &TPanDBGrid::Copied, this, nullptr);
    }
    sqlGrid_->CopySelection();
  });
  connect(actPasteGrid_, &QAction::triggered, this, &TSqlForm::PasteToGrid);
  connect(sqlGrid_, &QAbstractItemView::clicked, this, &TSqlForm::CellClicked);
  connect(nbInsert_, &QToolButton::clicked, this, &TSqlForm::InsertClicked);
  connect(nbDelete_, &QToolButton::clicked, this, &TSqlForm::DeleteClicked);
  connect(nbPost_, &QToolButton::clicked, this, &TSqlForm::PostClicked);
  connect(nbCancel_, &QToolButton::clicked, this, [this] { model_->CancelRow(); });
  BindModel(new TResultModel(nullptr, this));
}

void TSqlForm::BindModel(TResultModel* model) {
  sqlGrid_->SetResultModel(model);
  delete model_;
  model_ = model;
  connect(model_, &TResultModel::WriteFailed, this, [this](const QString& message) {
    AppendError(message);
    ShowGridPanel(false);
  });
  connect(model_, &TResultModel::FetchFailed, this,
          [this](const QString& message) { AppendError(message); });
  connect(model_, &TResultModel::EditStateChanged, this, &TSqlForm::UpdateNavigator);
  UpdateNavigator();
}

void TSqlForm::BindToSide(TDBObjectFactory& factory) {
  factory_ = &factory;
  session_ = std::make_shared<TSqlSession>(factory.GetConnection().Params());
  BindModel(new TResultModel(session_, this));
}

void TSqlForm::SetSqlText(const QString& text) { edtSql_->setPlainText(text); }

bool TSqlForm::LoadSqlFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    Messages().Error(this, kProductTitle,
                     "Cannot open \"" + fileName + "\": " + file.errorString());
    return false;
  }
  edtSql_->setPlainText(QString::fromUtf8(file.readAll()));
  return true;
}

QString TSqlForm::StatusText() const { return statusPanel_->text(); }

void TSqlForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  edtSql_->setFocus();
}

void TSqlForm::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A spontaneous hide is the window system minimizing the window, not closing it.
  if (modalLoop_ && !event->spontaneous()) modalLoop_->quit();
}

double TSqlForm::ElapsedSeconds() const {
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 1000.0;
}

void TSqlForm::actRunSqlExecute() {
  if (running_) return;
  if (!session_) {
    ShowGridPanel(false);
    memInfo_->setPlainText("Not connected.");
    SetInfoColor(Qt::red);
    return;
  }
  QString text = edtSql_->textCursor().selectedText();
  if (text.isEmpty()) text = edtSql_->toPlainText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  GetLogger().Debug(text.toStdString());

  std::string sql = definedValues_.Apply(text.toStdString());
  std::map<std::string, std::string> values;
  for (const auto& name : TDefinedValuesParser::FindMacros(sql)) {
    values[name] = AskMacroValue(this, QString::fromStdString(name)).toStdString();
  }
  if (!values.empty()) sql = TDefinedValuesParser::ApplyMacros(sql, values);

  BeginRun();
  bool countable = false;
  if (ReturnsRows(sql, &countable)) {
    RunQuery(sql, countable && factory_ && factory_->GetDictionary().CanCountRecords(sql));
  } else {
    RunScript(sql);
  }
}

void TSqlForm::BeginRun() {
  running_ = true;
  stopped_ = std::make_shared<std::atomic<bool>>(false);
  start_ = std::chrono::steady_clock::now();
  statusPanel_->clear();
  memInfo_->setPlainText("Executing...");
  SetInfoColor(Qt::black);
  ShowGridPanel(false);
  edtSql_->viewport()->setCursor(Qt::WaitCursor);
  actRunSql_->setEnabled(false);
  actPause_->setEnabled(true);
}

void TSqlForm::EndRun() {
  running_ = false;
  edtSql_->viewport()->setCursor(Qt::IBeamCursor);
  actRunSql_->setEnabled(true);
  actPause_->setEnabled(false);
  emit RunFinished();
}

void TSqlForm::RunQuery(const std::string& sql, bool countRecords) {
  struct TOutcome {
    std::optional<uint64_t> Count;
    std::vector<TFieldDef> Fields;
    std::vector<TResultRow> Rows;
    bool AtEnd = false;
    uint64_t ResultId = 0;
    TEditTarget Target;
  };
  auto outcome = std::make_shared<TOutcome>();
  auto session = session_;
  auto stopped = stopped_;
  RunInBackground(
      this,
      [session, stopped, outcome, sql, countRecords] {
        if (countRecords) outcome->Count = session->CountRecords(sql);
        if (*stopped) return;
        outcome->Fields = session->Open(sql, &outcome->ResultId);
        outcome->AtEnd = session->Fetch(TResultModel::kBatchRows, outcome->Rows);
        try {
          outcome->Target = session->FindEditTarget(outcome->Fields);
        } catch (const std::exception& error) {
          outcome->Target.Refusal = std::string("Read-only: ") + error.what();
        }
      },
      [this, outcome, stopped](const std::string& error) {
        memInfo_->clear();
        if (*stopped) {
          session_->CloseResult();
          AppendError(kStoppedText);
        } else if (!error.empty()) {
          AppendError(QString::fromStdString(error));
        } else {
          model_->SetResult(std::move(outcome->Fields), std::move(outcome->Rows), outcome->AtEnd,
                            outcome->ResultId);
          model_->SetEditTarget(outcome->Target);
          ShowGridPanel(true);
          sqlGrid_->CapColumnWidths(200);
          QString status;
          if (outcome->Count) status = QString::number(*outcome->Count) + " record(s)  ";
          status += QString::number(ElapsedSeconds()) + " second(s)";
          if (!outcome->Target.Editable()) {
            status += "  " + QString::fromStdString(outcome->Target.Refusal);
          }
          statusPanel_->setText(status);
        }
        EndRun();
      });
}

void TSqlForm::RunScript(const std::string& sql) {
  auto total = std::make_shared<std::atomic<uint64_t>>(0);
  auto session = session_;
  QPointer<TSqlForm> self(this);
  RunInBackground(
      this,
      [session, total, sql, self] {
        uint64_t shownThousands = 0;
        try {
          session->RunScript(sql, [&](uint64_t affected) {
            *total = affected;
            if (affected / 1000 == shownThousands) return;
            shownThousands = affected / 1000;
            const QString text = "Executing... " + QString::number(affected) + " Affected";
            QMetaObject::invokeMethod(
                qApp,
                [self, text] {
                  if (self && self->running_) self->memInfo_->setPlainText(text);
                },
                Qt::QueuedConnection);
          });
        } catch (const std::exception&) {
          // Whatever the failed statement began (a transaction, session settings) goes with
          // the session, so the next run starts clean.
          session->Reconnect();
          throw;
        }
      },
      [this, total](const std::string& error) {
        memInfo_->clear();
        if (*stopped_) {
          AppendError(kStoppedText);
          memInfo_->appendPlainText("");
        } else if (!error.empty()) {
          AppendError(QString::fromStdString(error));
          memInfo_->appendPlainText("");
        }
        memInfo_->appendPlainText(QString::number(total->load()) + " Affected");
        memInfo_->appendPlainText(QString::number(ElapsedSeconds()) + " seconds. ");
        ShowGridPanel(false);
        EndRun();
      });
}

void TSqlForm::StopExecute() {
  if (!running_ || !session_) return;
  *stopped_ = true;
  actPause_->setEnabled(false);
  auto session = session_;
  RunInBackground(
      this, [session] { session->Cancel(); },
      [this](const std::string& error) {
        if (!error.empty()) AppendError(QString::fromStdString(error));
      });
}

void TSqlForm::AppendError(const QString& message) {
  memInfo_->appendPlainText(message);
  SetInfoColor(Qt::red);
}

void TSqlForm::SetInfoColor(const QColor& color) {
  QPalette palette = memInfo_->palette();
  palette.setColor(QPalette::Text, color);
  memInfo_->setPalette(palette);
}

void TSqlForm::ShowGridPanel(bool grid) { panels_->setCurrentWidget(grid ? pnlGrid_ : pnlInfo_); }

void TSqlForm::CellClicked(const QModelIndex& index) {
  if (!index.isValid()) return;
  const auto& field = model_->Fields().at(index.column());
  const auto& value = model_->Row(index.row()).at(index.column());
  if (field.Binary && field.DataType == TFieldType::ftVarBytes) {
    textViewer_->ShowText(QString::fromStdString(HexText(value.value_or(""))));
  } else if (field.DataType == TFieldType::ftMemo || field.DataType == TFieldType::ftWideMemo) {
    textViewer_->ShowText(QString::fromStdString(value.value_or("")));
  }
}

void TSqlForm::PasteToGrid() {
  const QModelIndex current = sqlGrid_->currentIndex();
  if (!current.isValid()) return;
  model_->setData(current, QApplication::clipboard()->text());
}

void TSqlForm::ChooseGridFont() {
  bool ok = false;
  const QFont font = QFontDialog::getFont(&ok, sqlGrid_->font(), this);
  if (ok) sqlGrid_->setFont(font);
}

void TSqlForm::LoadClicked() {
  const QString file = ChooseSqlFile(this, false);
  if (file.isEmpty() || !LoadSqlFile(file)) return;
  mruList_->AddFile(file.toStdString());
}

void TSqlForm::SaveClicked() {
  if (edtSql_->toPlainText().isEmpty()) return;
  const QString file = ChooseSqlFile(this, true);
  if (file.isEmpty()) return;
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      out.write(edtSql_->toPlainText().toUtf8()) < 0) {
    Messages().Error(this, kProductTitle, "Cannot save \"" + file + "\": " + out.errorString());
    return;
  }
  out.close();
  mruList_->AddFile(file.toStdString());
  Messages().Information(this, kProductTitle, "Sql File \"" + file + "\" Saved");
}

void TSqlForm::UpdateNavigator() {
  QString why;
  if (model_->columnCount() == 0) {
    why = "No result to edit.";
  } else if (!model_->EditTarget().Editable()) {
    why = QString::fromStdString(model_->EditTarget().Refusal);
  }
  const bool idle = why.isEmpty() && !model_->Writing();
  const bool adding = model_->NewRow() >= 0;
  nbInsert_->setEnabled(idle && !adding);
  nbDelete_->setEnabled(idle && model_->rowCount() > 0);
  nbPost_->setEnabled(idle && adding);
  nbCancel_->setEnabled(idle && adding);
  const std::pair<QToolButton*, const char*> hints[] = {{nbInsert_, "Insert record"},
                                                        {nbDelete_, "Delete record"},
                                                        {nbPost_, "Post edit"},
                                                        {nbCancel_, "Cancel edit"}};
  for (const auto& [button, hint] : hints) button->setToolTip(why.isEmpty() ? hint : why);
}

void TSqlForm::InsertClicked() {
  sqlGrid_->CommitEdit();
  const int row = model_->AppendNewRow();
  if (row < 0) return;
  const QModelIndex first = model_->index(row, 0);
  sqlGrid_->setCurrentIndex(first);
  sqlGrid_->scrollTo(first);
  sqlGrid_->setFocus();
}

void TSqlForm::DeleteClicked() {
  const int row = sqlGrid_->currentIndex().row();
  if (row < 0) return;
  if (row == model_->NewRow()) {
    model_->CancelRow();
    return;
  }
  if (!Messages().Confirm(this, kProductTitle, "Delete record?")) return;
  model_->DeleteRow(row);
}

void TSqlForm::PostClicked() {
  sqlGrid_->CommitEdit();
  model_->PostRow();
}

void TSqlForm::ShowModalAndRun() {
  setParent(nullptr, Qt::Window);
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowModality(Qt::ApplicationModal);
  setWindowState(Qt::WindowNoState);
  resize(900, 600);
  if (auto* screen = QApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  actRunSqlExecute();
  QEventLoop loop;
  modalLoop_ = &loop;
  show();
  loop.exec(QEventLoop::DialogExec);
  modalLoop_ = nullptr;
}

TSqlForm* NewSqlWindow(TDBObjectFactory& factory) {
  auto* form = new TSqlForm;
  form->BindToSide(factory);
  return form;
}

}  // namespace ferrox
