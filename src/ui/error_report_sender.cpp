/*
 * Turns report fields into either a folder on disk or a multipart HTTP post. Both paths treat a
 * field whose name contains "screenshot" as a file path: the local save copies the file, and the
 * post streams it as a file part. Other fields go out as text, in the order given.
 */
#include "ui/error_report_sender.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "platform/error.h"

namespace ferrox {

namespace {

bool IsScreenshotField(const TReportField& field) { return field.Name.contains("screenshot"); }

QString DispositionOf(const QString& name) { return QString("form-data; name=\"%1\"").arg(name); }

}  // namespace

// Any other suffix, or none, falls back to image/jpeg; "shot.PNG" gives image/png because the
// suffix is lowercased first.
QString PictureContentType(const QString& fileName) {
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  if (suffix == "gif") return "image/gif";
  if (suffix == "png") return "image/png";
  return "image/jpeg";
}

QString SaveReportLocally(const TReportFields& fields, const QString& reportsRoot) {
  const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss-zzz");
  QString folder = QDir(reportsRoot).filePath(stamp);
  // When the millisecond stamp's folder already exists, "-2", "-3" and so on are appended until a
  // free name is found.
  for (int suffix = 2; QFileInfo::exists(folder); ++suffix) {
    folder = QDir(reportsRoot).filePath(stamp + "-" + QString::number(suffix));
  }
  if (!QDir().mkpath(folder)) {
    throw Error("Cannot create \"" + folder.toStdString() + "\"");
  }
  QString text;
  for (const TReportField& field : fields) {
    QString value = field.Value;
    if (IsScreenshotField(field)) {
      // The picture is copied under its own file name, and report.txt then names only that file,
      // not the original path.
      const QString copy = QDir(folder).filePath(QFileInfo(field.Value).fileName());
      if (!QFile::copy(field.Value, copy)) {
        throw Error("Cannot copy \"" + field.Value.toStdString() + "\" to \"" + copy.toStdString() +
                    "\"");
      }
      value = QFileInfo(copy).fileName();
    }
    text += "[" + field.Name + "]\n" + value + "\n\n";
  }
  QFile report(QDir(folder).filePath("report.txt"));
  if (!report.open(QIODevice::WriteOnly) || report.write(text.toUtf8()) < 0) {
    throw Error("Cannot write \"" + report.fileName().toStdString() +
                "\": " + report.errorString().toStdString());
  }
  return folder;
}

TPostResult PostReport(const QUrl& endpoint, const TReportFields& fields, int timeoutMs) {
  TPostResult result;
  // The form lives on the heap because the post reads it after this loop. Picture files are its
  // children, so deleting it on a read failure also frees the files opened so far.
  auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  for (const TReportField& field : fields) {
    QHttpPart part;
    if (IsScreenshotField(field)) {
      auto* file = new QFile(field.Value, form);
      if (!file->open(QIODevice::ReadOnly)) {
        delete form;
        result.Error = "Cannot read \"" + field.Value + "\": " + file->errorString();
        return result;
      }
      part.setHeader(QNetworkRequest::ContentTypeHeader, PictureContentType(field.Value));
      part.setHeader(QNetworkRequest::ContentDispositionHeader,
                     DispositionOf(field.Name) +
                         QString("; filename=\"%1\"").arg(QFileInfo(field.Value).fileName()));
      part.setBodyDevice(file);
    } else {
      part.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain; charset=utf-8");
      part.setHeader(QNetworkRequest::ContentDispositionHeader, DispositionOf(field.Name));
      part.setRawHeader("Content-Transfer-Encoding", "8bit");
      part.setBody(field.Value.toUtf8());
    }
    form->append(part);
  }
  QNetworkAccessManager network;
  QNetworkRequest request(endpoint);
  request.setTransferTimeout(timeoutMs);
  QNetworkReply* reply = network.post(request, form);
  // Reparenting ties the form to the reply, so the delete below frees the reply, the form and its
  // files together.
  form->setParent(reply);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // Waits here until finished fires; the transfer timeout aborts a stalled post, which also ends
  // the loop. Repaints go on, but user input events are not processed.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  // The body is kept even on failure, so a server's error page still reaches the caller.
  result.Response = QString::fromUtf8(reply->readAll());
  if (reply->error() == QNetworkReply::NoError) {
    result.Sent = true;
  } else {
    result.Error = reply->errorString();
  }
  delete reply;
  return result;
}

}  // namespace ferrox
