#pragma once

#include <QByteArray>
#include <QObject>
#include <functional>
#include <memory>
#include <string>

class QLocalServer;

/// One window per document: the process whose window has a document open answers on a local
/// socket named after the document's path, so that another start on the same document can tell
/// the user where it is open and bring that window forward.
class TDocumentWindow : public QObject {
public:
    TDocumentWindow();
    ~TDocumentWindow() override;
    TDocumentWindow(const TDocumentWindow&) = delete;
    TDocumentWindow& operator=(const TDocumentWindow&) = delete;

    /// From now on this process answers for `path` (one document at a time; a new claim ends the
    /// old one): a start asking for it runs `raise`. False when another live process answers for
    /// it already.
    bool Claim(const std::string& path, std::function<void()> raise);
    /// Ends the claim, if any.
    void Release();

    /// True when another process answers for `path`; it has then been asked to raise its window.
    /// Waits at most `timeoutMs` for the answer.
    static bool AskHolderToRaise(const std::string& path, int timeoutMs = 1000);
    /// True when another live process answers for `path`; nothing is raised.
    static bool HolderAnswers(const std::string& path, int timeoutMs = 1000);
    /// A start on a document that another process has open: runs `tell` (which may show a box),
    /// then has that process raise its window, and is true. False, with nothing done, when no
    /// process answers for `path`.
    static bool HandOver(const std::string& path, const std::function<void()>& tell);

    /// The local socket's name for `path`: the same for every spelling of one file.
    static QString SocketName(const std::string& path);

private:
    static bool Ask(const std::string& path, const QByteArray& request, const QByteArray& reply,
                    int timeoutMs);
    std::unique_ptr<QLocalServer> m_server;
    std::function<void()> m_raise;
};
