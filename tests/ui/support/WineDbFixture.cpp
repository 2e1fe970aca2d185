#include "WineDbFixture.h"

#include "DbQuery.h"

#include "platform/core/SysUtils.h"
#include "platform/db/FbClient.h"
#include "platform/db/IBDatabase.h"
#include "platform/forms/Application.h"
#include "platform/ini/IniFile.h"
#include "store/WineDM.h"
#include "store/WinesSchema.h"
#include "ui/MainUnit.h"
#include "ui/WineFrm.h"
#include "ui/frmKVAboutUnit.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
FbClient& Client() { return FbClient::Load(TIBDatabase::ClientLibraryName()); }

std::string IdOf(size_t i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "{00000000-0000-4000-8000-%012zu}", i + 1);
    return buf;
}
} // namespace

WineDbFile::WineDbFile(const std::vector<SeedWine>& wines, const std::string& extraDdl) {
    char tmpl[] = "/tmp/kjuiXXXXXX";
    m_dir = ::mkdtemp(tmpl);
    m_path = (m_dir / "Wines.fdb").string();
    auto att = FbAttachment::Create(Client(), m_path, "SYSDBA", "");
    {
        FbTransaction tra(*att);
        att->Execute(tra, CreateWinesTableSql());
        if (!extraDdl.empty())
            att->Execute(tra, extraDdl);
        tra.Commit();
    }
    {
        FbTransaction tra(*att);
        FbStatement insert(*att, tra,
                           "INSERT INTO WINES (ID, WINE, COLOUR, NOTES, VINEYARD, PURCHASED) VALUES (?, ?, ?, ?, ?, ?)");
        for (size_t i = 0; i < wines.size(); ++i) {
            const SeedWine& w = wines[i];
            insert.SetText(0, IdOf(i));
            auto text = [&](int index, const std::string& value) {
                value.empty() ? insert.SetNull(index) : insert.SetText(index, value);
            };
            text(1, w.Wine);
            text(2, w.Colour);
            if (w.Notes.empty())
                insert.SetNull(3);
            else
                insert.SetBlob(3, tra, w.Notes);
            text(4, w.Vineyard);
            if (w.Purchased)
                insert.SetDate(5, static_cast<int>(*w.Purchased));
            else
                insert.SetNull(5);
            insert.Execute(tra);
        }
        tra.Commit();
    }
    att->Detach();
}

WineDbFile::~WineDbFile() {
    std::error_code ec;
    fs::remove_all(m_dir, ec);
}

std::vector<std::string> WineDbFile::Query(const std::string& select) const { return QueryRows(m_path, select); }

std::string SettingsFile() { return ChangeFileExt(ExecutablePath(), ".INI"); }

void RemoveSettingsFile() {
    std::error_code ec;
    fs::remove(SettingsFile(), ec);
}

void WriteSetting(const std::string& section, const std::string& key, const std::string& value) {
    TIniFile(SettingsFile()).WriteString(section, key, value);
}

StartedProgram::StartedProgram() {
    Application->CreateForm(MainFrm);
    Application->CreateForm(WineDataModule);
    Application->CreateForm(frmWine);
    Application->CreateForm(frmKVAbout);
    MainFrm->Show();
    ProcessEvents();
}

StartedProgram::~StartedProgram() {
    if (!m_done)
        Exit();
}

void StartedProgram::Exit() {
    m_done = true;
    MainFrm->Close();
    ProcessEvents();
    Application->DestroyComponents();
    MainFrm = nullptr;
    WineDataModule = nullptr;
    frmWine = nullptr;
    frmKVAbout = nullptr;
}

void StartedProgram::ProcessEvents() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void ProgramTest::SetUp() {
    RemoveSettingsFile();
    NewApplication();
}

void ProgramTest::TearDown() {
    m_program.reset();
    m_app.reset();
    std::error_code ec;
    fs::permissions(SettingsFile(), fs::perms(0644), ec);
    RemoveSettingsFile();
}

void ProgramTest::NewApplication() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    m_app.reset();
    m_app = std::make_unique<TApplication>(argc, argv);
}

void ProgramTest::Start(const std::string& path) {
    WriteSetting("DatabasePathEdit", "Text", path);
    m_program = std::make_unique<StartedProgram>();
}
