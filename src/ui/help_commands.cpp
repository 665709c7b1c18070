/*
 * Turns the help menu's commands into desktop actions: a local file, web page or new mail is
 * handed to the desktop's opener through OpenAddress, and every failure becomes a message box over
 * the given parent. The update-check entries contact no server; one shows a message and the other
 * only writes a debug line.
 */
#include "ui/help_commands.h"

#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>
#include <exception>

#include "app/app.h"
#include "base/global_store.h"
#include "log/log.h"
#include "ui/desktop.h"
#include "ui/message_box.h"

namespace ferrox {

namespace {

// An invalid URL and a desktop that refuses to open it get the same error message.
void OpenAddress(QWidget* parent, const QUrl& url) {
  if (!url.isValid() || !Desktop().Open(url)) {
    Messages().Error(parent, kProductTitle, "No program is set up to open " + url.toString() + ".");
  }
}

}  // namespace

// Built once on first call and shared by every later caller.
const std::vector<std::string>& HelpTopics() {
  static const std::vector<std::string> topics = {
      help_topic::kContents,   help_topic::kLogon,        help_topic::kWizards,
      help_topic::kLoadTypes,  help_topic::kSessionFiles, help_topic::kCommandLine,
      help_topic::kBatchFiles,
  };
  return topics;
}

void OpenHelpContents() { OpenHelpTopic(help_topic::kContents); }

void OpenExceptionFile(QWidget* parent) {
  QString file;
  // A failure to get the log file's path ends the command with an error box and opens nothing.
  try {
    file = QString::fromStdString(TApp::Instance().ExceptionLogFile());
  } catch (const std::exception& error) {
    Messages().Error(parent, kProductTitle, QString::fromStdString(error.what()));
    return;
  }
  // A missing file is not an error: the user is told where errors will be written.
  if (!QFileInfo::exists(file)) {
    Messages().Information(parent, kProductTitle,
                           "No error has been logged yet; errors will be logged in " + file + ".");
    return;
  }
  OpenAddress(parent, QUrl::fromLocalFile(file));
}

void OpenHomepage(QWidget* parent) {
  OpenAddress(parent, QUrl(QString::fromStdString(GlobalStore().Config.Homepage)));
}

void OpenSupportEmail(QWidget* parent) {
  QUrl mail("mailto:" + QString::fromStdString(GlobalStore().Config.SupportEmail));
  QUrlQuery query;
  // The subject carries the build's version, so a mail says which build it is about.
  query.addQueryItem("subject", QString("MysqlFerrox %1").arg(FERROX_VERSION));
  mail.setQuery(query);
  OpenAddress(parent, mail);
}

void ShowUpdateCheck(QWidget* parent) {
  Messages().Information(
      parent, "Check Update",
      QString("No update server is configured, so updates cannot be checked "
              "here. This is MysqlFerrox %1; new versions come with your "
              "system's package updates or from %2.")
          .arg(FERROX_VERSION, QString::fromStdString(GlobalStore().Config.Homepage)));
}

// Only logs a debug line; nothing is fetched or shown.
void StartUpdateCheck() {
  GetLogger("Global").Debug("Update check: no update server is configured.");
}

}  // namespace ferrox
