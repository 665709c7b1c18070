#pragma once

#include <string>
#include <vector>

namespace ferrox {

/// An SSH server's public key as the known-hosts files write it: the key type name
/// ("ssh-ed25519", "ssh-rsa", ...) and the base64 text of the key blob.
struct TServerKey {
  std::string Type;
  std::string Base64;
};

/// The MD5 digest of the key blob as lower-case hexadecimal bytes joined by ":", the form users
/// compare with what the server's administrator reads out. Throws Error when the key text is
/// not a valid key.
std::string KeyFingerprint(const TServerKey& key);

/// The key's size in bits: the RSA modulus, the DSA prime p, the curve size of ECDSA and
/// Ed25519 keys; 0 when the type is not known.
int KeyBits(const TServerKey& key);

/// How the known-hosts files stand on a key a server presented.
enum class TKnownHostState {
  /// No file holds a key of that type for the host.
  Unknown,
  /// A file holds exactly this key for the host.
  Trusted,
  /// A file holds another key of the same type for the host: possibly someone in between.
  Changed,
};

/// The outcome of TKnownHosts::Check.
struct TKnownHostMatch {
  TKnownHostState State = TKnownHostState::Unknown;
  /// With Changed: the fingerprint of the key the file holds, and that file.
  std::string StoredFingerprint;
  std::string StoredIn;
};

/// The server keys this program trusts: the keys accepted in the logon window (kept in the
/// program's own known_hosts file) and the keys the user's OpenSSH trusts (~/.ssh/known_hosts,
/// read only). Both use OpenSSH's format, hashed host names included.
class TKnownHosts {
 public:
  /// storeFile receives accepted keys; userFile is only read (may be missing).
  TKnownHosts(std::string storeFile, std::string userFile);

  const std::string& StoreFile() const { return storeFile_; }
  const std::string& UserFile() const { return userFile_; }

  /// The name OpenSSH files a host under: the host itself on port 22, else "[host]:port".
  static std::string EntryName(const std::string& host, int port);
  /// The user's ~/.ssh/known_hosts (from HOME).
  static std::string DefaultUserFile();

  /// Looks the key up under the entry name in both files. A different key of the same type in
  /// either file makes it Changed, even when the other file holds this key: the two disagree
  /// about who the server is, and that must not pass silently.
  TKnownHostMatch Check(const std::string& entryName, const TServerKey& key) const;
  /// Appends the key under the entry name to the store file (created when missing).
  void Store(const std::string& entryName, const TServerKey& key) const;

 private:
  std::string storeFile_;
  std::string userFile_;
};

}  // namespace ferrox
