#include "platform/forms/DocumentWindow.h"

#include "platform/forms/Application.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {
const QByteArray kRaise = "raise\n";
const QByteArray kRaised = "raised\n";
const QByteArray kHello = "hello\n";
const QByteArray kHere = "here\n";

// A plain path is the file, whichever way it was written; a server's path stays as typed.
QString CanonicalPath(const std::string& path) {
    const QString text = QString::fromLocal8Bit(path).trimmed();
    const QFileInfo info(text);
    const QString canonical = info.exists() ? info.canonicalFilePath() : QString();
    return canonical.isEmpty() ? text : canonical;
}
} // namespace

TDocumentWindow::TDocumentWindow() = default;

TDocumentWindow::~TDocumentWindow() {
    Release();
}

QString TDocumentWindow::SocketName(const std::string& path) {
    QByteArray key = CanonicalPath(path).toUtf8();
#ifndef _WIN32
    // The name is a file in the shared temporary folder: each user has names of their own.
    key += '\n' + QByteArray::number(static_cast<qulonglong>(::getuid()));
#endif
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32);
    return QCoreApplication::applicationName() + QLatin1Char('-') + QString::fromLatin1(hash);
}

bool TDocumentWindow::Claim(const std::string& path, std::function<void()> raise) {
    Release();
    const QString name = SocketName(path);
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        // A name left by a process that ended without closing it answers nobody: take it over.
        if (AskHolderToRaise(path, 300))
            return false;
        QLocalServer::removeServer(name);
        if (!server->listen(name))
            return false;
    }
    m_raise = std::move(raise);
    connect(server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                if (!socket->canReadLine())
                    return;
                const QByteArray request = socket->readLine();
                if (request == kRaise) {
                    if (m_raise)
                        TApplication::GuardCall(m_raise);
                    socket->write(kRaised);
                    socket->flush();
                } else if (request == kHello) {
                    socket->write(kHere);
                    socket->flush();
                }
                socket->disconnectFromServer();
            });
        }
    });
    m_server = std::move(server);
    return true;
}

void TDocumentWindow::Release() {
    if (m_server)
        m_server->close();
    m_server.reset();
    m_raise = nullptr;
}

bool TDocumentWindow::AskHolderToRaise(const std::string& path, int timeoutMs) {
    return Ask(path, kRaise, kRaised, timeoutMs);
}

bool TDocumentWindow::HolderAnswers(const std::string& path, int timeoutMs) {
    // A connection alone proves nothing: the system accepts it for a process that hangs.
    return Ask(path, kHello, kHere, timeoutMs);
}

bool TDocumentWindow::HandOver(const std::string& path, const std::function<void()>& tell) {
    if (!HolderAnswers(path))
        return false;
    // Told first, so that the window raised after the box keeps the focus.
    if (tell)
        tell();
    AskHolderToRaise(path);
    return true;
}

bool TDocumentWindow::Ask(const std::string& path, const QByteArray& request, const QByteArray& reply,
                          int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(SocketName(path));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(request);
    socket.flush();
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readLine() == reply;
}
