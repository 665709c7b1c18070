#pragma once

#include <QUrl>
#include <string>

namespace ferrox {

/// Opens files, web pages and mail addresses with the desktop's programs (xdg-open through
/// QDesktopServices). Tests install their own to see what would have been opened.
class TDesktopOpener {
 public:
  virtual ~TDesktopOpener() = default;
  /// False when the desktop has no program for it.
  virtual bool Open(const QUrl& url);
};

/// The opener in use: the desktop's unless a test installed its own.
TDesktopOpener& Desktop();
/// Installs a replacement (not owned); nullptr restores the desktop's.
void SetDesktop(TDesktopOpener* opener);

/// Opens a local file with its program; a missing file or no program is shown as an error.
void OpenFileWithDesktop(const std::string& path);

/// The folder of the help pages: docs/ of the source tree in a development build, the
/// installed share/doc/mysqlferrox/html otherwise, or "help" next to the executable.
std::string HelpFolder();

/// Opens a help page ("logon/mysql_logon.html"; empty for the contents) in the browser.
void OpenHelpTopic(const std::string& topic);

}  // namespace ferrox
