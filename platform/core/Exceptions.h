#pragma once

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

/// Base of every failure the program raises. It carries the stage it happened in ("Connect",
/// "Import", ...; empty until a caller names it), the reason in the program's own words and the
/// engine's text (empty when no engine spoke); Message is what the default error report shows.
class Exception : public std::runtime_error {
public:
    /// A failure told in the program's own words: `message` is the whole reason.
    explicit Exception(const std::string& message) : std::runtime_error(message), m_reason(message) {}
    /// A failure the engine explains: the message is `reason`, `between` and the engine's text
    /// (the reason alone when the engine said nothing; the engine's text alone when there is no
    /// reason).
    Exception(const std::string& reason, const std::string& engineText, const std::string& between)
        : std::runtime_error(Joined(reason, engineText, between)), m_reason(reason),
          m_engineText(engineText) {}

    std::string Message() const { return what(); }
    const std::string& Stage() const { return m_stage; }
    const std::string& Reason() const { return m_reason; }
    const std::string& EngineText() const { return m_engineText; }
    /// Names the stage the failure happened in, unless a narrower stage named it already.
    void SetStage(const std::string& stage) {
        if (m_stage.empty())
            m_stage = stage;
    }

protected:
    /// For a kind whose message says more than its reason (where in which file).
    void SetReason(const std::string& reason) { m_reason = reason; }

private:
    static std::string Joined(const std::string& reason, const std::string& engineText,
                              const std::string& between) {
        if (reason.empty() || engineText.empty())
            return reason + engineText;
        return reason + between + engineText;
    }
    std::string m_stage;
    std::string m_reason;
    std::string m_engineText;
};

/// Runs `step`; a failure leaving it is named `stage` on its way out (unless a narrower stage
/// inside named it first), and keeps its kind. The lower layers need not know the stages.
template <class F> decltype(auto) WithStage(const std::string& stage, F&& step) {
    try {
        return std::forward<F>(step)();
    } catch (Exception& e) {
        e.SetStage(stage);
        throw;
    }
}

/// The text of a window's box for a failure of `command` ("Export Wines"): "command. message";
/// the message alone without a command. Any std::exception is told by its what().
std::string FailureText(const std::string& command, const std::exception& failure);
/// The failure as the one line a command-line tool writes to standard error: "program: message",
/// the message's line breaks turned into blanks.
std::string FailureLine(const std::string& program, const std::exception& failure);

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
    /// The client's own failure: its text is the engine's text, and the message.
    static EIBError FromEngine(const std::string& engineText, long ibErrorCode) {
        return EIBError(engineText, std::vector<long>{ibErrorCode}, TEngine{});
    }
    /// The same with every code of the client's status, the first one first.
    static EIBError FromEngine(const std::string& engineText, std::vector<long> ibErrorCodes) {
        return EIBError(engineText, std::move(ibErrorCodes), TEngine{});
    }
    long SQLCode() const { return m_sqlCode; }
    long IBErrorCode() const { return m_ibErrorCode; }
    /// Every code the client gave, the first (IBErrorCode) first: a network error names its
    /// cause only further on.
    const std::vector<long>& IBErrorCodes() const { return m_ibErrorCodes; }
    bool HasIBErrorCode(long code) const {
        return std::find(m_ibErrorCodes.begin(), m_ibErrorCodes.end(), code) != m_ibErrorCodes.end();
    }

private:
    struct TEngine {};
    EIBError(const std::string& engineText, std::vector<long> ibErrorCodes, TEngine)
        : EDatabaseError("", engineText, ""), m_sqlCode(0),
          m_ibErrorCode(ibErrorCodes.empty() ? 0 : ibErrorCodes.front()),
          m_ibErrorCodes(std::move(ibErrorCodes)) {}
    long m_sqlCode;
    long m_ibErrorCode;
    std::vector<long> m_ibErrorCodes;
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
