#pragma once

// A prepared statement with its input parameters.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class FbAttachment;
class FbTransaction;
class FbCursor;

/// A prepared statement with parameters, freed when it goes; texts go unpadded as VARCHAR, BLOB
/// parameters as text. Every parameter starts as NULL.
class FbStatement {
public:
    FbStatement(FbAttachment& att, FbTransaction& tra, const std::string& sql);
    ~FbStatement();
    FbStatement(const FbStatement&) = delete;
    FbStatement& operator=(const FbStatement&) = delete;

    int ParamCount() const;
    void SetNull(int index);
    void SetText(int index, std::string_view text);
    /// Whole days since 30 December 1899.
    void SetDate(int index, int days);
    /// Writes `text` into a new BLOB (in `tra`) and binds its id.
    void SetBlob(int index, FbTransaction& tra, std::string_view text);

    /// Runs a statement that returns no rows; the number of rows it touched.
    uint64_t Execute(FbTransaction& tra);
    /// Opens the statement's result set.
    std::unique_ptr<FbCursor> Open(FbTransaction& tra);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

/// Identifier in double quotes, embedded quotes doubled.
std::string QuoteIdentifier(std::string_view name);
