#pragma once

#include "site_content.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>

#include <chrono>
#include <functional>

namespace demo {

// One client connection of the demo site: reads one request, answers it and
// closes. Large bodies go out as the socket drains, at a set rate if asked.
class SiteConnection : public QObject
{
public:
    struct Settings
    {
        SiteContent *content = nullptr;
        qint64 bytesPerSecond = 0;
        std::chrono::milliseconds listDelay {0};
    };

    SiteConnection(QSslSocket *socket, Settings settings, std::function<void(const QString &)> log);

private:
    enum class Phase { Request, Waiting, Body, Done };

    void readRequest();
    void respond(const QByteArray &method, const QByteArray &path, const QByteArray &range, const QByteArray &ifRange);
    void sendHead(int status, const QList<std::pair<QByteArray, QByteArray>> &headers, qint64 length);
    void pump();
    QByteArray nextPiece(qint64 max);
    void finish();

    QPointer<QSslSocket> m_socket;
    Settings m_settings;
    std::function<void(const QString &)> m_log;
    Phase m_phase = Phase::Request;
    QByteArray m_input;
    QByteArray m_head;
    QTimer m_timer;
    QString m_logLine;

    // The body: fixed bytes, or a range of a book made on the fly.
    Resource m_resource;
    qint64 m_position = 0;
    qint64 m_remaining = 0;
    bool m_throttled = false;
    qint64 m_allowance = 0;
};

} // namespace demo
