#pragma once

// Shared by the benchmark programs: the test server's address, timing, memory, and the seeded
// mixed-type table they copy.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>

#include "dac/connection.h"

namespace ferrox::bench {

/// The variables scripts/test-mariadb.sh wrote into STATE_DIR/mariadb.env.
inline std::map<std::string, std::string> ReadEnv(const std::string& file) {
  std::map<std::string, std::string> values;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const auto at = line.find('=');
    if (at != std::string::npos) values[line.substr(0, at)] = line.substr(at + 1);
  }
  return values;
}

/// How to reach the server started in stateDir.
inline TConnectionParams ServerParams(const std::string& stateDir) {
  auto env = ReadEnv(stateDir + "/mariadb.env");
  TConnectionParams params;
  params.Server = env["FERROX_TEST_DB_HOST"];
  params.Port = std::atoi(env["FERROX_TEST_DB_PORT"].c_str());
  params.UserName = env["FERROX_TEST_DB_USER"];
  params.Password = env["FERROX_TEST_DB_PASSWORD"];
  return params;
}

inline double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The process's peak resident memory in KiB.
inline long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

/// Recreates the schemas, fills bench_src.t with rows seeded rows of mixed types and creates an
/// empty bench_dst.t like it.
inline void CreateMixedTable(TConnection& admin, long long rows,
                             std::initializer_list<const char*> schemas) {
  for (const char* schema : schemas) {
    admin.ExecSQL(std::string("drop database if exists ") + schema);
    admin.ExecSQL(std::string("create database ") + schema + " character set utf8mb4");
  }
  admin.ExecSQL(
      "create table bench_src.t (id int primary key, qty int, amount bigint, "
      "price decimal(12,2), ratio double, created datetime, code varchar(40), note text)");
  std::printf("generating %lld rows...\n", rows);
  auto start = std::chrono::steady_clock::now();
  // Seeded, so every run copies the same data.
  admin.ExecSQL(
      std::string(
          "insert into bench_src.t select seq, floor(rand(42) * 1000000) - 500000, "
          "floor(rand() * 9000000000000), round(rand() * 100000, 2), rand() * 1e6, "
          "'2000-01-01' + interval floor(rand() * 700000000) second, "
          "concat('code-', hex(floor(rand() * 4294967295))), "
          "if(seq % 10 = 0, null, concat('note '' quoted'' \\\\ ', repeat('x', seq % 60), ' 😀')) "
          "from bench_src.seq_1_to_") +
      std::to_string(rows));
  std::printf("generated in %.1f s\n", Seconds(start));
  admin.ExecSQL("create table bench_dst.t like bench_src.t");
}

}  // namespace ferrox::bench
