// The project's exception classes. Every failure the program reports is raised
// as an EQVError (or a class derived from it) carrying the English message the
// user sees.
#pragma once

#include <stdexcept>
#include <string>

namespace qv {

class EQVError : public std::runtime_error {
public:
    explicit EQVError(const std::string& message);
    const std::string& Message() const { return FMessage; }

private:
    std::string FMessage;
};

// A read past the end of a stream or of the block being read.
class EQVReadError : public EQVError {
public:
    explicit EQVReadError(const std::string& message = "Stream read error");
};

// A write that the stream could not take (disk full, closed file).
class EQVWriteError : public EQVError {
public:
    explicit EQVWriteError(const std::string& message = "Stream write error");
};

// A file that could not be opened or created.
class EQVFileError : public EQVError {
public:
    explicit EQVFileError(const std::string& message);
};

// Assignment between objects of unrelated classes.
class EQVAssignError : public EQVError {
public:
    EQVAssignError(const std::string& source, const std::string& target);
};

} // namespace qv
