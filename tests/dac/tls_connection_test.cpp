/*
 * Checks that TConnection either opens a connection in each TLS mode or refuses it with a message
 * naming the side, the server address and the mode. It also checks how mode names are read and the
 * warning for a readable key file. ParamsFor turns each TTlsCase into connection parameters. The
 * parameterized test then either connects and checks the cipher and TLS version against Encrypted,
 * or expects an EDatabaseError whose text holds Refusal. Paths for the CA, certificate and key
 * come from GetTestServer("mariadb-tls"), even when a case connects to the plain "mariadb" server.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "dac/connection.h"
#include "dac/test_database.h"
#include "dac/tls_settings.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using testing::GetTestServer;
using testing::TestConnectionParams;

/// What one case asks of the TLS server (or of the plain one).
struct TTlsCase {
  // Also the gtest case name, through PrintTo and the naming lambda of INSTANTIATE_TEST_SUITE_P,
  // so it must stay a valid test-name identifier.
  const char* Name;
  TSslMode Mode;
  /// "localhost" instead of 127.0.0.1: the name the server's certificate carries.
  bool ByName = false;
  // Connects to the "mariadb" server instead of "mariadb-tls"; the cases that set this expect no
  // encryption, or a refusal because TLS is not offered.
  bool PlainServer = false;
  /// The account that must show a client certificate, with the client's files.
  bool X509Account = false;
  /// The CA that signed nothing on the server.
  bool OtherCa = false;
  // Leaves CaFile unset even in a verifying mode.
  bool NoCa = false;
  // Also switches to the client-certificate account, but with ".missing" appended to the key path.
  bool MissingKey = false;
  bool WrongPassword = false;
  /// Empty when the connection must open; else a part of the refusal.
  const char* Refusal = "";
  // Checked only when the connection opens: a non-empty cipher and a version starting with
  // "TLSv1." must both match this.
  bool Encrypted = true;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const TTlsCase& c, std::ostream* out) { *out << c.Name; }

// Starts from administrator parameters with no default schema. Side "target" is what the refusal
// text must later name as "the target server host:port".
TConnectionParams ParamsFor(const TTlsCase& c) {
  // Fetched even for plain-server cases, because the certificate paths and x509user's password are
  // read from it.
  const testing::TestServer tls = GetTestServer("mariadb-tls");
  TConnectionParams params = TestConnectionParams("", c.PlainServer ? "mariadb" : "mariadb-tls");
  params.Side = "target";
  if (c.ByName) params.Server = "localhost";
  params.Tls.Mode = c.Mode;
  // Only modes at or above VerifyCa in the enum's order get a CA file. For example, Required sends
  // none, while VerifyIdentity with OtherCa sends TlsOtherCa.
  if (c.Mode >= TSslMode::VerifyCa && !c.NoCa)
    params.Tls.CaFile = c.OtherCa ? tls.TlsOtherCa : tls.TlsCa;
  // MissingKey uses the same account, so its refusal comes from the key file and not from the
  // account lacking a certificate.
  if (c.X509Account || c.MissingKey) {
    params.UserName = "x509user";
    params.Password = tls.Password;
    params.Tls.CertFile = tls.TlsCert;
    params.Tls.KeyFile = c.MissingKey ? tls.TlsKey + ".missing" : tls.TlsKey;
  }
  if (c.WrongPassword) params.Password = "not-the-password";
  return params;
}

class TlsConnection : public ::testing::TestWithParam<TTlsCase> {};

TEST_P(TlsConnection, OpensEncryptedOrRefusesNamingSideServerAndReason) {
  const TTlsCase& c = GetParam();
  const TConnectionParams params = ParamsFor(c);
  TConnection connection;
  // An empty Refusal means the case expects success.
  if (*c.Refusal == '\0') {
    ASSERT_NO_THROW(connection.Connect(params));
    // A round trip proves the session works after the handshake, not only that Connect returned.
    EXPECT_EQ(connection.QueryScalar("SELECT 7"), "7");
    EXPECT_EQ(!connection.TlsCipher().empty(), c.Encrypted) << connection.TlsCipher();
    EXPECT_EQ(connection.TlsVersion().rfind("TLSv1.", 0) == 0, c.Encrypted)
        << connection.TlsVersion();
    if (c.X509Account) {
      // CURRENT_USER() shows the account the server matched, so the logon really used x509user
      // from 127.0.0.1.
      EXPECT_EQ(connection.QueryScalar("SELECT CURRENT_USER()"), "x509user@127.0.0.1");
    }
    return;
  }
  try {
    connection.Connect(params);
    FAIL() << "connected, but expected a refusal with: " << c.Refusal;
  } catch (const EDatabaseError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find(c.Refusal), std::string::npos) << message;
    // Built from the parameters actually used, so a ByName case expects "localhost:port" in the
    // text.
    const std::string server = params.Server + ":" + std::to_string(params.Port);
    EXPECT_NE(message.find("the target server " + server), std::string::npos) << message;
    EXPECT_NE(message.find(SslModeName(c.Mode)), std::string::npos) << message;
    // A refused Connect must leave the object closed.
    EXPECT_FALSE(connection.Connected());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TlsConnection,
    ::testing::Values(
        TTlsCase{.Name = "PreferredEncryptsWhenOffered", .Mode = TSslMode::Preferred},
        TTlsCase{.Name = "Required", .Mode = TSslMode::Required},
        TTlsCase{.Name = "VerifyCaByAddress", .Mode = TSslMode::VerifyCa},
        TTlsCase{.Name = "VerifyIdentityByName", .Mode = TSslMode::VerifyIdentity, .ByName = true},
        TTlsCase{
            .Name = "ClientCertificateAccount", .Mode = TSslMode::VerifyCa, .X509Account = true},
        TTlsCase{.Name = "PreferredFallsBackOnPlainServer",
                 .Mode = TSslMode::Preferred,
                 .PlainServer = true,
                 .Encrypted = false},
        TTlsCase{.Name = "DisabledOnPlainServer",
                 .Mode = TSslMode::Disabled,
                 .PlainServer = true,
                 .Encrypted = false},
        TTlsCase{.Name = "UntrustedCertificate",
                 .Mode = TSslMode::VerifyCa,
                 .OtherCa = true,
                 .Refusal = "is not trusted by the CA file"},
        TTlsCase{.Name = "HostNameMismatch",
                 .Mode = TSslMode::VerifyIdentity,
                 .Refusal = "does not name 127.0.0.1 (host-name mismatch)"},
        // A wrong password shows the logon was never sent: the server would have denied it.
        TTlsCase{.Name = "RequiredOnPlainServerSendsNothing",
                 .Mode = TSslMode::Required,
                 .PlainServer = true,
                 .WrongPassword = true,
                 .Refusal = "does not offer TLS; nothing was sent to it"},
        TTlsCase{.Name = "VerifyWithoutCa",
                 .Mode = TSslMode::VerifyIdentity,
                 .NoCa = true,
                 .Refusal = "needs a CA file"},
        TTlsCase{.Name = "MissingKeyFile",
                 .Mode = TSslMode::VerifyCa,
                 .MissingKey = true,
                 .Refusal = "key file"}),
    [](const ::testing::TestParamInfo<TTlsCase>& info) { return info.param.Name; });

// An empty name reads as Preferred. Each mode name round-trips in its own case and when lowercased
// and padded with spaces. An unknown name is refused with the name quoted in the message.
TEST(TlsSettings, ModeNamesReadInAnyCaseAndUnknownOnesAreRefusedByName) {
  EXPECT_EQ(SslModeFromName(""), TSslMode::Preferred);
  // Relies on SslModeNames() holding one name per enum value, at the index of that value.
  for (int i = 0; i < kSslModeCount; ++i) {
    const std::string name = SslModeNames()[i];
    std::string lower = name;
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(SslModeFromName(name), static_cast<TSslMode>(i));
    EXPECT_EQ(SslModeFromName(" " + lower + " "), static_cast<TSslMode>(i));
    EXPECT_EQ(SslModeName(static_cast<TSslMode>(i)), name);
  }
  try {
    SslModeFromName("VERIFY_FULL");
    FAIL() << "an unknown mode was taken";
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()).find("\"VERIFY_FULL\""), std::string::npos);
  }
}

// A key readable only by its owner (0600) gives an empty warning; adding read access for group and
// others (0644) must produce one.
TEST(TlsSettings, KeyFileReadableByOthersIsWarnedOf) {
  testing::TempDir dir;
  const std::string key = dir.File("client.key");
  std::ofstream(key) << "key";
  ::chmod(key.c_str(), 0600);
  EXPECT_EQ(KeyFilePermissionWarning(key), "");
  ::chmod(key.c_str(), 0644);
  EXPECT_NE(KeyFilePermissionWarning(key).find("can be read by other users"), std::string::npos);
}

}  // namespace
}  // namespace ferrox
