#include "platform/secrets/SecretStore.h"

#include <QCoreApplication>
#include <map>

#ifdef KJ_HAVE_QTKEYCHAIN
#include <QDBusConnection>
#include <QDBusMessage>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <qt6keychain/keychain.h>
#endif

namespace {
#ifdef KJ_HAVE_QTKEYCHAIN
// A store that does not answer soon (a locked keyring prompt nobody sees) counts as no store.
constexpr int kJobTimeoutMs = 3000;
// The bus daemon itself answers these questions; it is local and quick when it is there at all.
constexpr int kBusTimeoutMs = 500;

QString Service() {
    return QCoreApplication::applicationName() + QStringLiteral("-database");
}

bool RunJob(QKeychain::Job& job) {
    job.setAutoDelete(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(kJobTimeoutMs, &loop, &QEventLoop::quit);
    job.start();
    if (!finished)
        loop.exec();
    return finished && job.error() == QKeychain::NoError;
}

QStringList BusNames(QDBusConnection& bus, const char* method) {
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QLatin1String(method));
    const QDBusMessage reply = bus.call(call, QDBus::Block, kBusTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().toStringList();
}

// The names QtKeychain talks to: the Secret Service everywhere, KWallet's own in a KDE session.
bool SecretServiceOnBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QStringList wanted{QStringLiteral("org.freedesktop.secrets")};
    if (qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("KDE"), Qt::CaseInsensitive))
        wanted << QStringLiteral("org.kde.kwalletd5") << QStringLiteral("org.kde.kwalletd6");
    for (const char* method : {"ListNames", "ListActivatableNames"}) {
        const QStringList names = BusNames(bus, method);
        for (const QString& name : wanted)
            if (names.contains(name))
                return true;
    }
    return false;
}
#endif

// The real store: the desktop's when there is one; the run's memory always, so that a secret given
// in this run is there for the rest of it whatever the desktop does.
class TDesktopSecretStore : public ISecretStore {
public:
    std::optional<std::string> Read(const std::string& key) override {
        if (auto kept = m_run.find(key); kept != m_run.end())
            return kept->second;
#ifdef KJ_HAVE_QTKEYCHAIN
        if (QCoreApplication::instance() && DesktopSecretStoreAvailable()) {
            auto* job = new QKeychain::ReadPasswordJob(Service());
            job->setKey(QString::fromStdString(key));
            std::optional<std::string> result;
            if (RunJob(*job))
                result = job->textData().toLocal8Bit().toStdString();
            job->deleteLater();
            return result;
        }
#endif
        return std::nullopt;
    }

    bool Write(const std::string& key, const std::string& value) override {
        m_run[key] = value;
#ifdef KJ_HAVE_QTKEYCHAIN
        if (QCoreApplication::instance() && DesktopSecretStoreAvailable()) {
            QKeychain::Job* job;
            if (value.empty()) {
                auto* del = new QKeychain::DeletePasswordJob(Service());
                del->setKey(QString::fromStdString(key));
                job = del;
            } else {
                auto* write = new QKeychain::WritePasswordJob(Service());
                write->setKey(QString::fromStdString(key));
                write->setTextData(QString::fromLocal8Bit(value.c_str()));
                job = write;
            }
            const bool ok = RunJob(*job);
            job->deleteLater();
            return ok;
        }
#endif
        return false;
    }

private:
    std::map<std::string, std::string> m_run;
};

ISecretStore*& Installed() {
    static ISecretStore* store = nullptr;
    return store;
}
} // namespace

bool DesktopSecretStoreAvailable() {
#ifdef KJ_HAVE_QTKEYCHAIN
    static const bool available = SecretServiceOnBus();
    return available;
#else
    return false;
#endif
}

ISecretStore* SetSecretStore(ISecretStore* store) {
    ISecretStore* previous = Installed();
    Installed() = store;
    return previous;
}

ISecretStore& SecretStore() {
    static TDesktopSecretStore real;
    return Installed() ? *Installed() : real;
}

std::optional<std::string> ReadSecret(const std::string& key) {
    return SecretStore().Read(key);
}

bool WriteSecret(const std::string& key, const std::string& value) {
    return SecretStore().Write(key, value);
}
