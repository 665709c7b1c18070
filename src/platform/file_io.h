#pragma once

#include <optional>
#include <string>

namespace ferrox {

/// Reads a whole file as bytes. A missing file (or folder on its path) gives no value; any other
/// failure to read throws ferrox::Error naming the file and the system's message.
std::optional<std::string> ReadWholeFile(const std::string& path);

/// Replaces a file's contents so that a crash leaves either the old or the new file, never a
/// mix: the bytes go to a temporary file in the same folder, which is flushed and renamed over
/// the target. An existing file keeps its permission bits; a symbolic link keeps pointing at the
/// file it names, which is the one replaced. The folder must exist. Throws ferrox::Error naming
/// the file and the system's message.
void WriteFileAtomically(const std::string& path, const std::string& contents);

}  // namespace ferrox
