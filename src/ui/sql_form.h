#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "parsing/defined_values_parser.h"

class QAction;
class QEventLoop;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QStatusBar;
class QToolButton;

namespace ferrox {

class TDBObjectFactory;
class TPanDBGrid;
class TRowStore;
struct TEditTarget;
struct TFieldDef;
struct TSqlRunControl;
class TResultModel;
class TSqlMruList;
class TSqlSession;
class TTextViewerForm;

/// Asks for the value of a macro; returns false when the user cancelled.
using TMacroPrompt = std::function<bool(QWidget* parent, const QString& title,
                                        const QString& prompt, QString* value)>;
/// Installs the prompt the SQL window asks macro values with (tests answer through it);
/// an empty function restores the input dialog.
void SetMacroPrompt(TMacroPrompt prompt);

/// The SQL window of one database side: an editor, a result grid and a message area. The text
/// runs statement after statement, each exactly once, off the UI thread on a session of the
/// window's own (opened with the side's connection settings, and opened again with them when
/// the server closed it meanwhile). Every row of a result is read at once, in the background,
/// up to the window's caps, so the server is never kept waiting on the window; the grid shows
/// the last result set. "Stop Execute" stops the statement that runs or the rows that arrive.
class TSqlForm : public QWidget {
  Q_OBJECT

 public:
  /// The most rows of one result the window holds.
  static constexpr size_t kMaxResultRows = 1'000'000;
  /// The most bytes of values of one result the window holds.
  static constexpr uint64_t kMaxResultBytes = uint64_t{256} << 20;

  explicit TSqlForm(QWidget* parent = nullptr);
  ~TSqlForm() override;

  /// Works on the side of this factory from now on (its connection settings at this moment).
  void BindToSide(TDBObjectFactory& factory);
  void SetSqlText(const QString& text);
  /// Loads the file into the editor; false (with a message) when it cannot be read.
  bool LoadSqlFile(const QString& fileName);
  /// Runs the selected text, or the whole text when nothing is selected.
  void actRunSqlExecute();
  /// Shows the window as a modal window of its own, runs its text and returns once the window
  /// is closed (the statement runs off the UI thread meanwhile).
  void ShowModalAndRun();
  /// True while statements run (the last result's rows may still arrive afterwards).
  bool Running() const { return running_; }
  /// True while rows of the shown result still arrive.
  bool Fetching() const { return fetching_; }
  /// Holds later results to these caps instead of kMaxResultRows and kMaxResultBytes.
  void SetResultCaps(size_t rows, uint64_t bytes);
  /// The status bar's text.
  QString StatusText() const;

 signals:
  /// The statements of a run ended (also when one failed or was stopped); rows of the last
  /// result may still arrive.
  void RunFinished();
  /// A run is over: its statements ended and the shown result is complete, stopped or capped.
  void FetchFinished();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void BuildControls();
  /// Runs the statements in the background; the steps below show what they give.
  void StartRun(std::vector<std::string> statements);
  void StatementDone(int index, uint64_t affected);
  void ShowProgress(uint64_t total);
  void ResultOpened(std::vector<TFieldDef> fields, TEditTarget target);
  void RowsArrived(TRowStore rows);
  void ResultRead(int index, uint64_t rows, bool capped);
  /// Every statement has run; the grid shows the last result while its rows arrive.
  void StatementsDone();
  void RunEnded(const std::string& error);
  /// Stops the rows that still arrive for the shown result, quietly (another run starts).
  void DropFetch();
  void UpdateStatus();
  void StopExecute();
  void BeginRun();
  void EndRun();
  void AppendError(const QString& message);
  void ShowInfo(const QString& text);
  void SetInfoColor(const QColor& color);
  void ShowGridPanel(bool grid);
  void CellClicked(const QModelIndex& index);
  void LoadClicked();
  void SaveClicked();
  void PasteToGrid();
  void ChooseGridFont();
  void BindModel(TResultModel* model);
  /// Enables the navigator's buttons for what the result allows; a disabled button's hint says
  /// why.
  void UpdateNavigator();
  void InsertClicked();
  void DeleteClicked();
  void PostClicked();
  double ElapsedSeconds() const;

  TDBObjectFactory* factory_ = nullptr;
  std::shared_ptr<TSqlSession> session_;
  TDefinedValuesParser definedValues_;
  std::unique_ptr<TSqlMruList> mruList_;
  TTextViewerForm* textViewer_;
  TResultModel* model_ = nullptr;
  bool running_ = false;
  bool fetching_ = false;
  /// The run under way (shared with its worker, which it tells to stop).
  std::shared_ptr<TSqlRunControl> run_;
  size_t capRows_ = kMaxResultRows;
  uint64_t capBytes_ = kMaxResultBytes;
  /// What the run reports: its statements' lines, notices (a reconnect, a cap), the rows the
  /// statements without a result set changed.
  int statementCount_ = 0;
  QStringList lines_;
  QStringList notices_;
  uint64_t affected_ = 0;
  int resultSets_ = 0;
  bool resultComplete_ = false;
  std::chrono::steady_clock::time_point start_;
  /// The loop ShowModalAndRun waits in until the window is closed.
  QEventLoop* modalLoop_ = nullptr;

  QAction* actClear_;
  QAction* actRunSql_;
  QAction* actPause_;
  QAction* actCopyGrid_;
  QAction* actPasteGrid_;
  QToolButton* btnWrap_;
  QPlainTextEdit* edtSql_;
  QStackedWidget* panels_;
  QWidget* pnlGrid_;
  QWidget* pnlInfo_;
  TPanDBGrid* sqlGrid_;
  QToolButton* nbInsert_;
  QToolButton* nbDelete_;
  QToolButton* nbPost_;
  QToolButton* nbCancel_;
  QPlainTextEdit* memInfo_;
  QStatusBar* sqlStatusBar_;
  QLabel* statusPanel_;
};

/// A new SQL window bound to the side (for the pager's AddChild).
TSqlForm* NewSqlWindow(TDBObjectFactory& factory);

}  // namespace ferrox
