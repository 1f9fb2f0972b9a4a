// The calls of a stored uninstall script that the engine plays without compiling them: what reads
// as calls, and that calls play as their compiled text would.
#include "QENTestSupport.h"

#include "QEN/source/mac/QENStoredScriptCalls.h"

#include <gtest/gtest.h>

using namespace qentest;

namespace {

const char* const kCode = "{11111111-2222-3333-4444-555555555555}";

class QENStoredScriptCallsTest : public QENRunTest {
protected:
    // Plays a stored script that fails, once as it stands and once with a last line that makes
    // every piece of it compiled: the commands journaled and the error logged, of each.
    void PlayFailingTwice(const std::string& script, std::vector<std::vector<std::string> >& journals,
                          std::vector<std::string>& errors)
    {
        for (const std::string& played : {script, script + "var compiled = 1;\n"}) {
            WriteUninstallScript(kCode, played);
            journal_->clear();
            log_.lines.clear();
            QENEngineMac remover(controller_, log_, std::string(kCode), clientProperties_);
            AddTestCommands(remover, journal_);
            EXPECT_FALSE(remover.UninstallQENPayload());
            journals.push_back(JournalLines());
            const std::size_t failed = log_.Index("1 JavaScript processing failed with error:");
            ASSERT_LT(failed + 1, log_.lines.size()) << log_.Dump();
            errors.push_back(log_.lines[failed + 1]);
        }
    }
};

// The calls as "line:Name(arguments)", a condition as "if line:Name(arguments)" before its call,
// a statement that runs from its text as "line:[text]"; "compiled" when the text is no calls.
std::string ReadCalls(const std::string& text)
{
    std::vector<Pelvo::Engine::CallStatement> calls;
    if (!QENStoredScriptCalls::Read(text, 0, text.size(), 1, calls))
        return "compiled";
    std::string read;
    const auto show = [&](const Pelvo::Engine::CallStatement& call) {
        read +=
            std::to_string(call.line) + ":" + (call.expression.empty() ? call.name : "{" + call.expression + "}") + "(";
        for (std::uint32_t i = 0; i < call.arguments.length(); ++i) {
            const Mivor::Variant& argument = call.arguments[i];
            read += i == 0 ? "" : ",";
            read += argument.isString() ? "'" + QENScUtils::MivorStringToUTF8StdString(argument.getString()) + "'"
                                        : std::to_string(static_cast<long long>(argument.getDouble()));
        }
        read += ")";
    };
    for (const Pelvo::Engine::CallStatement& call : calls) {
        read += read.empty() ? "" : " ";
        if (call.name.empty() && call.expression.empty()) {
            read += std::to_string(call.line) + ":[" + call.text + "]";
            continue;
        }
        if (call.condition) {
            read += "if ";
            show(*call.condition);
            read += " ";
        }
        show(call);
    }
    return read;
}

}  // namespace

TEST(QENStoredScriptCallsReadTest, OnlyCallsWithPlainLiteralsReadAsCalls)
{
    // A statement that is no such call runs from its text, whole.
    const std::string kText = "text";
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"A('x', \"y\", 0, 123456789012345);\n\nB();\n", "1:A('x','y',0,123456789012345) 3:B()"},
        {"A('caf\xC3\xA9 \xF0\x9F\x98\x80');", "1:A('caf\xC3\xA9 \xF0\x9F\x98\x80')"},
        {"if (C('x'))\t{\n\tA(1);\n}\nB();\n", "if 1:C('x') 2:A(1) 4:B()"},
        {"if (C()) { A(); }\n", "if 1:C() 1:A()"},
        // Conditions that are expressions of calls, names and literals, as payloads record them:
        // their literals taken out.
        {"if (C(\"p\") && C(\"p\").length === 0)\t{\n\tA(\"p\");\n}\n",
         "if 1:{C($0) && C($1).length === $2}('p','p',0) 2:A('p')"},
        {"if (G('MODE') == 'remove')\t{\n\tA();\n}\n", "if 1:{G($0) == $1}('MODE','remove') 2:A()"},
        {"if (Q.removing || !(x != null))\t{\n\tA();\n}\n", "if 1:{Q.removing || !(x != null)}() 2:A()"},
        // What only the engine reads right: escapes, octal and inexact numbers, characters that end
        // a line or are no UTF-8 in a string, a lower-case name, two statements on a line.
        {"A('it\\'s');\n", kText},
        {"A(012);\n", kText},
        {"A(1234567890123456);\n", kText},
        {"A('\xE2\x80\xA8');\n", kText},
        {"A('\xE2\x80\xA9');\n", kText},
        {"A('\t');\n", kText},
        {"A('\xC0\xAF');\n", kText},
        {"A('\xED\xA0\x80');\n", kText},
        {"A('\xE2\x82');\n", kText},
        {"a();\n", kText},
        {"A(); B();\n", kText},
        {"A()\n", kText},
        {"if (C()) { A(); } B();\n", kText},
        // Conditions that would mean something else in a function, or that are more than the
        // grammar: assignments, names it uses for literals, this, operators it does not know.
        {"if (x = C())\t{\n\tA();\n}\n", kText},
        {"if (C($0))\t{\n\tA();\n}\n", kText},
        {"if (this.x)\t{\n\tA();\n}\n", kText},
        {"if (arguments)\t{\n\tA();\n}\n", kText},
        {"if (C() + 1)\t{\n\tA();\n}\n", kText},
        {"if (C() & 1)\t{\n\tA();\n}\n", kText},
        {"if (typeof C)\t{\n\tA();\n}\n", kText},
        {"if (C(function () {}))\t{\n\tA();\n}\n", kText},
        {"if (C() && )\t{\n\tA();\n}\n", kText},
    };
    for (const auto& c : cases) {
        const std::string expected =
            c.second == kText ? "1:[" + c.first.substr(0, c.first.find_last_not_of('\n') + 1) + "]" : c.second;
        EXPECT_EQ(ReadCalls(c.first), expected) << c.first;
    }
    // An entry as the engine stores it ends at the fraction line that follows it.
    EXPECT_EQ(ReadCalls("if (a)\t{\n\tB(c());\n}\nSetFractionComplete(1, 2);\nB(c());\n"),
              "1:[if (a)\t{\n\tB(c());\n}] 4:SetFractionComplete(1,2) 5:[B(c());]");
}

TEST_F(QENStoredScriptCallsTest, APieceOfCallsPlaysAsItsCompiledTextWould)
{
    // The same lines, once only calls with literal arguments (played without compiling), once with
    // a last line that makes the piece compiled: the same commands run, the same error ends them.
    const std::string calls =
        "TestCommand('caf\xC3\xA9 \xF0\x9F\x98\x80');\nTestCommand(\"two\");\n"
        "SetFractionComplete(1, 3);\nQENDeleteFile();\nTestCommand('never');\n";
    std::vector<std::vector<std::string> > journals;
    std::vector<std::string> errors;
    PlayFailingTwice(calls, journals, errors);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(journals[0], (std::vector<std::string>{"perform caf\xC3\xA9 \xF0\x9F\x98\x80", "perform two",
                                                     "rollback two", "rollback caf\xC3\xA9 \xF0\x9F\x98\x80"}));
    EXPECT_EQ(journals[1], journals[0]);
    EXPECT_NE(errors[0].find("(line 4)"), std::string::npos) << errors[0];
    EXPECT_EQ(errors[1], errors[0]);
}

TEST_F(QENStoredScriptCallsTest, EntriesWithConditionsPlayAsTheirCompiledTextWould)
{
    // Entries with a condition, as the engine stores them (three lines) and as makers write them
    // (one line): played as calls, and compiled, they run the same commands and fail the same way.
    const std::string present = sysroot_.Scratch() + "/present";
    tolktest::WriteTextFile(present, "here");
    const std::string missing = sysroot_.Scratch() + "/missing";
    const std::string calls = "if (QENPathExists('" + present +
                              "'))\t{\n\tTestCommand('present');\n}\n"
                              "SetFractionComplete(1, 4);\n"
                              "if (QENPathExists('" +
                              missing +
                              "')) { TestCommand('absent'); }\n"
                              "if (QENPathExists(\"" +
                              present +
                              "\")) { TestCommand(\"one line\"); }\n"
                              "if (QENPathExists('" +
                              present +
                              "'))\t{\n\tQENDeleteFile();\n}\n"
                              "TestCommand('never');\n";
    const std::string badCondition = "TestCommand('first');\nif (QENPathExists())\t{\n\tTestCommand('x');\n}\n";
    // Conditions that are expressions, as payloads record a folder and a mode; the last reads a
    // member of nothing.
    const std::string folder = sysroot_.Scratch() + "/empty";
    tolktest::MakeFolders(folder);
    const std::string expressions = "if (QENGetPathChildren('" + folder + "') && QENGetPathChildren('" + folder +
                                    "').length === 0)\t{\n\tTestCommand('empty');\n}\n"
                                    "if (QENGetPathChildren('" +
                                    present + "') && QENGetPathChildren('" + present +
                                    "').length === 0)\t{\n\tTestCommand('no folder');\n}\n"
                                    "if (QENGetProperty('INSTALL_MODE') == 'remove' || !QENPathExists('" +
                                    missing +
                                    "'))\t{\n\tTestCommand('removing');\n}\n"
                                    "if (QENGetPathChildren('" +
                                    missing + "').length === 0)\t{\n\tTestCommand('never');\n}\n";
    for (const auto& expected :
         {std::make_pair(calls, std::string("(line 8)")), std::make_pair(badCondition, std::string("(line 2)")),
          std::make_pair(expressions, std::string("(line 10)"))}) {
        std::vector<std::vector<std::string> > journals;
        std::vector<std::string> errors;
        PlayFailingTwice(expected.first, journals, errors);
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_EQ(journals[1], journals[0]);
        EXPECT_NE(errors[0].find(expected.second), std::string::npos) << errors[0];
        EXPECT_EQ(errors[1], errors[0]);
        if (expected.first == expressions) {
            EXPECT_EQ(journals[0], (std::vector<std::string>{"perform empty", "perform removing", "rollback removing",
                                                             "rollback empty"}));
        }
    }
    WriteUninstallScript(kCode, calls);
    journal_->clear();
    QENEngineMac remover(controller_, log_, std::string(kCode), clientProperties_);
    AddTestCommands(remover, journal_);
    EXPECT_FALSE(remover.UninstallQENPayload());
    EXPECT_EQ(JournalLines(), (std::vector<std::string>{"perform present", "perform one line", "rollback one line",
                                                        "rollback present"}));
}
