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
#include "logon/db_object_factory.h"
#include "app/session_object_factory.h"
#include "app/startup.h"
#include "base/cmd_line_params.h"
#include "bench_support.h"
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
  const TConnectionParams params = bench::ServerParams(argv[1]);

  // The program's files (registry, logs, bad-row files) go to a home of the run's own.
  const std::string home = std::string(argv[1]) + "/bench-session-home";
  std::filesystem::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);

  RegisterCoreClasses();
  try {
    TConnection admin;
    admin.Connect(params);
    bench::CreateMixedTable(admin, rows, {"bench_src", "bench_dst"});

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
    auto start = std::chrono::steady_clock::now();
    const bool result = executor.Execute();
    const double seconds = bench::Seconds(start);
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
    std::printf("peak RSS of this process: %.1f MB\n", bench::PeakRssKb() / 1024.0);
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
