#pragma once

#include <QDialog>
#include <memory>
#include <string>

class QPushButton;
class QTabWidget;

namespace ferrox {

class TDBLogonForm;
class TDBObjectFactory;

/// The logon dialog of both sides: the source's and the target's logon forms on two pages. It
/// closes with "Ok" only when both sides are connected and use the typed databases.
class TSourceTargetLogonForm : public QDialog {
  Q_OBJECT

 public:
  /// Creates both sides' logon forms by their database types. The factories are borrowed and
  /// must outlive the dialog.
  TSourceTargetLogonForm(TDBObjectFactory& source, TDBObjectFactory& target,
                         QWidget* parent = nullptr);
  ~TSourceTargetLogonForm() override;

  /// Shows the dialog modally; true when both connections are open afterwards.
  bool Execute();
  /// Cancel: stops a connect still running on either side, silently, then closes.
  void reject() override;

  TDBLogonForm& SourceForm() const { return *sourceForm_; }
  TDBLogonForm& TargetForm() const { return *targetForm_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  /// Puts a side's form on its page without border, filling it.
  static void Embed(QWidget* page, TDBLogonForm* form);
  void ConfirmLogon();
  void ShowHelp();

  TDBObjectFactory& source_;
  TDBObjectFactory& target_;
  QTabWidget* pgcDB_ = nullptr;
  /// Owned by their pages.
  TDBLogonForm* sourceForm_ = nullptr;
  TDBLogonForm* targetForm_ = nullptr;
};

}  // namespace ferrox
