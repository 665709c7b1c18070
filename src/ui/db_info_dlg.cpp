/*
 * Shows a text summary of the source and target database connections. DescribeDBSide queries one
 * side's connection for server and session details and formats them as "name: value" lines. Fill
 * runs it for both sides off the UI thread, writes the result into a read-only text box, and emits
 * Filled. A shared atomic flag records whether that work is still running, and the destructor
 * waits on it.
 */
#include "ui/db_info_dlg.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <QCoreApplication>
#include <atomic>
#include <utility>
#include <vector>

#include "app/app.h"
#include "logon/db_object_factory.h"
#include "dac/connection.h"
#include "logon/db_logon.h"
#include "logon/ssh_connection.h"
#include "ui/background_task.h"

namespace ferrox {
namespace {

/// The TLS version and cipher the session runs with, "none" when it is not encrypted.
std::string Encryption(const TConnection& connection) {
  const std::string cipher = connection.TlsCipher();
  return cipher.empty() ? "none" : connection.TlsVersion() + " (" + cipher + ")";
}

}  // namespace

std::string DescribeDBSide(TDBObjectFactory* factory) {
  // An empty result means no factory or no connection, and Fill then leaves that side out.
  // Otherwise the function runs three queries on the connection, so the calling thread blocks
  // until they answer.
  if (!factory || !factory->GetConnection().Connected()) return "";
  TConnection& connection = factory->GetConnection();
  const TConnectionParams& params = connection.Params();
  std::string schema = connection.QueryScalar("SELECT DATABASE()");
  if (schema.empty()) schema = "(none)";
  std::vector<std::pair<const char*, std::string>> lines = {
      {"DB Type", factory->GetDBType()},
      {"Version", connection.ServerVersion()},
      {"Host", params.UnixSocket.empty() ? params.Server : params.UnixSocket},
      {"Port", std::to_string(params.Port)},
      {"User", params.UserName},
      {"Database", schema},
      {"Character Set", connection.QueryScalar("SELECT @@character_set_server")},
      {"Collation", connection.QueryScalar("SELECT @@collation_server")},
      {"Encryption", Encryption(connection)},
  };
  // Through a tunnel the host and port above are the tunnel's local end.
  const TSSHConnection& tunnel = factory->GetLogon().GetSSHConnection();
  if (tunnel.Active()) {
    lines.emplace_back("SSH Tunnel", tunnel.User + "@" + tunnel.Host + ":" +
                                         std::to_string(tunnel.Port) + " to port " +
                                         std::to_string(tunnel.DestPort));
  }
  std::string text;
  for (const auto& [name, value] : lines) {
    // Lines are joined with CRLF, which Fill splits back into separate lines.
    if (!text.empty()) text += "\r\n";
    text += std::string(name) + ": " + value;
  }
  return text;
}

TDBInfoDlg::TDBInfoDlg(QWidget* parent)
    : QDialog(parent), memInfo_(new QPlainTextEdit), readContext_(std::make_unique<QObject>()) {
  setObjectName("DBInfoDlg");
  setWindowTitle("Database Information");
  memInfo_->setObjectName("memInfo");
  memInfo_->setAccessibleName("Info");
  memInfo_->setReadOnly(true);
  memInfo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memInfo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memInfo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  auto* pages = new QTabWidget(this);
  pages->setObjectName("pcInfo");
  auto* page = new QWidget;
  page->setObjectName("tsInfo");
  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->addWidget(memInfo_);
  pages->addTab(page, " Info");

  auto* copy = new QPushButton("Copy", this);
  copy->setObjectName("btnCopy");
  connect(copy, &QPushButton::clicked, this, &TDBInfoDlg::Copy);
  auto* close = new QPushButton("Close", this);
  close->setObjectName("btnClose");
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close);
  buttons->addWidget(copy);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages, 1);
  layout->addLayout(buttons);
  resize(460, 460);
  Fill();
}

TDBInfoDlg::~TDBInfoDlg() {
  // Drops the callback's context first, then waits until the worker clears its flag, so the worker
  // no longer runs when the dialog's members are destroyed.
  readContext_.reset();
  while (reading_ && *reading_) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

void TDBInfoDlg::Fill() {
  // A second call while a read is running is ignored.
  if (filling_) return;
  std::vector<std::pair<QString, TDBObjectFactory*>> sides;
  // Without an app instance there are no sides, and the text ends up empty apart from any error
  // line.
  if (TApp::HasInstance()) {
    const TDBConvertApp& app = TDBConvertApp::Instance();
    sides = {{"[Source DB]", app.SourceDBObjectFactory()},
             {"[Target DB]", app.DestDBObjectFactory()}};
  }
  filling_ = true;
  memInfo_->setPlainText("Reading ...");
  auto descriptions = std::make_shared<std::vector<std::string>>(sides.size());
  reading_ = std::make_shared<std::atomic<bool>>(true);
  RunInBackground(
      readContext_.get(),
      [sides, descriptions, running = reading_] {
        // The guard clears the running flag however the lambda exits, so the destructor's wait
        // always ends.
        struct TEnd {
          std::atomic<bool>& Running;
          ~TEnd() { Running = false; }
        } end{*running};
        for (size_t side = 0; side < sides.size(); ++side) {
          (*descriptions)[side] = DescribeDBSide(sides[side].second);
        }
      },
      [this, sides, descriptions](const std::string& error) {
        filling_ = false;
        QStringList lines;
        for (size_t side = 0; side < sides.size(); ++side) {
          // A side whose description came back empty adds no heading and no lines.
          if ((*descriptions)[side].empty()) continue;
          lines << sides[side].first;
          lines << QString::fromStdString((*descriptions)[side]).split("\r\n");
          lines << "";
        }
        // An error line is added after whatever sides were described.
        if (!error.empty())
          lines << "Cannot read the database information: " + QString::fromStdString(error);
        memInfo_->setPlainText(lines.join('\n'));
        emit Filled();
      });
}

void TDBInfoDlg::Copy() { QGuiApplication::clipboard()->setText(memInfo_->toPlainText()); }

void ShowDBInfo(QWidget* parent) {
  TDBInfoDlg dialog(parent);
  dialog.exec();
}

}  // namespace ferrox
