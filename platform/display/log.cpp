/*
 * Counts content errors and warnings before handing the message to the sink, or without a sink to
 * stderr, where debug lines are dropped.
 */
#include "platform/display/log.hpp"

#include <cstdio>

namespace km {

void Log::write(LogLevel level, const std::string& message) {
    if (level == LogLevel::ContentError) ++contentErrors_;
    if (level == LogLevel::Warning) ++warnings_;
    if (sink_) {
        sink_(level, message);
        return;
    }
    static const char* names[] = {"debug", "info", "warning", "content error"};
    if (level != LogLevel::Debug) std::fprintf(stderr, "kestrelmoor %s: %s\n", names[int(level)], message.c_str());
}

}  // namespace km
