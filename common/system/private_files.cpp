#include "common/system/private_files.h"

#include <sys/stat.h>

namespace sn {

void UsePrivateFileModes() {
  ::umask(kPrivateFileMask);
}

}  // namespace sn
