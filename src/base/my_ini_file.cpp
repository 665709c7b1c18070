/*
 * Reports a session file value longer than the read buffer with a warning naming the key, the
 * section, the file, the full length and the bytes kept.
 */
#include "base/my_ini_file.h"

#include "log/log.h"

namespace ferrox {

void TMyIniFile::ValueCut(std::string_view section, std::string_view key,
                          std::size_t length) const {
  GetLogger("Global").Log(
      TLogLevel::Warn, "Key \"" + std::string(key) + "\" of section [" + std::string(section) +
                           "] in \"" + FileName() + "\" is " + std::to_string(length) +
                           " bytes long; only the first " + std::to_string(kValueBufferSize - 1) +
                           " bytes are read.");
}

}  // namespace ferrox
