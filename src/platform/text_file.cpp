/*
 * Tells a text's encoding by its byte-order mark, converts between UTF-8 and the marked forms,
 * reads whole files as text and splits text into lines. DecodeText and EncodeText mirror each
 * other: the mark found on reading is the one written back. UTF-16 goes through ConvertEncoding
 * with the charset named by TextFormName.
 */
#include "platform/text_file.h"

#include <optional>

#include "platform/encoding.h"
#include "platform/error.h"
#include "platform/file_io.h"

namespace ferrox {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEMark = "\xFF\xFE";
constexpr std::string_view kUtf16BEMark = "\xFE\xFF";

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string TextFormName(TTextForm form) {
  switch (form) {
    case TTextForm::Utf8:
      return "UTF-8";
    case TTextForm::Utf8WithMark:
      return "UTF-8 with byte-order mark";
    case TTextForm::Utf16LE:
      return "UTF-16LE";
    case TTextForm::Utf16BE:
      return "UTF-16BE";
  }
  // Reached only for a value outside the enumerators, which falls back to the plain form's name.
  return "UTF-8";
}

TDecodedText DecodeText(std::string bytes) {
  TDecodedText decoded;
  if (StartsWith(bytes, kUtf8Mark)) {
    decoded.Form = TTextForm::Utf8WithMark;
    // UTF-8 with a mark needs no conversion, so only the three mark bytes are dropped.
    decoded.Text = bytes.substr(kUtf8Mark.size());
    return decoded;
  }
  const bool little = StartsWith(bytes, kUtf16LEMark);
  if (!little && !StartsWith(bytes, kUtf16BEMark)) {
    decoded.Text = std::move(bytes);
    return decoded;
  }
  decoded.Form = little ? TTextForm::Utf16LE : TTextForm::Utf16BE;
  // TextFormName doubles as the charset name for ConvertEncoding, so the UTF-16 names must stay
  // spelled as the converter knows them.
  const std::string charset = TextFormName(decoded.Form);
  try {
    // The two mark bytes are skipped before conversion, so the resulting text carries no mark.
    decoded.Text = ConvertEncoding(std::string_view(bytes).substr(2), charset, "UTF-8");
  } catch (const Error& error) {
    throw Error("The text is " + charset + " that cannot be read: " + error.what());
  }
  return decoded;
}

std::string EncodeText(std::string_view text, TTextForm form) {
  switch (form) {
    case TTextForm::Utf8:
      return std::string(text);
    case TTextForm::Utf8WithMark:
      return std::string(kUtf8Mark) + std::string(text);
    case TTextForm::Utf16LE:
      return std::string(kUtf16LEMark) + ConvertEncoding(text, "UTF-8", "UTF-16LE");
    case TTextForm::Utf16BE:
      return std::string(kUtf16BEMark) + ConvertEncoding(text, "UTF-8", "UTF-16BE");
  }
  return std::string(text);
}

std::string ReadTextFile(const std::string& path) {
  std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes) throw Error("Cannot open \"" + path + "\": the file does not exist");
  try {
    return DecodeText(std::move(*bytes)).Text;
  } catch (const Error& error) {
    throw Error("Cannot read \"" + path + "\": " + error.what());
  }
}

std::vector<std::string> TextLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  // An empty text gives no lines; "a\n\nb" gives "a", "" and "b".
  while (begin < text.size()) {
    std::size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(begin));
      break;
    }
    lines.emplace_back(text.substr(begin, end - begin));
    // CR LF advances two characters, a lone CR or LF one: "a\r\nb\rc\n" gives "a", "b", "c", and
    // the loop stops at the end without an empty last line.
    begin = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

}  // namespace ferrox
