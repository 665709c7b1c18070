#pragma once

#include <memory>
#include <string>

#include "base/rtti_util.h"
#include "db/db_side_parts.h"

namespace ferrox {

class TConnection;
class TDBDictionary;
class TDBLogon;
class TUniSqlExecutor;
class TDBHelper;
class TDBLogonOption;
class TDateFormatParser;
class TDataReader;
class TUniDBWriter;

/// One database side: owns the side's logon handler (and through it the connection), its
/// dictionary and an SQL executor, and creates the database-specific helpers of a type by name
/// ("U" + type + role + ".T" + type + role).
class TDBObjectFactory : public TObject {
 public:
  /// Builds the logon handler (which creates the connection), the dictionary and the executor.
  explicit TDBObjectFactory(const std::string& dbType);
  ~TDBObjectFactory() override;

  virtual std::string GetDBType() const { return dbType_; }
  virtual TDBDictionary& GetDictionary() const { return *dictionary_; }
  virtual TDBLogon& GetLogon() const { return *logon_; }
  virtual TUniSqlExecutor& GetSqlExecutor() const { return *sqlExecutor_; }
  TConnection& GetConnection() const;
  /// The side's type, dictionary, statement executor and connection, for the table creators.
  TDBSideParts Parts() const;

  /// A new, unconnected connection.
  static std::unique_ptr<TConnection> NewConnection(const std::string& dbType);
  /// The dictionary of the type, bound to the connection.
  static std::unique_ptr<TDBDictionary> NewDictionary(const std::string& dbType,
                                                      TConnection& connection);
  static std::unique_ptr<TUniSqlExecutor> NewSqlExecutor(TConnection& connection);
  static std::unique_ptr<TDBHelper> NewDBHelper(const std::string& dbType);
  static std::unique_ptr<TDBLogonOption> NewDBLogonOption(const std::string& dbType);
  static std::unique_ptr<TDBLogon> NewDBLogon(const std::string& dbType);

 private:
  std::string dbType_;
  std::unique_ptr<TDBLogon> logon_;
  std::unique_ptr<TDBDictionary> dictionary_;
  std::unique_ptr<TUniSqlExecutor> sqlExecutor_;
};

/// Creates one side's row readers and writers over the side's connection.
class TDBConvertObjectFactory : public TObject {
 public:
  explicit TDBConvertObjectFactory(std::string dbType) : dbType_(std::move(dbType)) {}

  void SetConnection(TConnection* connection) { connection_ = connection; }
  TConnection* Connection() const { return connection_; }
  /// The normalised database type of the side ("Mysql").
  std::string GetDBType() const;

  /// A database reader over the side's connection.
  std::unique_ptr<TDataReader> NewReader() const;
  /// The side's writer class ("U" + type + "Writer.T" + type + "Writer") over its connection.
  std::unique_ptr<TUniDBWriter> NewWriter() const;
  static std::unique_ptr<TDateFormatParser> NewDateFormatParser(const std::string& dbType);
  /// The configured read buffer: the "ReadBuffer" setting, 50 when outside 1..65535.
  static int ReadBufferSize();

 private:
  std::string dbType_;
  TConnection* connection_ = nullptr;
};

}  // namespace ferrox
