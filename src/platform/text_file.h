#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ferrox {

/// How a text file's bytes hold its text, told by its byte-order mark: editors on other systems
/// write UTF-8 with a mark, or UTF-16 in either byte order.
enum class TTextForm : std::uint8_t { Utf8, Utf8WithMark, Utf16LE, Utf16BE };

/// The name of the form as users know it ("UTF-8", "UTF-16LE", ...).
std::string TextFormName(TTextForm form);

/// A file's text as UTF-8 and the form its bytes had.
struct TDecodedText {
  std::string Text;
  TTextForm Form = TTextForm::Utf8;
};

/// The text of a file's bytes: a UTF-8 mark is dropped; UTF-16 after its mark (FF FE or FE FF)
/// becomes UTF-8. Bytes without a mark are taken as they are. Throws ferrox::Error naming the
/// form when UTF-16 bytes cannot be converted.
TDecodedText DecodeText(std::string bytes);

/// The bytes of UTF-8 text written in a form, mark included.
std::string EncodeText(std::string_view text, TTextForm form);

/// The text of a file, decoded as DecodeText does. Throws ferrox::Error naming the file when it
/// is missing, cannot be read, or its UTF-16 cannot be converted.
std::string ReadTextFile(const std::string& path);

/// The lines of a text, each without its end: CR LF, LF and a lone CR (old Mac editors) all end
/// a line. A text ending with a line end has no empty last line.
std::vector<std::string> TextLines(std::string_view text);

}  // namespace ferrox
