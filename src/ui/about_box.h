#pragma once

#include <QString>
#include <utility>
#include <vector>

class QWidget;

namespace ferrox {

/// The libraries the program uses with their versions in use (Qt first, then the core's).
std::vector<std::pair<QString, QString>> LibraryVersions();

/// "About MysqlFerrox": version, licence and the libraries used, shown modally.
void ShowAboutBox(QWidget* parent = nullptr);

}  // namespace ferrox
