// ErrorLines: the lines that Setup and SetupPatcher write on the standard error, which scripts
// read line by line. Every such line is made here: one line whatever its text holds (control
// bytes escaped, so that a name with a line break in it cannot begin a line of its own), of a
// bounded length, and written in one piece.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// The most bytes of a line, its prefix and a cut's marker included, the newline not.
const std::size_t kErrorLineLimit = 4096;

// The text as it goes into a line: a backslash doubled, a line feed, carriage return and tab as
// \n, \r and \t, any other control byte (C1 controls too), and any byte that is no part of a
// UTF-8 character, as \xHH; so that the text can be read back. A text whose escaped form is longer
// than limit bytes is cut at a character or escape boundary and ends in the marker
// "... [cut: N more bytes]", within the limit.
std::string EscapedLineText(const std::string& text, std::size_t limit);

// The prefix (the program's own, such as "Setup: "), the text escaped and bounded so that the
// line holds at most kErrorLineLimit bytes before its newline, and the newline.
std::string ErrorLine(const std::string& prefix, const std::string& text);

// Writes ErrorLine(prefix, text) on the standard error, in one write.
void WriteErrorLine(const std::string& prefix, const std::string& text);

}  // namespace platform
