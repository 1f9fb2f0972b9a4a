// QENStoredScriptCalls: the calls with literal arguments read from a piece of a stored script.
#include "QENStoredScriptCalls.h"

#include "platform/formats/UnicodeText.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>

namespace {

// Bytes from at that are one UTF-8 character allowed in a string literal: not a line terminator
// (U+2028, U+2029 included) and not malformed; 0 for none.
std::size_t LiteralCharacter(const std::string& text, std::size_t at, std::size_t end)
{
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return lead >= 0x20 && lead != 0x7F ? 1 : 0;
    const platform::UnicodeText::UTF8Sequence sequence =
        platform::UnicodeText::DecodeUTF8(text.data() + at, end - at, platform::UnicodeText::kNoLineSeparators);
    return sequence.valid ? sequence.length : 0;
}

// A string literal in single or double quotes without escapes, or a decimal integer literal
// (without a leading zero, which would make it octal); at moves past it.
bool ReadLiteral(const std::string& text, std::size_t& at, std::size_t end, Mivor::Variant& value)
{
    if (at >= end)
        return false;
    const char first = text[at];
    if (first == '\'' || first == '"') {
        const std::size_t start = at + 1;
        std::size_t next = start;
        while (next < end && text[next] != first) {
            if (text[next] == '\\')
                return false;
            const std::size_t length = LiteralCharacter(text, next, end);
            if (length == 0)
                return false;
            next += length;
        }
        if (next >= end)
            return false;
        value.setString(Mivor::String(text.data() + start, next - start, Mivor::Encoder::getUtf8()));
        at = next + 1;
        return true;
    }
    const std::size_t kMaxDigits = 15;  // every such number is exact as a double
    std::size_t next = at;
    while (next < end && text[next] >= '0' && text[next] <= '9')
        ++next;
    if (next == at || next - at > kMaxDigits || (first == '0' && next - at > 1))
        return false;
    value.setDouble(static_cast<double>(std::stoll(text.substr(at, next - at))));
    at = next;
    return true;
}

// A call "Name(literal, ...)" (the name capitalised, so no keyword) from at; at moves past it.
bool ReadCall(const std::string& text, std::size_t& at, std::size_t end, Pelvo::Engine::CallStatement& call)
{
    const std::size_t begin = at;
    if (at >= end || text[at] < 'A' || text[at] > 'Z')
        return false;
    const auto nameCharacter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    };
    while (at < end && nameCharacter(text[at]))
        ++at;
    if (at >= end || text[at] != '(')
        return false;
    call.name.assign(text, begin, at - begin);
    ++at;
    if (at < end && text[at] != ')') {
        for (;;) {
            if (!ReadLiteral(text, at, end, call.arguments.appendUndefined()))
                return false;
            if (at < end && text[at] == ',') {
                ++at;
                if (at < end && text[at] == ' ')
                    ++at;
                continue;
            }
            break;
        }
    }
    if (at >= end || text[at] != ')')
        return false;
    ++at;
    return true;
}

// One line "Name(literal, ...);", the line without its end.
bool ReadCallLine(const std::string& text, std::size_t begin, std::size_t end, Pelvo::Engine::CallStatement& call)
{
    std::size_t at = begin;
    if (!ReadCall(text, at, end, call) || end - at != 1 || text[at] != ';')
        return false;
    call.text.assign(text, begin, end - begin);
    return true;
}

// ---- Conditions that are expressions ----
//
// A condition of the forms that payloads record ("QENGetPathChildren(P) &&
// QENGetPathChildren(P).length === 0", "QENGetProperty('INSTALL_MODE') == 'remove'",
// "QENConditions.removing") is read by this grammar, whose every sentence is an expression that
// means the same in a function of its literals as in global code (see Pelvo::Engine's
// CallStatement):
//   or := and ("||" and)*          and := equality ("&&" equality)*
//   equality := unary (("===" | "!==" | "==" | "!=") unary)?
//   unary := "!" unary | postfix   postfix := primary ("." name | "(" [or ("," or)*] ")")*
//   primary := name | literal | "(" or ")"
// Blanks may stand between the parts, on the one line.

class ExpressionReader {
public:
    ExpressionReader(const std::string& text, std::size_t at, std::size_t end, Pelvo::Engine::CallStatement& condition)
        : text_(text), at_(at), end_(end), condition_(condition)
    {
    }

    // Reads the expression, then expects the ")" that closes "if (": at then stands on it.
    bool Read(std::size_t& at)
    {
        if (!Or() || (Blanks(), at_ >= end_ || text_[at_] != ')'))
            return false;
        at = at_;
        return true;
    }

private:
    void Blanks()
    {
        while (at_ < end_ && (text_[at_] == ' ' || text_[at_] == '\t')) {
            shape_ += text_[at_];
            ++at_;
        }
    }
    // The operator at the current place (after blanks), taken when it is one of those given.
    bool Operator(std::initializer_list<const char*> operators)
    {
        Blanks();
        for (const char* op : operators) {
            const std::size_t length = std::char_traits<char>::length(op);
            if (text_.compare(at_, length, op) != 0)
                continue;
            // "==" is no "===", "!" no "!=".
            if (at_ + length < end_ && text_[at_ + length] == '=')
                continue;
            shape_.append(op, length);
            at_ += length;
            return true;
        }
        return false;
    }
    bool Or()
    {
        if (!And())
            return false;
        while (Operator({"||"})) {
            if (!And())
                return false;
        }
        return true;
    }
    bool And()
    {
        if (!Equality())
            return false;
        while (Operator({"&&"})) {
            if (!Equality())
                return false;
        }
        return true;
    }
    bool Equality() { return Unary() && (!Operator({"===", "!==", "==", "!="}) || Unary()); }
    bool Unary() { return Operator({"!"}) ? Unary() : Postfix(); }
    bool Postfix()
    {
        if (!Primary())
            return false;
        for (;;) {
            if (Operator({"."})) {
                Blanks();
                if (!Name())
                    return false;
            } else if (Operator({"("})) {
                Blanks();
                if (at_ < end_ && text_[at_] != ')') {
                    do {
                        if (!Or())
                            return false;
                    } while (Operator({","}));
                }
                if (!Operator({")"}))
                    return false;
            } else {
                return true;
            }
        }
    }
    bool Primary()
    {
        Blanks();
        if (Operator({"("}))
            return Or() && Operator({")"});
        if (at_ < end_ && (text_[at_] == '\'' || text_[at_] == '"' || (text_[at_] >= '0' && text_[at_] <= '9'))) {
            if (!ReadLiteral(text_, at_, end_, condition_.arguments.appendUndefined()))
                return false;
            shape_ += "$" + std::to_string(condition_.arguments.length() - 1);
            return true;
        }
        return Name();
    }
    // A name that is no reserved word (true, false and null are literals kept as they are), and
    // none that would mean something else in the function: its parameters, "arguments", "eval",
    // "this".
    bool Name()
    {
        const std::size_t begin = at_;
        const auto nameCharacter = [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        };
        if (at_ >= end_ || !nameCharacter(text_[at_]) || (text_[at_] >= '0' && text_[at_] <= '9'))
            return false;
        while (at_ < end_ && nameCharacter(text_[at_]))
            ++at_;
        static const std::set<std::string> kRefused = {
            "arguments", "break",   "case",       "catch",  "class",  "const",      "continue",  "debugger", "default",
            "delete",    "do",      "else",       "enum",   "eval",   "export",     "extends",   "finally",  "for",
            "function",  "if",      "implements", "import", "in",     "instanceof", "interface", "let",      "new",
            "package",   "private", "protected",  "public", "return", "static",     "super",     "switch",   "this",
            "throw",     "try",     "typeof",     "var",    "void",   "while",      "with",      "yield"};
        const std::string name = text_.substr(begin, at_ - begin);
        if (kRefused.count(name) != 0)
            return false;
        shape_ += name;
        return true;
    }

    const std::string& text_;
    std::size_t at_;
    const std::size_t end_;
    Pelvo::Engine::CallStatement& condition_;

public:
    std::string shape_;
};

// Moves at past blanks, tabs and line ends, counting the line ends.
void SkipSpace(const std::string& text, std::size_t& at, std::size_t end, std::int32_t& lines)
{
    for (; at < end && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n'); ++at)
        lines += text[at] == '\n' ? 1 : 0;
}

// A statement "if (Condition(literal, ...)) { Name(literal, ...); }" from begin, as the engine
// stores an entry that has a condition (over three lines) or as a maker writes one (on one):
// call gets the call inside, with the condition; next gets where the statement's last line ends.
bool ReadConditionalCall(const std::string& text, std::size_t begin, std::size_t end, std::int32_t line,
                         Pelvo::Engine::CallStatement& call, std::size_t& next)
{
    std::size_t at = begin + 2;
    std::int32_t lines = 0;
    while (at < end && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    std::shared_ptr<Pelvo::Engine::CallStatement> condition(new Pelvo::Engine::CallStatement);
    condition->line = line;
    if (text.compare(begin, 2, "if") != 0 || at >= end || text[at] != '(')
        return false;
    const std::size_t open = ++at;
    if (!ReadCall(text, at, end, *condition) || at >= end || text[at] != ')') {
        // No single call: an expression on the line, if it is one (see ExpressionReader).
        *condition = Pelvo::Engine::CallStatement();
        condition->line = line;
        std::size_t lineEnd = text.find('\n', open);
        if (lineEnd == std::string::npos || lineEnd > end)
            lineEnd = end;
        ExpressionReader expression(text, open, lineEnd, *condition);
        if (!expression.Read(at))
            return false;
        condition->expression = expression.shape_;
    }
    SkipSpace(text, ++at, end, lines);
    if (at >= end || text[at] != '{')
        return false;
    SkipSpace(text, ++at, end, lines);
    const std::size_t callBegin = at;
    if (!ReadCall(text, at, end, call) || at >= end || text[at] != ';')
        return false;
    call.text.assign(text, callBegin, ++at - callBegin);
    call.line = line + lines;
    SkipSpace(text, at, end, lines);
    if (at >= end || text[at] != '}' || (++at < end && text[at] != '\n'))
        return false;
    condition->text.assign(text, begin, at - begin);
    call.condition = condition;
    next = at;
    return true;
}

}  // namespace

bool QENStoredScriptCalls::IsFractionLine(const std::string& text, std::size_t begin, std::size_t end)
{
    static const std::string kStart = "SetFractionComplete(";
    if (text.compare(begin, kStart.size(), kStart) != 0)
        return false;
    std::size_t at = begin + kStart.size();
    const auto digits = [&]() {
        const std::size_t first = at;
        while (at < end && text[at] >= '0' && text[at] <= '9')
            ++at;
        return at > first;
    };
    if (!digits() || text.compare(at, 2, ", ") != 0)
        return false;
    at += 2;
    return digits() && end - at == 2 && text.compare(at, 2, ");") == 0;
}

bool QENStoredScriptCalls::Read(const std::string& text, std::size_t begin, std::size_t end, std::int32_t line,
                                std::vector<Pelvo::Engine::CallStatement>& calls)
{
    calls.reserve(static_cast<std::size_t>(std::count(text.begin() + begin, text.begin() + end, '\n')) + 1);
    for (std::size_t at = begin; at < end; ++line) {
        std::size_t lineEnd = text.find('\n', at);
        if (lineEnd == std::string::npos || lineEnd > end)
            lineEnd = end;
        if (lineEnd > at) {
            calls.emplace_back();
            Pelvo::Engine::CallStatement& call = calls.back();
            call.line = line;
            if (text[at] == 'i' ? !ReadConditionalCall(text, at, end, line, call, lineEnd)
                                : !ReadCallLine(text, at, lineEnd, call)) {
                // An entry as the engine stores it that is no such call: it runs from its text,
                // up to the fraction line that the engine writes after every entry.
                call = Pelvo::Engine::CallStatement();
                call.line = line;
                for (lineEnd = text.find('\n', at); lineEnd != std::string::npos && lineEnd < end;
                     lineEnd = text.find('\n', lineEnd + 1)) {
                    const std::size_t next = lineEnd + 1;
                    std::size_t nextEnd = text.find('\n', next);
                    if (nextEnd == std::string::npos || nextEnd > end)
                        nextEnd = end;
                    if (IsFractionLine(text, next, nextEnd))
                        break;
                }
                if (lineEnd == std::string::npos || lineEnd > end)
                    lineEnd = end;
                std::size_t textEnd = lineEnd;
                while (textEnd > at && text[textEnd - 1] == '\n')
                    --textEnd;
                call.text.assign(text, at, textEnd - at);
            }
            line += static_cast<std::int32_t>(std::count(text.begin() + at, text.begin() + lineEnd, '\n'));
        }
        at = lineEnd + 1;
    }
    return true;
}
