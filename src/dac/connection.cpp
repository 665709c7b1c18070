#include "dac/connection.h"

#include <errmsg.h>
#include <mysql.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string_view>

#include "dac/query.h"
#include "dac/tls_probe.h"

namespace ferrox {
namespace {

EDatabaseError ErrorOf(MYSQL* mysql) {
  return EDatabaseError(mysql_error(mysql), mysql_errno(mysql), mysql_sqlstate(mysql));
}

/// Reads and drops the rows of the current result; returns how many there were.
uint64_t DrainResult(MYSQL* mysql) {
  MYSQL_RES* result = mysql_use_result(mysql);
  if (!result) throw ErrorOf(mysql);
  uint64_t rows = 0;
  while (mysql_fetch_row(result)) ++rows;
  if (mysql_errno(mysql) != 0) {
    EDatabaseError error = ErrorOf(mysql);
    mysql_free_result(result);
    throw error;
  }
  mysql_free_result(result);
  return rows;
}

/// Moves past the remaining results of a multi-result statement (a CALL), dropping them.
void DrainMoreResults(MYSQL* mysql) {
  for (;;) {
    const int status = mysql_next_result(mysql);
    if (status < 0) return;
    if (status > 0) throw ErrorOf(mysql);
    if (mysql_field_count(mysql) > 0) DrainResult(mysql);
  }
}

/// "host:port" of the logon, or the socket path.
std::string ServerName(const TConnectionParams& params) {
  if (!params.UnixSocket.empty()) return params.UnixSocket;
  return (params.Server.empty() ? std::string("localhost") : params.Server) + ":" +
         std::to_string(params.Port);
}

/// A TLS failure, naming the side, the server and the mode.
EDatabaseError TlsError(const TConnectionParams& params, const std::string& what) {
  const std::string side = params.Side.empty() ? "the" : "the " + params.Side;
  return EDatabaseError("TLS " + SslModeName(params.Tls.Mode) + " with " + side + " server " +
                            ServerName(params) + " failed: " + what,
                        CR_SSL_CONNECTION_ERROR);
}

/// Why a connect failed: a TLS failure with the side, server and mode, else the library's error.
EDatabaseError ConnectError(const TConnectionParams& params, MYSQL* mysql) {
  if (mysql_errno(mysql) == CR_SSL_CONNECTION_ERROR) return TlsError(params, mysql_error(mysql));
  return ErrorOf(mysql);
}

}  // namespace

/// The bytes LOAD DATA LOCAL may read while a statement runs, and the refusal otherwise.
struct TLocalStream {
  bool Armed = false;
  std::string_view Data;
  size_t Offset = 0;
  std::string Error;
};

namespace {

int LocalStreamInit(void** handle, const char* name, void* userData) {
  auto* stream = static_cast<TLocalStream*>(userData);
  *handle = stream;
  if (!stream->Armed || name == nullptr || name != TConnection::LocalStreamName()) {
    stream->Error = std::string("LOAD DATA LOCAL refused for \"") + (name ? name : "") +
                    "\": this program sends only the rows of its own copy, never a file";
    return 1;
  }
  stream->Offset = 0;
  return 0;
}

int LocalStreamRead(void* handle, char* buffer, unsigned int length) {
  auto* stream = static_cast<TLocalStream*>(handle);
  const size_t count = std::min<size_t>(length, stream->Data.size() - stream->Offset);
  std::memcpy(buffer, stream->Data.data() + stream->Offset, count);
  stream->Offset += count;
  return static_cast<int>(count);
}

void LocalStreamEnd(void*) {}

int LocalStreamError(void* handle, char* message, unsigned int length) {
  auto* stream = static_cast<TLocalStream*>(handle);
  std::snprintf(message, length, "%s", stream->Error.c_str());
  return CR_UNKNOWN_ERROR;
}

}  // namespace

void TMysqlCloser::operator()(st_mysql* mysql) const { mysql_close(mysql); }

TConnection::TConnection() = default;

TConnection::~TConnection() { Disconnect(); }

EConnectStopped::EConnectStopped() : EDatabaseError("Connecting was stopped.", CR_UNKNOWN_ERROR) {}

std::unique_ptr<st_mysql, TMysqlCloser> TConnection::NewHandle(const TConnectionParams& params,
                                                               TLocalStream& stream) {
  // The client library's own set-up is not safe to race (mysql_init makes it on first use), and
  // connections are opened on several threads at once: both sides' logons, the window's workers.
  static std::once_flag libraryReady;
  std::call_once(libraryReady, [] { mysql_library_init(0, nullptr, nullptr); });
  std::unique_ptr<st_mysql, TMysqlCloser> mysql(mysql_init(nullptr));
  if (!mysql) throw EDatabaseError("Out of memory", CR_OUT_OF_MEMORY);
  MYSQL* m = mysql.get();
  const unsigned timeout = static_cast<unsigned>(std::max(1, params.ConnectTimeoutSeconds));
  my_bool off = 0;
  my_bool on = 1;
  // The capability is announced so the copy can stream rows; the handler below answers only
  // the copy's own stream, so no file is ever read on a server's request.
  unsigned localInfile = 1;
  mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  const unsigned readTimeout = static_cast<unsigned>(std::max(0, params.ReadTimeoutSeconds));
  const unsigned writeTimeout = static_cast<unsigned>(std::max(0, params.WriteTimeoutSeconds));
  if (readTimeout > 0) mysql_options(m, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
  if (writeTimeout > 0) mysql_options(m, MYSQL_OPT_WRITE_TIMEOUT, &writeTimeout);
  mysql_options(m, MYSQL_OPT_RECONNECT, &off);
  mysql_options(m, MYSQL_OPT_LOCAL_INFILE, &localInfile);
  mysql_set_local_infile_handler(m, LocalStreamInit, LocalStreamRead, LocalStreamEnd,
                                 LocalStreamError, &stream);
  mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  mysql_options(m, MYSQL_REPORT_DATA_TRUNCATION, &on);
  if (params.UnixSocket.empty()) {
    // Without a socket path the logon means the host and port it names: "localhost" would
    // otherwise reach whichever server owns the default socket, whatever the port.
    unsigned tcp = MYSQL_PROTOCOL_TCP;
    mysql_options(m, MYSQL_OPT_PROTOCOL, &tcp);
  }
  ApplyTls(m, params);
  return mysql;
}

void TConnection::Adopt(const TConnectionParams& params,
                        std::unique_ptr<st_mysql, TMysqlCloser> mysql,
                        std::unique_ptr<TLocalStream> stream) {
  mysql_ = std::move(mysql);
  localStream_ = std::move(stream);
  maxAllowedPacket_ = 0;
  CheckEncrypted(params);
}

void TConnection::Connect(const TConnectionParams& params) {
  Disconnect();
  params_ = params;
  auto stream = std::make_unique<TLocalStream>();
  auto mysql = NewHandle(params, *stream);
  MYSQL* m = mysql.get();
  const char* host = params.Server.empty() ? nullptr : params.Server.c_str();
  const char* database = params.Database.empty() ? nullptr : params.Database.c_str();
  const char* socket = params.UnixSocket.empty() ? nullptr : params.UnixSocket.c_str();
  if (!mysql_real_connect(m, host, params.UserName.c_str(), params.Password.c_str(), database,
                          static_cast<unsigned>(params.Port), socket, CLIENT_MULTI_RESULTS)) {
    throw ConnectError(params, m);
  }
  Adopt(params, std::move(mysql), std::move(stream));
}

void TConnection::ApplyTls(st_mysql* mysql, const TConnectionParams& params) const {
  const TTlsSettings& tls = params.Tls;
  if (tls.Mode == TSslMode::Disabled) return;
  const std::string problem = TlsSettingsProblem(tls);
  if (!problem.empty()) throw TlsError(params, problem);
  const auto fileOrNull = [](const std::string& path) {
    return path.empty() ? nullptr : path.c_str();
  };
  // The CA file is used only by the modes that check the certificate: with PREFERRED and
  // REQUIRED a server with any certificate is accepted, as the MySQL client does.
  mysql_ssl_set(mysql, fileOrNull(tls.KeyFile), fileOrNull(tls.CertFile),
                tls.VerifiesCertificate() ? tls.CaFile.c_str() : nullptr, nullptr,
                fileOrNull(tls.Cipher));
  if (!tls.Required() || !params.UnixSocket.empty()) return;
  // The client library falls back to plain text when the server offers no TLS, and checks a
  // certificate's name only against the address it connects to. So the server is looked at
  // first, on a connection that carries no credentials: one without TLS is refused before the
  // logon is sent, and the certificate checked there (against the server's own name when a
  // tunnel's end stands in for it) is pinned by fingerprint for the real session.
  const std::string host = params.Server.empty() ? "localhost" : params.Server;
  const std::string hostName = params.TlsHostName.empty() ? host : params.TlsHostName;
  TTlsProbeResult probe;
  try {
    probe = ProbeServerTls(host, params.Port, hostName, tls, params.ConnectTimeoutSeconds);
  } catch (const Error& error) {
    throw TlsError(params, error.what());
  }
  if (!probe.OffersTls) {
    throw TlsError(params, "the server does not offer TLS; nothing was sent to it");
  }
  if (!probe.Fingerprint.empty()) {
    mysql_options(mysql, MARIADB_OPT_TLS_PEER_FP, probe.Fingerprint.c_str());
  }
  if (tls.Mode == TSslMode::VerifyIdentity && params.TlsHostName.empty()) {
    my_bool verify = 1;
    mysql_options(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
  }
}

void TConnection::CheckEncrypted(const TConnectionParams& params) {
  if (!params.Tls.Required() || !TlsCipher().empty()) return;
  Disconnect();
  throw TlsError(params, "the session is not encrypted");
}

std::string TConnection::TlsVersion() const {
  if (!mysql_) return "";
  const char* version = nullptr;
  mariadb_get_infov(mysql_.get(), MARIADB_CONNECTION_TLS_VERSION, &version);
  return (version && TlsCipher().size() > 0) ? version : "";
}

std::string TConnection::TlsCipher() const {
  if (!mysql_) return "";
  const char* cipher = mysql_get_ssl_cipher(mysql_.get());
  return cipher ? cipher : "";
}

namespace {

constexpr int kStopCheckMs = 100;

/// Waits at most one stop-check interval for what the client library waits on; the events
/// that came, MYSQL_WAIT_TIMEOUT once the library's own time-out has passed, 0 for neither.
int WaitForServer(MYSQL* m, int status, std::chrono::steady_clock::time_point deadline) {
  pollfd pfd{};
  pfd.fd = mysql_get_socket(m);
  pfd.events = static_cast<short>(((status & MYSQL_WAIT_READ) ? POLLIN : 0) |
                                  ((status & MYSQL_WAIT_WRITE) ? POLLOUT : 0) |
                                  ((status & MYSQL_WAIT_EXCEPT) ? POLLPRI : 0));
  const auto now = std::chrono::steady_clock::now();
  int waitMs = kStopCheckMs;
  if (status & MYSQL_WAIT_TIMEOUT) {
    if (now >= deadline) return MYSQL_WAIT_TIMEOUT;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    waitMs = static_cast<int>(std::min<long long>(waitMs, left.count() + 1));
  }
  if (::poll(&pfd, 1, waitMs) <= 0) return 0;
  int ready = 0;
  // An error or a hang-up is handed on as readiness, so the library reads it and reports it.
  if (pfd.revents & (POLLIN | POLLERR | POLLHUP)) ready |= MYSQL_WAIT_READ;
  if (pfd.revents & (POLLOUT | POLLERR | POLLHUP)) ready |= MYSQL_WAIT_WRITE;
  if (pfd.revents & POLLPRI) ready |= MYSQL_WAIT_EXCEPT;
  return ready;
}

}  // namespace

void TConnection::Connect(const TConnectionParams& params, const std::atomic<bool>& stop) {
  Disconnect();
  params_ = params;
  if (stop) throw EConnectStopped();
  auto stream = std::make_unique<TLocalStream>();
  auto mysql = NewHandle(params, *stream);
  MYSQL* m = mysql.get();
  // The library's non-blocking connect hands back each wait, so the stop request is looked at
  // between waits instead of only after the whole time-out.
  mysql_options(m, MYSQL_OPT_NONBLOCK, nullptr);
  const char* host = params.Server.empty() ? nullptr : params.Server.c_str();
  const char* database = params.Database.empty() ? nullptr : params.Database.c_str();
  const char* socket = params.UnixSocket.empty() ? nullptr : params.UnixSocket.c_str();
  MYSQL* connected = nullptr;
  int status = mysql_real_connect_start(
      &connected, m, host, params.UserName.c_str(), params.Password.c_str(), database,
      static_cast<unsigned>(params.Port), socket, CLIENT_MULTI_RESULTS);
  bool stopped = false;
  auto deadline = std::chrono::steady_clock::time_point::max();
  while (status != 0) {
    if (stop && !stopped) {
      // Closing the socket makes the library's next read fail, which ends the attempt.
      stopped = true;
      ::shutdown(mysql_get_socket(m), SHUT_RDWR);
    }
    if ((status & MYSQL_WAIT_TIMEOUT) && deadline == std::chrono::steady_clock::time_point::max()) {
      deadline =
          std::chrono::steady_clock::now() + std::chrono::seconds(mysql_get_timeout_value(m));
    }
    // Once stopped, whatever the library waits for is said to have come, so it meets the
    // closed socket (or its time-out) at once.
    const int ready = stopped ? status : WaitForServer(m, status, deadline);
    if (ready == 0) continue;
    deadline = std::chrono::steady_clock::time_point::max();
    status = mysql_real_connect_cont(&connected, m, ready);
  }
  if (stopped || stop) throw EConnectStopped();
  if (!connected) {
    throw ConnectError(params, m);
  }
  Adopt(params, std::move(mysql), std::move(stream));
}

void TConnection::UseDatabase(const std::string& database) {
  std::string quoted = "`";
  for (const char c : database) {
    quoted += c;
    if (c == '`') quoted += '`';
  }
  ExecSQL("USE " + quoted + "`");
  params_.Database = database;
}

void TConnection::Disconnect() {
  if (openQuery_) openQuery_->Close();
  openQuery_ = nullptr;
  mysql_.reset();
  inTransaction_ = false;
}

bool TConnection::Ping() { return mysql_ && mysql_ping(mysql_.get()) == 0; }

std::string TConnection::ServerVersion() const { return mysql_get_server_info(Handle()); }

unsigned long TConnection::ThreadId() const { return mysql_thread_id(Handle()); }

void TConnection::StartTransaction() {
  RunQuery("START TRANSACTION");
  inTransaction_ = true;
}

void TConnection::Commit() {
  if (mysql_commit(Handle()) != 0) throw LastError();
  inTransaction_ = false;
}

void TConnection::Rollback() {
  // Whatever the outcome, no transaction is open afterwards: a failed rollback means the
  // session (and with it the transaction) is gone.
  inTransaction_ = false;
  if (mysql_rollback(Handle()) != 0) throw LastError();
}

TExecResult TConnection::ExecSQL(std::string_view sql) {
  RunQuery(sql);
  MYSQL* m = mysql_.get();
  TExecResult result;
  for (;;) {
    if (mysql_field_count(m) > 0) {
      result.AffectedRows = DrainResult(m);
    } else {
      result.AffectedRows = mysql_affected_rows(m);
      result.InsertId = mysql_insert_id(m);
      result.MatchedRows = MatchedRowsOfLast(result.AffectedRows);
      result.SkippedRows = SkippedRowsOfLast();
    }
    result.WarningCount = mysql_warning_count(m);
    const int status = mysql_next_result(m);
    if (status < 0) break;
    if (status > 0) throw LastError();
  }
  return result;
}

const std::string& TConnection::LocalStreamName() {
  static const std::string name = [] {
    char text[64];
    std::snprintf(text, sizeof text, "mysqlferrox-rows-%08x%08x",
                  static_cast<unsigned>(std::random_device{}()),
                  static_cast<unsigned>(std::random_device{}()));
    return std::string(text);
  }();
  return name;
}

TExecResult TConnection::ExecWithLocalStream(std::string_view sql, std::string_view data) {
  Handle();
  TLocalStream& stream = *localStream_;
  stream.Armed = true;
  stream.Data = data;
  stream.Offset = 0;
  struct TDisarm {
    TLocalStream& Stream;
    ~TDisarm() {
      Stream.Armed = false;
      Stream.Data = {};
    }
  } disarm{stream};
  return ExecSQL(sql);
}

std::vector<TServerWarning> TConnection::ShowWarnings(unsigned limit) {
  RunQuery("SHOW WARNINGS LIMIT " + std::to_string(limit));
  MYSQL* m = mysql_.get();
  std::vector<TServerWarning> warnings;
  MYSQL_RES* result = mysql_store_result(m);
  if (!result) {
    if (mysql_errno(m) != 0) throw LastError();
    return warnings;
  }
  while (MYSQL_ROW row = mysql_fetch_row(result)) {
    if (mysql_num_fields(result) < 3) break;
    TServerWarning warning;
    warning.Level = row[0] ? row[0] : "";
    warning.Code = row[1] ? static_cast<unsigned>(std::strtoul(row[1], nullptr, 10)) : 0;
    warning.Message = row[2] ? row[2] : "";
    warnings.push_back(std::move(warning));
  }
  mysql_free_result(result);
  DrainMoreResults(m);
  return warnings;
}

std::string TConnection::EscapeString(std::string_view text) const {
  std::string escaped(text.size() * 2 + 1, '\0');
  const unsigned long length =
      mysql_real_escape_string(Handle(), escaped.data(), text.data(), text.size());
  if (length == static_cast<unsigned long>(-1)) throw LastError();
  escaped.resize(length);
  return escaped;
}

std::string TConnection::QueryScalar(std::string_view sql) {
  RunQuery(sql);
  MYSQL* m = mysql_.get();
  std::string value;
  if (mysql_field_count(m) > 0) {
    MYSQL_RES* result = mysql_use_result(m);
    if (!result) throw LastError();
    MYSQL_ROW row = mysql_fetch_row(result);
    if (row && row[0]) value.assign(row[0], mysql_fetch_lengths(result)[0]);
    if (!row && mysql_errno(m) != 0) {
      EDatabaseError error = LastError();
      mysql_free_result(result);
      throw error;
    }
    mysql_free_result(result);  // reads and drops the remaining rows
  }
  DrainMoreResults(m);
  return value;
}

uint64_t TConnection::MaxAllowedPacket() {
  if (maxAllowedPacket_ == 0) {
    maxAllowedPacket_ =
        std::strtoull(QueryScalar("SELECT @@max_allowed_packet").c_str(), nullptr, 10);
    // The server's own default, should the variable be unreadable.
    if (maxAllowedPacket_ == 0) maxAllowedPacket_ = 16u << 20;
  }
  return maxAllowedPacket_;
}

std::string TConnection::SchemaOrCurrent(std::string_view schema) {
  while (!schema.empty() && std::isspace(static_cast<unsigned char>(schema.front()))) {
    schema.remove_prefix(1);
  }
  while (!schema.empty() && std::isspace(static_cast<unsigned char>(schema.back()))) {
    schema.remove_suffix(1);
  }
  return schema.empty() ? QueryScalar("SELECT DATABASE()") : std::string(schema);
}

std::string TConnection::TableType(const std::string& schema, const std::string& table) {
  return QueryScalar("SELECT TABLE_TYPE FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = '" +
                     EscapeString(schema) + "' AND TABLE_NAME = '" + EscapeString(table) + "'");
}

bool TConnection::SameServerAs(TConnection& other) {
  if (this == &other) return true;
  // A named lock is visible to every session of its server and to no other server: take one
  // under a name no one else uses and ask the other session whether it is held.
  char name[64];
  std::snprintf(name, sizeof name, "ferrox_same_server_%lu_%lx", ThreadId(),
                static_cast<unsigned long>(std::random_device{}()));
  const std::string lock = std::string("'") + name + "'";
  if (QueryScalar("SELECT GET_LOCK(" + lock + ", 0)") != "1") {
    throw Error("Cannot take the lock that tells whether two logons reach one server");
  }
  std::string holder;
  try {
    holder = other.QueryScalar("SELECT IS_USED_LOCK(" + lock + ")");
  } catch (...) {
    QueryScalar("SELECT RELEASE_LOCK(" + lock + ")");
    throw;
  }
  QueryScalar("SELECT RELEASE_LOCK(" + lock + ")");
  return holder == std::to_string(ThreadId());
}

uint64_t TConnection::MatchedRowsOfLast(uint64_t affected) const {
  const char* info = mysql_info(Handle());
  constexpr std::string_view kMatched = "Rows matched: ";
  if (!info || std::string_view(info).substr(0, kMatched.size()) != kMatched) return affected;
  return std::strtoull(info + kMatched.size(), nullptr, 10);
}

uint64_t TConnection::SkippedRowsOfLast() const {
  const char* info = mysql_info(Handle());
  if (!info) return 0;
  constexpr std::string_view kSkipped = "Skipped: ";
  const size_t at = std::string_view(info).find(kSkipped);
  if (at == std::string_view::npos) return 0;
  return std::strtoull(info + at + kSkipped.size(), nullptr, 10);
}

st_mysql* TConnection::Handle() const {
  if (!mysql_) throw Error("Not connected");
  return mysql_.get();
}

EDatabaseError TConnection::LastError() const { return Explain(ErrorOf(Handle())); }

EDatabaseError TConnection::Explain(EDatabaseError error) const {
  const unsigned code = error.ErrorCode();
  const bool lost =
      code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST || code == CR_SERVER_LOST_EXTENDED;
  if (!lost || !lossReason_) return error;
  const std::string reason = lossReason_();
  if (reason.empty()) return error;
  return EDatabaseError(std::string(error.what()) + ". " + reason, code, error.SqlState());
}

void TConnection::RunQuery(std::string_view sql) {
  MYSQL* m = Handle();
  if (mysql_real_query(m, sql.data(), sql.size()) != 0) throw LastError();
}

}  // namespace ferrox
