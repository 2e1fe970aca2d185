#pragma once

#include <string>

/// Base of forms and data modules: a run-time Name unique among the live ones, compared ignoring
/// case. A component created while its design name is taken gets "%s_%d" with the first free
/// number from 1.
class TComponent {
public:
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const std::string& Name() const { return m_name; }

protected:
    TComponent() = default;
    /// Claims a unique run-time name built from `designName`.
    void SetDesignName(const std::string& designName);

private:
    std::string m_name;
};

/// The name a component created now from `designName` would get.
std::string UniqueComponentName(const std::string& designName);
