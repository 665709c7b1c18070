/*
 * Holds an INI file as a list of TLine records. Each keeps its text verbatim plus the offsets of
 * its section or key name and its value. Lookups trim blanks and compare names case-insensitively
 * for ASCII letters only. Edits replace, insert or erase whole lines, so comments, blank lines and
 * untouched entries serialize unchanged. A section runs from its header to the next header. With
 * duplicate section or key names, lookups use the first one, SectionNames, KeyNames and Values
 * list each name once, and RemoveKey and RemoveSection erase every copy. Parse records the first
 * line ending it sees, and Load keeps the decoded form, which Save hands to EncodeText.
 */
#include "platform/ini_document.h"

#include <unordered_set>

#include "platform/error.h"
#include "platform/file_io.h"

namespace ferrox {
namespace {

// Only 'A' to 'Z' change, so bytes of multi-byte UTF-8 characters compare as they are.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string LowerName(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

}  // namespace

// The length is compared first. Only ASCII letters fold, so non-ASCII letters that differ only in
// case do not match.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// Only spaces and tabs are removed; an all-blank text gives an empty view.
std::string_view TrimBlanks(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

TIniDocument::TLine TIniDocument::MakeLine(std::string text) {
  TLine line;
  line.Text = std::move(text);
  std::string_view view(line.Text);
  std::string_view trimmed = TrimBlanks(view);
  // Offsets are stored rather than views, because a view into Text could dangle once the line, and
  // with it a short string's buffer, is moved.
  auto offsetOf = [&view](std::string_view part) {
    return static_cast<std::size_t>(part.data() - view.data());
  };
  // The check runs on the trimmed text, so "  [A]" is also a header.
  if (!trimmed.empty() && trimmed.front() == '[') {
    // "[name]"; a header cut short without "]" still names its section.
    std::string_view inner = trimmed.substr(1);
    // When there is no ']', close is npos and the rest of the line is the name, so "[Main" names
    // "Main"; text after ']' is ignored.
    std::size_t close = inner.find(']');
    std::string_view name = TrimBlanks(inner.substr(0, close));
    line.Kind = TLineKind::Section;
    line.NameBegin = offsetOf(name);
    line.NameSize = name.size();
    return line;
  }
  std::size_t equals = view.find('=');
  // A line with no '=' keeps its default kind, so lookups skip it, but it is written back
  // verbatim.
  if (equals == std::string_view::npos) return line;
  // The split is at the first '=', so "a = b=c" has the name "a" and the value "b=c".
  std::string_view name = TrimBlanks(view.substr(0, equals));
  std::string_view value = TrimBlanks(view.substr(equals + 1));
  line.Kind = TLineKind::Key;
  // Empty parts get fixed positions with size 0: the '=' for a name, the end of the text for a
  // value. For example, "=x" has NameBegin 0.
  line.NameBegin = name.empty() ? equals : offsetOf(name);
  line.NameSize = name.size();
  line.ValueBegin = value.empty() ? view.size() : offsetOf(value);
  line.ValueSize = value.size();
  return line;
}

TIniDocument TIniDocument::Parse(std::string text) {
  TIniDocument document;
  const std::size_t firstEnd = text.find_first_of("\r\n");
  if (firstEnd != std::string::npos) {
    // A lone LF sets "\n" and a lone CR sets "\r"; CR followed by LF, or text with no line ending,
    // leaves lineEnd_ at its initial value.
    if (text[firstEnd] == '\n') {
      document.lineEnd_ = "\n";
    } else if (firstEnd + 1 == text.size() || text[firstEnd + 1] != '\n') {
      document.lineEnd_ = "\r";
    }
  }
  for (std::string& line : TextLines(text)) document.lines_.push_back(MakeLine(std::move(line)));
  return document;
}

TIniDocument TIniDocument::Load(const std::string& path) {
  std::optional<std::string> bytes = ReadWholeFile(path);
  // A missing file gives an empty document, which Save would then create.
  if (!bytes) return TIniDocument();
  TDecodedText decoded;
  try {
    decoded = DecodeText(std::move(*bytes));
  } catch (const Error& error) {
    // A decoding failure is rethrown with the file's path in front of it.
    throw Error("Cannot read \"" + path + "\": " + error.what());
  }
  TIniDocument document = Parse(std::move(decoded.Text));
  document.form_ = decoded.Form;
  return document;
}

std::string TIniDocument::Serialize() const {
  std::size_t size = 0;
  // The total size is summed first so that one reserve covers the whole text; the last line also
  // gets a line ending.
  for (const TLine& line : lines_) size += line.Text.size() + lineEnd_.size();
  std::string text;
  text.reserve(size);
  for (const TLine& line : lines_) {
    text += line.Text;
    text += lineEnd_;
  }
  return text;
}

void TIniDocument::Save(const std::string& path) const {
  WriteFileAtomically(path, EncodeText(Serialize(), form_));
}

std::size_t TIniDocument::FindSection(std::string_view section) const {
  // Trimming makes " Main " find "[Main]"; the loop returns the first matching header.
  section = TrimBlanks(section);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].Kind == TLineKind::Section && SameNameIgnoringCase(lines_[i].Name(), section)) {
      return i;
    }
  }
  return std::string::npos;
}

std::size_t TIniDocument::SectionEnd(std::size_t header) const {
  // For example, with lines "[A]", "x=1", "[B]", SectionEnd(0) is 2; for the last section it is
  // lines_.size().
  std::size_t i = header + 1;
  while (i < lines_.size() && lines_[i].Kind != TLineKind::Section) ++i;
  return i;
}

std::size_t TIniDocument::FindKey(std::size_t header, std::string_view key) const {
  key = TrimBlanks(key);
  std::size_t end = SectionEnd(header);
  for (std::size_t i = header + 1; i < end; ++i) {
    if (lines_[i].Kind == TLineKind::Key && SameNameIgnoringCase(lines_[i].Name(), key)) return i;
  }
  return std::string::npos;
}

std::optional<std::string_view> TIniDocument::FindValue(std::string_view section,
                                                        std::string_view key) const {
  std::size_t header = FindSection(section);
  if (header == std::string::npos) return std::nullopt;
  std::size_t index = FindKey(header, key);
  if (index == std::string::npos) return std::nullopt;
  return lines_[index].Value();
}

bool TIniDocument::HasSection(std::string_view section) const {
  return FindSection(section) != std::string::npos;
}

std::vector<std::string> TIniDocument::SectionNames() const {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  for (const TLine& line : lines_) {
    // The lowercased name goes into the set, so "[Main]" and "[MAIN]" are listed once, with the
    // first spelling.
    if (line.Kind == TLineKind::Section && seen.insert(LowerName(line.Name())).second) {
      names.emplace_back(line.Name());
    }
  }
  return names;
}

std::vector<std::string> TIniDocument::KeyNames(std::string_view section) const {
  std::vector<std::string> names;
  // Built from Values, so duplicate keys are skipped the same way.
  for (auto& [name, value] : Values(section)) names.push_back(std::move(name));
  return names;
}

std::vector<std::pair<std::string, std::string_view>> TIniDocument::Values(
    std::string_view section) const {
  std::vector<std::pair<std::string, std::string_view>> values;
  std::size_t header = FindSection(section);
  if (header == std::string::npos) return values;
  std::size_t end = SectionEnd(header);
  std::unordered_set<std::string> seen;
  for (std::size_t i = header + 1; i < end; ++i) {
    // The first occurrence of a key wins, as in FindValue; the value views point into lines_ and
    // stay valid only until the document is changed.
    if (lines_[i].Kind == TLineKind::Key && seen.insert(LowerName(lines_[i].Name())).second) {
      values.emplace_back(std::string(lines_[i].Name()), lines_[i].Value());
    }
  }
  return values;
}

void TIniDocument::SetValue(std::string_view section, std::string_view key,
                            std::string_view value) {
  std::string text;
  text.reserve(key.size() + 1 + value.size());
  // Key and value are written exactly as given, with no spaces around '='.
  text.append(key).append("=").append(value);
  std::size_t header = FindSection(section);
  if (header == std::string::npos) {
    // A missing section is appended at the end, together with its key.
    lines_.push_back(MakeLine("[" + std::string(section) + "]"));
    lines_.push_back(MakeLine(std::move(text)));
    return;
  }
  std::size_t index = FindKey(header, key);
  if (index != std::string::npos) {
    // Only the first matching key is replaced, and its whole line is rewritten, so the old spacing
    // on it is lost.
    lines_[index] = MakeLine(std::move(text));
    return;
  }
  // After the section's last non-blank line, so blank lines that part sections stay between them.
  std::size_t position = SectionEnd(header);
  while (position > header + 1 && TrimBlanks(lines_[position - 1].Text).empty()) --position;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(position), MakeLine(std::move(text)));
}

void TIniDocument::AddSection(std::string_view section) {
  if (!HasSection(section)) lines_.push_back(MakeLine("[" + std::string(section) + "]"));
}

bool TIniDocument::RemoveKey(std::string_view section, std::string_view key) {
  std::size_t header = FindSection(section);
  if (header == std::string::npos) return false;
  bool removed = false;
  // FindKey is called again after each erase because the erase shifts later indices; this removes
  // every duplicate of the key in the first section.
  for (std::size_t index; (index = FindKey(header, key)) != std::string::npos;) {
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
    removed = true;
  }
  return removed;
}

bool TIniDocument::RemoveSection(std::string_view section) {
  bool removed = false;
  // Each pass erases one header with its lines, then searches again, so later sections with the
  // same name go too.
  for (std::size_t header; (header = FindSection(section)) != std::string::npos;) {
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
    removed = true;
  }
  return removed;
}

}  // namespace ferrox
