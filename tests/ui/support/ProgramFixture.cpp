#include "ProgramFixture.h"

#include "platform/core/SysUtils.h"
#include "platform/forms/Application.h"
#include "platform/forms/DBGrid.h"
#include "platform/ini/IniFile.h"
#include "settings/FrmSettings.h"
#include "store/WineDM.h"
#include "ui/MainUnit.h"
#include "ui/WineFrm.h"
#include "ui/frmKVAboutUnit.h"

#include <QApplication>
#include <QCoreApplication>

namespace fs = std::filesystem;

std::string SettingsFile() {
    return TFrmSettings::FileName();
}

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

std::vector<std::string> ProgramTest::GridNames() {
    auto* model = MainFrm->WinesDBGrid->model();
    std::vector<std::string> names;
    for (int row = 0; row < model->rowCount(); ++row)
        names.push_back(Trim(model->data(model->index(row, 0)).toString().toStdString()));
    return names;
}
