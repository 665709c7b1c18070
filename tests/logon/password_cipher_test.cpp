/*
 * Checks TPasswordCipher against MD5 and DES computed here with nettle and against fixed vectors.
 * The key is the upper-case hex of the first four MD5 digest bytes taken over the first half of
 * the pass phrase's UTF-16LE bytes. Those eight characters serve as the DES key. Encrypt gives
 * lower-case hex of DES-ECB blocks with zero padding, and Decrypt reverses it. Further tests pin
 * output lengths, the narrowing of characters to one byte, the handling of NUL, and the errors for
 * malformed hex.
 */
#include "logon/password_cipher.h"

#include <gtest/gtest.h>
#include <nettle/des.h>
#include <nettle/md5.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/config_ini.h"
#include "platform/error.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using testing::ErrorOf;

TEST(PasswordCipher, KeyIsUpperHexOfMd5OverHalfTheUtf16FormOfThePassPhrase) {
  // "52397" in UTF-16LE is ten bytes; only the first five take part.
  const std::uint8_t phrase[] = {'5', 0, '2', 0, '3'};
  md5_ctx md5;
  md5_init(&md5);
  md5_update(&md5, sizeof phrase, phrase);
  std::uint8_t digest[MD5_DIGEST_SIZE];
  md5_digest(&md5, sizeof digest, digest);
  // Eight hex digits plus the terminator; only digest bytes 0 to 3 make up the key.
  char hex[9];
  std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", digest[0], digest[1], digest[2], digest[3]);

  const TPasswordCipher cipher(kDefaultPassPhrase);
  const std::string key(cipher.Key().begin(), cipher.Key().end());
  EXPECT_EQ(key, hex);
  // The literal pins the key, so a change that moved this computation and the cipher's together
  // would still fail.
  EXPECT_EQ(key, "1BDF5B9C");
}

TEST(PasswordCipher, NonAsciiPassPhraseCountsUtf16Units) {
  // "Pässwört" has 8 characters: the first 8 bytes of its UTF-16LE form make the key.
  const TPasswordCipher cipher("P\xC3\xA4sswört");
  EXPECT_EQ(std::string(cipher.Key().begin(), cipher.Key().end()), "E9D59DCA");
}

TEST(PasswordCipher, EncryptMatchesDesEcbOfTheDerivedKey) {
  const TPasswordCipher cipher(kDefaultPassPhrase);
  des_ctx des;
  // The eight ASCII characters of the key are used directly as the eight DES key bytes.
  des_set_key(&des, cipher.Key().data());
  // The password is padded with zero bytes up to the eight-byte block.
  const std::uint8_t plain[8] = {'s', 'e', 'c', 'r', 'e', 't', 0, 0};
  std::uint8_t out[8];
  des_encrypt(&des, sizeof plain, out, plain);
  std::string hex;
  for (std::uint8_t b : out) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", b);
    hex += pair;
  }
  // Encrypt writes its hex in lower case, as the "%02x" format does here.
  EXPECT_EQ(cipher.Encrypt("secret"), hex);
}

struct KnownAnswer {
  std::string passPhrase;
  std::string password;
  std::string stored;
};

// Lets gtest show the stored text, rather than raw struct bytes, when a vector's case fails.
void PrintTo(const KnownAnswer& vector, std::ostream* out) { *out << vector.stored; }

class PasswordCipherKnownAnswer : public ::testing::TestWithParam<KnownAnswer> {};

// Vectors computed independently (MD5 and DES-ECB outside this program).
TEST_P(PasswordCipherKnownAnswer, EncryptsAndDecryptsTheVector) {
  const TPasswordCipher cipher(GetParam().passPhrase);
  EXPECT_EQ(cipher.Encrypt(GetParam().password), GetParam().stored);
  EXPECT_EQ(cipher.Decrypt(GetParam().stored), GetParam().password);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, PasswordCipherKnownAnswer,
    ::testing::Values(KnownAnswer{"52397", "secret", "ec3b33364a8094d1"},
                      KnownAnswer{"52397", "abcdefgh", "3217742702905575"},
                      KnownAnswer{"52397", "password123", "0bba6f6dc749953ad474e85e75c1f6cc"},
                      KnownAnswer{"52397", "caf\xC3\xA9", "e6edaa3a22bb1831"},
                      KnownAnswer{"P\xC3\xA4sswört", "secret", "033067891bd292ba"}));

TEST(PasswordCipher, RoundTripsPasswordsOfEveryLengthAroundTheBlockSize) {
  const TPasswordCipher cipher(kDefaultPassPhrase);
  for (std::size_t length = 0; length <= 17; ++length) {
    std::string password;
    for (std::size_t i = 0; i < length; ++i) password += static_cast<char>('a' + i);
    const std::string stored = cipher.Encrypt(password);
    // Each started block of eight bytes becomes 16 hex characters: length 8 gives (8+7)/8*16 = 16,
    // length 9 gives 32 and length 0 gives 0.
    EXPECT_EQ(stored.size(), (length + 7) / 8 * 16) << length;
    EXPECT_EQ(cipher.Decrypt(stored), password) << length;
  }
}

TEST(PasswordCipher, EmptyPasswordGivesEmptyText) {
  const TPasswordCipher cipher(kDefaultPassPhrase);
  EXPECT_EQ(cipher.Encrypt(""), "");
  EXPECT_EQ(cipher.Decrypt(""), "");
}

TEST(PasswordCipher, LatinOneCharactersRoundTripAndWiderOnesLoseTheirHighByte) {
  const TPasswordCipher cipher(kDefaultPassPhrase);
  EXPECT_EQ(cipher.Decrypt(cipher.Encrypt("Gr\xC3\xBC\xC3\x9F"
                                          "e")),
            "Gr\xC3\xBC\xC3\x9F"
            "e");
  // U+20AC (euro sign) keeps its low byte 0xAC, which reads back as U+00AC.
  EXPECT_EQ(cipher.Encrypt("\xE2\x82\xAC"), cipher.Encrypt("\xC2\xAC"));
  // The leading "a" survives, and the euro sign comes back as U+00AC, "\xC2\xAC" in UTF-8.
  EXPECT_EQ(cipher.Decrypt(cipher.Encrypt("a\xE2\x82\xAC")), "a\xC2\xAC");
}

TEST(PasswordCipher, InnerNulKeptTrailingNulRefused) {
  const TPasswordCipher cipher(kDefaultPassPhrase);
  const std::string inner("ab\0cd", 5);
  EXPECT_EQ(cipher.Decrypt(cipher.Encrypt(inner)), inner);
  // Padding is zero bytes, so a NUL at the end could not be told apart from padding on the way
  // back.
  EXPECT_EQ(ErrorOf([&] { cipher.Encrypt(std::string("abc\0", 4)); }),
            "Error: the last char is NULL char.");
}

TEST(PasswordCipher, UpperCaseHexIsAccepted) {
  const TPasswordCipher cipher(kDefaultPassPhrase);
  // Decrypt reads hex digits in any case, even mixed within one text.
  EXPECT_EQ(cipher.Decrypt("EC17C8A5ADB72491"), "secret");
  EXPECT_EQ(cipher.Decrypt("Ec2895Dk4ol7D8j6"), "secret");
}

TEST(PasswordCipher, MalformedTextsAreRefused) {
  const TPasswordCipher cipher(kDefaultPassPhrase);
  struct Case {
    std::string text;
    std::string message;
  };
  // Cases: "g" is not a hex digit, a space breaks the digits, and 15 digits leave an odd count,
  // which is reported as not hex rather than as a block error. Eight digits are four bytes, half a
  // block.
  const Case cases[] = {
      {"ec1318fa3ee0d9cg", "Error: not a Hex String"},
      {"ec1318fa 3ee0d9c", "Error: not a Hex String"},
      {"secret", "Error: not a Hex String"},
      {"ec1318fa3ee0d9c", "Error: not a Hex String"},
      {"ec1318fa", "Error: the ciphered text is not a whole number of blocks"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { cipher.Decrypt(c.text); }), c.message) << c.text;
  }
}

TEST(PasswordCipher, AnotherPassPhraseCannotReadTheText) {
  const TPasswordCipher mine(kDefaultPassPhrase);
  const TPasswordCipher other("81234");
  EXPECT_NE(other.Encrypt("secret"), mine.Encrypt("secret"));
  // Decrypting with the wrong key must not produce the password again.
  EXPECT_NE(other.Decrypt(mine.Encrypt("secret")), "secret");
}

}  // namespace
}  // namespace ferrox
