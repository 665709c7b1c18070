#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/secret_arguments.h"
#include "app/startup.h"
#include "platform/error.h"
#ifdef FERROX_WITH_GUI
#include "ui/gui_runner.h"
#endif

int main(int argc, char** argv) {
  using namespace ferrox;
  std::vector<std::string> arguments(argv + 1, argv + argc);
  WipeSecretArguments(argc, argv);
  // Whatever fails, the process ends with a status and a message, never with a signal.
  try {
    InitializeProcess();
#ifdef FERROX_WITH_GUI
    // Only the window run starts Qt; a command-line run never needs a display.
    InstallGuiRunner();
#endif
    TMysqlFerrox& app = TMysqlFerrox::Create(std::move(arguments), argv[0]);
    return app.Run();
  } catch (const AbortError&) {
    return kExitFailure;
  } catch (const std::exception& error) {
    std::cerr << "mysqlferrox: " << error.what() << '\n';
    return kExitFailure;
  } catch (...) {
    std::cerr << "mysqlferrox: unexpected error\n";
    return kExitFailure;
  }
}
