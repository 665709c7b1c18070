#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dac/connection.h"
#include "support/test_env.h"

namespace ferrox::testing {

/// How to reach a test server (by default the main one) as its administrator, with the given
/// default schema.
inline TConnectionParams TestConnectionParams(const std::string& database = "",
                                              const std::string& serverName = "mariadb") {
  const TestServer server = GetTestServer(serverName);
  TConnectionParams params;
  params.Server = server.Host;
  params.Port = server.Port;
  params.UserName = server.User;
  params.Password = server.Password;
  params.Database = database;
  return params;
}

/// `name` with backquotes doubled, between backquotes.
inline std::string QuoteIdentifier(const std::string& name) {
  std::string quoted = "`";
  for (char c : name) {
    quoted += c;
    if (c == '`') quoted += '`';
  }
  return quoted + "`";
}

/// A connection to a test server (by default the main one) working in its own freshly created
/// schema, which is dropped again when the object goes.
class TestDatabase {
 public:
  explicit TestDatabase(const std::string& prefix = "ferrox",
                        const std::string& serverName = "mariadb")
      : schema_(UniqueName(prefix)), serverName_(serverName) {
    TConnection setup;
    setup.Connect(TestConnectionParams("", serverName_));
    setup.ExecSQL("CREATE DATABASE " + QuoteIdentifier(schema_) +
                  " CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci");
    connection_.Connect(Params());
  }

  ~TestDatabase() {
    try {
      TConnection cleanup;
      cleanup.Connect(TestConnectionParams("", serverName_));
      cleanup.ExecSQL("DROP DATABASE IF EXISTS " + QuoteIdentifier(schema_));
    } catch (const std::exception& error) {
      ADD_FAILURE() << "dropping " << schema_ << ": " << error.what();
    }
  }

  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  TConnection& Connection() { return connection_; }
  const std::string& Schema() const { return schema_; }
  /// Parameters that connect straight into the schema.
  TConnectionParams Params() const { return TestConnectionParams(schema_, serverName_); }
  const std::string& ServerName() const { return serverName_; }
  /// Another connection into the schema.
  std::unique_ptr<TConnection> NewConnection() const {
    auto connection = std::make_unique<TConnection>();
    connection->Connect(Params());
    return connection;
  }

 private:
  std::string schema_;
  std::string serverName_;
  TConnection connection_;
};

}  // namespace ferrox::testing
