#include "logon/password_cipher.h"

#include <nettle/des.h>
#include <nettle/md5.h>

#include <cctype>
#include <string_view>
#include <vector>

#include "platform/encoding.h"
#include "platform/error.h"

namespace ferrox {
namespace {

constexpr std::size_t kBlockSize = DES_BLOCK_SIZE;
constexpr const char* kHexDigits = "0123456789abcdef";

/// The UTF-16LE bytes of a UTF-8 text; a text that is not valid UTF-8 is taken as Latin-1, one
/// character per byte, so no input is refused.
std::string Utf16LeOf(const std::string& text) {
  try {
    return ConvertEncoding(text, "UTF-8", "UTF-16LE");
  } catch (const Error&) {
    std::string units;
    units.reserve(text.size() * 2);
    for (char c : text) {
      units += c;
      units += '\0';
    }
    return units;
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// Bytes read as Latin-1 characters, written as UTF-8.
std::string Latin1ToUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      text += static_cast<char>(b);
    } else {
      text += static_cast<char>(0xC0 | (b >> 6));
      text += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return text;
}

}  // namespace

TPasswordCipher::TPasswordCipher(const std::string& passPhrase) {
  const std::string units = Utf16LeOf(passPhrase);
  // Only as many bytes as the phrase has characters take part: half of its UTF-16 form. Kept
  // so that passwords stored under the built-in phrase stay readable.
  const std::size_t length = units.size() / 2;
  md5_ctx md5;
  md5_init(&md5);
  md5_update(&md5, length, reinterpret_cast<const std::uint8_t*>(units.data()));
  std::uint8_t digest[MD5_DIGEST_SIZE];
  md5_digest(&md5, sizeof digest, digest);
  // The key is the first 8 characters of the upper-case hexadecimal digest.
  constexpr const char* kUpperHex = "0123456789ABCDEF";
  for (std::size_t i = 0; i < key_.size(); ++i) {
    const std::uint8_t byte = digest[i / 2];
    key_[i] = static_cast<std::uint8_t>(kUpperHex[i % 2 == 0 ? byte >> 4 : byte & 0x0F]);
  }
}

std::string TPasswordCipher::Encrypt(const std::string& password) const {
  if (!password.empty() && password.back() == '\0') {
    throw Error("Error: the last char is NULL char.");
  }
  const std::string units = Utf16LeOf(password);
  std::vector<std::uint8_t> plain;
  plain.reserve(units.size() / 2 + kBlockSize);
  for (std::size_t i = 0; i < units.size(); i += 2) {
    plain.push_back(static_cast<std::uint8_t>(units[i]));
  }
  while (plain.size() % kBlockSize != 0) plain.push_back(0);

  des_ctx des;
  des_set_key(&des, key_.data());  // a weak key would still work; none comes from hex digits
  std::vector<std::uint8_t> ciphered(plain.size());
  des_encrypt(&des, plain.size(), ciphered.data(), plain.data());

  std::string hex;
  hex.reserve(ciphered.size() * 2);
  for (std::uint8_t byte : ciphered) {
    hex += kHexDigits[byte >> 4];
    hex += kHexDigits[byte & 0x0F];
  }
  return hex;
}

std::string TPasswordCipher::Decrypt(const std::string& hexText) const {
  if (hexText.size() % 2 != 0) throw Error("Error: not a Hex String");
  std::vector<std::uint8_t> ciphered;
  ciphered.reserve(hexText.size() / 2);
  for (std::size_t i = 0; i < hexText.size(); i += 2) {
    const int high = HexValue(hexText[i]);
    const int low = HexValue(hexText[i + 1]);
    if (high < 0 || low < 0) throw Error("Error: not a Hex String");
    ciphered.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  if (ciphered.size() % kBlockSize != 0) {
    throw Error("Error: the ciphered text is not a whole number of blocks");
  }

  des_ctx des;
  des_set_key(&des, key_.data());
  std::string plain(ciphered.size(), '\0');
  des_decrypt(&des, ciphered.size(), reinterpret_cast<std::uint8_t*>(plain.data()),
              ciphered.data());
  while (!plain.empty() && plain.back() == '\0') plain.pop_back();
  return Latin1ToUtf8(plain);
}

}  // namespace ferrox
