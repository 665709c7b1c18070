#include "app/secret_arguments.h"

#include <cctype>
#include <cstring>
#include <string>

namespace ferrox {

bool IsSecretArgument(const char* argument) {
  const char* equals = std::strchr(argument, '=');
  if (!equals) return false;
  std::string name(argument, equals);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name.find("password") != std::string::npos;
}

void WipeSecretArguments(int argc, char** argv) {
  for (int index = 1; index < argc; ++index) {
    char* argument = argv[index];
    if (!argument || !IsSecretArgument(argument)) continue;
    // The kernel reads the argument list from this very memory, so overwriting it is enough.
    char* value = std::strchr(argument, '=') + 1;
    std::memset(value, 'x', std::strlen(value));
  }
}

}  // namespace ferrox
