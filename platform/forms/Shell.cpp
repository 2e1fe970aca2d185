#include "platform/forms/Shell.h"

#include "platform/core/SysUtils.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
TShellOpenHook& Hook() {
    static TShellOpenHook hook;
    return hook;
}

bool IsWebAddress(const std::string& url) {
    const std::string lower = LowerCaseAscii(Trim(url));
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}
} // namespace

void ShellOpenURL(const std::string& url) {
    if (!IsWebAddress(url))
        return;
    if (Hook()) {
        Hook()(url);
        return;
    }
    // The desktop's opener runs detached, so this returns at once; its outcome is not reported.
    QDesktopServices::openUrl(QUrl(QString::fromLocal8Bit(Trim(url))));
}

TShellOpenHook SetShellOpenHook(TShellOpenHook hook) {
    TShellOpenHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}
