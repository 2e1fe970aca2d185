#include "platform/secrets/SecretStore.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {
// A store that does not answer soon (no session bus, a locked keyring prompt nobody sees) counts
// as no store at all.
constexpr int kTimeoutMs = 3000;

QString Service() { return QCoreApplication::applicationName() + QStringLiteral("-database"); }

bool RunJob(QKeychain::Job& job) {
    job.setAutoDelete(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
    job.start();
    if (!finished)
        loop.exec();
    return finished && job.error() == QKeychain::NoError;
}
} // namespace

std::optional<std::string> ReadSecret(const std::string& key) {
    if (!QCoreApplication::instance())
        return std::nullopt;
    auto* job = new QKeychain::ReadPasswordJob(Service());
    job->setKey(QString::fromStdString(key));
    std::optional<std::string> result;
    if (RunJob(*job))
        result = job->textData().toLocal8Bit().toStdString();
    job->deleteLater();
    return result;
}

bool WriteSecret(const std::string& key, const std::string& value) {
    if (!QCoreApplication::instance())
        return false;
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
    bool ok = RunJob(*job);
    job->deleteLater();
    return ok;
}

bool SecretStoreAnswers() {
    if (!QCoreApplication::instance())
        return false;
    // A store that answers "nothing kept under this key" answers all the same.
    auto* job = new QKeychain::ReadPasswordJob(Service());
    job->setKey(QStringLiteral("store-probe"));
    const bool answers = RunJob(*job) || job->error() == QKeychain::EntryNotFound;
    job->deleteLater();
    return answers;
}
