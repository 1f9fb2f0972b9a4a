#include "LogAppender.h"

#include <charconv>

LogAppender::~LogAppender() {}

void LogAppender::AppendToLog(LogLevel level, const char* text)
{
    if (text)
        AppendToLog(level, std::string(text));
}

void LogAppender::AppendNumberedToLog(LogLevel level, unsigned long number, const std::string& text)
{
    std::string numbered;
    try {
        // Formed by hand: the command engine writes several lines for every file it touches.
        char digits[24];
        char* const end = std::to_chars(digits, digits + sizeof(digits) - 1, number).ptr;
        *end = ' ';
        const std::size_t length = static_cast<std::size_t>(end + 1 - digits);
        numbered.reserve(length + text.size());
        numbered.append(digits, length).append(text);
    } catch (...) {
        // A log line may not end the caller; the line goes out without its number then.
        AppendToLog(level, text);
        return;
    }
    AppendToLog(level, numbered);
}
