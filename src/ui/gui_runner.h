#pragma once

#include <QApplication>
#include <string>

namespace ferrox {

/// The window's application: every exception that reaches the event loop goes to the
/// application object's exception hook (logged, shown in the error dialog) and the program
/// keeps running.
class TFerroxApplication : public QApplication {
 public:
  TFerroxApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

/// Installs the window run into the application object: without it the program is a command
/// line only. Also installs the error dialog.
void InstallGuiRunner();

/// Why no window can open here, or empty when a display is named (DISPLAY, WAYLAND_DISPLAY or
/// an explicit QT_QPA_PLATFORM).
std::string MissingDisplayReason();

}  // namespace ferrox
