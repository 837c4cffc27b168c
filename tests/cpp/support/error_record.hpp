// The first-error record as the mechanics tests read it: cleared on
// construction and destruction, message without its trailing blanks.
#pragma once

#include <string>

#include "core/errorhandling.hpp"

struct ErrorRecord {
    ErrorRecord() { zk::errorhandling::reset_error_record(true); }
    ~ErrorRecord() { zk::errorhandling::reset_error_record(true); }
    ErrorRecord(const ErrorRecord&) = delete;
    ErrorRecord& operator=(const ErrorRecord&) = delete;
    int status() const { return zk::errorhandling::errstat; }
    std::string text() const {
        std::string s(zk::errorhandling::errstring, zk::errorhandling::message_length);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
};
