#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;

namespace ferrox {

/// A message with the SQL text it is about ("Sql Message"): what creating a table did.
class TSqlMessageForm : public QDialog {
  Q_OBJECT

 public:
  explicit TSqlMessageForm(QWidget* parent = nullptr);

  void SetSql(const QString& sql);
  /// The message, red when it reports an error and black otherwise.
  void SetMessage(const QString& text, bool isError);

 private:
  QLabel* txtMessage_;
  QPlainTextEdit* edtSql_;
};

}  // namespace ferrox
