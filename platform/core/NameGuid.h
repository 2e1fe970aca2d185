#pragma once

// GUIDs in the Windows registry's text form, and name-based ones (RFC 4122 version 5, SHA-1):
// the same name in the same namespace always gives the same GUID.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

using TGuidBytes = std::array<std::uint8_t, 16>;

/// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" of `bytes`: 38 characters, upper-case hexadecimal digits.
std::string GuidText(const TGuidBytes& bytes);

/// A namespace made from a name of its own: the first 16 bytes of the name's SHA-1, as they are.
TGuidBytes GuidNamespace(std::string_view spaceName);

/// The version 5 GUID of `name` in `space`, in GuidText's form.
std::string NameGuid(const TGuidBytes& space, std::string_view name);
