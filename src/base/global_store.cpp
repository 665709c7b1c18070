/*
 * Holds the single process-wide store, built on first use, and the checked access to its session
 * factory.
 */
#include "base/global_store.h"

#include "platform/error.h"

namespace ferrox {

TConvertSessionObjectFactory& TGlobalStore::RequireSessionObjectFactory() const {
  if (!SessionObjectFactory) throw Error("SessionObjectFactory not create.");
  return *SessionObjectFactory;
}

TGlobalStore& GlobalStore() {
  static TGlobalStore store;
  return store;
}

}  // namespace ferrox
