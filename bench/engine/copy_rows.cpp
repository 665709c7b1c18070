// Copies a generated mixed-type table through TUniDBReader -> TMysqlWriter (values-array) on the
// test server and, in the same run, with `mariadb-dump --single-transaction | mariadb`; prints
// rows per second of both, their ratio and this process's peak memory.
//
//   bench_engine_copy STATE_DIR [ROWS]
// STATE_DIR is the folder a server was started in by scripts/test-mariadb.sh (its mariadb.env
// names host, port, user and password).

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "app/startup.h"
#include "dac/connection.h"
#include "dac/query.h"
#include "db/table_struct.h"
#include "engine/db_reader.h"
#include "engine/db_writer.h"
#include "engine/register_engine_classes.h"
#include "engine/write_strategy.h"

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

  RegisterCoreClasses();
  RegisterEngineClasses();
  try {
    TConnection admin;
    admin.Connect(params);
    for (const char* schema : {"bench_src", "bench_dst", "bench_dump"}) {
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

    // Our copy.
    TConnection source, target;
    source.Connect(params);
    target.Connect(params);
    TTableStruct structure;
    structure.SetDBType("Mysql");
    structure.Schema = "bench_dst";
    structure.TableName = "t";
    structure.WriteMode = "Append";
    {
      TQuery query(target);
      query.Open("select * from bench_dst.t where 1=0", TQueryProtocol::Text);
      for (const auto& field : query.Fields()) {
        structure.FieldNames.push_back(field.Name);
        structure.FieldTypes[field.Name] = field.DataType;
      }
    }
    TUniDBReader reader;
    reader.SetConnection(&source);
    reader.SetSchemaName("bench_src");
    reader.SetTableName("t");
    reader.SetSQL("select * from bench_src.t");
    TMysqlWriter writer;
    writer.SetConnection(&target);
    writer.SetTableStruct(&structure);

    start = std::chrono::steady_clock::now();
    writer.BeforeWork();
    long long copied = 0;
    const int columns = static_cast<int>(structure.FieldNames.size());
    for (reader.Open(); reader.HasNext(); reader.Next()) {
      writer.SetSourceRowNumber(++copied);
      writer.BeginRecord();
      for (int i = 0; i < columns; ++i) writer.SetValue(i, reader.Value(i));
      writer.Write();
    }
    reader.Close();
    const long long statements = writer.Strategy()->StatementsSent();
    writer.AfterWork();
    const double ours = Seconds(start);
    const std::string arrived = admin.QueryScalar("select count(*) from bench_dst.t");
    const std::string same = admin.QueryScalar(
        "select count(*) from bench_src.t s join bench_dst.t d using (id) where "
        "s.qty <=> d.qty and s.amount <=> d.amount and s.price <=> d.price and "
        "s.ratio <=> d.ratio and s.created <=> d.created and s.code <=> d.code and "
        "s.note <=> d.note");

    // mysqldump | mysql in the same run.
    setenv("MYSQL_PWD", params.Password.c_str(), 1);
    const std::string connect =
        " -h" + params.Server + " -P" + std::to_string(params.Port) + " -u" + params.UserName;
    const std::string command = "mariadb-dump --single-transaction" + connect +
                                " bench_src t | mariadb" + connect + " bench_dump";
    start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double dump = Seconds(start);
    const std::string dumped = admin.QueryScalar("select count(*) from bench_dump.t");

    const double oursRate = static_cast<double>(copied) / ours;
    const double dumpRate = static_cast<double>(rows) / dump;
    std::printf(
        "ferrox copy:        %lld rows in %.2f s = %.0f rows/s (%lld statements; "
        "arrived %s, identical %s)\n",
        copied, ours, oursRate, statements, arrived.c_str(), same.c_str());
    std::printf("mysqldump | mysql:  %lld rows in %.2f s = %.0f rows/s (exit %d, arrived %s)\n",
                rows, dump, dumpRate, status, dumped.c_str());
    std::printf("ratio ferrox / mysqldump|mysql: %.2f\n", oursRate / dumpRate);
    std::printf("peak RSS of this process: %.1f MB\n", PeakRssKb() / 1024.0);
    for (const char* schema : {"bench_src", "bench_dst", "bench_dump"}) {
      admin.ExecSQL(std::string("drop database if exists ") + schema);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_engine_copy: %s\n", error.what());
    return 1;
  }
  return 0;
}
