// Property lists nested far deeper than any reader should follow, as hostile files are.
#pragma once

#include <string>

namespace tolktest {

// A binary list of levels arrays, each holding the next (the last empty), references times: with
// more than one, a reader that reads an object once for each reference unfolds it without end.
std::string DeepBinaryList(int levels, int references = 1);
// The same as XML text.
std::string DeepXmlList(int levels);

}  // namespace tolktest
