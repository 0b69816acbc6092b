// Diagnostics. Two severities matter to the game: a content error (a name the code asks for that the
// content lacks; logged with the full path, the handler stops) and plain debug lines (advertising errors).
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace km {

enum class LogLevel { Debug, Info, Warning, ContentError };

class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    void setSink(Sink s) { sink_ = std::move(s); }
    void write(LogLevel level, const std::string& message);
    void debug(const std::string& m) { write(LogLevel::Debug, m); }
    void info(const std::string& m) { write(LogLevel::Info, m); }
    void warning(const std::string& m) { write(LogLevel::Warning, m); }
    void contentError(const std::string& m) { write(LogLevel::ContentError, m); }
    int contentErrors() const { return contentErrors_; }
    int warnings() const { return warnings_; }

private:
    Sink sink_;
    int contentErrors_ = 0;
    int warnings_ = 0;
};

// Thrown by lookups of names the content lacks; the dispatcher catches it at the handler boundary, logs it
// and carries on with the next handler.
class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace km
