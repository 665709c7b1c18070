// Streams a 1,000,000-row table through TQuery and prints rows per second and the process's
// peak resident memory before and after, which must stay flat however many rows pass.
//
//   bench_dac_stream [host port user password] [rows]
// Without arguments the server is taken from FERROX_TEST_DB_HOST, _PORT, _USER, _PASSWORD
// (scripts/test-mariadb.sh start DIR writes them to DIR/mariadb.env).

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dac/connection.h"
#include "dac/query.h"

namespace {

// ru_maxrss is a high-water mark, in kilobytes on Linux. Later reports can only stay the same or
// rise, so a flat value means streaming added no memory.
long PeakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The fallback is used only when the variable is unset. A variable set to an empty value yields an
// empty string.
std::string Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value ? value : fallback;
}

// Bytes adds up the text length of every value in every row and feeds the MB column. Seconds
// covers Open through Close.
struct TRun {
  uint64_t Rows = 0;
  uint64_t Bytes = 0;
  double Seconds = 0;
};

// The clock starts before Open and stops after Close, so the query's execution, the fetching of
// every row and the teardown are all timed. The row count comes from RowsFetched, not from the
// loop.
TRun Stream(ferrox::TConnection& connection, const std::string& sql,
            ferrox::TQueryProtocol protocol) {
  ferrox::TQuery query(connection);
  const auto start = std::chrono::steady_clock::now();
  query.Open(sql, protocol);
  TRun run;
  const int columns = query.FieldCount();
  while (query.Next()) {
    // Reading every value makes each row actually be consumed rather than skipped.
    for (int i = 0; i < columns; ++i) run.Bytes += query.Value(i).size();
  }
  run.Rows = query.RowsFetched();
  query.Close();
  run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

void Report(const char* label, const TRun& run) {
  // Peak RSS is read at report time, so each line covers everything up to the end of its run.
  std::printf("%-28s %9llu rows  %7.2f s  %10.0f rows/s  %6.1f MB  peak RSS %ld KiB\n", label,
              static_cast<unsigned long long>(run.Rows), run.Seconds, run.Rows / run.Seconds,
              run.Bytes / 1e6, PeakRssKiB());
}

}  // namespace

int main(int argc, char** argv) {
  ferrox::TConnectionParams params;
  // The server comes from argv only when there are at least four arguments. Otherwise each value
  // comes from the environment or its default.
  params.Server = argc > 4 ? argv[1] : Env("FERROX_TEST_DB_HOST", "127.0.0.1");
  params.Port = std::atoi(argc > 4 ? argv[2] : Env("FERROX_TEST_DB_PORT", "3306").c_str());
  params.UserName = argc > 4 ? argv[3] : Env("FERROX_TEST_DB_USER", "root");
  params.Password = argc > 4 ? argv[4] : Env("FERROX_TEST_DB_PASSWORD", "");
  // Five arguments give argv[5] rows, and a single argument is taken as the row count with the
  // server from the environment. Any other argument count uses 1,000,000.
  const long rows = argc > 5 ? std::atol(argv[5]) : (argc == 2 ? std::atol(argv[1]) : 1000000);

  try {
    ferrox::TConnection connection;
    connection.Connect(params);
    const std::string schema = "bench_dac_stream";
    // Dropping and recreating the schema makes every run start from an empty table.
    connection.ExecSQL("DROP DATABASE IF EXISTS " + schema);
    connection.ExecSQL("CREATE DATABASE " + schema);
    connection.ExecSQL("USE " + schema);
    connection.ExecSQL(
        "CREATE TABLE t (id INT PRIMARY KEY, i BIGINT, d DECIMAL(12,2), f FLOAT, dbl DOUBLE, "
        "dt DATETIME(6), s VARCHAR(64), b VARBINARY(16)) ENGINE=InnoDB");
    std::printf("filling %ld rows...\n", rows);
    // The server fills the table in one statement from the seq_1_to_N sequence, so rows=1000 gives
    // ids 1 to 1000 without sending any rows from here.
    connection.ExecSQL(
        "INSERT INTO t SELECT seq, seq * 1000003, seq / 7, seq / 3, seq / 9.0e0, "
        "'2021-03-04 05:06:07.000005' + INTERVAL seq SECOND, CONCAT('row text ', seq, ' é'), "
        "UNHEX(MD5(seq)) FROM seq_1_to_" +
        std::to_string(rows));
    // This is the baseline: the table is filled but no row has been streamed yet.
    std::printf("server %s, peak RSS before streaming: %ld KiB\n",
                connection.ServerVersion().c_str(), PeakRssKiB());

    // Leaving out column f separates the first pair of runs from the second. Each pair runs the
    // same query twice, to show whether peak RSS keeps rising.
    const std::string noFloat = "SELECT id, i, d, dbl, dt, s, b FROM t";
    Report("text protocol (no FLOAT)", Stream(connection, noFloat, ferrox::TQueryProtocol::Auto));
    Report("text protocol again", Stream(connection, noFloat, ferrox::TQueryProtocol::Auto));
    Report("binary protocol (FLOAT)",
           Stream(connection, "SELECT * FROM t", ferrox::TQueryProtocol::Auto));
    Report("binary protocol again",
           Stream(connection, "SELECT * FROM t", ferrox::TQueryProtocol::Auto));
    // This is reached only on success. A failed run leaves the schema behind for the next run's
    // DROP ... IF EXISTS.
    connection.ExecSQL("DROP DATABASE " + schema);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_dac_stream: %s\n", error.what());
    return 1;
  }
  return 0;
}
