#pragma once

// The product's and the maker's web sites: settings in the settings INI file, section "WebSites".
// Every call reads the file afresh, so a changed address takes effect at the next click. A key that
// is missing (or blank) gives its default, which is then written so the user can find and change it.

#include <string>

/// Address of the product web site, key "ProductURL".
std::string ProductWebSiteURL();
/// Address of the maker's web site, key "MakerURL".
std::string MakerWebSiteURL();
/// Host name of the product web site as the user sees it (banner tooltip, About link), key "ProductHost".
std::string ProductHostName();

/// Open the address in the default browser and return at once; only http and https addresses are
/// opened and nothing is reported.
void OpenProductWebSite();
void OpenMakerWebSite();
