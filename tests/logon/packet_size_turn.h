#pragma once

#include <string>

#include "dac/connection.h"
#include "support/test_env.h"

namespace ferrox::testing {

/// A schema of the test's own on an admin connection, and the test's turn on the server-wide
/// max_allowed_packet: every logon raises it, so logon tests (in this and other processes) take
/// turns, each restoring the value it found.
class PacketSizeTurn {
 public:
  /// Connects, waits for the turn, remembers the packet size and creates a schema named after
  /// prefix; false (with the reason in Error) when any of it fails.
  bool Begin(const TConnectionParams& admin, const std::string& prefix) {
    try {
      admin_.Connect(admin);
      if (admin_.QueryScalar("SELECT GET_LOCK('" + std::string(kLock) + "', 300)") != "1") {
        Error = "no turn on max_allowed_packet";
        return false;
      }
      originalPacket_ = admin_.QueryScalar("SELECT @@global.max_allowed_packet");
      schema_ = UniqueName(prefix);
      admin_.ExecSQL("CREATE DATABASE `" + schema_ + "`");
      return true;
    } catch (const std::exception& error) {
      Error = error.what();
      return false;
    }
  }

  /// Drops the schema, restores the packet size and ends the turn.
  void End() {
    if (!admin_.Connected() || originalPacket_.empty()) return;
    admin_.ExecSQL("DROP DATABASE IF EXISTS `" + schema_ + "`");
    admin_.ExecSQL("SET GLOBAL max_allowed_packet = " + originalPacket_);
    admin_.QueryScalar("SELECT RELEASE_LOCK('" + std::string(kLock) + "')");
  }

  TConnection& Admin() { return admin_; }
  const std::string& Schema() const { return schema_; }
  std::string Error;

 private:
  static constexpr const char* kLock = "ferrox_logon_max_allowed_packet";
  TConnection admin_;
  std::string originalPacket_;
  std::string schema_;
};

}  // namespace ferrox::testing
