// The login dialog: what it shows, and what OK, Enter and Cancel hand back.

#include "platform/forms/LoginDialog.h"

#include "platform/forms/Button.h"
#include "platform/forms/CheckBox.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Label.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct LoginCase {
    const char* name;
    bool offerRemember;
    std::function<void(TLoginDialog&)> answer;
    bool accepted;
    bool remembered;
};

void PrintTo(const LoginCase& c, std::ostream* os) {
    *os << c.name;
}

class LoginDialogTest : public ::testing::TestWithParam<LoginCase> {};

TEST_P(LoginDialogTest, HandsBackWhatWasTyped) {
    const LoginCase& c = GetParam();
    std::string user = "SYSDBA", password = "old";
    bool remember = false;
    bool shownAsAsked = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<TLoginDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shownAsAsked = dialog->DatabaseNameLabel->Caption() == "db.example:/srv/Wines.fdb" &&
                       dialog->UserNameEdit->Text() == "SYSDBA" && dialog->PasswordEdit->Text() == "old" &&
                       dialog->PasswordEdit->echoMode() == QLineEdit::Password &&
                       dialog->RememberCheckBox->isVisibleTo(dialog) == c.offerRemember;
        dialog->UserNameEdit->SetText("cellar");
        dialog->PasswordEdit->SetText("s3cret");
        c.answer(*dialog);
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (auto* dialog = dynamic_cast<TForm*>(QApplication::activeModalWidget()))
            dialog->SetModalResult(mrCancel);
    });
    watchdog.start(10000);
    const bool accepted =
        LoginDialog("db.example:/srv/Wines.fdb", user, password, c.offerRemember ? &remember : nullptr);
    EXPECT_TRUE(shownAsAsked);
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(user, accepted ? "cellar" : "SYSDBA");
    EXPECT_EQ(password, accepted ? "s3cret" : "old");
    EXPECT_EQ(remember, c.remembered);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Answers, LoginDialogTest, ::testing::Values(
    LoginCase{"OkButton", false, [](TLoginDialog& d) { d.OKBtn->click(); }, true, false},
    LoginCase{"EnterInThePassword", false,
              [](TLoginDialog& d) { QTest::keyClick(d.PasswordEdit, Qt::Key_Return); }, true, false},
    LoginCase{"RememberTicked", true,
              [](TLoginDialog& d) { d.RememberCheckBox->SetChecked(true); d.OKBtn->click(); }, true, true},
    LoginCase{"RememberLeftClear", true, [](TLoginDialog& d) { d.OKBtn->click(); }, true, false},
    LoginCase{"CancelButton", true,
              [](TLoginDialog& d) { d.RememberCheckBox->SetChecked(true); d.CancelBtn->click(); }, false, false},
    LoginCase{"Escape", false, [](TLoginDialog& d) { QTest::keyClick(d.UserNameEdit, Qt::Key_Escape); }, false,
              false}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
