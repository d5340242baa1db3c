/*
 * Each constructor hands its finished English text to EQVError, which stores it twice: in
 * std::runtime_error for what() and in FMessage for Message().
 */
#include "platform/base/exception.h"

namespace qv {

EQVError::EQVError(const std::string& message) : std::runtime_error(message), FMessage(message) {}

EQVReadError::EQVReadError(const std::string& message) : EQVError(message) {}

EQVWriteError::EQVWriteError(const std::string& message) : EQVError(message) {}

EQVFileError::EQVFileError(const std::string& message) : EQVError(message) {}

EQVAssignError::EQVAssignError(const std::string& source, const std::string& target)
    : EQVError("Cannot assign a " + source + " to a " + target) {}

} // namespace qv
