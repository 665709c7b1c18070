#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ferrox {

class TConvertSession;
class TConvertSessionExecuteController;
class TConvertUIPackage;
class TDataConvertController;
class TFieldMapController;
class TItemMapController;
class TPreviewController;

/// The ordered controllers of a session's wizard: load, save and validate them all.
class TConvertSessionFormMapper {
 public:
  void Add(TDataConvertController& controller) { controllers_.push_back(&controller); }
  void LoadAll();
  void SaveAll();
  /// Stops at the first controller that says no.
  bool ValidateAll();

 private:
  std::vector<TDataConvertController*> controllers_;
};

/// Saves and loads the wizard's session.
class TConvertSessionSaveLoadAgent {
 public:
  TConvertSessionSaveLoadAgent(TConvertSession& session, TConvertSessionFormMapper& mapper);

  /// Save Session: validated and saved controls, then the Save Session dialog (which may go on
  /// to the batch file dialog). Whether the session's file exists afterwards.
  bool SaveSession();
  /// Close: offers to save a changed session; false keeps the page open (invalid input).
  bool CanClose();
  /// The session reads the file, then every controller shows it.
  void LoadSession(const std::string& fileName);

 private:
  TConvertSession& session_;
  TConvertSessionFormMapper& mapper_;
};

/// Builds the eight controllers of a session kind, binds them to the session's option objects
/// and to the package's areas, and passes changes between them.
class TConvertSessionViewConfiguration {
 public:
  TConvertSessionViewConfiguration(TConvertSession& session, TConvertUIPackage& package);
  ~TConvertSessionViewConfiguration();

  TDataConvertController& SourceSetController() const { return *sourceSet_; }
  TDataConvertController& DestSetController() const { return *destSet_; }
  TItemMapController& ItemMapController() const { return *itemMap_; }
  TFieldMapController& FieldMapController() const { return *fieldMap_; }
  TPreviewController& PreviewController() const { return *preview_; }
  TDataConvertController& RowsSelectController() const { return *rowsSelect_; }
  TConvertSessionExecuteController& ExecuteController() const { return *execute_; }
  TDataConvertController& MiscController() const { return *misc_; }
  TConvertSessionFormMapper& FormMapper() { return mapper_; }
  TConvertSessionSaveLoadAgent& Agent() { return *agent_; }

  /// The destination set's view of the run's result.
  void ViewResult();

 private:
  void SourceChanged();
  void DestChanged();
  void FieldMapChanged();
  /// The field map and the preview follow the current source and target items.
  void BindCurrentItems();

  TConvertSession& session_;
  std::unique_ptr<TDataConvertController> sourceSet_;
  std::unique_ptr<TDataConvertController> destSet_;
  std::unique_ptr<TItemMapController> itemMap_;
  std::unique_ptr<TFieldMapController> fieldMap_;
  std::unique_ptr<TPreviewController> preview_;
  std::unique_ptr<TDataConvertController> rowsSelect_;
  std::unique_ptr<TConvertSessionExecuteController> execute_;
  std::unique_ptr<TDataConvertController> misc_;
  TConvertSessionFormMapper mapper_;
  std::unique_ptr<TConvertSessionSaveLoadAgent> agent_;
};

}  // namespace ferrox
