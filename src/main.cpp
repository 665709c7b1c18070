#include <iostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/startup.h"
#include "platform/error.h"

int main(int argc, char** argv) {
  using namespace ferrox;
  InitializeProcess();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  try {
    TMysqlFerrox& app = TMysqlFerrox::Create(std::move(arguments), argv[0]);
    return app.Run();
  } catch (const AbortError&) {
    return kExitFailure;
  } catch (const std::exception& error) {
    std::cerr << "mysqlferrox: " << error.what() << '\n';
    return kExitFailure;
  }
}
