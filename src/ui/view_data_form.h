#pragma once

#include <QDialog>
#include <memory>

class QLabel;

namespace ferrox {

class TDBObjectFactory;
class TPanDBGrid;
class TResultModel;
class TSqlSession;

/// Shows the rows of one statement modally ("View Data"), read as the grid scrolls.
class TViewDataForm : public QDialog {
  Q_OBJECT

 public:
  explicit TViewDataForm(QWidget* parent = nullptr);
  ~TViewDataForm() override;

  /// Reads through a session of its own, opened with the side's connection settings.
  void BindToSide(TDBObjectFactory& factory);
  /// Runs the statement off the UI thread, shows its rows modally, and answers true.
  bool ShowStatement(const QString& statement);
  TResultModel* Model() const { return model_; }

 signals:
  /// The statement's first rows (or its error) are shown.
  void Opened();

 private:
  TDBObjectFactory* factory_ = nullptr;
  std::shared_ptr<TSqlSession> session_;
  TResultModel* model_ = nullptr;
  QLabel* txtCount_;
  TPanDBGrid* grdData_;
};

}  // namespace ferrox
