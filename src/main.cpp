#include <cstdio>
#include <cstring>

// Placeholder entry point; the application object takes over once the frame exists.
int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::puts("Usage: mysqlferrox session=FILE [logfile=FILE]");
    return 0;
  }
  return argc > 1 ? 0 : 2;
}
