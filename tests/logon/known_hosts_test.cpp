/*
 * Checks the known-hosts helpers. KeyFingerprint and KeyBits are tested on fixed public keys, and
 * EntryName formatting is checked. TKnownHosts is built from two paths, a store that Store appends
 * to and a user file in OpenSSH known_hosts format, and its Check answers Trusted, Unknown or
 * Changed. The table tests write one file, both files or neither into a fresh TempDir per case,
 * then check kHost against kEd25519. The OpenSSH forms covered include hashed names, comma lists
 * of names, comments, markers and CR LF endings.
 */
#include "logon/known_hosts.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/error.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using testing::TempDir;
using testing::WriteFileText;

const TServerKey kEd25519{"ssh-ed25519",
                          "AAAAC3NzaC1lZDI1NTE5AAAAIPC9EcHc42uXKwMcLNMV4z7X9BEiYhRHJD/+oNV7ySbC"};
// A second key of the same type as kEd25519, so that one can play the changed key of the other.
const TServerKey kOtherEd25519{
    "ssh-ed25519", "AAAAC3NzaC1lZDI1NTE5AAAAIDMOCamzunX3JWmfbmoZMvaWU3deAKhR6xyIZhcOfD3s"};
const TServerKey kRsa{
    "ssh-rsa",
    "AAAAB3NzaC1yc2EAAAADAQABAAABgQClEJSaIbbH0QWXCT40rx+U5SrgH+LaAS5tRW4/b27RyzaY+V6JvKUK5rY34/"
    "MXnutu9F2xdD2XHLacBM4V9soOqQJErWskNUpu0HeiPFbdyClLKDv56rEB/38l0n2TP6zUSzBy6JZYgmXJWTO0vBy9wsQn"
    "BvparhdTUK2KrHI+5bWUxC8yp5Pcl3jcJJ2ZSlKp7Vsztvlo1s1FssIYHKbBxV58w275m96J6Ewrvvtj/"
    "vkBkLQU0ms4Ydho3NHccgCMX3H0HpHqpEzQ3A0eHLRlDop85BS12PRY1GGcTCUkc2HuGy0na59ui+Yw19IKV5nJTKgwGwd"
    "JvmY/"
    "5aF5qNYArOKnBZF+hMtN405uQvteeavllqwckZ73x22Txlcvbc98WCFiQwDehYUKJ1eUHhjrDFvEMBIfAp0HymgLvC"
    "q706y/85kf40+T8Ncx48t6HarGtWlAogqOP0vsmuXCCncgfbIE5wtF1+WPWfBlv5m2HT9o8siSyeMpn5v9HlEuXCc="};
const TServerKey kEcdsa{"ecdsa-sha2-nistp384",
                        "AAAAE2VjZHNhLXNoYTItbmlzdHAzODQAAAAIbmlzdHAzODQAAABhBJkCpJPW9hbo9+"
                        "rLpBrB1OkuMhK7H//3wtf+WIVss47ZEgzlO90bgfpaMrSDk17fK4ip5esdxxsl4Qloy4oOtV"
                        "vyj2njfPDCRRsT4l9i3QR+y0bp4ry+D880H7/YFZIXvA=="};

// The bracketed host:port form that EntryName gives for any port other than 22.
const std::string kHost = "[db.example.org]:2222";

std::string Line(const std::string& host, const TServerKey& key) {
  // One known_hosts line: the name, the key type and the base64 key, separated by spaces and
  // ending in a newline.
  return host + " " + key.Type + " " + key.Base64 + "\n";
}

TEST(KnownHosts, FingerprintIsTheMd5OfTheKeyInHexPairsAndBitsFollowTheKeyType) {
  // Expected values as `ssh-keygen -l -E md5` prints them for the same keys.
  const struct {
    TServerKey key;
    std::string fingerprint;
    int bits;
  } cases[] = {
      {kEd25519, "81:83:ae:cb:03:8b:b1:77:70:5d:ba:fc:e5:ee:44:c5", 256},
      {kOtherEd25519, "32:2a:a3:18:b5:66:15:35:8c:d3:cd:7f:16:04:de:6e", 256},
      {kRsa, "f3:b4:44:2c:2f:40:54:d3:43:e8:9f:5d:0a:48:a8:3a", 3072},
      {kEcdsa, "bf:ee:90:10:4f:d4:c7:fd:39:93:4c:d9:05:0e:94:ea", 384},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KeyFingerprint(c.key), c.fingerprint) << c.key.Type;
    EXPECT_EQ(KeyBits(c.key), c.bits) << c.key.Type;
  }
  // Data that is not a key of the stated type makes KeyFingerprint throw rather than return a
  // fingerprint.
  EXPECT_THROW(KeyFingerprint({"ssh-ed25519", "bm90IGEga2V5"}), Error);
}

TEST(KnownHosts, EntryNameCarriesThePortOffPort22) {
  // Ports 22 and 0 both give the bare host name; any other port gives [host]:port.
  EXPECT_EQ(TKnownHosts::EntryName("gate", 22), "gate");
  EXPECT_EQ(TKnownHosts::EntryName("gate", 0), "gate");
  EXPECT_EQ(TKnownHosts::EntryName("127.0.0.1", 22220), "[127.0.0.1]:22220");
}

TEST(KnownHosts, CheckReadsBothFiles) {
  const std::string hashed =
      "|1|Yj+3JoqIzfIrCjy3u10zCCrNyJE=|q/L9yRY5RgDN1MYj6bX+s9XupAI= ssh-ed25519 " +
      kEd25519.Base64 + "\n";
  const struct {
    const char* name;
    std::string store, user;
    TKnownHostState state;
  } cases[] = {
      {"no files", "", "", TKnownHostState::Unknown},
      {"accepted earlier", Line(kHost, kEd25519), "", TKnownHostState::Trusted},
      {"OpenSSH trusts it", "", Line(kHost, kEd25519), TKnownHostState::Trusted},
      {"OpenSSH trusts it, hashed name", "", hashed, TKnownHostState::Trusted},
      {"in a list of names", "",
       "gate,[db.example.org]:2222 " + kEd25519.Type + " " + kEd25519.Base64 + "\n",
       TKnownHostState::Trusted},
      {"another port of the host", Line("[db.example.org]:22", kEd25519), "",
       TKnownHostState::Unknown},
      {"another host", Line("[other.example.org]:2222", kEd25519), "", TKnownHostState::Unknown},
      {"only a key of another type", Line(kHost, kRsa), Line(kHost, kEcdsa),
       TKnownHostState::Unknown},
      {"comments and markers", "# " + Line(kHost, kEd25519),
       "@revoked " + Line(kHost, kEd25519) + "\n  \n", TKnownHostState::Unknown},
      {"a changed key", Line(kHost, kOtherEd25519), "", TKnownHostState::Changed},
      {"a changed key in OpenSSH's file", "", Line(kHost, kOtherEd25519), TKnownHostState::Changed},
      {"one file has it, the other has another", Line(kHost, kOtherEd25519), Line(kHost, kEd25519),
       TKnownHostState::Changed},
      {"one of several keys of a host", "", Line(kHost, kOtherEd25519) + Line(kHost, kEd25519),
       TKnownHostState::Trusted},
      {"CR LF lines",
       Line(kHost, kRsa) + "\r\n" + kHost + " " + kEd25519.Type + " " + kEd25519.Base64 + "\r\n",
       "", TKnownHostState::Trusted},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // An empty text means the file is never written, so cases also cover files that do not exist.
    if (!c.store.empty()) WriteFileText(dir.File("store"), c.store);
    if (!c.user.empty()) WriteFileText(dir.File("user"), c.user);
    const TKnownHosts hosts(dir.File("store"), dir.File("user"));
    // A key of another type gives Unknown rather than Changed. Comment lines and @revoked lines
    // are skipped. A different key of the same type in either file gives Changed even when the
    // other file trusts it, while a matching key anywhere among a host's several keys in one file
    // gives Trusted.
    EXPECT_EQ(hosts.Check(kHost, kEd25519).State, c.state) << c.name;
  }
}

TEST(KnownHosts, ChangedNamesTheKeyOnFileAndItsFile) {
  TempDir dir;
  WriteFileText(dir.File("user"), Line(kHost, kOtherEd25519));
  const TKnownHosts hosts(dir.File("store"), dir.File("user"));
  // Besides the Changed state, Check reports the fingerprint of the key on file and the path of
  // the file it was found in.
  const TKnownHostMatch match = hosts.Check(kHost, kEd25519);
  EXPECT_EQ(match.State, TKnownHostState::Changed);
  EXPECT_EQ(match.StoredFingerprint, KeyFingerprint(kOtherEd25519));
  EXPECT_EQ(match.StoredIn, dir.File("user"));
}

TEST(KnownHosts, StoredKeyIsTrustedAfterwardsAndOthersStayUnknown) {
  TempDir dir;
  const TKnownHosts hosts(dir.File("store"), dir.File("user"));
  hosts.Store(kHost, kEd25519);
  hosts.Store("gate", kRsa);
  // Store appends to the store file in call order, using the same line format that Line builds.
  EXPECT_EQ(testing::ReadFileText(dir.File("store")), Line(kHost, kEd25519) + Line("gate", kRsa));
  EXPECT_EQ(hosts.Check(kHost, kEd25519).State, TKnownHostState::Trusted);
  EXPECT_EQ(hosts.Check("gate", kRsa).State, TKnownHostState::Trusted);
  // Only an RSA key is on file for "gate", so its ed25519 key is Unknown rather than Changed.
  EXPECT_EQ(hosts.Check("gate", kEd25519).State, TKnownHostState::Unknown);

  // A missing folder is made when a key is kept; one that cannot be made (a file stands
  // where it should be) fails the store.
  const TKnownHosts later(dir.File("missing/store"), dir.File("user"));
  later.Store(kHost, kEd25519);
  EXPECT_EQ(later.Check(kHost, kEd25519).State, TKnownHostState::Trusted);
  // The path runs below a regular file, so its folder cannot be created and Store throws.
  const TKnownHosts nowhere(dir.File("store") + "/below/store", dir.File("user"));
  EXPECT_THROW(nowhere.Store(kHost, kEd25519), Error);
}

}  // namespace
}  // namespace ferrox
