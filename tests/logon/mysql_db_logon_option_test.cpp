/*
 * Checks TMysqlDBLogonOption: creation by class name, the order of validation, and saving and
 * loading through the settings store and through ini sections. It also covers reading and writing
 * command-line parameters, mapping to and from TConnectionParams and SSH tunnels, and the logon
 * name and description texts. Both stores write values in a fixed order, encrypt the password with
 * the option's cipher, write SSH values only with UseSSH, and write TLS keys only when they differ
 * from the default. The fixture holds a ScopedHome and a TempDir for tests that write the store or
 * files; tests built with TEST work on objects in memory.
 */
#include "logon/mysql_db_logon_option.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/cmd_line_params.h"
#include "base/global_store.h"
#include "base/rtti_util.h"
#include "dac/connection.h"
#include "dac/tls_settings.h"
#include "db/db_utils.h"
#include "logon/password_cipher.h"
#include "logon/register_logon_classes.h"
#include "logon/ssh_connection.h"
#include "platform/config_ini.h"
#include "platform/error.h"
#include "platform/ini_file.h"
#include "platform/settings_store.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using testing::ReadFileText;
using testing::ScopedHome;
using testing::TempDir;
using testing::WriteFileText;

// Each saved logon is a subkey named after its logon name under this key, while the last-logon
// values sit on the key itself.
const std::string kBaseKey = "Software\\Quelvane\\MysqlList";

// Every field is set, and the port is 3307 rather than the 3306 default, so a loaded default
// cannot pass for a saved value.
TMysqlDBLogonOption FilledOption() {
  TMysqlDBLogonOption option(kDefaultPassPhrase);
  option.Username = "reader";
  option.Password = "s3cret";
  option.Server = "db.example.org";
  option.Database = "shop";
  option.Port = "3307";
  option.UseUnicode = "True";
  option.SavePassword = true;
  return option;
}

std::vector<std::pair<std::string, std::string>> ValuesOf(const TSettingsStore& store,
                                                          const std::string& key) {
  std::vector<std::pair<std::string, std::string>> values;
  // Pairs come in the order GetValueNames gives, so comparing them checks the write order too;
  // "(none)" marks a name with no string value.
  for (const auto& name : store.GetValueNames(key)) {
    values.emplace_back(name, store.ReadString(key, name).value_or("(none)"));
  }
  return values;
}

class MysqlDBLogonOptionTest : public ::testing::Test {
 protected:
  ScopedHome home_;
  TempDir dir_;
};

TEST(MysqlDBLogonOption, CreatedByNameFromTheTypeName) {
  RegisterLogonClasses();
  // The type is given as "MySQL", yet the option reports "Mysql" both as its DB type and as its
  // kind.
  auto option = TRttiUtil::CreateObjectAs<TDBLogonOption>(DBClassName("MySQL", "DBLogonOption"));
  EXPECT_EQ(option->ClassName(), "TMysqlDBLogonOption");
  EXPECT_EQ(option->GetDBType(), "Mysql");
  EXPECT_EQ(option->GetKind(), "Mysql");
  EXPECT_EQ(option->GetRegistryKey(), kBaseKey);
}

TEST(MysqlDBLogonOption, UsesTheConfiguredPassPhrase) {
  const std::string saved = GlobalStore().Config.PassPhrase;
  GlobalStore().Config.PassPhrase = "81234";
  TMysqlDBLogonOption option;
  // The pass phrase is restored right after construction, yet the option still encrypts with
  // "81234". This shows the phrase is read once, when the option is made.
  GlobalStore().Config.PassPhrase = saved;
  EXPECT_EQ(option.Cipher().Encrypt("x"), TPasswordCipher("81234").Encrypt("x"));
}

TEST(MysqlDBLogonOption, ValidateNamesTheFirstMissingField) {
  struct Case {
    std::string username, password, server, port, message;
  };
  // Validate checks Username, Password, Server and Port in that order and reports only the first
  // empty one; Database may stay empty.
  const Case cases[] = {
      {"", "", "", "", "Please enter Username."},
      {"", "p", "s", "1", "Please enter Username."},
      {"u", "", "", "", "Please enter Password."},
      {"u", "p", "", "", "Please enter Server (hostname or ip)."},
      {"u", "p", "s", "", "Please enter Port."},
  };
  for (const auto& c : cases) {
    TMysqlDBLogonOption option(kDefaultPassPhrase);
    option.Username = c.username;
    option.Password = c.password;
    option.Server = c.server;
    option.Port = c.port;
    EXPECT_FALSE(option.Validate()) << c.message;
    EXPECT_EQ(option.ErrorMessage, c.message);
  }
  TMysqlDBLogonOption complete = FilledOption();
  complete.Database = "";
  EXPECT_TRUE(complete.Validate());
  EXPECT_EQ(complete.ErrorMessage, "");
}

TEST_F(MysqlDBLogonOptionTest, RegistryRoundTripWritesValuesInOrder) {
  TMysqlDBLogonOption option = FilledOption();
  option.SaveToRegistry("reader@db.example.org:3307:shop");

  const TSettingsStore store;
  const std::string key = kBaseKey + "\\reader@db.example.org:3307:shop";
  // Booleans are stored as "1" or "0", so UseUnicode "True" is saved as "1" and reads back as
  // "True". Port is stored so that ReadInteger gives 3307.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Save Password", "1"},
      {"PasswordEncrypted", "1"},
      {"Password", option.Cipher().Encrypt("s3cret")},
      {"UseUnicode", "1"},
      {"UseSSH", "0"},
      {"Server", "db.example.org"},
      {"Port", "3307"},
      {"Username", "reader"},
      {"Database", "shop"}};
  EXPECT_EQ(ValuesOf(store, key), expected);
  EXPECT_EQ(store.ReadInteger(key, "Port"), 3307);

  TMysqlDBLogonOption loaded(kDefaultPassPhrase);
  loaded.LoadFromRegistry("reader@db.example.org:3307:shop");
  EXPECT_EQ(loaded.Password, "s3cret");
  EXPECT_TRUE(loaded.SavePassword);
  EXPECT_TRUE(loaded.PasswordEncrypted);
  EXPECT_EQ(loaded.UseUnicode, "True");
  EXPECT_FALSE(loaded.UseSSH);
  EXPECT_EQ(loaded.Server, "db.example.org");
  EXPECT_EQ(loaded.Port, "3307");
  EXPECT_EQ(loaded.Username, "reader");
  EXPECT_EQ(loaded.Database, "shop");
}

TEST_F(MysqlDBLogonOptionTest, RegistryWithoutSavePasswordKeepsNoPassword) {
  TMysqlDBLogonOption option = FilledOption();
  option.SavePassword = false;
  option.SaveToRegistry("nopass");
  const TSettingsStore store;
  // Without SavePassword the Password value is written empty, yet PasswordEncrypted is still 1.
  EXPECT_EQ(store.ReadString(kBaseKey + "\\nopass", "Password"), "");
  EXPECT_EQ(store.ReadInteger(kBaseKey + "\\nopass", "PasswordEncrypted"), 1);

  TMysqlDBLogonOption loaded(kDefaultPassPhrase);
  loaded.Password = "stale";
  loaded.LoadFromRegistry("nopass");
  // Loading replaces a stale in-memory password with the empty saved one.
  EXPECT_EQ(loaded.Password, "");
  EXPECT_FALSE(loaded.SavePassword);
}

TEST_F(MysqlDBLogonOptionTest, RegistryEntryWithoutOptionalValues) {
  TSettingsStore store;
  const std::string key = kBaseKey + "\\old";
  store.WriteString(key, "Password", "plain text");
  store.WriteString(key, "Server", "h");
  TMysqlDBLogonOption loaded(kDefaultPassPhrase);
  loaded.LoadFromRegistry("old");
  // With no PasswordEncrypted value the password is taken as plain text. UseUnicode defaults to
  // "0", which AssignToConnection maps to false, and Port defaults to "3306".
  EXPECT_EQ(loaded.Password, "plain text");
  EXPECT_FALSE(loaded.PasswordEncrypted);
  EXPECT_FALSE(loaded.SavePassword);
  EXPECT_EQ(loaded.UseUnicode, "0");
  EXPECT_FALSE(loaded.UseSSH);
  EXPECT_EQ(loaded.Port, "3306");

  TConnectionParams params;
  loaded.AssignToConnection(params);
  EXPECT_FALSE(params.UseUnicode);
}

TEST_F(MysqlDBLogonOptionTest, PlainPasswordWithPasswordEncryptedZeroIsTakenAsItIs) {
  TSettingsStore store;
  store.WriteInteger(kBaseKey + "\\p", "PasswordEncrypted", 0);
  store.WriteString(kBaseKey + "\\p", "Password", "abc");
  TMysqlDBLogonOption loaded(kDefaultPassPhrase);
  loaded.LoadFromRegistry("p");
  // An explicit PasswordEncrypted of 0 gives the same result: the stored text is used as is.
  EXPECT_EQ(loaded.Password, "abc");
}

TEST_F(MysqlDBLogonOptionTest, NonNumericPortStopsTheRegistryWrite) {
  TMysqlDBLogonOption option = FilledOption();
  option.Port = "33o6";
  try {
    option.SaveToRegistry("badport");
    FAIL() << "no error";
  } catch (const Error& error) {
    // The port is parsed only when it is written, after Server, so the throw leaves Server in the
    // store with no Port or Username.
    EXPECT_STREQ(error.what(), "'33o6' is not a valid integer value");
  }
  const TSettingsStore store;
  const std::string key = kBaseKey + "\\badport";
  EXPECT_EQ(store.ReadString(key, "Server"), "db.example.org");
  EXPECT_FALSE(store.ValueExists(key, "Port"));
  EXPECT_FALSE(store.ValueExists(key, "Username"));
}

TEST_F(MysqlDBLogonOptionTest, SSHValuesOnlyWithUseSSH) {
  TMysqlDBLogonOption option = FilledOption();
  option.SSHOptions.SSHHost = "gate";
  option.SSHOptions.SSHPort = 2222;
  option.SSHOptions.SSHUserName = "tunnel";
  option.SSHOptions.SSHPassword = "ssh pw";
  option.SSHOptions.SSHSavePassword = true;
  option.SaveToRegistry("plain");
  const TSettingsStore store;
  // With UseSSH off, none of the SSH values are written.
  EXPECT_FALSE(store.ValueExists(kBaseKey + "\\plain", "SSHHost"));

  option.UseSSH = true;
  option.SaveToRegistry("viassh");
  const std::string key = kBaseKey + "\\viassh";
  std::vector<std::string> names = store.GetValueNames(key);
  // The SSH values sit between UseSSH and Server, and SSHPassword is encrypted with the same
  // cipher as the database password.
  const std::vector<std::string> expectedNames = {"Save Password",
                                                  "PasswordEncrypted",
                                                  "Password",
                                                  "UseUnicode",
                                                  "UseSSH",
                                                  "SSHHost",
                                                  "SSHPort",
                                                  "SSHUserName",
                                                  "SSHSavePassword",
                                                  "SSHPasswordEncrypted",
                                                  "SSHPassword",
                                                  "Server",
                                                  "Port",
                                                  "Username",
                                                  "Database"};
  EXPECT_EQ(names, expectedNames);
  EXPECT_EQ(store.ReadString(key, "SSHPassword"), option.Cipher().Encrypt("ssh pw"));

  TMysqlDBLogonOption loaded(kDefaultPassPhrase);
  loaded.LoadFromRegistry("viassh");
  EXPECT_TRUE(loaded.UseSSH);
  EXPECT_EQ(loaded.SSHOptions.SSHHost, "gate");
  EXPECT_EQ(loaded.SSHOptions.SSHPort, 2222);
  EXPECT_EQ(loaded.SSHOptions.SSHUserName, "tunnel");
  EXPECT_EQ(loaded.SSHOptions.SSHPassword, "ssh pw");
  EXPECT_TRUE(loaded.SSHOptions.SSHPasswordEncrypted);

  // Loading a logon without SSH leaves the SSH options as they were.
  loaded.LoadFromRegistry("plain");
  EXPECT_FALSE(loaded.UseSSH);
  EXPECT_EQ(loaded.SSHOptions.SSHHost, "gate");
}

TEST_F(MysqlDBLogonOptionTest, LogonNamesWithBackslashesAreEncodedAndListed) {
  TMysqlDBLogonOption option = FilledOption();
  option.SaveToRegistry("DOMAIN\\user@host");
  TSettingsStore store;
  EXPECT_TRUE(store.KeyExists(kBaseKey + "\\DOMAIN//user@host"));
  store.WriteString(kBaseKey + "\\older_$slash$_name", "Server", "x");
  store.WriteString(kBaseKey + "\\LastTime", "Server", "x");
  option.WriteLastLogonName("DOMAIN\\user@host", "");

  // ListLogonNames decodes both the "//" form and the older "_$slash$_" form, and leaves out the
  // LastTime subkey; two names remain.
  const std::vector<std::string> names = option.ListLogonNames();
  EXPECT_EQ(names.size(), 2u);
  EXPECT_NE(std::find(names.begin(), names.end(), "DOMAIN\\user@host"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "older\\name"), names.end());

  TMysqlDBLogonOption loaded(kDefaultPassPhrase);
  loaded.LoadFromRegistry("DOMAIN\\user@host");
  EXPECT_EQ(loaded.Username, "reader");
}

TEST(LogonOption, LogonNameEncoding) {
  // Encoding turns each backslash into "//", decoding accepts both forms, and names without
  // backslashes pass through unchanged.
  EXPECT_EQ(EncodeLogonName("a\\b\\c"), "a//b//c");
  EXPECT_EQ(DecodeLogonName("a//b_$slash$_c"), "a\\b\\c");
  EXPECT_EQ(DecodeLogonName(EncodeLogonName("root@h:3306:db")), "root@h:3306:db");
}

TEST_F(MysqlDBLogonOptionTest, LastLogonNamePerSide) {
  TMysqlDBLogonOption option(kDefaultPassPhrase);
  // Nothing has been written yet, so the read gives an empty name.
  EXPECT_EQ(option.ReadLastLogonName("Source"), "");
  option.WriteLastLogonName("a@h", "Source");
  option.WriteLastLogonName("b@h", "Dest");
  option.WriteLastLogonName("c@h", "");
  EXPECT_EQ(option.ReadLastLogonName("Source"), "a@h");
  EXPECT_EQ(option.ReadLastLogonName("Dest"), "b@h");
  EXPECT_EQ(option.ReadLastLogonName(""), "c@h");
  const TSettingsStore store;
  // The side name goes between "Last" and "Server": "Source" gives LastSourceServer, and an empty
  // side gives LastServer.
  EXPECT_EQ(store.ReadString(kBaseKey, "LastSourceServer"), "a@h");
  EXPECT_EQ(store.ReadString(kBaseKey, "LastServer"), "c@h");
}

TEST_F(MysqlDBLogonOptionTest, IniSectionRoundTrip) {
  const std::string file = dir_.File("copy.uld");
  TMysqlDBLogonOption option = FilledOption();
  option.SavePassword = false;
  option.SaveToIni(file, "SourceDB");

  const std::string cipherText = option.Cipher().Encrypt("s3cret");
  // Lines end in CR LF and DBType is added after UseSSH. The password is encrypted in the file
  // even with SavePassword off, and it loads back.
  EXPECT_EQ(ReadFileText(file),
            "[SourceDB]\r\nSavePassword=0\r\nPasswordEncrypted=1\r\nPassword=" + cipherText +
                "\r\nUseUnicode=1\r\nUseSSH=0\r\nDBType=Mysql\r\nServer=db.example.org\r\n"
                "Port=3307\r\nUsername=reader\r\nDatabase=shop\r\n");

  TMysqlDBLogonOption loaded(kDefaultPassPhrase);
  loaded.LoadFromIni(file, "SourceDB");
  EXPECT_EQ(loaded.Password, "s3cret");
  EXPECT_FALSE(loaded.SavePassword);
  EXPECT_TRUE(loaded.PasswordEncrypted);
  EXPECT_EQ(loaded.UseUnicode, "True");
  EXPECT_EQ(loaded.Server, "db.example.org");
  EXPECT_EQ(loaded.Port, "3307");
  EXPECT_EQ(loaded.Username, "reader");
  EXPECT_EQ(loaded.Database, "shop");
}

TEST_F(MysqlDBLogonOptionTest, IniSectionDefaults) {
  const std::string file = dir_.File("old.uld");
  // LF-only lines are accepted. Missing values default to UseUnicode "False" here, where the
  // registry gives "0", to port "3306", and to empty text.
  WriteFileText(file, "[TargetDB]\nPassword=plain\nServer=h\n");
  TMysqlDBLogonOption loaded(kDefaultPassPhrase);
  loaded.LoadFromIni(file, "TargetDB");
  EXPECT_EQ(loaded.Password, "plain");
  EXPECT_FALSE(loaded.PasswordEncrypted);
  EXPECT_EQ(loaded.UseUnicode, "False");
  EXPECT_FALSE(loaded.UseSSH);
  EXPECT_EQ(loaded.Port, "3306");
  EXPECT_EQ(loaded.Username, "");
  EXPECT_EQ(loaded.Database, "");
}

TEST_F(MysqlDBLogonOptionTest, IniEmptyPasswordStaysEmpty) {
  const std::string file = dir_.File("empty.uld");
  TMysqlDBLogonOption option = FilledOption();
  option.Password = "";
  option.SaveToIni(file, "SourceDB");
  TIniFile ini(file);
  // An empty password is written as an empty value rather than as encrypted text, and it loads
  // back empty.
  EXPECT_TRUE(ini.ValueExists("SourceDB", "Password"));
  EXPECT_EQ(ini.ReadString("SourceDB", "Password", "?"), "");
  TMysqlDBLogonOption loaded(kDefaultPassPhrase);
  loaded.LoadFromIni(file, "SourceDB");
  EXPECT_EQ(loaded.Password, "");
}

TEST_F(MysqlDBLogonOptionTest, IniSSHKeys) {
  const std::string file = dir_.File("ssh.uld");
  TMysqlDBLogonOption option = FilledOption();
  option.UseSSH = true;
  option.SSHOptions.SSHHost = "gate";
  option.SSHOptions.SSHPort = 2222;
  option.SSHOptions.SSHUserName = "tunnel";
  option.SSHOptions.SSHPassword = "ssh pw";
  option.SaveToIni(file, "SourceDB");
  EXPECT_EQ(TIniFile(file).ReadSection("SourceDB"),
            (std::vector<std::string>{"SavePassword", "PasswordEncrypted", "Password", "UseUnicode",
                                      "UseSSH", "DBType", "SSHHost", "SSHPort", "SSHUserName",
                                      "SSHSavePassword", "SSHPasswordEncrypted", "SSHPassword",
                                      "Server", "Port", "Username", "Database"}));
  TMysqlDBLogonOption loaded(kDefaultPassPhrase);
  loaded.LoadFromIni(file, "SourceDB");
  EXPECT_TRUE(loaded.UseSSH);
  EXPECT_EQ(loaded.SSHOptions.SSHHost, "gate");
  EXPECT_EQ(loaded.SSHOptions.SSHPort, 2222);
  EXPECT_EQ(loaded.SSHOptions.SSHPassword, "ssh pw");

  WriteFileText(file, "[SourceDB]\nUseSSH=1\nSSHHost=g\n");
  loaded.LoadFromIni(file, "SourceDB");
  // With UseSSH set but no SSHPort or SSHPassword, the port defaults to 22 and the password to
  // empty.
  EXPECT_EQ(loaded.SSHOptions.SSHPort, 22);
  EXPECT_EQ(loaded.SSHOptions.SSHPassword, "");
}

TEST_F(MysqlDBLogonOptionTest, IniTlsKeysOnlyWhenNotDefault) {
  const std::string file = dir_.File("tls.uld");
  TMysqlDBLogonOption option = FilledOption();
  option.SslMode = "verify_identity";
  option.SslCa = "/etc/ca.pem";
  option.SslCert = "/home/me/client.pem";
  option.SslKey = "/home/me/client.key";
  option.SslCipher = "ECDHE-RSA-AES128-GCM-SHA256";
  option.SaveToIni(file, "TargetDB");
  const TIniFile ini(file);
  // The mode is written upper-case whatever case it was given in, and AssignToConnection maps it
  // to the TSslMode value.
  EXPECT_EQ(ini.ReadString("TargetDB", "SslMode", ""), "VERIFY_IDENTITY");
  TMysqlDBLogonOption loaded(kDefaultPassPhrase);
  loaded.LoadFromIni(file, "TargetDB");
  TConnectionParams params;
  loaded.AssignToConnection(params);
  EXPECT_EQ(params.Tls.Mode, TSslMode::VerifyIdentity);
  EXPECT_EQ(params.Tls.CaFile, "/etc/ca.pem");
  EXPECT_EQ(params.Tls.CertFile, "/home/me/client.pem");
  EXPECT_EQ(params.Tls.KeyFile, "/home/me/client.key");
  EXPECT_EQ(params.Tls.Cipher, "ECDHE-RSA-AES128-GCM-SHA256");

  // Back to the default: the section reads as one written before TLS settings existed.
  option.SslMode = "PREFERRED";
  option.SslCa = option.SslCert = option.SslKey = option.SslCipher = "";
  // PREFERRED with empty paths and cipher is the default, so no key starting with "Ssl" is
  // written.
  option.SaveToIni(file, "TargetDB");
  const std::vector<std::string> keys = TIniFile(file).ReadSection("TargetDB");
  EXPECT_TRUE(std::none_of(keys.begin(), keys.end(),
                           [](const std::string& key) { return key.rfind("Ssl", 0) == 0; }));

  WriteFileText(file, "[SourceDB]\nServer=h\nSslMode=VERIFY_FULL\n");
  try {
    loaded.LoadFromIni(file, "SourceDB");
    FAIL() << "an unknown TLS mode was read";
  } catch (const Error& error) {
    const std::string message = error.what();
    // An unknown mode throws an error that names the section and key, the quoted value and the
    // file.
    EXPECT_NE(message.find("[SourceDB] SslMode"), std::string::npos) << message;
    EXPECT_NE(message.find("\"VERIFY_FULL\""), std::string::npos) << message;
    EXPECT_NE(message.find("tls.uld"), std::string::npos) << message;
  }
}

TEST_F(MysqlDBLogonOptionTest, RegistryKeepsTlsSettings) {
  TMysqlDBLogonOption option = FilledOption();
  option.SslMode = "REQUIRED";
  option.SslKey = "/k";
  option.SslCert = "/c";
  option.SaveToRegistry("tls-entry");
  TMysqlDBLogonOption loaded(kDefaultPassPhrase);
  loaded.LoadFromRegistry("tls-entry");
  EXPECT_EQ(loaded.SslMode, "REQUIRED");
  EXPECT_EQ(loaded.SslKey, "/k");
  EXPECT_EQ(loaded.SslCert, "/c");
  // The registry keeps the mode text as given, and an unset CA loads as empty.
  EXPECT_EQ(loaded.SslCa, "");
}

TEST(MysqlDBLogonOption, TlsParamsReadWrittenAndOverridingAFile) {
  TMysqlDBLogonOption option = FilledOption();
  option.LoadFromParams(TCmdLineParams(
      {"mysql_server=h", "ssl_mode=required", "mysql_ssl_ca=/ca.pem", "ssl_ca=/other.pem"}));
  // ssl_mode is accepted as a short key and kept in the case it was typed. For the CA,
  // mysql_ssl_ca wins over ssl_ca.
  EXPECT_EQ(option.SslMode, "required");
  EXPECT_EQ(option.SslCa, "/ca.pem");
  // When written back, TLS values use the mysql_ prefix and the mode is upper-case.
  EXPECT_NE(option.GetCmdLineParams().find(" mysql_ssl_mode=\"REQUIRED\" mysql_ssl_ca=\"/ca.pem\""),
            std::string::npos)
      << option.GetCmdLineParams();
  // Only what is given replaces what a session file's section held.
  option.SslCipher = "kept";
  option.OverrideFromParams(TCmdLineParams({"session=x.uld", "mysql_ssl_mode=VERIFY_CA"}));
  EXPECT_EQ(option.SslMode, "VERIFY_CA");
  EXPECT_EQ(option.SslCa, "/ca.pem");
  EXPECT_EQ(option.SslCipher, "kept");
  TMysqlDBLogonOption filled = FilledOption();
  filled.SslMode = "bogus";
  // Validate rejects an unknown mode and quotes the value in its message.
  EXPECT_FALSE(filled.Validate());
  EXPECT_NE(filled.ErrorMessage.find("\"bogus\""), std::string::npos) << filled.ErrorMessage;
}

TEST(MysqlDBLogonOption, LoadFromParamsTriesTheLongKeyThenTheShortOne) {
  // Key names match regardless of case and values are trimmed. An empty or blank long key falls
  // back to its short key, so the password comes from password= and the server from server=. A
  // non-empty mysql_database wins over database=.
  const TCmdLineParams params({"session=x.uld", "MYSQL_USERNAME= alice ", "password=pw",
                               "mysql_password=", "server=host1", "mysql_database=shop",
                               "database=other", "port=3310", "mysql_unicode=TRUE",
                               "mysql_server=  "});
  TMysqlDBLogonOption option(kDefaultPassPhrase);
  option.LoadFromParams(params);
  EXPECT_EQ(option.Username, "alice");
  EXPECT_EQ(option.Password, "pw");
  EXPECT_EQ(option.Server, "host1");
  EXPECT_EQ(option.Database, "shop");
  EXPECT_EQ(option.Port, "3310");
  // The unicode value given as "TRUE" is kept as "true".
  EXPECT_EQ(option.UseUnicode, "true");

  TConnectionParams connection;
  option.AssignToConnection(connection);
  EXPECT_TRUE(connection.UseUnicode);
  EXPECT_EQ(connection.Port, 3310);
}

TEST(MysqlDBLogonOption, GetCmdLineParamsQuotesEveryValue) {
  TMysqlDBLogonOption option = FilledOption();
  // The order is username, password, server, database, port, unicode; each value is double-quoted
  // after a leading space.
  EXPECT_EQ(option.GetCmdLineParams(),
            " mysql_username=\"reader\" mysql_password=\"s3cret\" mysql_server=\"db.example.org\""
            " mysql_database=\"shop\" mysql_port=\"3307\" mysql_unicode=\"True\"");
  option.Password = "a\"b$c`d\\e";
  // Each of the characters double quote, $, backtick and backslash gets a backslash in front, the
  // escapes a shell applies inside double quotes.
  EXPECT_NE(option.GetCmdLineParams().find(" mysql_password=\"a\\\"b\\$c\\`d\\\\e\" "),
            std::string::npos);
}

TEST(MysqlDBLogonOption, CmdLineParamsReadBack) {
  TMysqlDBLogonOption option = FilledOption();
  // The text split as a shell would split plain quoted words.
  std::vector<std::string> words;
  std::string text = option.GetCmdLineParams();
  std::string word;
  bool quoted = false;
  // The loop splits at unquoted spaces and drops the quote characters themselves; the plain values
  // here need no unescaping.
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ' ' && !quoted) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  TMysqlDBLogonOption loaded(kDefaultPassPhrase);
  loaded.LoadFromParams(TCmdLineParams(words));
  // Everything reads back the same except unicode, which returns as "true" rather than "True".
  EXPECT_EQ(loaded.GetCmdLineParams(),
            " mysql_username=\"reader\" mysql_password=\"s3cret\" mysql_server=\"db.example.org\""
            " mysql_database=\"shop\" mysql_port=\"3307\" mysql_unicode=\"true\"");
}

TEST(MysqlDBLogonOption, AssignToAndFromConnection) {
  TMysqlDBLogonOption option = FilledOption();
  TConnectionParams params;
  option.AssignToConnection(params);
  EXPECT_EQ(params.Server, "db.example.org");
  EXPECT_EQ(params.Port, 3307);
  EXPECT_EQ(params.UserName, "reader");
  EXPECT_EQ(params.Password, "s3cret");
  EXPECT_EQ(params.Database, "shop");
  EXPECT_TRUE(params.UseUnicode);

  // An empty, non-numeric, too large or negative port falls back to 3306 in the connection
  // parameters.
  for (const std::string port : {"", "abc", "70000", "-1"}) {
    option.Port = port;
    option.AssignToConnection(params);
    EXPECT_EQ(params.Port, 3306) << port;
  }

  TMysqlDBLogonOption back(kDefaultPassPhrase);
  params.Port = 3310;
  params.UseUnicode = false;
  // AssignFromConnection writes the port back as text and UseUnicode false as "False"; fields it
  // does not set, like Username and Password, stay as the option's constructor left them.
  back.AssignFromConnection(params);
  EXPECT_EQ(back.Port, "3310");
  EXPECT_EQ(back.UseUnicode, "False");
  EXPECT_EQ(back.Username, "reader");
  EXPECT_EQ(back.Password, "s3cret");
}

TEST(MysqlDBLogonOption, UseUnicodeTextsAsBooleans) {
  const std::pair<std::string, bool> cases[] = {{"True", true}, {"true", true},   {"1", true},
                                                {"-1", true},   {"False", false}, {"0", false},
                                                {"yes", false}, {"", false}};
  // Only "True", "true", "1" and "-1" count as true among these; "yes" and the empty text are
  // false.
  for (const auto& [text, expected] : cases) EXPECT_EQ(TextToBool(text), expected) << text;
}

TEST(MysqlDBLogonOption, AssignFromConnectionsWithClosedTunnel) {
  TMysqlDBLogonOption option = FilledOption();
  option.UseSSH = true;
  TSSHConnection tunnel;
  tunnel.Host = "gate";
  tunnel.Port = 22;
  tunnel.User = "u";
  tunnel.DestPort = 3399;
  TConnectionParams params;
  params.Server = "h";
  params.Port = 3310;
  // The tunnel was never opened, so UseSSH is cleared. Its host is still copied into SSHOptions,
  // and the port comes from the connection parameters.
  option.AssignFromConnections(params, tunnel);
  EXPECT_FALSE(option.UseSSH);
  EXPECT_EQ(option.SSHOptions.SSHHost, "gate");
  EXPECT_EQ(option.Port, "3310");

  option.SSHOptions.SSHUserName = "sshuser";
  TSSHConnection target;
  // The tunnel user comes from SSHOptions, and the connection port is left at 3310.
  option.AssignToConnections(params, target);
  EXPECT_EQ(target.User, "sshuser");
  EXPECT_EQ(params.Port, 3310);
}

TEST(MysqlDBLogonOption, GetLogonNameForms) {
  TMysqlDBLogonOption option = FilledOption();
  struct Case {
    std::string user, server;
    int port;
    std::string database, expected;
  };
  // The form is user@server:port:database. An empty database or a port of 0 drops that part, no
  // user drops "user@", and with no server it reads user@database.
  const Case cases[] = {
      {"root", "127.0.0.1", 3306, "shop", "root@127.0.0.1:3306:shop"},
      {"root", "127.0.0.1", 3306, "", "root@127.0.0.1:3306"},
      {"", "h", 0, "", "h"},
      {"root", "", 0, "db", "root@db"},
      {"", "", 0, "", ""},
  };
  for (const auto& c : cases) {
    TConnectionParams params;
    params.UserName = c.user;
    params.Server = c.server;
    params.Port = c.port;
    params.Database = c.database;
    EXPECT_EQ(option.GetLogonName(params), c.expected);
  }
  option.UseSSH = true;
  option.SSHOptions.SSHHost = "gate";
  TConnectionParams local;
  local.Server = "127.0.0.1";
  local.Port = 4217;
  EXPECT_EQ(option.GetLogonName(local), "SSH reader@gate:3307:shop");
}

TEST(MysqlDBLogonOption, DescriptionHoldsNoPassword) {
  TMysqlDBLogonOption option = FilledOption();
  EXPECT_EQ(option.GetDescription(), "DBType: Mysql, UseSSH: 0, UseUnicode: True");
  option.UseSSH = true;
  option.UseUnicode = "0";
  // UseSSH shows as 0 or -1 and UseUnicode as its stored text; no password appears in either
  // description.
  EXPECT_EQ(option.GetDescription(), "DBType: Mysql, UseSSH: -1, UseUnicode: 0");
}

}  // namespace
}  // namespace ferrox
