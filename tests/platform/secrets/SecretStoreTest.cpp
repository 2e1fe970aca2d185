// The secret store where no secret service answers: the program must neither wait for one nor
// lose the password the user typed for this run.

#include "platform/secrets/SecretStore.h"

#include <QCoreApplication>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

TEST(SecretStore, WithoutASecretServiceASecretIsKeptForTheRunOnly) {
    EXPECT_FALSE(DesktopSecretStoreAvailable());
    EXPECT_EQ(ReadSecret("database-password"), std::nullopt);
    EXPECT_FALSE(WriteSecret("database-password", "s3cret")) << "nothing outlives the run";
    EXPECT_EQ(ReadSecret("database-password"), "s3cret");
    EXPECT_FALSE(WriteSecret("database-password", ""));
    EXPECT_EQ(ReadSecret("database-password"), "");
}

} // namespace

int main(int argc, char** argv) {
    // A bus address where nothing listens: the session bus is missing.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kj-test-bus", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
