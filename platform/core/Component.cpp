#include "platform/core/Component.h"

#include "platform/core/SysUtils.h"

#include <algorithm>
#include <vector>

namespace {
std::vector<const std::string*>& LiveNames() {
    static std::vector<const std::string*> names;
    return names;
}

bool Taken(const std::string& name) {
    const auto& live = LiveNames();
    return std::any_of(live.begin(), live.end(), [&](const std::string* n) { return SameText(*n, name); });
}
} // namespace

std::string UniqueComponentName(const std::string& designName) {
    if (!Taken(designName))
        return designName;
    for (int i = 1;; ++i) {
        std::string candidate = designName + "_" + std::to_string(i);
        if (!Taken(candidate))
            return candidate;
    }
}

void TComponent::SetDesignName(const std::string& designName) {
    auto& live = LiveNames();
    live.erase(std::remove(live.begin(), live.end(), &m_name), live.end());
    m_name = UniqueComponentName(designName);
    live.push_back(&m_name);
}

TComponent::~TComponent() {
    auto& live = LiveNames();
    live.erase(std::remove(live.begin(), live.end(), &m_name), live.end());
}
