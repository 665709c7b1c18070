#pragma once

namespace ferrox {

/// Whether a name=value argument carries a secret: its name holds "password" in any case
/// ("mysql_password", "password", "ssh_password").
bool IsSecretArgument(const char* argument);

/// Overwrites, in place, the value of every secret argument in argv[1..argc-1] with 'x', so the
/// process's argument list (ps, /proc/<pid>/cmdline) no longer shows it. The name and "=" stay,
/// so what was given remains visible. Call it once the arguments have been copied.
void WipeSecretArguments(int argc, char** argv);

}  // namespace ferrox
