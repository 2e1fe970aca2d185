#pragma once

#include <string>

class TEdit;
class TWineDataModule;

/// After a connection that a server refused for its login: asks for a user name and password and
/// connects again, for as long as the server refuses and the user does not cancel. The name typed
/// goes to `userNameEdit`, kept with the settings; the password goes to `passwordEdit`, which is
/// kept in the secret store at shutdown, only when the user asks to remember it ("Remember" is
/// offered only where a secret store answers). True once connected.
bool ConnectWithLogin(TWineDataModule& dataModule, const std::string& path, TEdit* userNameEdit,
                      TEdit* passwordEdit);
