/*
 * Builds one database side's objects and the per-type helpers looked up by class name.
 * TDBObjectFactory creates the logon first, because the dictionary and the SQL executor are both
 * bound to the connection the logon owns; its destructor frees them in reverse order so neither
 * outlives that connection. TDBConvertObjectFactory holds a connection it does not own, set
 * through SetConnection, and hands it to each reader and writer it creates, with the reader's
 * fetch size taken from config.ini.
 */
#include "logon/db_object_factory.h"

#include "base/global_store.h"
#include "dac/connection.h"
#include "db/db_dictionary.h"
#include "db/db_helper.h"
#include "db/db_utils.h"
#include "db/sql_executor.h"
#include "engine/db_reader.h"
#include "engine/db_writer.h"
#include "logon/db_logon.h"
#include "logon/db_logon_option.h"
#include "parsing/date_format_parser.h"

namespace ferrox {
namespace {

constexpr int kDefaultReadBuffer = 50;
constexpr int kMaxReadBuffer = 65535;

}  // namespace

// Members initialize in declaration order, and logon_ is declared before the dictionary and
// executor that take its connection; reordering those fields would hand them a connection not yet
// made.
TDBObjectFactory::TDBObjectFactory(const std::string& dbType)
    : dbType_(dbType),
      logon_(NewDBLogon(dbType)),
      dictionary_(NewDictionary(dbType, logon_->GetConnection())),
      sqlExecutor_(NewSqlExecutor(logon_->GetConnection())) {}

TDBObjectFactory::~TDBObjectFactory() {
  sqlExecutor_.reset();
  dictionary_.reset();
  logon_.reset();
}

TConnection& TDBObjectFactory::GetConnection() const { return logon_->GetConnection(); }

std::unique_ptr<TConnection> TDBObjectFactory::NewConnection(const std::string& dbType) {
  return std::make_unique<TConnection>();
}

std::unique_ptr<TDBDictionary> TDBObjectFactory::NewDictionary(const std::string& dbType,
                                                               TConnection& connection) {
  auto dictionary = TRttiUtil::CreateObjectAs<TDBDictionary>(DBClassName(dbType, "DBDictionary"));
  // The provider name comes from the normalised type, while the class lookup uses the type as
  // given.
  dictionary->SetConnection(&connection, ProviderNameOf(NormalizeDBTypeName(dbType)));
  return dictionary;
}

std::unique_ptr<TUniSqlExecutor> TDBObjectFactory::NewSqlExecutor(TConnection& connection) {
  return std::make_unique<TUniSqlExecutor>(&connection);
}

std::unique_ptr<TDBHelper> TDBObjectFactory::NewDBHelper(const std::string& dbType) {
  return TRttiUtil::CreateObjectAs<TDBHelper>(DBClassName(dbType, "DBHelper"));
}

std::unique_ptr<TDBLogonOption> TDBObjectFactory::NewDBLogonOption(const std::string& dbType) {
  return TRttiUtil::CreateObjectAs<TDBLogonOption>(DBClassName(dbType, "DBLogonOption"));
}

std::unique_ptr<TDBLogon> TDBObjectFactory::NewDBLogon(const std::string& dbType) {
  return std::make_unique<TDBLogon>(dbType);
}

std::string TDBConvertObjectFactory::GetDBType() const { return NormalizeDBTypeName(dbType_); }

std::unique_ptr<TDataReader> TDBConvertObjectFactory::NewReader() const {
  auto reader = std::make_unique<TUniDBReader>();
  reader->SetConnection(connection_);
  // The fetch size is read from config.ini on each call, so a changed setting reaches the next
  // reader.
  reader->SetFetchRows(ReadBufferSize());
  return reader;
}

std::unique_ptr<TUniDBWriter> TDBConvertObjectFactory::NewWriter() const {
  auto writer = TRttiUtil::CreateObjectAs<TUniDBWriter>(DBClassName(dbType_, "Writer"));
  writer->SetConnection(connection_);
  return writer;
}

std::unique_ptr<TDateFormatParser> TDBConvertObjectFactory::NewDateFormatParser(
    const std::string& dbType) {
  return TRttiUtil::CreateObjectAs<TDateFormatParser>(DBClassName(dbType, "DateFormatParser"));
}

int TDBConvertObjectFactory::ReadBufferSize() {
  int configured = GlobalStore().Config.ReadBuffer;
  // Out-of-range values fall back rather than being clamped: 0 or 70000 give 50, while 65535 stays
  // 65535.
  return (configured < 1 || configured > kMaxReadBuffer) ? kDefaultReadBuffer : configured;
}

TDBSideParts TDBObjectFactory::Parts() const {
  // The pointers refer to objects this factory owns, so the parts stay valid only while it lives.
  return {GetDBType(), &GetDictionary(), &GetSqlExecutor(), &GetConnection()};
}

}  // namespace ferrox
