// GzipMember: gzip compression of a whole file onto the end of a gzip file.
//
// It runs while the process exits (logs are finished by static destructors), so it uses nothing
// but zlib and buffers of its own, on the calling thread.
#pragma once

#include <string>

// Reads `input` (an open file descriptor) from its current offset to its end and appends what it
// read, as one gzip member at zlib's default level, to the file at `destination` (created when
// missing, mode 0666 less the umask, as gzopen makes it; what stands there and is no plain file of
// this user or the super-user is put aside for a new one, see platform::OpenLogForAppending). True
// only when every byte was read and the whole member written; otherwise the file is taken back to
// the length it had (one left empty is removed), so that it stays one readable text.
bool AppendGzipMember(int input, const std::string& destination);
