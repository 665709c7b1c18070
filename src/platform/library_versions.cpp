/*
 * Collects a name and version for each library, asking the library at run time, except {fmt},
 * whose version comes from its compile-time macro.
 */
#include "platform/library_versions.h"

// This must precede pcre2.h so that the 8-bit code-unit API is declared.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <libssh/libssh.h>
#include <mysql.h>
#include <nettle/version.h>
#include <pcre2.h>

#include <fmt/format.h>

namespace ferrox {

std::vector<std::pair<std::string, std::string>> CoreLibraryVersions() {
  char pcre2Version[64] = {};
  pcre2_config(PCRE2_CONFIG_VERSION, pcre2Version);
  const char* sshVersion = ssh_version(0);
  return {
      {"MariaDB Connector/C", mysql_get_client_info()},
      {"libssh", sshVersion ? sshVersion : ""},
      {"PCRE2", pcre2Version},
      {"Nettle", fmt::format("{}.{}", nettle_version_major(), nettle_version_minor())},
      {"{fmt}",
       fmt::format("{}.{}.{}", FMT_VERSION / 10000, FMT_VERSION / 100 % 100, FMT_VERSION % 100)},
  };
}

}  // namespace ferrox
