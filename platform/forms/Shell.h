#pragma once

// Opening web addresses in the desktop's browser.

#include <functional>
#include <string>

/// Opens `url` in the default browser and returns at once; reports nothing. Only http and https
/// addresses are opened, anything else is ignored.
void ShellOpenURL(const std::string& url);

/// Receives the addresses ShellOpenURL would open, instead of the browser (tests).
using TShellOpenHook = std::function<void(const std::string& url)>;
/// Installs `hook` (empty: the browser again); returns the previous one.
TShellOpenHook SetShellOpenHook(TShellOpenHook hook);
