#pragma once

#include <string>
#include <vector>

class QWidget;

namespace ferrox {

/// The help pages the window opens, relative to HelpFolder().
namespace help_topic {
inline constexpr const char* kContents = "index.html";
inline constexpr const char* kLogon = "logon/mysql_logon.html";
inline constexpr const char* kWizards = "wizards.html";
inline constexpr const char* kLoadTypes = "load_types.html";
inline constexpr const char* kSessionFiles = "session_files.html";
inline constexpr const char* kCommandLine = "command_line.html";
inline constexpr const char* kBatchFiles = "batch_files.html";
}  // namespace help_topic

/// Every help page the window links to.
const std::vector<std::string>& HelpTopics();

/// "Content": the contents page of the help in the browser.
void OpenHelpContents();
/// "Open Exception File": the error log the window run writes ("exception.log" in the
/// application-data folder named after the executable). The folder is created when missing;
/// when it cannot be, or no error has been logged yet, the user is told.
void OpenExceptionFile(QWidget* parent = nullptr);
/// "Homepage": config.ini [Product] Homepage in the browser.
void OpenHomepage(QWidget* parent = nullptr);
/// "Support Email": a new mail to config.ini [Product] SupportEmail.
void OpenSupportEmail(QWidget* parent = nullptr);
/// "Check Update": there is no update server, so it says which version this is.
void ShowUpdateCheck(QWidget* parent = nullptr);
/// The update check at the start of the window run: returns at once and asks no server.
void StartUpdateCheck();

}  // namespace ferrox
