// How long the many-tables wizard's item map page takes to open (shown, filled and painted) and
// to scroll from its first row to its last, with a source and a target schema of many tables.
//
//   bench_item_map [TABLES] [--same-names]
//
// The server comes from FERROX_TEST_DB_HOST, _PORT, _USER and _PASSWORD (bench/item_map.sh
// starts a throwaway one and sets them). The target's tables are named apart from the source's,
// so every row offers all of them and none needs a field map read from the server; with
// --same-names every row goes into the table of its name, as a rerun into a filled schema does.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "logon/db_object_factory.h"
#include "app/startup.h"
#include "dac/connection.h"
#include "logon/db_logon.h"
#include "logon/mysql_db_logon_option.h"
#include "platform/error.h"
#include "ui/background_task.h"
#include "ui/gui_runner.h"
#include "ui/message_box.h"
#include "ui/register_gui_classes.h"
#include "wizard/convert_wizard.h"

namespace ferrox {
namespace {

const char* kSourceSchema = "bench_map_src";
const char* kTargetSchema = "bench_map_dst";

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  if (!value) throw Error(std::string("Set ") + name + " (bench/item_map.sh does)");
  return value;
}

TConnectionParams ServerParams() {
  TConnectionParams params;
  params.Server = Env("FERROX_TEST_DB_HOST");
  params.Port = std::atoi(Env("FERROX_TEST_DB_PORT").c_str());
  params.UserName = Env("FERROX_TEST_DB_USER");
  params.Password = Env("FERROX_TEST_DB_PASSWORD");
  return params;
}

std::string TableName(const char* prefix, int index) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%04d", prefix, index + 1);
  return name;
}

void MakeSchema(TConnection& server, const char* schema, const char* prefix, int tables) {
  server.ExecSQL(std::string("DROP DATABASE IF EXISTS ") + schema);
  server.ExecSQL(std::string("CREATE DATABASE ") + schema);
  for (int index = 0; index < tables; ++index) {
    server.ExecSQL(std::string("CREATE TABLE ") + schema + "." + TableName(prefix, index) +
                   " (id INT PRIMARY KEY, name VARCHAR(40), qty INT, made DATETIME)");
  }
}

// Messages the wizard shows go to the terminal: a benchmark has nobody to click them away.
class TPrintedMessages : public TMessageBoxes {
 public:
  void Information(QWidget*, const QString&, const QString& text) override { Print(text); }
  void Warning(QWidget*, const QString&, const QString& text) override { Print(text); }
  void Error(QWidget*, const QString&, const QString& text) override { Print(text); }
  bool Confirm(QWidget*, const QString&, const QString& text) override { return Print(text); }
  bool Question(QWidget*, const QString&, const QString& text) override { return Print(text); }

 private:
  static bool Print(const QString& text) {
    std::fprintf(stderr, "message: %s\n", text.toStdString().c_str());
    return true;
  }
};

void LogOn(bool source, const std::string& schema) {
  auto& app = TDBConvertApp::Instance();
  TDBObjectFactory& side = source ? *app.SourceDBObjectFactory() : *app.DestDBObjectFactory();
  auto& options = dynamic_cast<TMysqlDBLogonOption&>(side.GetLogon().GetLogonOption());
  const TConnectionParams params = ServerParams();
  options.Server = params.Server;
  options.Port = std::to_string(params.Port);
  options.Username = params.UserName;
  options.Password = params.Password;
  options.Database = schema;
  options.UseSSH = false;
  if (!side.GetLogon().LogonFromOptions("")) throw Error("Cannot log on to " + schema);
}

template <class T>
T& Find(QWidget& page, const char* name) {
  T* control = page.findChild<T*>(name);
  if (!control) throw Error(std::string("No control ") + name);
  return *control;
}

// Paints the visible part of the grid now, as the screen would show it.
void Paint(QTableWidget& grid) {
  QApplication::processEvents();
  grid.viewport()->repaint();
  QApplication::processEvents();
}

double Ms(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

// Scrolls from the first row to the last by the given step; prints the total and the slowest
// step (one frame on screen).
void Scroll(QTableWidget& grid, const char* how, int step) {
  QScrollBar& bar = *grid.verticalScrollBar();
  bar.setValue(bar.minimum());
  Paint(grid);
  double slowest = 0;
  int steps = 0;
  QElapsedTimer total;
  total.start();
  for (int value = bar.minimum(); value < bar.maximum();) {
    value = std::min(value + step, bar.maximum());
    QElapsedTimer frame;
    frame.start();
    bar.setValue(value);
    Paint(grid);
    slowest = std::max(slowest, Ms(frame));
    ++steps;
  }
  std::printf("scroll top to bottom %-12s %8.1f ms  (%d steps, slowest step %.1f ms)\n", how,
              Ms(total), steps, slowest);
}

int Run(int tables, bool sameNames) {
  {
    TConnection server;
    server.Connect(ServerParams());
    std::printf("making %d tables in %s and %d in %s ...\n", tables, kSourceSchema, tables,
                kTargetSchema);
    std::fflush(stdout);
    MakeSchema(server, kSourceSchema, "t", tables);
    MakeSchema(server, kTargetSchema, sameNames ? "t" : "d", tables);
  }
  TPrintedMessages messages;
  SetMessages(&messages);
  LogOn(true, kSourceSchema);
  LogOn(false, kTargetSchema);

  auto wizard = NewConvertWizard("TableSetToTableSet");
  wizard->Start();
  QApplication::processEvents();
  Find<QPushButton>(wizard->SourceDlg(), "btnNext").click();
  auto& schema = Find<QComboBox>(wizard->DestDlg(), "cbbDestSchema");
  schema.setCurrentIndex(schema.findText(kTargetSchema));
  QApplication::processEvents();

  QElapsedTimer open;
  open.start();
  Find<QPushButton>(wizard->DestDlg(), "btnNext").click();
  QWidget& page = dynamic_cast<TNToNWizard&>(*wizard).ItemMapDlg();
  auto& grid = Find<QTableWidget>(page, "grdTables");
  Paint(grid);
  const double openMs = Ms(open);
  if (!page.isVisible() || grid.rowCount() != tables) {
    throw Error("The item map page did not open with " + std::to_string(tables) + " rows");
  }
  std::printf("rows %d, choices per row %d, %s\n", grid.rowCount(), tables + 1,
              sameNames ? "targets of the same names" : "targets of other names");
  std::printf("open the item map page (shown, filled, painted) %8.1f ms\n", openMs);
  Scroll(grid, "by pages", grid.verticalScrollBar()->pageStep());
  Scroll(grid, "row by row", grid.verticalScrollBar()->singleStep());

  wizard.reset();
  SetMessages(nullptr);
  TConnection server;
  server.Connect(ServerParams());
  server.ExecSQL(std::string("DROP DATABASE ") + kSourceSchema);
  server.ExecSQL(std::string("DROP DATABASE ") + kTargetSchema);
  return 0;
}

}  // namespace
}  // namespace ferrox

int main(int argc, char** argv) {
  using namespace ferrox;
  int tables = 500;
  bool sameNames = false;
  for (int at = 1; at < argc; ++at) {
    if (std::string(argv[at]) == "--same-names") {
      sameNames = true;
    } else {
      tables = std::atoi(argv[at]);
    }
  }
  const std::filesystem::path home = std::filesystem::temp_directory_path() / "ferrox-bench-home";
  std::filesystem::create_directories(home / ".config");
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InitializeProcess();
  RegisterGuiClasses();
  TMysqlFerrox::Create({}, "mysqlferrox");
  int result = 1;
  try {
    TFerroxApplication application(argc, argv);
    result = Run(tables, sameNames);
    WaitForBackgroundWork();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_item_map: %s\n", error.what());
  }
  TMysqlFerrox::FreeInstance();
  return result;
}
