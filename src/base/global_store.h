#pragma once

#include "platform/config_ini.h"

namespace ferrox {

class TConvertSessionObjectFactory;
class TDBObjectFactory;
class TDBConvertObjectFactory;
class TConvertTypeOptions;

/// The few process-wide references, set once while the application object is built and read
/// everywhere else.
struct TGlobalStore {
  TConvertSessionObjectFactory* SessionObjectFactory = nullptr;
  TDBObjectFactory* SourceDBObjectFactory = nullptr;
  TDBObjectFactory* DestDBObjectFactory = nullptr;
  TDBConvertObjectFactory* SourceDBConvertObjectFactory = nullptr;
  TDBConvertObjectFactory* DestDBConvertObjectFactory = nullptr;
  bool DateTimeAsText = false;
  const TConvertTypeOptions* CurrentConvertTypeOptions = nullptr;
  /// The per-user tuning file, read once at start.
  TConfigIni Config;
  bool ShowStartDialog = true;

  /// The session object factory; raises Error when the application has not built one.
  TConvertSessionObjectFactory& RequireSessionObjectFactory() const;
};

TGlobalStore& GlobalStore();

}  // namespace ferrox
