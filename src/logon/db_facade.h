#pragma once

#include <string>

namespace ferrox {

class TDBObjectFactory;

/// What the windows ask of one database side, through the side's object factory (not owned).
class TDBFacade {
 public:
  void SetFactory(TDBObjectFactory* factory) { factory_ = factory; }
  TDBObjectFactory* GetFactory() const { return factory_; }
  /// Disconnects the side's logon; true when the connection is closed afterwards.
  bool Disconnect();
  /// Whether the side's connection is open; false without a factory.
  bool Connected() const;
  /// The side's connection text as its dictionary gives it; empty without a factory.
  std::string GetConnectionName() const;

 private:
  TDBObjectFactory* factory_ = nullptr;
};

}  // namespace ferrox
