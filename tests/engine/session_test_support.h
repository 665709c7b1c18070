#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "logon/db_object_factory.h"
#include "app/session_object_factory.h"
#include "app/startup.h"
#include "base/cmd_line_params.h"
#include "dac/test_database.h"
#include "engine/batch_outputer.h"
#include "engine/convert_session.h"
#include "engine/convert_session_executor.h"
#include "engine/outputer.h"
#include "logon/db_logon.h"
#include "options/convert_rows_select_options.h"
#include "options/dest_options.h"
#include "options/source_options.h"
#include "options/table_dest_options.h"
#include "options/table_source_options.h"
#include "support/test_env.h"

namespace ferrox::testing {

/// Keeps what the executor tells a batch outputer about each item.
class RecordingBatchOutputer : public TBatchOutputer {
 public:
  struct Item {
    std::string Source, Status, Dest;
    long long Records = -1;
  };
  std::vector<Item> Items;
  long long ItemCount = -1;
  long long TotalRecords = -1;

  void SetItem(const std::string& sourceName) override {
    Items.emplace_back();
    Items.back().Source = sourceName;
  }
  void SetStatus(const std::string& status) override { Items.back().Status = status; }
  void SetRecordCount(long long count) override { Items.back().Records = count; }
  void SetDest(const std::string& destName) override { Items.back().Dest = destName; }
  void Reset() override { Items.clear(); }
  void SetItemCount(long long count) override { ItemCount = count; }
  void SetTotalRecords(long long count) override { TotalRecords = count; }
  void ShowNotice(const std::string&) override {}
};

/// What one run of a session left behind.
struct SessionRun {
  bool Result = false;
  std::string Log;
  std::vector<RecordingBatchOutputer::Item> Items;
  long long ErrorRows = 0;
  long long ConvertedRows = 0;
};

/// The real application, its two sides logged on to a source and a target schema of their own
/// on the test server; sessions are built by the application's session object factory.
class SessionTestBase : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterCoreClasses();
    app_ = &TMysqlFerrox::Create({"x=1"}, "/usr/bin/mysqlferrox");
    Logon(*app_->SourceDBObjectFactory(), source_.Schema());
    Logon(*app_->DestDBObjectFactory(), target_.Schema());
  }

  void TearDown() override { TMysqlFerrox::FreeInstance(); }

  static void Logon(TDBObjectFactory& factory, const std::string& schema) {
    const TestServer server = GetTestServer();
    TCmdLineParams params({"session=x.uld", "mysql_server=" + server.Host,
                           "mysql_port=" + std::to_string(server.Port),
                           "mysql_username=" + server.User, "mysql_password=" + server.Password,
                           "mysql_database=" + schema});
    ASSERT_TRUE(factory.GetLogon().LogonFromParams(params));
  }

  TConvertSessionObjectFactory& Factory() const { return *app_->SessionObjectFactory(); }

  /// A one-item session of the kind; the source reads `sourceTable` of the source schema
  /// (a table, or a query over it), the target is `targetTable` of the target schema.
  std::unique_ptr<TConvertSession> NewSession(const std::string& kind,
                                              const std::string& sourceTable,
                                              const std::string& targetTable,
                                              const std::string& loadType = "Append") {
    auto session = Factory().NewSession(TConvertTypeOptions(kind));
    auto* sourceOptions = session->SourceSetOptions().SourceOptions();
    if (auto* table = dynamic_cast<TTableSourceOptions*>(sourceOptions)) {
      table->SetSchema(source_.Schema());
      table->SetTableName(sourceTable);
    } else {
      // Several lines and a closing ";", as a user types a query.
      dynamic_cast<TQuerySourceOptions&>(*sourceOptions)
          .SetSql("select *\r\n  from " + QuoteIdentifier(source_.Schema()) + "." +
                  QuoteIdentifier(sourceTable) + "\r\n order by 1;");
    }
    auto& dest = Dest(*session);
    dest.SetSchema(target_.Schema());
    dest.SetTableName(targetTable);
    dest.SetLoadType(loadType);
    return session;
  }

  static TTableDestOptions& Dest(TConvertSession& session) {
    return dynamic_cast<TTableDestOptions&>(*session.DestSetOptions().DestOptions());
  }

  /// The session as it is, or saved by the program and loaded back into a new one.
  std::unique_ptr<TConvertSession> Stored(std::unique_ptr<TConvertSession> session,
                                          bool throughFile) {
    if (!throughFile) return session;
    const std::string file =
        dir_.File("session" + std::to_string(++fileCount_) + "." + session->DefaultExt());
    session->SaveToFile(file);
    auto loaded = Factory().NewSessionFromFile(file);
    EXPECT_TRUE(loaded->IsSame(*session)) << ReadFileText(file);
    return loaded;
  }

  /// Runs the session to its end as the command line does, with a log file of its own.
  SessionRun Run(TConvertSession& session, TConvertSessionExecutor* useExecutor = nullptr,
                 TLogConvertOutputer* useOutputer = nullptr) {
    const std::string logFile = dir_.File("run" + std::to_string(++fileCount_) + ".log");
    TConvertSessionExecutor ownExecutor;
    TLogConvertOutputer ownOutputer;
    auto& executor = useExecutor ? *useExecutor : ownExecutor;
    auto& outputer = useOutputer ? *useOutputer : ownOutputer;
    RecordingBatchOutputer batch;
    outputer.SetLogFile(logFile);
    executor.SetSession(&session);
    executor.SetOutputer(&outputer);
    executor.SetBatchOutputer(&batch);
    SessionRun run;
    run.Result = executor.Execute();
    run.Log = std::filesystem::exists(logFile) ? ReadFileText(logFile) : "";
    run.Items = batch.Items;
    run.ErrorRows = executor.Converter().Status().ErrorRows;
    run.ConvertedRows = executor.Converter().Status().ConvertedRows;
    return run;
  }

  std::string Target(const std::string& sql) { return target_.Connection().QueryScalar(sql); }

  ScopedHome home_;
  TempDir dir_;
  TestDatabase source_{"ses_src"};
  TestDatabase target_{"ses_dst"};
  TMysqlFerrox* app_ = nullptr;
  int fileCount_ = 0;
};

/// Whether every text occurs in the log, in this order.
inline ::testing::AssertionResult LogHasInOrder(const std::string& log,
                                                const std::vector<std::string>& texts) {
  std::size_t at = 0;
  for (const auto& text : texts) {
    const auto found = log.find(text, at);
    if (found == std::string::npos) {
      return ::testing::AssertionFailure() << "\"" << text << "\" missing (in order) in:\n" << log;
    }
    at = found + text.size();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace ferrox::testing
