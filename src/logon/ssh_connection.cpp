#include "logon/ssh_connection.h"

#include "platform/error.h"

namespace ferrox {

TSSHConnection::~TSSHConnection() = default;

void TSSHConnection::Connect() { throw Error("SSH tunnel not available"); }

void TSSHConnection::Disconnect() {}

bool TSSHConnection::Active() const { return false; }

}  // namespace ferrox
