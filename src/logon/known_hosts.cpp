/*
 * Checks an SSH server's public key against two known_hosts files, the program's own store and the
 * user's file, and appends newly accepted keys to the store. Keys arrive as a type name plus
 * base64 text and are imported with libssh; CheckFile scans one file line by line with libssh's
 * line parser, and Check merges the two verdicts. KeyFingerprint gives the MD5 hex fingerprint,
 * and KeyBits gives the key size, from the type name or, for RSA and DSA, by decoding the key
 * blob.
 */
#include "logon/known_hosts.h"

#include <libssh/libssh.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/error.h"
#include "platform/special_folders.h"

namespace ferrox {
namespace {

// Lets unique_ptr release libssh keys and parsed entries with libssh's own free functions, so
// every early return and throw frees them.
struct KeyDeleter {
  void operator()(ssh_key key) const { ssh_key_free(key); }
};
using KeyPtr = std::unique_ptr<ssh_key_struct, KeyDeleter>;

struct EntryDeleter {
  void operator()(ssh_knownhosts_entry* entry) const { ssh_knownhosts_entry_free(entry); }
};
using EntryPtr = std::unique_ptr<ssh_knownhosts_entry, EntryDeleter>;

KeyPtr ImportKey(const TServerKey& key) {
  ssh_key imported = nullptr;
  // An unknown type name is rejected before the base64 import, so both failures raise the same
  // message.
  const enum ssh_keytypes_e type = ssh_key_type_from_name(key.Type.c_str());
  if (type == SSH_KEYTYPE_UNKNOWN ||
      ssh_pki_import_pubkey_base64(key.Base64.c_str(), type, &imported) != SSH_OK) {
    throw Error("Not a valid SSH public key of type \"" + key.Type + "\"");
  }
  return KeyPtr(imported);
}

std::string FingerprintOf(ssh_key key) {
  unsigned char* hash = nullptr;
  size_t length = 0;
  // The hash buffer and the hex text are both freed through libssh before returning.
  if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_MD5, &hash, &length) != SSH_OK) {
    throw Error("Cannot compute the fingerprint of an SSH key");
  }
  char* hex = ssh_get_hexa(hash, length);
  ssh_clean_pubkey_hash(&hash);
  // A null hex result gives an empty fingerprint rather than a throw.
  const std::string text = hex ? hex : "";
  ssh_string_free_char(hex);
  return text;
}

std::string Base64Decode(const std::string& text) {
  std::string bytes;
  std::uint32_t buffer = 0;
  int bits = 0;
  // Characters outside the base64 alphabet, padding included, are skipped, so line breaks and '='
  // never stop decoding.
  for (char c : text) {
    int value = -1;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    if (c >= '0' && c <= '9') value = c - '0' + 52;
    if (c == '+') value = 62;
    if (c == '/') value = 63;
    if (value < 0) continue;
    // Four characters give 24 bits and three bytes; two characters give 12 bits, one byte, and the
    // 4 leftover bits are dropped.
    buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return bytes;
}

/// Reads the SSH wire-format strings of a key blob one after another.
class BlobReader {
 public:
  explicit BlobReader(const std::string& blob) : blob_(blob) {}

  /// The next string; empty, with ok() false from then on, when the blob ends early.
  std::string Next() {
    // The 4-byte big-endian length is read only when all four bytes are present.
    if (pos_ + 4 > blob_.size()) return Fail();
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
      length = (length << 8) | static_cast<unsigned char>(blob_[pos_ + i]);
    pos_ += 4;
    // Compared with the bytes left rather than pos_ + length, so a huge length cannot overflow the
    // sum.
    if (length > blob_.size() - pos_) return Fail();
    std::string value = blob_.substr(pos_, length);
    pos_ += length;
    return value;
  }
  bool ok() const { return ok_; }

 private:
  std::string Fail() {
    ok_ = false;
    return {};
  }
  // A reference: the reader must not outlive the string it was given.
  const std::string& blob_;
  size_t pos_ = 0;
  bool ok_ = true;
};

int MpintBits(const std::string& number) {
  // Leading zero bytes, such as the sign byte an mpint carries when its top bit is set, add no
  // bits.
  size_t i = 0;
  while (i < number.size() && number[i] == 0) ++i;
  if (i == number.size()) return 0;
  // Bytes 00 80 followed by 255 more: after the zero, 255 * 8 = 2040, plus the 8 bits of 0x80,
  // gives 2048.
  int bits = static_cast<int>(number.size() - i - 1) * 8;
  for (unsigned top = static_cast<unsigned char>(number[i]); top != 0; top >>= 1) ++bits;
  return bits;
}

/// One file's verdict on the key: Trusted when any entry for the host holds it, else Changed when
/// an entry holds another key of its type, else Unknown (OpenSSH's reading of a single file).
TKnownHostMatch CheckFile(const std::string& file, const std::string& entryName, ssh_key key) {
  TKnownHostMatch result;
  std::ifstream in(file);
  // A missing or unreadable file returns the default result, the same one a file with no entry for
  // the host gives.
  if (!in) return result;
  std::string line;
  bool trusted = false;
  while (std::getline(in, line)) {
    // Files with CRLF line ends are read by dropping the carriage return.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    // Blank lines, comments and marker lines (@cert-authority, @revoked) vouch for no key.
    if (start == std::string::npos || line[start] == '#' || line[start] == '@') continue;
    ssh_knownhosts_entry* raw = nullptr;
    // Any result other than SSH_OK skips the line.
    if (ssh_known_hosts_parse_line(entryName.c_str(), line.c_str() + start, &raw) != SSH_OK) {
      continue;
    }
    const EntryPtr entry(raw);
    // Only entries of the presented key's type count, so an RSA entry never makes an Ed25519 key
    // look changed.
    if (!entry->publickey || ssh_key_type(entry->publickey) != ssh_key_type(key)) continue;
    if (ssh_key_cmp(entry->publickey, key, SSH_KEY_CMP_PUBLIC) == 0) {
      trusted = true;
    } else if (result.State == TKnownHostState::Unknown) {
      result.State = TKnownHostState::Changed;
      result.StoredFingerprint = FingerprintOf(entry->publickey);
      result.StoredIn = file;
    }
  }
  // A match anywhere in the file wins over mismatches, so a Trusted result carries no stored
  // fingerprint.
  if (trusted) return {TKnownHostState::Trusted, "", file};
  return result;
}

}  // namespace

std::string KeyFingerprint(const TServerKey& key) { return FingerprintOf(ImportKey(key).get()); }

int KeyBits(const TServerKey& key) {
  // Ed25519 and ECDSA sizes follow from the type name; any type other than RSA or DSA gives 0.
  if (key.Type == "ssh-ed25519") return 256;
  if (key.Type == "ecdsa-sha2-nistp256") return 256;
  if (key.Type == "ecdsa-sha2-nistp384") return 384;
  if (key.Type == "ecdsa-sha2-nistp521") return 521;
  if (key.Type != "ssh-rsa" && key.Type != "ssh-dss") return 0;
  const std::string blob = Base64Decode(key.Base64);
  BlobReader reader(blob);
  // The blob repeats the type name first; a mismatch means the text does not hold the claimed key
  // type.
  if (reader.Next() != key.Type) return 0;
  // ssh-rsa: e, then the modulus n; ssh-dss: the prime p first.
  if (key.Type == "ssh-rsa") reader.Next();
  const std::string number = reader.Next();
  // A blob that ends early gives 0 instead of a partial size.
  return reader.ok() ? MpintBits(number) : 0;
}

TKnownHosts::TKnownHosts(std::string storeFile, std::string userFile)
    : storeFile_(std::move(storeFile)), userFile_(std::move(userFile)) {}

std::string TKnownHosts::EntryName(const std::string& host, int port) {
  // Port 0 and 22 keep the bare host; any other port gives an entry such as "[host]:2222".
  if (port == 0 || port == 22) return host;
  return "[" + host + "]:" + std::to_string(port);
}

std::string TKnownHosts::DefaultUserFile() {
  std::string home;
  // An empty HOME counts as unset; with neither HOME nor a password entry the path becomes
  // "/.ssh/known_hosts".
  if (const char* value = std::getenv("HOME"); value && *value) {
    home = value;
  } else if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) {
    home = entry->pw_dir;
  }
  return home + "/.ssh/known_hosts";
}

TKnownHostMatch TKnownHosts::Check(const std::string& entryName, const TServerKey& key) const {
  const KeyPtr presented = ImportKey(key);
  const TKnownHostMatch stored = CheckFile(storeFile_, entryName, presented.get());
  const TKnownHostMatch user = CheckFile(userFile_, entryName, presented.get());
  // Changed in either file outranks Trusted in the other; after that a store match wins, and
  // otherwise the user file's result is returned.
  if (stored.State == TKnownHostState::Changed) return stored;
  if (user.State == TKnownHostState::Changed) return user;
  if (stored.State == TKnownHostState::Trusted) return stored;
  return user;
}

void TKnownHosts::Store(const std::string& entryName, const TServerKey& key) const {
  // The folder is made only when a key is kept, so an unusable home does not stop a logon.
  const std::string folder = std::filesystem::path(storeFile_).parent_path().string();
  if (!folder.empty()) ForceDirectories(folder);
  // Appended, so earlier entries are never rewritten and CheckFile reads old and new lines alike.
  std::ofstream out(storeFile_, std::ios::app | std::ios::binary);
  out << entryName << ' ' << key.Type << ' ' << key.Base64 << '\n';
  // Closed before the check so a failed final flush also raises the error.
  out.close();
  if (!out) throw Error("Cannot write \"" + storeFile_ + "\"");
}

}  // namespace ferrox
