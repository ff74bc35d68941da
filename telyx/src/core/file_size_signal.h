// The file-size limit (RLIMIT_FSIZE) and the signal it raises.
//
// A write past the limit raises SIGXFSZ, whose default action ends the process on the spot:
// the program would vanish in the middle of an export or a log write, leaving its temporary
// file behind. With the signal ignored the write fails with EFBIG instead, and the writer
// reports it and cleans up like after any other failed write (a full disk).
#pragma once

namespace telyx {

// Ignores SIGXFSZ for the whole process. Called once at start, before any file is written.
void IgnoreFileSizeSignal();

} // namespace telyx
