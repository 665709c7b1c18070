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
#include "bench_support.h"
#include "dac/connection.h"
#include "dac/query.h"
#include "db/table_struct.h"
#include "engine/db_reader.h"
#include "engine/db_writer.h"
#include "engine/register_engine_classes.h"
#include "engine/write_strategy.h"

using namespace ferrox;


int main(int argc, char** argv) {
  // A missing STATE_DIR exits with 2, apart from the exit code 1 used for runtime errors.
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s STATE_DIR [ROWS]\n", argv[0]);
    return 2;
  }
  // A value that is not a number gives atoll's 0.
  const long long rows = argc > 2 ? std::atoll(argv[2]) : 1000000;
  const TConnectionParams params = bench::ServerParams(argv[1]);

  RegisterCoreClasses();
  RegisterEngineClasses();
  try {
    TConnection admin;
    admin.Connect(params);
    // Only bench_src.t is filled and bench_dst.t is created empty. bench_dump is left with no
    // table, for the dump pipeline to load into.
    bench::CreateMixedTable(admin, rows, {"bench_src", "bench_dst", "bench_dump"});

    // Our copy.
    TConnection source, target;
    // Reading and writing use separate connections, because the reader's result stays open while
    // the writer sends statements.
    source.Connect(params);
    target.Connect(params);
    TTableStruct structure;
    structure.SetDBType("Mysql");
    structure.Schema = "bench_dst";
    structure.TableName = "t";
    structure.WriteMode = "Append";
    {
      // where 1=0 returns only column metadata. The names are collected in column order and the
      // types by name, and the query closes at the end of the block.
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

    auto start = std::chrono::steady_clock::now();
    writer.BeforeWork();
    long long copied = 0;
    // Values are paired by position, so the source's columns must come in the target's order. They
    // do, because bench_dst.t is created LIKE bench_src.t.
    const int columns = static_cast<int>(structure.FieldNames.size());
    for (reader.Open(); reader.HasNext(); reader.Next()) {
      // Row numbers start at 1 and are set before each record begins.
      writer.SetSourceRowNumber(++copied);
      writer.BeginRecord();
      for (int i = 0; i < columns; ++i) writer.SetValue(i, reader.Value(i));
      writer.Write();
    }
    reader.Close();
    const long long statements = writer.Strategy()->StatementsSent();
    writer.AfterWork();
    // The measured time includes BeforeWork and AfterWork as well as the row loop.
    const double ours = bench::Seconds(start);
    const std::string arrived = admin.QueryScalar("select count(*) from bench_dst.t");
    // <=> is equality that holds for NULLs, so every tenth row, whose note is NULL, still counts
    // as identical. A full match gives the row count.
    const std::string same = admin.QueryScalar(
        "select count(*) from bench_src.t s join bench_dst.t d using (id) where "
        "s.qty <=> d.qty and s.amount <=> d.amount and s.price <=> d.price and "
        "s.ratio <=> d.ratio and s.created <=> d.created and s.code <=> d.code and "
        "s.note <=> d.note");

    // mysqldump | mysql in the same run.
    setenv("MYSQL_PWD", params.Password.c_str(), 1);
    // The password travels in MYSQL_PWD, not on the command line.
    const std::string connect =
        " -h" + params.Server + " -P" + std::to_string(params.Port) + " -u" + params.UserName;
    const std::string command = "mariadb-dump --single-transaction" + connect +
                                " bench_src t | mariadb" + connect + " bench_dump";
    start = std::chrono::steady_clock::now();
    // The value printed as "exit" is std::system's raw return. On POSIX that is a wait status, so
    // exit code 1 would show as 256.
    const int status = std::system(command.c_str());
    const double dump = bench::Seconds(start);
    const std::string dumped = admin.QueryScalar("select count(*) from bench_dump.t");

    // Our rate uses the rows actually copied, while the dump's uses the requested count. For
    // example, 1,000,000 rows in 10 s is 100,000 rows/s, and a ratio above 1 means our copy was
    // faster.
    const double oursRate = static_cast<double>(copied) / ours;
    const double dumpRate = static_cast<double>(rows) / dump;
    std::printf(
        "ferrox copy:        %lld rows in %.2f s = %.0f rows/s (%lld statements; "
        "arrived %s, identical %s)\n",
        copied, ours, oursRate, statements, arrived.c_str(), same.c_str());
    std::printf("mysqldump | mysql:  %lld rows in %.2f s = %.0f rows/s (exit %d, arrived %s)\n",
                rows, dump, dumpRate, status, dumped.c_str());
    std::printf("ratio ferrox / mysqldump|mysql: %.2f\n", oursRate / dumpRate);
    std::printf("peak RSS of this process: %.1f MB\n", bench::PeakRssKb() / 1024.0);
    // The schemas are dropped only when nothing threw. A failed run leaves them for the next
    // CreateMixedTable to drop.
    for (const char* schema : {"bench_src", "bench_dst", "bench_dump"}) {
      admin.ExecSQL(std::string("drop database if exists ") + schema);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_engine_copy: %s\n", error.what());
    return 1;
  }
  return 0;
}
