#include "logon/db_facade.h"

#include "app/db_object_factory.h"
#include "dac/connection.h"
#include "logon/db_logon.h"

namespace ferrox {

bool TDBFacade::Disconnect() {
  if (!factory_) return true;
  factory_->GetLogon().Disconnect();
  return !Connected();
}

bool TDBFacade::Connected() const {
  return factory_ && factory_->GetLogon().GetConnection().Connected();
}

}  // namespace ferrox
