#pragma once

#include <optional>
#include <string>

// Secrets of this program (the database password), never in a file of ours. They go to the
// desktop's secret store when the program was built with QtKeychain and a store answers on the
// session bus; otherwise they are kept for the run only.

/// Where secrets are kept; tests install their own (SetSecretStore), as they do message boxes.
class ISecretStore {
public:
    virtual ~ISecretStore() = default;
    /// The secret kept under `key`, or nothing.
    virtual std::optional<std::string> Read(const std::string& key) = 0;
    /// Keeps `value` under `key` (an empty value removes it); false when the store did not take it.
    virtual bool Write(const std::string& key, const std::string& value) = 0;
};

/// Installs `store` (nullptr: the real one again); returns the previous one.
ISecretStore* SetSecretStore(ISecretStore* store);
ISecretStore& SecretStore();

/// True when the real store reaches the desktop's secret store, so secrets outlive the run. Asks the
/// session bus once, briefly: without a bus or a secret service nothing waits for an answer.
bool DesktopSecretStoreAvailable();

/// Read and Write of the installed store.
std::optional<std::string> ReadSecret(const std::string& key);
bool WriteSecret(const std::string& key, const std::string& value);
