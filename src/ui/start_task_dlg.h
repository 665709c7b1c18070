#pragma once

#include <QDialog>
#include <QStringList>
#include <array>
#include <functional>
#include <string>

class QCheckBox;
class QMenu;
class QToolButton;

namespace ferrox {

/// The four session kinds, in the order the window lists them.
inline constexpr std::array<const char*, 4> kSessionKinds = {
    "TableToTable", "QueryToTable", "TableSetToTableSet", "TableSetToTable"};

/// The recent session files of a kind, newest first.
QStringList RecentSessionFiles(const std::string& convertType);

/// "Start a task": the four wizards, the four kinds of saved session with their recent files,
/// and "Do not show on start".
class TStartTaskDlg : public QDialog {
  Q_OBJECT

 public:
  struct Commands {
    /// Starts the wizard of a kind.
    std::function<void(const std::string& convertType)> RunWizard;
    /// Opens a session file of a kind; an empty name asks for the file first.
    std::function<void(const std::string& convertType, const QString& fileName)> OpenSession;
  };

  TStartTaskDlg(Commands commands, QWidget* parent = nullptr);

  /// The drop-down menu of recent files of a kind (index in kSessionKinds).
  QMenu& RecentMenu(int kindIndex) const { return *recentMenus_[kindIndex]; }

 private:
  QWidget* BuildWizardGroup();
  QWidget* BuildSessionGroup();
  void RunAndClose(const std::function<void()>& command);

  Commands commands_;
  std::array<QMenu*, 4> recentMenus_{};
  QCheckBox* chkNotShow_ = nullptr;
};

}  // namespace ferrox
