// Runs a whole "TableToTable" session over a generated table of mixed types, as the command
// line runs it (saved by the program, loaded back, executor and log outputer), on the test
// server; prints rows per second, peak memory, and the memory in use as the run goes on, which
// stays flat however many rows move.
//
//   bench_session_run STATE_DIR [ROWS]
// STATE_DIR is the folder a server was started in by scripts/test-mariadb.sh (its mariadb.env
// names host, port, user and password).

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/command_line.h"
#include "app/db_object_factory.h"
#include "app/session_object_factory.h"
#include "app/startup.h"
#include "dac/connection.h"
#include "engine/convert_session.h"
#include "engine/convert_session_executor.h"
#include "engine/outputer.h"
#include "logon/db_logon.h"
#include "options/dest_options.h"
#include "options/source_options.h"
#include "options/table_dest_options.h"
#include "options/table_source_options.h"

using namespace ferrox;

namespace {

std::map<std::string, std::string> ReadEnv(const std::string& file) {
  std::map<std::string, std::string> values;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const auto at = line.find('=');
    if (at != std::string::npos) values[line.substr(0, at)] = line.substr(at + 1);
  }
  return values;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

/// The memory in use now (resident set), in kilobytes.
long CurrentRssKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

/// Notes the memory in use at each tenth of the run.
class MemoryTrace : public TLogConvertOutputer {
 public:
  explicit MemoryTrace(long long rows) : rows_(rows) {}
  std::vector<std::pair<long long, long>> Points;

  void OnRowDone(TConvertStatus& status) override {
    if (status.ConvertedRows >= next_) {
      Points.emplace_back(status.ConvertedRows, CurrentRssKb());
      next_ += rows_ / 10;
    }
  }

 private:
  long long rows_;
  long long next_ = 1;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s STATE_DIR [ROWS]\n", argv[0]);
    return 2;
  }
  const long long rows = argc > 2 ? std::atoll(argv[2]) : 1000000;
  auto env = ReadEnv(std::string(argv[1]) + "/mariadb.env");
  TConnectionParams params;
  params.Server = env["FERROX_TEST_DB_HOST"];
  params.Port = std::atoi(env["FERROX_TEST_DB_PORT"].c_str());
  params.UserName = env["FERROX_TEST_DB_USER"];
  params.Password = env["FERROX_TEST_DB_PASSWORD"];

  // The program's files (registry, logs, bad-row files) go to a home of the run's own.
  const std::string home = std::string(argv[1]) + "/bench-session-home";
  std::filesystem::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);

  RegisterCoreClasses();
  try {
    TConnection admin;
    admin.Connect(params);
    for (const char* schema : {"bench_src", "bench_dst"}) {
      admin.ExecSQL(std::string("drop database if exists ") + schema);
      admin.ExecSQL(std::string("create database ") + schema + " character set utf8mb4");
    }
    admin.ExecSQL(
        "create table bench_src.t (id int primary key, qty int, amount bigint, "
        "price decimal(12,2), ratio double, created datetime, code varchar(40), note text)");
    std::printf("generating %lld rows...\n", rows);
    auto start = std::chrono::steady_clock::now();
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

    auto& app = TMysqlFerrox::Create({"x=1"}, "/usr/bin/mysqlferrox");
    const std::string port = std::to_string(params.Port);
    for (auto [factory, schema] : {std::pair{app.SourceDBObjectFactory(), "bench_src"},
                                   std::pair{app.DestDBObjectFactory(), "bench_dst"}}) {
      factory->GetLogon().LogonFromParams(
          TCmdLineParams({"session=x.uld", "mysql_server=" + params.Server, "mysql_port=" + port,
                          "mysql_username=" + params.UserName, "mysql_password=" + params.Password,
                          "mysql_database=" + std::string(schema)}));
    }
    auto& sessions = *app.SessionObjectFactory();
    const std::string file = home + "/bench.uld";
    {
      auto session = sessions.NewSession(TConvertTypeOptions("TableToTable"));
      auto& source =
          dynamic_cast<TTableSourceOptions&>(*session->SourceSetOptions().SourceOptions());
      source.SetSchema("bench_src");
      source.SetTableName("t");
      auto& dest = dynamic_cast<TTableDestOptions&>(*session->DestSetOptions().DestOptions());
      dest.SetSchema("bench_dst");
      dest.SetTableName("t");
      dest.SetLoadType("Append");
      session->SaveToFile(file);
    }
    auto session = sessions.NewSessionFromFile(file);
    TConvertSessionExecutor executor;
    MemoryTrace outputer(rows);
    outputer.SetLogFile(home + "/bench.log");
    executor.SetSession(session.get());
    executor.SetOutputer(&outputer);

    const long before = CurrentRssKb();
    start = std::chrono::steady_clock::now();
    const bool result = executor.Execute();
    const double seconds = Seconds(start);
    const std::string arrived = admin.QueryScalar("select count(*) from bench_dst.t");
    const std::string same = admin.QueryScalar(
        "select count(*) from bench_src.t s join bench_dst.t d using (id) where "
        "s.qty <=> d.qty and s.amount <=> d.amount and s.price <=> d.price and "
        "s.ratio <=> d.ratio and s.created <=> d.created and s.code <=> d.code and "
        "s.note <=> d.note");

    std::printf("session run: %s, %lld rows in %.2f s = %.0f rows/s (arrived %s, identical %s)\n",
                result ? "ok" : "FAILED", executor.GrandTotal(), seconds,
                static_cast<double>(executor.GrandTotal()) / seconds, arrived.c_str(),
                same.c_str());
    std::printf("memory in use before the run: %.1f MB\n", before / 1024.0);
    for (const auto& [row, kb] : outputer.Points) {
      std::printf("  after %8lld rows: %.1f MB\n", row, kb / 1024.0);
    }
    std::printf("peak RSS of this process: %.1f MB\n", PeakRssKb() / 1024.0);
    session.reset();
    TMysqlFerrox::FreeInstance();
    for (const char* schema : {"bench_src", "bench_dst"}) {
      admin.ExecSQL(std::string("drop database if exists ") + schema);
    }
    return result && arrived == std::to_string(rows) ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_session_run: %s\n", error.what());
    return 1;
  }
}
