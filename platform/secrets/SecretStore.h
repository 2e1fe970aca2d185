#pragma once

#include <optional>
#include <string>

// Secrets in the desktop's secret store (never in a file of ours). Where the desktop has no store,
// nothing is kept: reads give nothing and writes report false.

/// The secret kept under `key` for this program, or nothing.
std::optional<std::string> ReadSecret(const std::string& key);

/// Keeps `value` under `key` (an empty value removes it); false when no store took it.
bool WriteSecret(const std::string& key, const std::string& value);

/// True when a secret store answers (whether or not it holds anything for this program), so that
/// keeping a secret is worth offering.
bool SecretStoreAnswers();
