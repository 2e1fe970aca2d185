#include "ui/ServerLogin.h"

#include "platform/forms/Edit.h"
#include "platform/forms/LoginDialog.h"
#include "platform/secrets/SecretStore.h"
#include "store/WineDM.h"

#include <QGuiApplication>

bool ConnectWithLogin(TWineDataModule& dataModule, const std::string& path, TEdit* userNameEdit,
                      TEdit* passwordEdit) {
    const bool canRemember = DesktopSecretStoreAvailable();
    std::string user = userNameEdit->Text();
    // The password just refused is not offered again.
    std::string password;
    while (dataModule.LoginRefused()) {
        bool remember = false;
        if (!LoginDialog(path, user, password, canRemember ? &remember : nullptr))
            return false;
        userNameEdit->SetText(user);
        dataModule.SetLogin(user, password);
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const bool connected = dataModule.Connect(path);
        QGuiApplication::restoreOverrideCursor();
        if (connected) {
            if (remember)
                passwordEdit->SetText(password);
            return true;
        }
        password.clear();
    }
    return false;
}
