#pragma once

#include <QString>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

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

/// Chooses the SQL file to open (save false) or to save to (save true); an empty name when the
/// user cancelled.
using TSqlFileChooser = std::function<QString(QWidget* parent, bool save)>;
/// Installs the chooser "Open Sql File" and "Save Sql" ask with (tests answer through it); an
/// empty function restores the file dialogs.
void SetSqlFileChooser(TSqlFileChooser chooser);

/// The SQL window of one database side: an editor, a result grid and a message area. Every
/// statement runs off the UI thread on a session of the window's own, opened with the side's
/// connection settings; "Stop Execute" stops the statement that runs.
class TSqlForm : public QWidget {
  Q_OBJECT

 public:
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
  /// True while a statement runs.
  bool Running() const { return running_; }
  /// The status bar's text.
  QString StatusText() const;

 signals:
  /// A run ended (also when it failed or was stopped).
  void RunFinished();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void BuildControls();
  void RunQuery(const std::string& sql, bool countRecords);
  void RunScript(const std::string& sql);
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
  /// Set by "Stop Execute" for the statement that runs.
  std::shared_ptr<std::atomic<bool>> stopped_;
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
