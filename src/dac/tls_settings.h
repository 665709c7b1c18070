#pragma once

#include <string>
#include <string_view>

namespace ferrox {

/// How a connection uses TLS, named as the MySQL client names its --ssl-mode values.
enum class TSslMode {
  /// Plain TCP.
  Disabled,
  /// Encrypted when the server offers it, plain otherwise; the certificate is not checked.
  Preferred,
  /// Encrypted or no connection; the certificate is not checked.
  Required,
  /// Encrypted, and the server's certificate chains to the CA file.
  VerifyCa,
  /// As VerifyCa, and the certificate names the server's host.
  VerifyIdentity,
};

/// The TLS settings of one side.
struct TTlsSettings {
  TSslMode Mode = TSslMode::Preferred;
  /// PEM file of the certificate authority the server's certificate must chain to.
  std::string CaFile;
  /// PEM files of the client certificate and its key, for accounts that require X509.
  std::string CertFile;
  std::string KeyFile;
  /// OpenSSL cipher list; empty for the library's default.
  std::string Cipher;

  /// Whether no connection may be made in the clear.
  bool Required() const { return Mode >= TSslMode::Required; }
  /// Whether the server's certificate must chain to CaFile.
  bool VerifiesCertificate() const { return Mode >= TSslMode::VerifyCa; }
};

/// "DISABLED", "PREFERRED", "REQUIRED", "VERIFY_CA" or "VERIFY_IDENTITY".
std::string SslModeName(TSslMode mode);
/// The mode a name stands for, in any letter case; an empty name is PREFERRED. Throws Error
/// naming the text and the valid names when it is none of them.
TSslMode SslModeFromName(std::string_view name);
/// The names of all modes, in order, for messages and drop-downs.
const char* const* SslModeNames();
inline constexpr int kSslModeCount = 5;

/// The reason a settings set cannot be used (a verifying mode without a CA file, a certificate
/// without its key or the other way round, a file that cannot be read); empty when usable.
std::string TlsSettingsProblem(const TTlsSettings& settings);
/// A warning when the key file can be read by the group or by others; empty otherwise.
std::string KeyFilePermissionWarning(const std::string& keyFile);

}  // namespace ferrox
