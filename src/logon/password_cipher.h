#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace ferrox {

/// The reversible cipher stored passwords are kept under in the logon history and in session
/// files: DES in ECB mode over the low byte of each character, written as lower-case hexadecimal.
/// It keeps passwords out of plain sight; it is not protection against someone who has this
/// program. The key comes from a pass phrase, so files written with the same pass phrase stay
/// readable.
class TPasswordCipher {
 public:
  /// Derives the DES key from the pass phrase (UTF-8): the MD5 digest of the first n bytes of its
  /// UTF-16LE form, n being its number of UTF-16 units, as upper-case hexadecimal, of which the
  /// first 8 characters are the key bytes.
  explicit TPasswordCipher(const std::string& passPhrase);

  /// The password (UTF-8) padded with NUL characters to whole 8-character blocks, each character
  /// reduced to its low byte (characters above U+00FF lose their high byte), enciphered and
  /// written as two lower-case hexadecimal digits per byte. A password ending in a NUL character
  /// raises "Error: the last char is NULL char.". The empty password gives the empty text.
  std::string Encrypt(const std::string& password) const;

  /// The reverse: hexadecimal digits of either case, each deciphered byte one character
  /// (U+0000..U+00FF, returned as UTF-8), trailing NUL characters removed. Any other character
  /// or an odd number of digits raises "Error: not a Hex String"; digits that do not make whole
  /// 8-byte blocks raise "Error: the ciphered text is not a whole number of blocks".
  std::string Decrypt(const std::string& hexText) const;

  const std::array<std::uint8_t, 8>& Key() const { return key_; }

 private:
  std::array<std::uint8_t, 8> key_{};
};

}  // namespace ferrox
