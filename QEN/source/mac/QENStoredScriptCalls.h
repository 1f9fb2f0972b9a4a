// QENStoredScriptCalls: the calls with literal arguments that most of a stored uninstall script is
// made of, read from its text so that the engine plays them without compiling them, with the
// conditions that payloads record for them (a call, or an expression of calls, names and literals
// that means the same in a function of its literals, which the engine compiles once). A piece that
// holds anything else (a declaration, another expression, an escape in a string) is no such piece,
// and the engine compiles it as it stands.
#pragma once

#include "platform/script/Pelvo.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace QENStoredScriptCalls {

// The bytes [begin, end) of text as calls, when every one of their statements is one
// ("Name(literal, ...);", or that call inside "if (Condition(literal, ...)) { ... }" as the
// engine stores an entry with a condition, over three lines, or as a maker writes one, on one;
// the condition may be such an expression on its line)
// and no line holds more than one; the first line has the number given. The literals are string
// literals without escapes and decimal integers, which read the same as the engine compiles them.
// An entry that is no such call (a command with an expression among its arguments, say) is a
// statement of its own, from its first line to the fraction line that follows every entry the
// engine stores: it has no name, and runs from its text (the caller looks that it declares
// nothing, see QENEngineMac). A piece that the engine did not write so is then one such statement.
bool Read(const std::string& text, std::size_t begin, std::size_t end, std::int32_t line,
          std::vector<Pelvo::Engine::CallStatement>& calls);

// Whether the line [begin, end) of the text is a fraction line as the engine writes one after
// every entry of a stored script: "SetFractionComplete(<done>, <total>);".
bool IsFractionLine(const std::string& text, std::size_t begin, std::size_t end);

}  // namespace QENStoredScriptCalls
