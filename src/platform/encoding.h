#pragma once

#include <string>
#include <string_view>

namespace ferrox {

/// Converts text between two character sets through iconv (names as iconv knows them, e.g.
/// "UTF-8", "UTF-16LE", "ISO-8859-1"). Throws ferrox::Error naming both character sets, and the
/// byte offset in the input where a byte sequence is invalid, incomplete or has no counterpart
/// in the target set.
std::string ConvertEncoding(std::string_view text, const std::string& fromCharset,
                            const std::string& toCharset);

/// The stand-in for the system ANSI code page: the locale's character set, "UTF-8" when the
/// locale names none or is the plain C locale ("ANSI_X3.4-1968"), whose ASCII would lose text.
std::string SystemAnsiCharset();

/// The byte-order mark written at the start of a file in that character set: EF BB BF for
/// UTF-8, FF FE for UTF-16LE, FE FF for UTF-16BE (names compared without regard to case, with
/// or without the hyphen); empty for every other set.
std::string ByteOrderMark(const std::string& charset);

}  // namespace ferrox
