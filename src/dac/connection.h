#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dac/database_error.h"
#include "dac/tls_settings.h"

struct st_mysql;

namespace ferrox {

class TQuery;

/// Where and as whom to connect.
struct TConnectionParams {
  std::string Server;
  int Port = 3306;
  std::string UserName;
  std::string Password;
  std::string Database;
  /// Kept, saved and shown as the logon asks; it chooses the wide field types of text columns.
  /// The connection character set is utf8mb4 either way, so no text is ever narrowed.
  bool UseUnicode = true;
  /// A Unix socket path; used instead of TCP when not empty.
  std::string UnixSocket;
  int ConnectTimeoutSeconds = 15;
  /// Seconds the client waits for any answer from the server before it gives the session up
  /// (0: for ever). A statement that runs long on a healthy server sends nothing until it is
  /// done, so the default is generous: it only ends a wait on a server that is gone without a
  /// word (a tunnel gone silent is noticed sooner by the tunnel's keep-alives).
  int ReadTimeoutSeconds = 3600;
  /// Seconds a send may wait for the server to take the bytes (0: for ever). A server reads a
  /// statement as it arrives, so only a server that stopped reading reaches this.
  int WriteTimeoutSeconds = 600;
  TTlsSettings Tls;
  /// The name the server's certificate must carry with VERIFY_IDENTITY when it differs from
  /// Server (a tunnel's local end stands in for the server); Server when empty.
  std::string TlsHostName;
  /// "source" or "target" in messages; may be empty.
  std::string Side;
};

/// A connect given up because its caller asked it to stop.
class EConnectStopped : public EDatabaseError {
 public:
  EConnectStopped();
};

/// What a statement run by ExecSQL did.
struct TExecResult {
  uint64_t AffectedRows = 0;
  unsigned WarningCount = 0;
  uint64_t InsertId = 0;
  /// Rows an UPDATE's where clause found, changed or not (the server's "Rows matched"); the
  /// affected rows for any other statement.
  uint64_t MatchedRows = 0;
  /// Rows a LOAD DATA skipped because their key exists (the server's "Skipped").
  uint64_t SkippedRows = 0;
};

/// One line of SHOW WARNINGS.
struct TServerWarning {
  std::string Level;  // "Note", "Warning", "Error"
  unsigned Code = 0;
  std::string Message;
};

/// Frees a connection handle.
struct TMysqlCloser {
  void operator()(st_mysql* mysql) const;
};

struct TLocalStream;

/// One session with a MySQL or MariaDB server. Not copyable; not for use by two threads.
/// While a TQuery streams on a connection, the connection can run nothing else (the protocol
/// allows one result in flight): use a second connection for statements meanwhile.
class TConnection {
 public:
  TConnection();
  ~TConnection();
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;

  /// Opens the session (closing any previous one). Character set utf8mb4, no automatic
  /// reconnect. LOAD DATA LOCAL serves only the bytes handed to ExecWithLocalStream: a request
  /// for any other name (a file the server or a script names) is refused. Throws EDatabaseError
  /// with the client's or the server's message.
  void Connect(const TConnectionParams& params);
  /// As above, but the attempt ends as soon as stop turns true (checked ten times a second
  /// while the server has not answered), raising EConnectStopped; stop is read from the
  /// connecting thread only, so another thread may set it.
  void Connect(const TConnectionParams& params, const std::atomic<bool>& stop);
  /// Closes the session (closing any query still open on it first). Safe when not connected.
  void Disconnect();
  bool Connected() const { return mysql_ != nullptr; }
  /// Asks the server whether the session is alive; false when it is gone (killed, timed out,
  /// server down). Never reconnects.
  bool Ping();

  std::string ServerVersion() const;
  /// The TLS version and cipher of the session ("TLSv1.3", "TLS_AES_256_GCM_SHA384"); empty
  /// when it is not encrypted.
  std::string TlsVersion() const;
  std::string TlsCipher() const;
  /// The server's id of this session (what KILL CONNECTION takes).
  unsigned long ThreadId() const;

  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const { return inTransaction_; }

  /// Runs one statement; any result sets it returns are read and dropped (AffectedRows then
  /// counts their rows).
  TExecResult ExecSQL(std::string_view sql);
  /// Runs a LOAD DATA LOCAL INFILE statement whose file name is LocalStreamName(); the server
  /// reads data as that file's contents.
  TExecResult ExecWithLocalStream(std::string_view sql, std::string_view data);
  /// The only name LOAD DATA LOCAL is answered for, and only during ExecWithLocalStream.
  static const std::string& LocalStreamName();
  /// The warnings of the last statement, at most limit of them.
  std::vector<TServerWarning> ShowWarnings(unsigned limit);
  /// The text with every character escaped that could end a quoted literal (for '...').
  std::string EscapeString(std::string_view text) const;
  /// The first column of the first row of the statement's result; empty when there is no row
  /// or the value is NULL. Throws EDatabaseError on failure.
  std::string QueryScalar(std::string_view sql);

  const TConnectionParams& Params() const { return params_; }
  /// Makes the schema the session's current one (USE) and the settings' database, so a
  /// reconnect opens on it too. Throws EDatabaseError when the server refuses (no such schema,
  /// no rights on it).
  void UseDatabase(const std::string& database);

  /// Installs what explains a lost session (the tunnel's reason, when it went through one);
  /// errors of a lost session then carry that text after the client's message.
  void SetLossReason(std::function<std::string()> reason) { lossReason_ = std::move(reason); }
  const std::function<std::string()>& LossReason() const { return lossReason_; }
  /// The error with the installed explanation added when it reports a lost session and there
  /// is one.
  EDatabaseError Explain(EDatabaseError error) const;

  /// The largest packet the server takes from this session (its max_allowed_packet): no
  /// statement may be longer. Read from the server once per connection.
  uint64_t MaxAllowedPacket();
  /// The schema as given (trimmed), or the session's current schema when it is empty: how the
  /// server resolves a table named without one.
  std::string SchemaOrCurrent(std::string_view schema);
  /// The TABLE_TYPE the server lists for the table ("BASE TABLE", "VIEW", ...); empty when
  /// there is no such table.
  std::string TableType(const std::string& schema, const std::string& table);
  /// Whether this session and the other one are sessions of the same server process, asked of
  /// the servers themselves (two logons may name one server by different hosts or ports).
  bool SameServerAs(TConnection& other);

 private:
  friend class TQuery;
  friend class TPreparedStatement;
  friend class TArrayStatement;

  st_mysql* Handle() const;
  /// The session's handle with the settings applied, not yet connected.
  std::unique_ptr<st_mysql, TMysqlCloser> NewHandle(const TConnectionParams& params,
                                                    TLocalStream& stream);
  /// Takes over a handle that has connected; ends it when the mode needs encryption and the
  /// session has none.
  void Adopt(const TConnectionParams& params, std::unique_ptr<st_mysql, TMysqlCloser> mysql,
             std::unique_ptr<TLocalStream> stream);
  /// "Rows matched" of the last statement's info text, or affected when it has none.
  uint64_t MatchedRowsOfLast(uint64_t affected) const;
  /// "Skipped" of the last statement's info text (a LOAD DATA), 0 when it has none.
  uint64_t SkippedRowsOfLast() const;
  /// The library's error state as an exception.
  EDatabaseError LastError() const;
  void RunQuery(std::string_view sql);
  /// The TLS options of the handle for params; looks at the server first when the mode must
  /// not fall back to plain text or must check the certificate.
  void ApplyTls(st_mysql* mysql, const TConnectionParams& params) const;
  /// Ends the session when the mode needs encryption and the session has none.
  void CheckEncrypted(const TConnectionParams& params);

  std::unique_ptr<st_mysql, TMysqlCloser> mysql_;
  TConnectionParams params_;
  bool inTransaction_ = false;
  uint64_t maxAllowedPacket_ = 0;
  std::function<std::string()> lossReason_;
  /// What LOAD DATA LOCAL may read; its address is handed to the client library.
  std::unique_ptr<TLocalStream> localStream_;
  /// The query streaming on this connection, closed before the connection goes away.
  TQuery* openQuery_ = nullptr;
};

}  // namespace ferrox
