#include "platform/db/FbClient.h"

#include <firebird/Interface.h>
#include <map>
#include <mutex>

FbClient& FbClient::Load(const std::string& libraryName) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<FbClient>> loaded;
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = loaded[libraryName];
    if (!slot) {
        auto client = std::make_unique<FbClient>();
        client->Library = std::make_unique<TDynLib>(libraryName);
        using GetMaster = Firebird::IMaster* (*)();
        auto getMaster = reinterpret_cast<GetMaster>(client->Library->Symbol("fb_get_master_interface"));
        client->Master = getMaster();
        client->Util = client->Master->getUtilInterface();
        client->Provider = client->Master->getDispatcher();
        slot = std::move(client);
    }
    return *slot;
}
