#pragma once

#include <string>

#include "platform/ini_file.h"

namespace ferrox {

/// The session file reader: an INI file whose values are read whole up to 614401 characters
/// (long SQL texts and field maps), where the plain reader stops at 2047.
/// A value cut at that length is named in a warning on the "Global" logger, so a query that
/// lost its end does not pass unnoticed.
class TMyIniFile : public TIniFile {
 public:
  static constexpr std::size_t kValueBufferSize = 614402;
  using TIniFile::TIniFile;

 protected:
  std::size_t ValueBufferSize() const override { return kValueBufferSize; }
  void ValueCut(std::string_view section, std::string_view key, std::size_t length) const override;
};

}  // namespace ferrox
