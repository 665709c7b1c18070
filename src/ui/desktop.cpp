/*
 * Opens local files and help pages through a replaceable opener. Desktop() returns the installed
 * opener when one is set, else the file-scope one that hands URLs to QDesktopServices.
 * OpenFileWithDesktop checks that the file exists before opening it, and shows an error for a
 * missing file or a failed open. OpenHelpTopic builds a page path under HelpFolder() and passes it
 * on.
 */
#include "ui/desktop.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

#include "ui/message_box.h"

namespace ferrox {

namespace {
TDesktopOpener desktopOpener;
TDesktopOpener* installedOpener = nullptr;

bool IsHelpFolder(const QString& folder) { return QFileInfo::exists(folder + "/index.html"); }
}  // namespace

bool TDesktopOpener::Open(const QUrl& url) { return QDesktopServices::openUrl(url); }

TDesktopOpener& Desktop() { return installedOpener ? *installedOpener : desktopOpener; }

void SetDesktop(TDesktopOpener* opener) { installedOpener = opener; }

void OpenFileWithDesktop(const std::string& path) {
  QString file = QString::fromStdString(path);
  if (!QFileInfo::exists(file)) {
    Messages().Error(nullptr, kProductTitle, "The file " + file + " does not exist.");
    return;
  }
  if (!Desktop().Open(QUrl::fromLocalFile(file))) {
    Messages().Error(nullptr, kProductTitle, "No program is set up to open " + file + ".");
  }
}

// Takes the first of the three candidates that holds index.html, in the order listed. When none
// does, the installed folder is returned anyway, so the later open reports the missing page.
std::string HelpFolder() {
  QString besideProgram = QCoreApplication::applicationDirPath() + "/help";
  for (const QString& folder :
       {QString(FERROX_SOURCE_DOCS_DIR), QString(FERROX_INSTALLED_DOCS_DIR), besideProgram}) {
    if (IsHelpFolder(folder)) return QDir::cleanPath(folder).toStdString();
  }
  return QDir::cleanPath(QString(FERROX_INSTALLED_DOCS_DIR)).toStdString();
}

void OpenHelpTopic(const std::string& topic) {
  std::string page = HelpFolder() + "/" + (topic.empty() ? "index.html" : topic);
  OpenFileWithDesktop(page);
}

}  // namespace ferrox
