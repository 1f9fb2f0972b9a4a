// The standard descriptors of a program started with some of them closed: held, so that no file
// the program opens later takes one of their numbers and receives what was meant for the
// standard output or error.
#pragma once

namespace platform {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed; called first thing in
// main. Read-only, so that a write to a standard output or error that was closed still fails as
// it did (a program whose output is all it makes can tell that it was lost), and reading a
// standard input that was closed finds its end. Inherited by the programs it starts.
void HoldClosedStandardDescriptors();

}  // namespace platform
