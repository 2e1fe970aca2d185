// The journal's entry: creates the start-up objects in their fixed order, runs the message loop,
// and lets the application object tear them down in reverse.

#include "platform/db/IBDatabase.h"
#include "platform/forms/Application.h"
#include "store/WineDM.h"
#include "ui/Artwork.h"
#include "ui/MainUnit.h"
#include "ui/WineFrm.h"
#include "ui/frmKVAboutUnit.h"

#include <QApplication>


int main(int argc, char** argv) {
    TApplication app(argc, argv);
    QApplication::setWindowIcon(ApplicationIcon());
#ifdef KJ_CLIENT_LIBRARY
    // A build for tests names a client library that is not there.
    TIBDatabase::SetClientLibraryName(KJ_CLIENT_LIBRARY);
#endif
    return app.RunGuarded([] {
        Application->Initialize();
        Application->CreateForm(MainFrm);
        Application->CreateForm(WineDataModule);
        Application->CreateForm(frmWine);
        Application->CreateForm(frmKVAbout);
        Application->Run();
    });
}
