// The first-error record as the C++ tests read it: its message without the
// trailing blanks, and a guard that clears the record on construction and
// destruction.
#pragma once

#include <string>

#include "core/errorhandling.hpp"

inline std::string recorded_message() {
    std::string s(zk::errorhandling::errstring, zk::errorhandling::message_length);
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

struct ErrorRecord {
    ErrorRecord() { zk::errorhandling::reset_error_record(true); }
    ~ErrorRecord() { zk::errorhandling::reset_error_record(true); }
    ErrorRecord(const ErrorRecord&) = delete;
    ErrorRecord& operator=(const ErrorRecord&) = delete;
    int status() const { return zk::errorhandling::errstat; }
    std::string text() const { return recorded_message(); }
};
