/*
 * Converts text between character sets with iconv and picks a character set and byte-order mark
 * for files. ConvertEncoding opens a TIconv descriptor for the pair of sets, converts the whole
 * input into an output buffer that grows on demand, then makes one flushing call to reset the
 * shift state. Any iconv failure becomes an Error naming both sets, plus the input byte offset for
 * bad sequences. SystemAnsiCharset reads the current locale's set, and ByteOrderMark compares a
 * set name after dropping '-' and '_'.
 */
#include "platform/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "platform/error.h"
#include "platform/ini_document.h"
#include "platform/locale_info.h"

namespace ferrox {
namespace {

// Owns an iconv descriptor.
class TIconv {
 public:
  // iconv_open takes the target set first and the source second, the reverse of this constructor's
  // order.
  TIconv(const std::string& from, const std::string& to)
      : handle_(::iconv_open(to.c_str(), from.c_str())) {}
  ~TIconv() {
    if (Valid()) ::iconv_close(handle_);
  }
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;
  // iconv_open reports failure with (iconv_t)-1, not with a null handle.
  bool Valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t Handle() const { return handle_; }

 private:
  iconv_t handle_;
};

std::string Describe(const std::string& from, const std::string& to) {
  return "Cannot convert text from " + from + " to " + to;
}

}  // namespace

std::string ConvertEncoding(std::string_view text, const std::string& fromCharset,
                            const std::string& toCharset) {
  TIconv converter(fromCharset, toCharset);
  if (!converter.Valid()) {
    throw Error(Describe(fromCharset, toCharset) + ": " + std::strerror(errno));
  }
  std::string result;
  // The first guess is twice the input plus 16 bytes, so 10 input bytes get 36; E2BIG doubles it
  // as needed.
  result.resize(text.size() * 2 + 16);
  // iconv takes a non-const input pointer but only reads through it.
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  std::size_t used = 0;
  // A last call with no input flushes the shift state (and is harmless for stateless sets).
  for (bool flushing = false;;) {
    char* out = result.data() + used;
    std::size_t outLeft = result.size() - used;
    std::size_t status = flushing ? ::iconv(converter.Handle(), nullptr, nullptr, &out, &outLeft)
                                  : ::iconv(converter.Handle(), &in, &inLeft, &out, &outLeft);
    // errno is saved at once, before anything else can change it.
    int error = errno;
    // outLeft is the unused space, so this counts every byte written so far, including a partial
    // batch written before E2BIG.
    used = result.size() - outLeft;
    if (status != static_cast<std::size_t>(-1)) {
      if (flushing) break;
      flushing = true;
      continue;
    }
    // iconv has already advanced `in` and `inLeft`, so after the buffer grows the same call
    // resumes where it stopped; a flush is retried the same way.
    if (error == E2BIG) {
      result.resize(result.size() * 2);
      continue;
    }
    // iconv leaves `in` at the offending sequence, so the bytes consumed give its offset; EINVAL
    // means the input ends inside a sequence.
    std::size_t offset = text.size() - inLeft;
    const char* what =
        error == EINVAL ? "incomplete byte sequence" : "invalid or unconvertible byte sequence";
    throw Error(Describe(fromCharset, toCharset) + ": " + what + " at byte offset " +
                std::to_string(offset));
  }
  // Drops the slack left after the last written byte.
  result.resize(used);
  return result;
}

std::string SystemAnsiCharset() {
  const std::string& charset = CurrentLocale().CharacterSet;
  if (charset.empty() || charset == "ANSI_X3.4-1968") return "UTF-8";
  return charset;
}

std::string ByteOrderMark(const std::string& charset) {
  std::string name;
  // With '-' and '_' dropped, "utf-8", "UTF_8" and "utf8" all compare equal to "UTF8", while
  // "UTF-16" without a byte order matches none of the three.
  for (char c : charset) {
    if (c != '-' && c != '_') name += c;
  }
  if (SameNameIgnoringCase(name, "UTF8")) return "\xEF\xBB\xBF";
  if (SameNameIgnoringCase(name, "UTF16LE")) return "\xFF\xFE";
  if (SameNameIgnoringCase(name, "UTF16BE")) return "\xFE\xFF";
  return "";
}

}  // namespace ferrox
