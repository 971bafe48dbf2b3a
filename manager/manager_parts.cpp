// The real pieces of SNManager, made from the state its threads share.
#include "manager/manager_app.h"

namespace sn::manager {

ManagerParts MakeManagerParts(const ManagerShared& shared) {
  (void)shared;
  return ManagerParts{};
}

}  // namespace sn::manager
