#include "platform/ini/IniFile.h"

#include "platform/core/Exceptions.h"
#include "tests/support/TextFiles.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

#ifndef _WIN32
// Permission checks do not bind root, so the cases that need them drop to "nobody" while the
// file is written.
class AsOtherUser {
public:
    AsOtherUser() : m_wasRoot(::geteuid() == 0) {
        if (m_wasRoot && ::seteuid(65534) != 0)
            ADD_FAILURE() << "seteuid failed";
    }
    ~AsOtherUser() {
        if (m_wasRoot && ::seteuid(0) != 0)
            std::abort();
    }

private:
    bool m_wasRoot;
};
#endif

// A new folder of its own for each case.
fs::path NewTestFolder() {
    static std::mt19937_64 random{std::random_device{}()};
    for (;;) {
        fs::path dir = fs::temp_directory_path() / ("initest." + std::to_string(random() % 1000000000));
        if (fs::create_directory(dir))
            return dir;
    }
}

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = NewTestFolder();
        fs::permissions(m_dir, fs::perms(0755)); // traversable by the other user
        m_path = (m_dir / "Test.INI").string();
    }
    void TearDown() override {
        fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add);
        if (fs::exists(m_path))
            fs::permissions(m_path, fs::perms::owner_write, fs::perm_options::add);
        fs::remove_all(m_dir);
    }

    void Put(const std::string& content) { WriteTextFile(m_path, content); }
    std::string Content() const { return ReadTextFile(m_path); }
    size_t FilesInFolder() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()));
    }
    // The folder's file names, for the message of a failed count.
    std::string Names() const {
        std::string names;
        for (const auto& e : fs::directory_iterator(m_dir))
            names += e.path().filename().string() + " ";
        return names;
    }
    // Runs a write and expects the documented failure with no temporary file left behind.
    void ExpectWriteRefused() {
        TIniFile ini(m_path);
        try {
            ini.WriteString("MainFrm", "Top", "5");
            ADD_FAILURE() << "the write went through";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Unable to write to " + m_path);
        }
        EXPECT_EQ(FilesInFolder(), 1u) << "a temporary file was left behind: " << Names();
    }

    fs::path m_dir;
    std::string m_path;
};

// ---- reading ----

enum class Kind { String, Integer, Bool };

struct ReadCase {
    const char* name;
    const char* file; // nullptr: no file
    Kind kind;
    const char* section;
    const char* key;
    std::string def;  // integers and Booleans as decimal text
    std::string want; // likewise
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class IniReadTest : public IniFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(IniReadTest, ReadsValueOrDefault) {
    const ReadCase& c = GetParam();
    if (c.file)
        Put(c.file);
    TIniFile ini(m_path);
    std::string got;
    switch (c.kind) {
    case Kind::String:
        got = ini.ReadString(c.section, c.key, c.def);
        break;
    case Kind::Integer:
        got = std::to_string(ini.ReadInteger(c.section, c.key, std::stoi(c.def)));
        break;
    case Kind::Bool:
        got = ini.ReadBool(c.section, c.key, c.def == "1") ? "1" : "0";
        break;
    }
    EXPECT_EQ(got, c.want);
}

const std::string kLong = "[S]\nText=" + std::string(3000, 'a') + "\n";
// A two-byte character straddling the limit is dropped whole, not cut in half.
const std::string kLongUtf8 = "[S]\nText=" + std::string(2046, 'a') + "\xC3\xA9" + "tail\n";
// 8-bit code page bytes are no UTF-8: cut at the limit, not stepped back over to nothing.
const std::string kLongEightBit = "[S]\nText=" + std::string(2100, '\xB0') + "\n";
const std::string kLongEightBitMixed = "[S]\nText=" + std::string(2045, 'a') + "\x92\x92\x92\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, IniReadTest,
    ::testing::Values(
        ReadCase{"MissingFile", nullptr, Kind::String, "S", "K", "dflt", "dflt"},
        ReadCase{"MissingFileInteger", nullptr, Kind::Integer, "MainFrm", "Top", "-1", "-1"},
        ReadCase{"MissingSection", "[Other]\nK=v\n", Kind::String, "S", "K", "dflt", "dflt"},
        ReadCase{"MissingKey", "[S]\nOther=v\n", Kind::Integer, "S", "K", "8", "8"},
        ReadCase{"KeyOfLaterSectionNotSeen", "[S]\n[T]\nK=3\n", Kind::Integer, "S", "K", "7", "7"},
        ReadCase{"Hex", "[S]\nK=0x1F\n", Kind::Integer, "S", "K", "0", "31"},
        ReadCase{"HexUpperPrefix", "[S]\nK=0XfF\n", Kind::Integer, "S", "K", "0", "255"},
        ReadCase{"HexPrefixAlone", "[S]\nK=0x\n", Kind::Integer, "S", "K", "4", "4"},
        ReadCase{"TrailingLetters", "[S]\nK=12px\n", Kind::Integer, "S", "K", "4", "4"},
        ReadCase{"Negative", "[S]\nK=-1\n", Kind::Integer, "S", "K", "4", "-1"},
        ReadCase{"PlusSign", "[S]\nK=+5\n", Kind::Integer, "S", "K", "4", "4"},
        ReadCase{"OutOfRange", "[S]\nK=99999999999\n", Kind::Integer, "S", "K", "4", "4"},
        ReadCase{"BoolFive", "[MainFrm]\nInitMax=5\n", Kind::Bool, "MainFrm", "InitMax", "0", "1"},
        ReadCase{"BoolWordYes", "[MainFrm]\nInitMax=yes\n", Kind::Bool, "MainFrm", "InitMax", "0", "0"},
        ReadCase{"BoolZeroOverDefaultTrue", "[S]\nK=0\n", Kind::Bool, "S", "K", "1", "0"},
        ReadCase{"EmptyValueIsNotDefault", "[S]\nText=\n", Kind::String, "S", "Text", "dflt", ""},
        ReadCase{"EmptyValueInteger", "[S]\nK=\n", Kind::Integer, "S", "K", "9", "9"},
        ReadCase{"LongValueCut", kLong.c_str(), Kind::String, "S", "Text", "", std::string(2047, 'a')},
        ReadCase{"LongValueCutOnCharacter", kLongUtf8.c_str(), Kind::String, "S", "Text", "",
                 std::string(2046, 'a')},
        ReadCase{"LongEightBitValueCut", kLongEightBit.c_str(), Kind::String, "S", "Text", "",
                 std::string(2047, '\xB0')},
        ReadCase{"LongEightBitValueKeepsLettersBeforeTheCut", kLongEightBitMixed.c_str(), Kind::String, "S",
                 "Text", "", std::string(2045, 'a') + "\x92\x92"},
        ReadCase{"OtherCase", "[mainfrm]\nTOP=12\n", Kind::Integer, "MainFrm", "Top", "-1", "12"},
        ReadCase{"SpacesAroundEquals", "[S]\n  Left  =  12  \n", Kind::Integer, "S", "Left", "-1", "12"},
        ReadCase{"SpacesAroundString", "[ S ]\nText =  a  b \t\n", Kind::String, "S", "Text", "", "a  b"},
        ReadCase{"CommentIsNoKey", "[S]\n;K=3\n", Kind::Integer, "S", "K", "7", "7"},
        ReadCase{"CrLfLines", "[S]\r\nText=v\r\n", Kind::String, "S", "Text", "", "v"},
        ReadCase{"EightBitBytes", "[S]\nText=C:\\Vins\\Ch\xE2teau.fdb\n", Kind::String, "S", "Text", "",
                 "C:\\Vins\\Ch\xE2teau.fdb"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniFileTest, EachReadSeesTheFileAsItIsNow) {
    TIniFile ini(m_path);
    Put("[S]\nK=1\n");
    EXPECT_EQ(ini.ReadInteger("S", "K", 0), 1);
    Put("[S]\nK=2\n");
    EXPECT_EQ(ini.ReadInteger("S", "K", 0), 2);
}

// ---- writing ----

struct WriteCase {
    const char* name;
    const char* before; // nullptr: no file
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class IniWriteTest : public IniFileTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(IniWriteTest, ChangesOnlyTheKey) {
    const WriteCase& c = GetParam();
    if (c.before)
        Put(c.before);
    TIniFile(m_path).WriteString(c.section, c.key, c.value);
    EXPECT_EQ(Content(), c.after);
    EXPECT_EQ(TIniFile(m_path).ReadString(c.section, c.key, "?"), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniWriteTest,
    ::testing::Values(
        WriteCase{"CreatesFile", nullptr, "MainFrm", "Top", "96", "[MainFrm]\nTop=96\n"},
        WriteCase{"NewSectionAtEnd", "[A]\nx=1\n", "B", "k", "v", "[A]\nx=1\n[B]\nk=v\n"},
        WriteCase{"NewSectionAfterUnterminatedLine", "[A]\nx=1", "B", "k", "v", "[A]\nx=1\n[B]\nk=v\n"},
        WriteCase{"NewKeyAtEndOfItsSection", "[A]\nx=1\n\n[B]\ny=2\n", "a", "z", "3",
                  "[A]\nx=1\nz=3\n\n[B]\ny=2\n"},
        WriteCase{"NewKeyInLastUnterminatedSection", "[A]\nx=1", "A", "z", "3", "[A]\nx=1\nz=3\n"},
        WriteCase{"ReplacesValueKeepsEverythingElse",
                  "; written by hand\n[a]\n TOP = 5 \nUnknown=keep me\n[Other]\nTop=9\n", "A", "top", "7",
                  "; written by hand\n[a]\nTOP=7\nUnknown=keep me\n[Other]\nTop=9\n"},
        WriteCase{"KeepsCrLf", "[A]\r\nx=1\r\n", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
        WriteCase{"ValueAsItStands", "", "DatabasePathEdit", "Text", "C:\\a;b=\"c\"#",
                  "[DatabasePathEdit]\nText=C:\\a;b=\"c\"#\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniFileTest, NumbersAndBooleansAsText) {
    TIniFile ini(m_path);
    ini.WriteInteger("S", "Top", -1);
    ini.WriteInteger("S", "Width", 820);
    ini.WriteBool("S", "InitMax", true);
    ini.WriteBool("S", "Checked", false);
    EXPECT_EQ(Content(), "[S]\nTop=-1\nWidth=820\nInitMax=1\nChecked=0\n");
}

// Blanks at the ends of a value, and quotes of its own, survive the trip through the file.
TEST_F(IniFileTest, EveryValueReadsBackAsWritten) {
    TIniFile ini(m_path);
    for (const std::string value : {"  /tmp/Wines.fdb ", "\"quoted\"", "\tx", "a \"b\" c", "\""}) {
        ini.WriteString("S", "Text", value);
        EXPECT_EQ(ini.ReadString("S", "Text", "?"), value);
    }
    ini.WriteString("S", "Text", " padded ");
    EXPECT_EQ(Content(), "[S]\nText=\" padded \"\n");
}

// A line break in a value must not end its line: what follows would pass for a section of its own
// and take the section's later keys with it. Each break is kept on the line as one blank.
struct LineBreakCase {
    const char* name;
    std::string value;
    std::string line; // the key's line in the file
    std::string read; // what reading gives back
};

void PrintTo(const LineBreakCase& c, std::ostream* os) {
    *os << c.name;
}

class IniLineBreakTest : public IniFileTest, public ::testing::WithParamInterface<LineBreakCase> {};

TEST_P(IniLineBreakTest, ValueStaysOnItsLine) {
    const LineBreakCase& c = GetParam();
    Put("[A]\nk=old\nlater=1\n[C]\nx=2\n");
    TIniFile ini(m_path);
    ini.WriteString("A", "k", c.value);
    EXPECT_EQ(Content(), "[A]\n" + c.line + "\nlater=1\n[C]\nx=2\n");
    EXPECT_EQ(ini.ReadString("A", "k", "?"), c.read);
    EXPECT_EQ(ini.ReadString("A", "later", "?"), "1");
    EXPECT_EQ(ini.ReadString("B", "later", "?"), "?");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniLineBreakTest,
    ::testing::Values(LineBreakCase{"LfBeforeSectionHeader", "v\n[B]", "k=v [B]", "v [B]"},
                      LineBreakCase{"CrLfIsOneBreak", "a\r\nb", "k=a b", "a b"},
                      LineBreakCase{"LoneCr", "a\rb", "k=a b", "a b"},
                      LineBreakCase{"KeyLineAfterBreak", "a\nlater=9", "k=a later=9", "a later=9"},
                      LineBreakCase{"TrailingBreakKeptAsBlank", "a\n", "k=\"a \"", "a "}),
    [](const auto& info) { return std::string(info.param.name); });

// The file the program keeps after a typical first run.
const char* const kExample =
    "[frmWine_1]\nTop=140\nLeft=260\nWidth=573\nHeight=623\nInitMax=0\n"
    "[frmWine]\nTop=44\nLeft=44\nWidth=573\nHeight=623\nInitMax=0\n"
    "[MainFrm]\nTop=96\nLeft=180\nWidth=820\nHeight=640\nInitMax=0\n"
    "[DatabasePathEdit]\nText=C:\\Duze Vidizod\\Wines.fdb\n"
    "[WineNotesMemo]\nHeight=126\nWidth=812\nFontSize=8\nFontName=Arial\n"
    "[MainPageControl]\nActivePageIndex=0\n"
    "[WinesDBGrid]\nColumnCount=9\nColumnWidth0=62\nColumnWidth1=59\nColumnWidth2=49\n"
    "ColumnWidth3=-1\nColumnWidth4=-1\nColumnWidth5=-1\nColumnWidth6=60\n"
    "ColumnWidth7=-1\nColumnWidth8=64\n"
    "[DisplayVineyardCheckBox]\nChecked=1\n[DisplayRegionCheckBox]\nChecked=1\n"
    "[DisplaySupplierCheckBox]\nChecked=0\n[DisplayColourCheckBox]\nChecked=0\n"
    "[DisplayPurchasedCheckBox]\nChecked=0\n[DisplayPriceCheckBox]\nChecked=1\n"
    "[DisplayVintageCheckBox]\nChecked=0\n[DisplayRatingCheckBox]\nChecked=1\n";

TEST_F(IniFileTest, ExampleFileReadsAndWritesBackUnchanged) {
    struct Entry {
        std::string section, key, value;
    };
    std::vector<Entry> entries;
    std::istringstream lines(kExample);
    std::string line, section;
    while (std::getline(lines, line)) {
        if (line[0] == '[')
            section = line.substr(1, line.size() - 2);
        else
            entries.push_back({section, line.substr(0, line.find('=')), line.substr(line.find('=') + 1)});
    }
    ASSERT_EQ(entries.size(), 39u);

    Put(kExample);
    TIniFile ini(m_path);
    EXPECT_EQ(ini.ReadString("DatabasePathEdit", "Text", ""), "C:\\Duze Vidizod\\Wines.fdb");
    EXPECT_EQ(ini.ReadInteger("WinesDBGrid", "ColumnWidth3", 0), -1);
    EXPECT_TRUE(ini.ReadBool("DisplayRatingCheckBox", "Checked", false));
    // Writing back what was read leaves the file as it was...
    for (const auto& e : entries) {
        if (e.key == "Text" || e.key == "FontName")
            ini.WriteString(e.section, e.key, ini.ReadString(e.section, e.key, ""));
        else
            ini.WriteInteger(e.section, e.key, ini.ReadInteger(e.section, e.key, 12345));
    }
    EXPECT_EQ(Content(), kExample);
    // ...and writing the same keys into no file at all lays it out the same way.
    fs::remove(m_path);
    for (const auto& e : entries)
        ini.WriteString(e.section, e.key, e.value);
    EXPECT_EQ(Content(), kExample);
}

#ifndef _WIN32
// Modes, owners and symbolic links as POSIX has them.
TEST_F(IniFileTest, ReplacingKeepsModeAndLeavesNoTemporary) {
    Put("[S]\nK=1\n");
    fs::permissions(m_path, fs::perms(0640));
    TIniFile(m_path).WriteString("S", "K", "2");
    EXPECT_EQ(fs::status(m_path).permissions(), fs::perms(0640));
    EXPECT_EQ(FilesInFolder(), 1u) << Names();
}

TEST_F(IniFileTest, WritesThroughASymbolicLink) {
    const std::string real = (m_dir / "real.INI").string();
    std::ofstream(real) << "[S]\nK=1\n";
    fs::create_symlink(real, m_path);
    TIniFile(m_path).WriteString("S", "K", "2");
    EXPECT_TRUE(fs::is_symlink(m_path));
    EXPECT_EQ(TIniFile(real).ReadString("S", "K", ""), "2");
}

#endif

// Another program reading the settings file while it is written sees a whole text, the old one or
// the new one, and the file ends up with the new one.
TEST_F(IniFileTest, ReplaceWhileAnotherHandleReads) {
    Put("[S]\nK=1\n");
    std::ifstream reader(m_path, std::ios::binary);
    ASSERT_TRUE(reader);
    TIniFile(m_path).WriteString("S", "K", "2");
    EXPECT_EQ(Content(), "[S]\nK=2\n");
    EXPECT_EQ(FilesInFolder(), 1u) << Names();
    const std::string seen((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(seen == "[S]\nK=1\n" || seen == "[S]\nK=2\n") << seen;
}

#ifdef _WIN32
// On Windows a reader decides what others may do with the file meanwhile, and no file that is open
// can be renamed over, whatever its reader shares. A reader that lets others write has the file
// rewritten in place; one that does not makes the write fail, with the file untouched and no
// temporary file left.
struct ShareCase {
    const char* Name;
    DWORD Share;
    bool Written;
};

class IniFileShareTest : public IniFileTest, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(IniFileShareTest, WriteWhileOpenForReading) {
    const ShareCase& c = GetParam();
    Put("[MainFrm]\nTop=1\nLeft=2\n");
    struct Reader {
        HANDLE h;
        ~Reader() {
            if (h != INVALID_HANDLE_VALUE)
                ::CloseHandle(h);
        }
    } reader{::CreateFileA(m_path.c_str(), GENERIC_READ, c.Share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr)};
    ASSERT_NE(reader.h, INVALID_HANDLE_VALUE);
    if (c.Written) {
        TIniFile(m_path).WriteString("MainFrm", "Top", "12345");
        EXPECT_EQ(Content(), "[MainFrm]\nTop=12345\nLeft=2\n");
        EXPECT_EQ(FilesInFolder(), 1u) << Names();
    } else {
        ExpectWriteRefused();
        EXPECT_EQ(Content(), "[MainFrm]\nTop=1\nLeft=2\n");
    }
    char buf[64];
    DWORD n = 0;
    EXPECT_TRUE(::ReadFile(reader.h, buf, sizeof buf, &n, nullptr));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniFileShareTest,
    ::testing::Values(ShareCase{"SharesEverything", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                true},
                      ShareCase{"SharesWriting", FILE_SHARE_READ | FILE_SHARE_WRITE, true},
                      ShareCase{"SharesDeletingOnly", FILE_SHARE_READ | FILE_SHARE_DELETE, false},
                      ShareCase{"SharesReadingOnly", FILE_SHARE_READ, false}),
    [](const auto& info) { return std::string(info.param.Name); });
#endif

// ---- writes that cannot be done ----

TEST_F(IniFileTest, ReadOnlyFileIsRefused) {
    Put("[MainFrm]\nTop=1\n");
    fs::permissions(m_path, fs::perms(0444));
    ExpectWriteRefused();
    EXPECT_EQ(Content(), "[MainFrm]\nTop=1\n");
}

#ifndef _WIN32
// Folder modes, another user and file size limits as POSIX has them.
TEST_F(IniFileTest, ReadOnlyFileInReadOnlyFolderIsRefused) {
    Put("[MainFrm]\nTop=1\n");
    fs::permissions(m_path, fs::perms(0444));
    fs::permissions(m_dir, fs::perms(0555));
    {
        AsOtherUser other;
        ExpectWriteRefused();
    }
    EXPECT_EQ(Content(), "[MainFrm]\nTop=1\n");
}

// A folder that takes no new files (an installed program's) with a settings file its user may
// write: the file is rewritten where it is, to exactly the new text.
struct InPlaceCase {
    const char* Name;
    std::string Before;
    std::string Key;
    std::string Value;
    std::string After;
};

class IniFileInPlaceTest : public IniFileTest, public ::testing::WithParamInterface<InPlaceCase> {};

TEST_P(IniFileInPlaceTest, WritableFileInReadOnlyFolderIsRewrittenInPlace) {
    const InPlaceCase& c = GetParam();
    Put(c.Before);
    fs::permissions(m_path, fs::perms(0666));
    fs::permissions(m_dir, fs::perms(0555));
    {
        AsOtherUser other;
        TIniFile(m_path).WriteString("MainFrm", c.Key, c.Value);
    }
    EXPECT_EQ(Content(), c.After);
    EXPECT_EQ(FilesInFolder(), 1u) << Names();
}

INSTANTIATE_TEST_SUITE_P(Cases, IniFileInPlaceTest,
                         ::testing::Values(InPlaceCase{"Longer", "[MainFrm]\nTop=1\nLeft=2\n", "Top", "12345",
                                                       "[MainFrm]\nTop=12345\nLeft=2\n"},
                                           InPlaceCase{"Shorter", "[MainFrm]\nTop=12345\nLeft=2\n", "Top",
                                                       "1", "[MainFrm]\nTop=1\nLeft=2\n"},
                                           InPlaceCase{"NewKey", "[MainFrm]\nTop=1\n", "InitMax", "0",
                                                       "[MainFrm]\nTop=1\nInitMax=0\n"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(IniFileTest, DiskFullDuringInPlaceRewriteKeepsPreviousText) {
    const std::string before = "[MainFrm]\nTop=1\nLeft=2\n";
    Put(before);
    fs::permissions(m_path, fs::perms(0666));
    fs::permissions(m_dir, fs::perms(0555));
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool raised = false;
    {
        AsOtherUser other;
        try {
            TIniFile(m_path).WriteString("MainFrm", "Top", std::string(200, 'x'));
        } catch (const Exception& e) {
            raised = e.Message() == "Unable to write to " + m_path;
        }
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(raised);
    EXPECT_EQ(Content(), before);
}

TEST_F(IniFileTest, FileThatCannotBeReadIsNotOverwritten) {
    Put("[MainFrm]\nTop=1\nKeep=this\n");
    fs::permissions(m_path, fs::perms(0222));
    fs::permissions(m_dir, fs::perms(0777));
    {
        AsOtherUser other;
        ExpectWriteRefused();
    }
    fs::permissions(m_path, fs::perms(0644));
    EXPECT_EQ(Content(), "[MainFrm]\nTop=1\nKeep=this\n");
}

TEST_F(IniFileTest, DiskFullMidWriteKeepsPreviousFile) {
    const std::string before = "[MainFrm]\nTop=1\n";
    Put(before);
    // A file-size limit makes the write of the new content fail part-way, as a full disk would.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    TIniFile ini(m_path);
    bool raised = false;
    try {
        ini.WriteString("DatabasePathEdit", "Text", std::string(200, 'x'));
    } catch (const Exception& e) {
        raised = e.Message() == "Unable to write to " + m_path;
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(raised);
    EXPECT_EQ(Content(), before);
    EXPECT_EQ(FilesInFolder(), 1u) << Names();
}

#endif

TEST_F(IniFileTest, ErrorNamesTheFullPath) {
    const fs::path cwd = fs::current_path();
    fs::current_path(m_dir);
    std::string message;
    try {
        TIniFile("./no/such/folder/../Test.INI").WriteString("S", "K", "v");
    } catch (const Exception& e) {
        message = e.Message();
    }
    fs::current_path(cwd);
    EXPECT_EQ(message, "Unable to write to " + (m_dir / "no" / "such" / "Test.INI").string());
}

} // namespace
