#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace quillstone::testing {

/// Whether a row that fails part-way into a file of the working directory can be cut
/// back there at all: the program cuts only under a write lease, and some file systems
/// (NFS) and machines (fs.leases-enable = 0) grant none. Where none is granted, the part
/// of the row stays and the run says so, which the cases with another reader show.
inline bool cut_backs_possible_here() {
#ifdef F_SETLEASE
  const char* name = "write-lease-probe";
  const int descriptor = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (descriptor < 0) return false;
  const bool granted = ::fcntl(descriptor, F_SETLEASE, F_WRLCK) == 0;
  if (granted) ::fcntl(descriptor, F_SETLEASE, F_UNLCK);
  ::close(descriptor);
  ::unlink(name);
  return granted;
#else
  return false;
#endif
}

}  // namespace quillstone::testing
