#include "ui/WebSites.h"

#include "platform/forms/Shell.h"
#include "settings/FrmSettings.h"
#include "tests/support/SettingsFile.h"

#include <QUrl>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each case starts without a settings file (it is named after this test program) and with the
// browser replaced by a list of the addresses it was asked to open.
class WebSitesTest : public ::testing::Test {
protected:
    void SetUp() override {
        RemoveIni();
        m_previousHook = SetShellOpenHook([this](const std::string& url) { m_opened.push_back(url); });
    }
    void TearDown() override {
        SetShellOpenHook(m_previousHook);
        RemoveIni();
    }

    static std::string Configured(const std::string& product, const std::string& maker,
                                  const std::string& host) {
        return "[WebSites]\nProductURL=" + product + "\nMakerURL=" + maker + "\nProductHost=" + host + "\n";
    }

    std::vector<std::string> m_opened;
    TShellOpenHook m_previousHook;
};

// --- defaults -------------------------------------------------------------------------------------

struct MissingCase {
    const char* label;
    const char* ini; // nullptr: no settings file at all
};

void PrintTo(const MissingCase& c, std::ostream* os) {
    *os << c.label;
}

class WebSitesDefaultsTest : public WebSitesTest, public ::testing::WithParamInterface<MissingCase> {};

// The defaults themselves are the program's choice; what matters is that they are web addresses
// the program will open, that the host shown is the product site's, and that they are written once.
TEST_P(WebSitesDefaultsTest, GivesDefaultsAndWritesThemForTheUser) {
    if (GetParam().ini)
        PutIni(GetParam().ini);

    const std::string product = ProductWebSiteURL();
    const std::string maker = MakerWebSiteURL();
    const std::string host = ProductHostName();
    EXPECT_EQ(QUrl(QString::fromStdString(product)).host().toStdString(), host) << product;
    EXPECT_FALSE(host.empty());
    EXPECT_NE(product, maker);
    OpenProductWebSite();
    OpenMakerWebSite();
    EXPECT_EQ(m_opened, (std::vector<std::string>{product, maker})) << "a default that is no web address";

    // Written once: a second round finds the keys and reads the very same values.
    const std::string written = IniText();
    EXPECT_NE(written.find("[WebSites]"), std::string::npos) << written;
    for (const std::string& line : {"ProductURL=" + product, "MakerURL=" + maker, "ProductHost=" + host})
        EXPECT_NE(written.find(line), std::string::npos) << line << " missing in:\n" << written;
    EXPECT_EQ(ProductWebSiteURL(), product);
    EXPECT_EQ(ProductHostName(), host);
    EXPECT_EQ(IniText(), written);
}

INSTANTIATE_TEST_SUITE_P(
    Missing, WebSitesDefaultsTest,
    ::testing::Values(MissingCase{"NoFile", nullptr}, MissingCase{"NoSection", "[frmWine]\nTop=10\n"},
                      MissingCase{"OtherKeysOnly", "[WebSites]\nSomething=else\n"},
                      MissingCase{"BlankValues", "[WebSites]\nProductURL=\nMakerURL=  \nProductHost=\n"}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.label); });

TEST_F(WebSitesTest, OtherSectionsSurviveTheWrittenDefaults) {
    PutIni("[frmWine]\nTop=10\nLeft=20\n");
    const std::string host = ProductHostName();
    const std::string text = IniText();
    EXPECT_EQ(text.rfind("[frmWine]\nTop=10\nLeft=20\n", 0), 0u) << text;
    EXPECT_NE(text.find("ProductHost=" + host), std::string::npos) << text;
}

// An unwritable settings file (here a folder in its place) still gives the working defaults.
TEST_F(WebSitesTest, UnwritableSettingsFileStillGivesDefaults) {
    const std::string product = ProductWebSiteURL();
    const std::string maker = MakerWebSiteURL();
    const std::string host = ProductHostName();
    RemoveIni();
    fs::create_directory(Ini());
    EXPECT_EQ(ProductHostName(), host);
    EXPECT_NO_THROW(OpenProductWebSite());
    EXPECT_NO_THROW(OpenMakerWebSite());
    EXPECT_EQ(m_opened, (std::vector<std::string>{product, maker}));
    EXPECT_TRUE(fs::is_directory(Ini()));
}

// --- configured values ----------------------------------------------------------------------------

TEST_F(WebSitesTest, ConfiguredValuesAreUsedAndLeftAsTheyAre) {
    const std::string ini = Configured("http://wines.test/journal", "https://maker.test/", "wines.test");
    PutIni(ini);

    EXPECT_EQ(ProductWebSiteURL(), "http://wines.test/journal");
    EXPECT_EQ(MakerWebSiteURL(), "https://maker.test/");
    EXPECT_EQ(ProductHostName(), "wines.test");
    OpenProductWebSite();
    OpenMakerWebSite();
    EXPECT_EQ(m_opened, (std::vector<std::string>{"http://wines.test/journal", "https://maker.test/"}));
    EXPECT_EQ(IniText(), ini);
}

TEST_F(WebSitesTest, ChangesInTheFileTakeEffectAtTheNextCall) {
    PutIni(Configured("https://one.test/", "https://maker.test/", "one.test"));
    OpenProductWebSite();
    EXPECT_EQ(ProductHostName(), "one.test");

    PutIni(Configured("https://two.test/", "https://maker.test/", "two.test"));
    OpenProductWebSite();
    EXPECT_EQ(ProductHostName(), "two.test");
    EXPECT_EQ(m_opened, (std::vector<std::string>{"https://one.test/", "https://two.test/"}));
}

// --- addresses that are not web addresses ---------------------------------------------------------

struct RefusedCase {
    const char* label;
    const char* address;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.label;
}

class WebSitesRefusedTest : public WebSitesTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(WebSitesRefusedTest, IsNeverOpened) {
    PutIni(Configured(GetParam().address, GetParam().address, "korvane.example"));
    OpenProductWebSite();
    OpenMakerWebSite();
    EXPECT_TRUE(m_opened.empty()) << m_opened.front();
}

INSTANTIATE_TEST_SUITE_P(NotWeb, WebSitesRefusedTest,
                         ::testing::Values(RefusedCase{"LocalFile", "file:///etc/passwd"},
                                           RefusedCase{"Script", "javascript:alert(document.cookie)"},
                                           RefusedCase{"Program", "/usr/bin/xterm"},
                                           RefusedCase{"Ftp", "ftp://files.test/"},
                                           RefusedCase{"NoScheme", "korvane.example"}),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                             return std::string(info.param.label);
                         });

} // namespace
