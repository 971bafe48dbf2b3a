#include "server/calls/trailer_edit.h"

#include <sys/stat.h>
#include <unistd.h>

#include "common/recording/recording_trailer.h"

namespace sn::server {

bool EditTrailer(const UniqueFd& file, const std::function<TrailerWrite(std::string_view)>& edit) {
  struct stat st {};
  if (!file.ok() || ::fstat(file.get(), &st) != 0) return false;
  if (st.st_size < static_cast<off_t>(kTrailerLength)) return false;
  const off_t start = st.st_size - static_cast<off_t>(kTrailerLength);
  std::string trailer(kTrailerLength, '\0');
  if (::pread(file.get(), trailer.data(), kTrailerLength, start) !=
      static_cast<ssize_t>(kTrailerLength))
    return false;
  if (trailer.compare(1, 3, "NUM") != 0) return false;
  const TrailerWrite w = edit(trailer);
  if (w.position < 1 || w.position - 1 + w.bytes.size() > kTrailerLength) return false;
  const off_t at = start + static_cast<off_t>(w.position - 1);
  return ::pwrite(file.get(), w.bytes.data(), w.bytes.size(), at) ==
         static_cast<ssize_t>(w.bytes.size());
}

}  // namespace sn::server
