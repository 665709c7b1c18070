/*
 * A query window that runs SQL text on a worker thread against its own TSqlSession and shows
 * either a messages panel or a result grid. actRunSqlExecute gathers the text, fills defined
 * values and macros, then BeginRun and StartRun launch RunStatements off the UI thread. The worker
 * reports back through TRunSteps calls, which are queued to the UI thread and dropped unless run_
 * still names that run. ResultOpened, RowsArrived and ResultRead feed the TResultModel.
 * StatementsDone frees the window while the last result may still stream, and RunEnded writes the
 * final report. Stopping sets the run's atomic flag and cancels on the session; the navigator
 * buttons drive the model's insert, post and delete.
 */
#include "ui/sql_form.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <atomic>
#include <map>
#include <utility>

#include "logon/db_object_factory.h"
#include "dac/connection.h"
#include "dac/script_runner.h"
#include "db/row_store.h"
#include "db/sql_session.h"
#include "log/log.h"
#include "platform/error.h"
#include "ui/background_task.h"
#include "ui/file_dialogs.h"
#include "ui/message_box.h"
#include "ui/pan_db_grid.h"
#include "ui/result_model.h"
#include "ui/sql_highlighter.h"
#include "ui/sql_mru_list.h"
#include "ui/text_viewer_form.h"

namespace ferrox {

namespace {

// One prompt is shared by every window and set through SetMacroPrompt; an empty prompt means the
// input dialog is asked.
TMacroPrompt& MacroPrompt() {
  static TMacroPrompt prompt;
  return prompt;
}

// Returns false when the user cancels the dialog.
bool AskWithDialog(QWidget* parent, const QString& title, const QString& prompt, QString* value) {
  bool ok = false;
  *value = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, {}, &ok);
  return ok;
}

// The value of a macro: the typed text, empty when the user cancelled.
QString AskMacroValue(QWidget* parent, const QString& name) {
  const QString prompt = "Enter value for \"" + name + "\"";
  QString value;
  // The conditional yields a temporary TMacroPrompt in both branches, so the reference binds to a
  // copy that lives until the function returns.
  const auto& ask = MacroPrompt() ? MacroPrompt() : TMacroPrompt(AskWithDialog);
  // A cancelled prompt gives the same empty text as an empty answer.
  if (!ask(parent, "Set Value", prompt, &value)) return {};
  return value;
}

// The SQL file to open (save false) or to save to (save true); empty when the user cancelled.
QString ChooseSqlFile(QWidget* parent, bool save) {
  const QString filter = "Sql file (*.sql)";
  if (!save)
    return FileDialogs().OpenFileName(parent, {.Caption = "Open Sql File", .Filter = filter});
  return FileDialogs().SaveFileName(
      parent, {.Caption = "Save Sql", .Filter = filter, .DefaultSuffix = "sql"});
}

constexpr const char* kStoppedText = "Stopped: the statement was cancelled by the user.";
constexpr const char* kReconnectedText = "The server had closed the connection; reconnected.";

// Rows read per batch and the longest a batch waits before it is shown.
constexpr size_t kFetchBatchRows = 2000;
constexpr std::chrono::milliseconds kFetchBatchTime{100};

// The index is 0-based and the label is 1-based, so index 0 reads "Statement 1".
QString StatementLabel(int index) { return "Statement " + QString::number(index + 1); }

QString AffectedText(uint64_t rows) { return QString::number(rows) + " Affected"; }

QString RecordsText(uint64_t rows) { return QString::number(rows) + " record(s)"; }

// The statement as an error names it: its number and its start.
std::string StatementName(int index, const std::string& statement) {
  constexpr size_t kShown = 60;
  std::string start = statement.substr(0, statement.find('\n'));
  // Example: "select 1\nfrom t" keeps its first line and becomes "select 1..." because that line
  // is shorter than the statement. A single 80-character line is cut to 60 characters plus "...".
  if (start.size() > kShown || start.size() < statement.size()) {
    start = start.substr(0, kShown) + "...";
  }
  return "Statement " + std::to_string(index + 1) + " (" + start + ")";
}

// What the worker of a run tells the window, each call queued to the UI thread.
struct TRunSteps {
  std::function<void()> Reconnected;
  std::function<void(int index, uint64_t affected)> StatementDone;
  std::function<void(uint64_t total)> Progress;
  // Sent once per statement that returns columns, before that result's Rows; ResultRead closes the
  // result.
  std::function<void(std::vector<TFieldDef> fields, TEditTarget target)> ResultOpened;
  std::function<void(TRowStore rows)> Rows;
  std::function<void(int index, uint64_t rows, bool capped)> ResultRead;
  // Sent once per successful run: after the first batch of the last statement's result, after the
  // last statement when it returns no columns, or at once when there are no statements.
  std::function<void()> StatementsDone;
};

// Limits on one result's rows and bytes; ReadResult passes what is left of them to each batch.
struct TFetchCaps {
  size_t Rows;
  uint64_t Bytes;
};

}  // namespace

/// What the window and the worker of one run share: the window asks the worker to stop.
struct TSqlRunControl {
  // Atomic because the UI thread sets it while the worker reads it between statements and batches.
  std::atomic<bool> Stop{false};
};

namespace {

Error StoppedError() { return Error(kStoppedText); }

// Reads every row of the open result to its end or the caps, handing them over in batches.
// After the first batch of the last statement's result the statements are done.
void ReadResult(TSqlSession& session, const TSqlRunControl& control, int index, bool last,
                uint64_t resultId, size_t columns, const TRunSteps& steps, const TFetchCaps& caps) {
  // Example: with Rows 5000, after two batches of 2000 the third fetch is passed 1000 as the rows
  // left.
  uint64_t rows = 0, bytes = 0;
  bool first = true;
  while (true) {
    if (control.Stop) {
      // The open result is closed before the stop is reported, so the session is not left holding
      // it.
      session.CloseResult(resultId);
      throw StoppedError();
    }
    TRowStore batch(columns);
    const TFetchStep step = session.FetchInto(
        batch, {kFetchBatchRows, caps.Rows - rows, caps.Bytes - bytes, kFetchBatchTime}, resultId);
    rows += batch.Size();
    bytes += batch.ValueBytes();
    steps.Rows(std::move(batch));
    // Sending this after the first batch lets the window show the grid and take new work while the
    // rest streams in.
    if (first && last) steps.StatementsDone();
    first = false;
    if (step == TFetchStep::More) continue;
    // Past the cap the rest of the result is dropped here, off the UI thread.
    if (step == TFetchStep::Full) session.CloseResult(resultId);
    steps.ResultRead(index, rows, step == TFetchStep::Full);
    return;
  }
}

// Runs the statements in order, each once; stops at the first failure and names it.
void RunStatements(TSqlSession& session, const TSqlRunControl& control,
                   const std::vector<std::string>& statements, const TRunSteps& steps,
                   const TFetchCaps& caps) {
  // A session revived before the first statement adds a notice to the run's report.
  if (session.Revive()) steps.Reconnected();
  uint64_t total = 0;
  const int count = static_cast<int>(statements.size());
  for (int index = 0; index < count; ++index) {
    if (control.Stop) throw StoppedError();
    const std::string& statement = statements[static_cast<size_t>(index)];
    TStatementOutcome outcome;
    try {
      outcome = session.Execute(statement);
    } catch (const std::exception& error) {
      // Whatever the failed statement began (a transaction, session settings) goes with the
      // session, so the next run starts clean.
      try {
        session.Reconnect();
      } catch (const std::exception&) {
        // The next run reports a server that cannot be reached.
      }
      if (control.Stop) throw StoppedError();
      // With a single statement the original exception passes through unchanged; with several it
      // is prefixed with StatementName.
      if (count == 1) throw;
      throw Error(StatementName(index, statement) + ": " + error.what());
    }
    const bool last = index + 1 == count;
    if (outcome.Fields.empty()) {
      steps.StatementDone(index, outcome.AffectedRows);
      // Progress is reported only when the running total crosses a multiple of 1000. Example: 900
      // plus 250 gives 1150, which crosses and is reported; 1150 plus 300 gives 1450, which stays
      // in the same thousand and is not.
      if (outcome.AffectedRows > 0 && (total + outcome.AffectedRows) / 1000 != total / 1000) {
        steps.Progress(total + outcome.AffectedRows);
      }
      total += outcome.AffectedRows;
      if (last) steps.StatementsDone();
      continue;
    }
    TEditTarget target;
    // Failing to find an edit target does not fail the run: the refusal text makes the result
    // read-only and is shown in the status bar.
    try {
      target = session.FindEditTarget(outcome.Fields);
    } catch (const std::exception& error) {
      target.Refusal = std::string("Read-only: ") + error.what();
    }
    // The column count is read before the fields are moved away to the window.
    const size_t columns = outcome.Fields.size();
    steps.ResultOpened(std::move(outcome.Fields), std::move(target));
    ReadResult(session, control, index, last, outcome.ResultId, columns, steps, caps);
  }
  if (count == 0) steps.StatementsDone();
}

}  // namespace

void SetMacroPrompt(TMacroPrompt prompt) { MacroPrompt() = std::move(prompt); }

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
  if (run_ && session_) {
    // The worker stops at its next batch and drops the result; a statement or a row the server
    // is still working on is cut short, off the UI thread.
    run_->Stop = true;
    // The lambda holds its own reference to the session, so the session stays alive while Cancel
    // runs after the window is gone.
    auto session = session_;
    RunInBackground(
        qApp, [session] { session->Cancel(); }, [](const std::string&) {});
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
  // Together with addAction below, F8 and F5 run the SQL only while the focus is inside this
  // window.
  actRunSql_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addButton(actRunSql_, "tbRun");
  actPause_ = new QAction("Stop Execute", this);
  actPause_->setObjectName("actPause");
  actPause_->setToolTip("Stop Fetch");
  // Enabled by BeginRun and kept enabled by EndRun while the last result still streams.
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
  // The highlighter is parented to the editor's document and is deleted with it.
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
  // The window opens on the messages panel; the grid is brought forward only when a run shows a
  // result.
  panels_->setCurrentWidget(pnlInfo_);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName("Splitter");
  splitter->addWidget(edtSql_);
  splitter->addWidget(panels_);
  // The results area gets twice the editor's share of any extra height.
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
    // With no selection mode or no rows, the wait cursor is restored and the single-shot
    // connection removed here instead of waiting for Copied.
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
  // Until BindToSide gives the window a session, the grid uses a model that has none.
  BindModel(new TResultModel(nullptr, this));
}

void TSqlForm::BindModel(TResultModel* model) {
  // The grid takes the new model before the old one is deleted, so it never points at a deleted
  // model.
  sqlGrid_->SetResultModel(model);
  delete model_;
  model_ = model;
  connect(model_, &TResultModel::WriteFailed, this, [this](const QString& message) {
    AppendError(message);
    // A refused write switches to the messages panel so the error is visible.
    ShowGridPanel(false);
  });
  connect(model_, &TResultModel::FetchFailed, this,
          [this](const QString& message) { AppendError(message); });
  connect(model_, &TResultModel::EditStateChanged, this, &TSqlForm::UpdateNavigator);
  UpdateNavigator();
}

void TSqlForm::BindToSide(TDBObjectFactory& factory) {
  factory_ = &factory;
  // Each window opens its own session from the side's connection parameters and runs its
  // statements on it.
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
  // The file is read as UTF-8.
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
  // Millisecond precision: 1234 ms reads as 1.234.
  return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 1000.0;
}

void TSqlForm::SetResultCaps(size_t rows, uint64_t bytes) {
  // Takes effect at the next run, which copies the caps when it starts.
  capRows_ = rows;
  capBytes_ = bytes;
}

void TSqlForm::actRunSqlExecute() {
  // One run at a time; running_ is cleared by EndRun, possibly while the last result is still
  // streaming.
  if (running_) return;
  if (!session_) {
    ShowGridPanel(false);
    memInfo_->setPlainText("Not connected.");
    SetInfoColor(Qt::red);
    return;
  }
  QString text = edtSql_->textCursor().selectedText();
  if (text.isEmpty()) text = edtSql_->toPlainText();
  // selectedText marks line breaks with U+2029, so they are turned back into newlines before the
  // SQL is split.
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  GetLogger().Debug(text.toStdString());

  // Defined values are filled first, then each macro left in the SQL is asked of the user.
  std::string sql = definedValues_.Apply(text.toStdString());
  std::map<std::string, std::string> values;
  for (const auto& name : TDefinedValuesParser::FindMacros(sql)) {
    values[name] = AskMacroValue(this, QString::fromStdString(name)).toStdString();
  }
  if (!values.empty()) sql = TDefinedValuesParser::ApplyMacros(sql, values);

  // A result still streaming from the previous run is dropped before the new run takes over.
  DropFetch();
  BeginRun();
  StartRun(TScriptRunner::SplitStatements(sql));
}

void TSqlForm::BeginRun() {
  running_ = true;
  start_ = std::chrono::steady_clock::now();
  statementCount_ = 0;
  lines_.clear();
  notices_.clear();
  affected_ = 0;
  resultSets_ = 0;
  resultComplete_ = false;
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
  actPause_->setEnabled(fetching_);
  emit RunFinished();
}

void TSqlForm::StartRun(std::vector<std::string> statements) {
  // The window and the worker share the control; run_ pointing at it marks this run as the current
  // one.
  auto control = std::make_shared<TSqlRunControl>();
  run_ = control;
  statementCount_ = static_cast<int>(statements.size());
  QPointer<TSqlForm> self(this);
  // Runs call on the UI thread, unless the window is gone or runs something else by then.
  auto post = [self, control](std::function<void(TSqlForm&)> call) {
    QMetaObject::invokeMethod(
        qApp,
        [self, control, call = std::move(call)] {
          // A null QPointer means the window is gone; a different run_ means the run was dropped
          // or replaced, so its late calls do nothing.
          if (self && self->run_ == control) call(*self);
        },
        Qt::QueuedConnection);
  };
  TRunSteps steps;
  steps.Reconnected = [post] { post([](TSqlForm& form) { form.notices_ << kReconnectedText; }); };
  steps.StatementDone = [post](int index, uint64_t affected) {
    post([index, affected](TSqlForm& form) { form.StatementDone(index, affected); });
  };
  steps.Progress = [post](uint64_t total) {
    post([total](TSqlForm& form) { form.ShowProgress(total); });
  };
  steps.ResultOpened = [post](std::vector<TFieldDef> fields, TEditTarget target) {
    post([fields = std::move(fields), target = std::move(target)](TSqlForm& form) mutable {
      form.ResultOpened(std::move(fields), std::move(target));
    });
  };
  steps.Rows = [post](TRowStore rows) {
    // The std::function carrying the call must be copyable; the shared pointer keeps that cheap,
    // and the rows are moved out once on the UI thread.
    auto batch = std::make_shared<TRowStore>(std::move(rows));
    post([batch](TSqlForm& form) { form.RowsArrived(std::move(*batch)); });
  };
  steps.ResultRead = [post](int index, uint64_t rows, bool capped) {
    post([index, rows, capped](TSqlForm& form) { form.ResultRead(index, rows, capped); });
  };
  steps.StatementsDone = [post] { post([](TSqlForm& form) { form.StatementsDone(); }); };
  const TFetchCaps caps{capRows_, capBytes_};
  RunInBackground(
      this,
      [session = session_, control, statements = std::move(statements), steps, caps] {
        RunStatements(*session, *control, statements, steps, caps);
      },
      [this, control](const std::string& error) {
        // Also called with an empty error on success; a run that is no longer current gets no
        // report.
        if (run_ == control) RunEnded(error);
      });
}

void TSqlForm::StatementDone(int index, uint64_t affected) {
  affected_ += affected;
  // Per-statement lines appear only when the run has more than one statement.
  if (statementCount_ > 1) lines_ << StatementLabel(index) + ": " + AffectedText(affected);
}

void TSqlForm::ShowProgress(uint64_t total) {
  // After StatementsDone the grid is up, so later progress is not written over the messages panel.
  if (running_) memInfo_->setPlainText("Executing... " + AffectedText(total));
}

void TSqlForm::ResultOpened(std::vector<TFieldDef> fields, TEditTarget target) {
  ++resultSets_;
  resultComplete_ = false;
  fetching_ = true;
  // Each result replaces the previous one in the model, so with several queries the grid ends on
  // the last.
  model_->BeginResult(std::move(fields));
  model_->SetEditTarget(std::move(target));
}

void TSqlForm::RowsArrived(TRowStore rows) {
  model_->AppendRows(std::move(rows));
  // Once the run has ended while rows still stream, the status bar is updated with each batch.
  if (!running_) UpdateStatus();
}

void TSqlForm::ResultRead(int index, uint64_t rows, bool capped) {
  model_->EndResult();
  fetching_ = false;
  resultComplete_ = true;
  if (statementCount_ > 1) lines_ << StatementLabel(index) + ": " + RecordsText(rows);
  if (capped) {
    notices_ << "Result stopped at " + QString::number(rows) +
                    " rows (the window's limit); refine the query to see the rest.";
  }
}

void TSqlForm::StatementsDone() {
  // A run without results stays running until RunEnded; with results the window is freed here and
  // RunEnded follows when the worker finishes.
  if (resultSets_ == 0) return;
  // The last result is shown while its remaining rows arrive; the window takes new work.
  ShowGridPanel(true);
  sqlGrid_->CapColumnWidths(200);
  UpdateStatus();
  EndRun();
}

void TSqlForm::RunEnded(const std::string& error) {
  // run_ is set here, since the caller runs this only while run_ is still this run's control.
  const bool stopped = run_->Stop;
  run_.reset();
  if (fetching_) model_->EndResult();
  fetching_ = false;
  // One text for the whole report: a long script has a line per statement.
  QStringList report = notices_ + lines_;
  const bool failed = stopped || !error.empty();
  if (stopped) {
    report << kStoppedText;
  } else if (!error.empty()) {
    report << QString::fromStdString(error);
  }
  // Example: two SELECTs that succeed report no totals line; a run that fails, or that includes a
  // statement without a result, gets the affected count and the seconds.
  const bool onlyResults = resultSets_ == statementCount_ && statementCount_ > 0;
  if (failed || !onlyResults) {
    if (!report.isEmpty()) report << QString();
    report << AffectedText(affected_) << QString::number(ElapsedSeconds()) + " seconds. ";
  }
  memInfo_->setPlainText(report.join(QLatin1Char('\n')));
  SetInfoColor(failed ? Qt::red : Qt::black);
  // A stopped fetch still shows the rows it read; a failure shows why.
  const bool showGrid = resultSets_ > 0 && (!failed || (stopped && !running_));
  ShowGridPanel(showGrid);
  if (showGrid) {
    if (running_) sqlGrid_->CapColumnWidths(200);
    UpdateStatus();
    if (stopped) statusPanel_->setText(statusPanel_->text() + "  " + kStoppedText);
  }
  if (running_) EndRun();
  actPause_->setEnabled(false);
  // Emitted for every current run that ends, whether it failed, stopped or succeeded.
  emit FetchFinished();
}

void TSqlForm::DropFetch() {
  // Acts only while the old result is still streaming; the cleared run_ keeps its later rows and
  // its end from reaching the window.
  if (!fetching_ || !run_) return;
  // The new run's first statement drops the old result on the session.
  run_->Stop = true;
  run_.reset();
  model_->EndResult();
  fetching_ = false;
  actPause_->setEnabled(false);
}

void TSqlForm::UpdateStatus() {
  const QString records = RecordsText(static_cast<uint64_t>(model_->RecordCount()));
  // Example: "Fetching... 2000 record(s)  0.35 second(s)"; a new row not yet posted is not
  // counted.
  QString status = fetching_ ? "Fetching... " + records : records;
  status += "  " + QString::number(ElapsedSeconds()) + " second(s)";
  if (!model_->EditTarget().Editable()) {
    status += "  " + QString::fromStdString(model_->EditTarget().Refusal);
  }
  for (const QString& notice : notices_) status += "  " + notice;
  statusPanel_->setText(status);
}

void TSqlForm::StopExecute() {
  // Sets the flag for the worker and cancels on the session, so a statement already on the server
  // is cut short too.
  if ((!running_ && !fetching_) || !session_ || !run_) return;
  run_->Stop = true;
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
  // A NULL cell opens the viewer empty.
  const std::string_view value = model_->Value(index.row(), index.column()).value_or("");
  // Only binary var-bytes columns open as hex and memo columns as text; clicks on other types do
  // nothing.
  if (field.Binary && field.DataType == TFieldType::ftVarBytes) {
    textViewer_->ShowText(QString::fromStdString(HexText(value)));
  } else if (field.DataType == TFieldType::ftMemo || field.DataType == TFieldType::ftWideMemo) {
    textViewer_->ShowText(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
  }
}

void TSqlForm::PasteToGrid() {
  const QModelIndex current = sqlGrid_->currentIndex();
  if (!current.isValid()) return;
  // The model decides whether the cell takes the clipboard text.
  model_->setData(current, QApplication::clipboard()->text());
}

void TSqlForm::ChooseGridFont() {
  bool ok = false;
  const QFont font = QFontDialog::getFont(&ok, sqlGrid_->font(), this);
  if (ok) sqlGrid_->setFont(font);
}

void TSqlForm::LoadClicked() {
  const QString file = ChooseSqlFile(this, false);
  // A file that is chosen but cannot be read stays out of the recent-files list.
  if (file.isEmpty() || !LoadSqlFile(file)) return;
  mruList_->AddFile(file.toStdString());
}

void TSqlForm::SaveClicked() {
  // An empty editor is not saved and no dialog opens.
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
  // The reason text doubles as the tooltip of every navigator button, so a disabled button says
  // why.
  if (model_->columnCount() == 0) {
    why = "No result to edit.";
  } else if (!model_->EditTarget().Editable()) {
    why = QString::fromStdString(model_->EditTarget().Refusal);
  }
  // Nothing is enabled while a write is on its way, so row numbers cannot shift under it.
  const bool idle = why.isEmpty() && !model_->Writing();
  const bool adding = model_->NewRow() >= 0;
  nbInsert_->setEnabled(idle && !adding);
  // Delete is also enabled on the new row; DeleteClicked only cancels that row.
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
  // Any open cell editor is committed first, so its text is in its row before the new row is
  // added.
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
  // Only rows already on the server ask for confirmation.
  if (!Messages().Confirm(this, kProductTitle, "Delete record?")) return;
  model_->DeleteRow(row);
}

void TSqlForm::PostClicked() {
  // The open cell edit must reach the new row before it is written.
  sqlGrid_->CommitEdit();
  model_->PostRow();
}

void TSqlForm::ShowModalAndRun() {
  // The form becomes a top-level window that closing does not delete, so the caller still holds it
  // after the loop returns.
  setParent(nullptr, Qt::Window);
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowModality(Qt::ApplicationModal);
  setWindowState(Qt::WindowNoState);
  resize(900, 600);
  if (auto* screen = QApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  // The run starts before the window shows; hideEvent ends the loop when the window is closed.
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
