#pragma once

#include <stdexcept>
#include <string>

/// Base of every failure the program raises; Message is what the default error report shows.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

/// A dataset or field operation that cannot be done (closed or empty dataset, unknown field, ...).
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

/// A failure reported by the Firebird client; Message carries the client's own text.
class EIBError : public EDatabaseError {
public:
    EIBError(const std::string& message, long sqlCode = 0, long ibErrorCode = 0)
        : EDatabaseError(message), m_sqlCode(sqlCode), m_ibErrorCode(ibErrorCode) {}
    long SQLCode() const { return m_sqlCode; }
    long IBErrorCode() const { return m_ibErrorCode; }

private:
    long m_sqlCode;
    long m_ibErrorCode;
};

/// A text that is not a number where one is needed.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

/// A shared library or one of its entry points that cannot be loaded.
class ELibraryError : public Exception {
public:
    using Exception::Exception;
};
