#include "ui/WebSites.h"

#include "platform/core/Exceptions.h"
#include "platform/forms/Shell.h"
#include "platform/ini/IniFile.h"
#include "settings/FrmSettings.h"

namespace {

const char* const kSection = "WebSites";

std::string ReadSetting(const char* key, const char* def) {
    TIniFile ini(TFrmSettings::FileName());
    std::string value = ini.ReadString(kSection, key, "");
    if (!value.empty())
        return value;
    try {
        ini.WriteString(kSection, key, def);
    } catch (const Exception&) {
        // A read-only settings file must not cost the user the About box or a link.
    }
    return def;
}

} // namespace

std::string ProductWebSiteURL() {
    return ReadSetting("ProductURL", "https://korvane.example/");
}

std::string MakerWebSiteURL() {
    return ReadSetting("MakerURL", "https://telmora.example/");
}

std::string ProductHostName() {
    return ReadSetting("ProductHost", "korvane.example");
}

void OpenProductWebSite() {
    ShellOpenURL(ProductWebSiteURL());
}

void OpenMakerWebSite() {
    ShellOpenURL(MakerWebSiteURL());
}
