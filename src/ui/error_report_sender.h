#pragma once

#include <QString>
#include <QUrl>
#include <vector>

namespace ferrox {

/// One name/value pair of an error report. The value of "screenshot" is the picture's file.
struct TReportField {
  QString Name;
  QString Value;
};
using TReportFields = std::vector<TReportField>;

/// Content type of a picture by its file name: image/jpeg, image/gif or image/png.
QString PictureContentType(const QString& fileName);

/// Saves the report in a new folder of reportsRoot named after the time: "report.txt" with
/// every field (the screenshot field naming the copied picture) and a copy of the screenshot.
/// Returns the folder; throws ferrox::Error when it cannot be written.
QString SaveReportLocally(const TReportFields& fields, const QString& reportsRoot);

/// What posting a report came to.
struct TPostResult {
  bool Sent = false;
  QString Error;     ///< why it was not sent
  QString Response;  ///< the answer's body as text
};

/// Posts the fields to endpoint as a multipart form: each field whose name does not contain
/// "screenshot" as a UTF-8 text part (transfer encoding 8bit), the screenshot as a file part.
/// Runs a local event loop until the answer comes or timeoutMs passes, so the window stays
/// responsive meanwhile.
TPostResult PostReport(const QUrl& endpoint, const TReportFields& fields, int timeoutMs = 30000);

}  // namespace ferrox
