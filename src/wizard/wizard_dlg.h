#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QDialog>

#include "base/rtti_util.h"

class QHBoxLayout;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace ferrox {

class TConvertSession;

/// The wizard's steps: step caption = entry name, step comment = entry value.
using TStepList = std::vector<std::pair<std::string, std::string>>;

/// Base of every wizard page: the step list on the left, the page's work area on the right and
/// the Back / Next / Cancel bar below. The wizard binds the three events; an unbound event does
/// nothing.
class TWizardDlg : public QDialog, public TObject {
  Q_OBJECT

 public:
  explicit TWizardDlg(QWidget* parent = nullptr);

  std::function<void()> OnWizardNext;
  std::function<void()> OnWizardBack;
  std::function<void()> OnWizardClose;

  /// Lists the steps, marks step index as current and takes its name as window caption.
  void SetSteps(const TStepList& steps, int index);
  void HideBack();

  QListWidget* StepPanel() const { return wimg1_; }
  QPushButton* BackButton() const { return btnBack_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  /// Where a page puts its controls.
  QVBoxLayout* WorkLayout() const { return work_; }
  QHBoxLayout* ButtonBar() const { return buttons_; }
  QPushButton* NewButton(const char* name, const QString& caption);

  QPushButton* btnBack_ = nullptr;
  QPushButton* btnNext_ = nullptr;
  QPushButton* btnCancel_ = nullptr;

 private:
  QListWidget* wimg1_ = nullptr;
  QVBoxLayout* work_ = nullptr;
  QHBoxLayout* buttons_ = nullptr;
};

/// A summary page: the session's summary text in a read-only memo.
class TSummaryDlg : public TWizardDlg {
  Q_OBJECT

 public:
  explicit TSummaryDlg(QWidget* parent = nullptr);
  virtual void ShowSessionSummary(const TConvertSession& session);

 protected:
  QPlainTextEdit* memSummary_ = nullptr;
};

/// An execution page: Back, Stop, Close, Save Session and View instead of the usual bar, and
/// the running / idle states that switch them.
class TConvertDlg : public TWizardDlg {
  Q_OBJECT

 public:
  explicit TConvertDlg(QWidget* parent = nullptr);

  std::function<void()> OnStop;
  std::function<void()> OnSaveSession;
  /// Whether the page may close; yes when unbound.
  std::function<bool()> OnCanClose;
  std::function<void()> OnViewResult;

  /// Back, Close, Save Session and View disabled; Stop enabled.
  virtual void SetRunning();
  virtual void SetIdle();
  bool IsRunning() const { return running_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

  QPushButton* btnStop_ = nullptr;
  QPushButton* btnClose_ = nullptr;
  QPushButton* btnSaveConfig_ = nullptr;
  QPushButton* btnView_ = nullptr;
  QPlainTextEdit* memOutput_ = nullptr;

 private:
  bool running_ = false;
  bool stopRequested_ = false;
};

}  // namespace ferrox
