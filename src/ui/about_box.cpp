/*
 * Builds and runs the modal About dialog with the product name, FERROX_VERSION, a description, the
 * licence and one form row per library from LibraryVersions. Every widget is parented to the
 * dialog on the stack, so all of them go away when ShowAboutBox returns.
 */
#include "ui/about_box.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtGlobal>

#include "platform/library_versions.h"

namespace ferrox {

std::vector<std::pair<QString, QString>> LibraryVersions() {
  // qVersion() gives the version of the Qt library loaded at run time, not the one compiled
  // against.
  std::vector<std::pair<QString, QString>> versions = {{"Qt", qVersion()}};
  for (const auto& [name, version] : CoreLibraryVersions()) {
    versions.emplace_back(QString::fromStdString(name), QString::fromStdString(version));
  }
  return versions;
}

void ShowAboutBox(QWidget* parent) {
  QDialog dialog(parent);
  dialog.setObjectName("AboutBox");
  dialog.setWindowTitle("About MysqlFerrox");

  auto* product = new QLabel("<b>MysqlFerrox</b>", &dialog);
  product->setObjectName("lblProduct");
  auto* version = new QLabel(QString("Version %1").arg(FERROX_VERSION), &dialog);
  version->setObjectName("lblVersion");
  auto* description =
      new QLabel("Copies table data from one MySQL or MariaDB database into another.", &dialog);
  description->setObjectName("lblDescription");
  description->setWordWrap(true);
  auto* license = new QLabel("MIT License", &dialog);
  license->setObjectName("lblLicense");

  // The form layout gets no parent here; addLayout below hands it to the dialog's layout.
  auto* libraries = new QFormLayout;
  auto* librariesTitle = new QLabel("Libraries used:", &dialog);
  for (const auto& [name, libraryVersion] : LibraryVersions()) {
    auto* value = new QLabel(libraryVersion, &dialog);
    // Object names carry the library name, as "lblLibrary_Qt", so each value can be found by name.
    value->setObjectName("lblLibrary_" + name);
    value->setAccessibleName(name);
    // The version text can be selected with the mouse and copied.
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    libraries->addRow(name, value);
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
  buttons->setObjectName("btnOK");
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);

  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(product);
  layout->addWidget(version);
  layout->addWidget(description);
  layout->addWidget(license);
  layout->addSpacing(8);
  layout->addWidget(librariesTitle);
  layout->addLayout(libraries);
  layout->addWidget(buttons);
  // SetFixedSize sizes the dialog to its contents and keeps the user from resizing it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  dialog.exec();
}

}  // namespace ferrox
