/*
 * Answers the windows' connection questions through the side's factory, treating a missing factory
 * as disconnected with an empty name.
 */
#include "logon/db_facade.h"

#include "logon/db_object_factory.h"
#include "dac/connection.h"
#include "db/db_dictionary.h"
#include "logon/db_logon.h"

namespace ferrox {

bool TDBFacade::Disconnect() {
  if (!factory_) return true;
  factory_->GetLogon().Disconnect();
  // True only when the connection reads closed afterwards.
  return !Connected();
}

bool TDBFacade::Connected() const {
  return factory_ && factory_->GetLogon().GetConnection().Connected();
}

std::string TDBFacade::GetConnectionName() const {
  return factory_ ? factory_->GetDictionary().GetConnectionName() : "";
}

}  // namespace ferrox
