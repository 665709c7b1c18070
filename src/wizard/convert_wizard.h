#pragma once

#include <memory>
#include <string>
#include <vector>

#include "options/convert_type_options.h"
#include "wizard/wizard_dlg.h"

namespace ferrox {

class TConvertDlg;
class TConvertSession;
class TConvertSessionViewConfiguration;
class TConvertUIPackage;
class TSummaryDlg;

/// Edits one conversion session through a chain of pages and runs it. Construction builds the
/// pages, the package, the session, the controllers and the step captions; nothing shows until
/// Start, ShowWizard or OpenSession.
class TConvertWizard {
 public:
  virtual ~TConvertWizard();

  /// Shows the first page and returns when the wizard has ended.
  void ShowWizard();
  /// Loads a session file and shows its Summary page; returns when the wizard has ended.
  void OpenSession(const std::string& fileName);
  /// Shows the first page without waiting (the window's tests drive the pages from here).
  void Start();
  /// Loads the file and shows the Summary page without waiting.
  void StartWithSession(const std::string& fileName);
  bool Ended() const { return ended_; }

  TConvertSession& Session() const { return *session_; }
  TConvertSessionViewConfiguration& ViewConfiguration() const { return *viewConfiguration_; }
  const std::vector<TWizardDlg*>& Pages() const { return pageList_; }
  TWizardDlg& SourceDlg() const { return *sourceDlg_; }
  TWizardDlg& DestDlg() const { return *destDlg_; }
  TSummaryDlg& SummaryDlg() const { return *summaryDlg_; }
  TConvertDlg& ConvertDlg() const { return *convertDlg_; }
  const TStepList& Steps() const { return steps_; }

 protected:
  explicit TConvertWizard(const TConvertTypeOptions& typeOptions);
  /// The construction steps that call the virtual operations (run by the derived class).
  void Construct();

  virtual void CreateSourceDlgs() = 0;
  virtual void CreateItemMapDlg() = 0;
  virtual void InitStepCaptions() = 0;
  virtual void InstallUIPackages() = 0;
  virtual void AdjustSession() {}
  virtual void AdjustUIPackage() {}
  virtual void DestNext() = 0;
  virtual void ShowSummaryModal();

  /// Creates a page of a role and lists it.
  TWizardDlg* AddPage(const std::string& itemType, const std::string& dialogType);
  /// Lists a page the wizard created itself.
  TWizardDlg* AddOwnPage(std::unique_ptr<TWizardDlg> page);
  /// Shows page in front and hides the current one.
  void ShowPage(TWizardDlg& page, TWizardDlg& current);
  /// Next on the page of a single target: both its checks, then on to the summary.
  void OneDestNext();
  /// The areas of a session with one target table: source, target and field map, summary,
  /// execution.
  void InstallOneTargetPackages();

  TConvertTypeOptions typeOptions_;
  std::unique_ptr<TConvertSession> session_;
  std::unique_ptr<TConvertUIPackage> package_;
  std::unique_ptr<TConvertSessionViewConfiguration> viewConfiguration_;
  TStepList steps_;
  std::vector<std::unique_ptr<TWizardDlg>> pages_;
  std::vector<TWizardDlg*> pageList_;
  TWizardDlg* sourceDlg_ = nullptr;
  TWizardDlg* destDlg_ = nullptr;
  TSummaryDlg* summaryDlg_ = nullptr;
  TConvertDlg* convertDlg_ = nullptr;

 private:
  void Back(TWizardDlg& page);
  void CloseAll(TWizardDlg& page);
  void Run();
  void WaitUntilEnded();

  bool closing_ = false;
  bool ended_ = false;
};

/// The wizard of one-to-one sessions (a table or a query into one table).
class T1To1Wizard : public TConvertWizard {
 public:
  explicit T1To1Wizard(const TConvertTypeOptions& typeOptions);

 protected:
  void CreateSourceDlgs() override;
  void CreateItemMapDlg() override {}
  void InitStepCaptions() override;
  void InstallUIPackages() override;
  void DestNext() override;

 private:
  void SourceNext();
};

/// The wizard of sessions that copy several similar source tables into one target table.
class TNTo1Wizard : public TConvertWizard {
 public:
  explicit TNTo1Wizard(const TConvertTypeOptions& typeOptions);

 protected:
  void CreateSourceDlgs() override;
  void CreateItemMapDlg() override {}
  void InitStepCaptions() override;
  void InstallUIPackages() override;
  /// The one target receives several items.
  void AdjustSession() override;
  void DestNext() override { OneDestNext(); }

 private:
  void SourceSetNext();
};

/// The wizard of sessions that copy many source tables into many target tables: after the
/// target schema, the item map page says which table goes where and how its fields map.
class TNToNWizard : public TConvertWizard {
 public:
  explicit TNToNWizard(const TConvertTypeOptions& typeOptions);
  TWizardDlg& ItemMapDlg() const { return *itemMapDlg_; }

 protected:
  void CreateSourceDlgs() override;
  void CreateItemMapDlg() override;
  void InitStepCaptions() override;
  void InstallUIPackages() override;
  /// The execution page's View button shows the last item's target.
  void AdjustUIPackage() override;
  void DestNext() override;

 private:
  void SourceSetNext();
  void ItemMapNext();

  TWizardDlg* itemMapDlg_ = nullptr;
};

/// Whether NewConvertWizard builds a wizard for the session kind.
bool HasConvertWizard(const std::string& convertType);
/// The wizard of a session kind ("TableToTable", ...); raises for a kind without one yet.
std::unique_ptr<TConvertWizard> NewConvertWizard(const std::string& convertType);

}  // namespace ferrox
