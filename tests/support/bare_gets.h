// Benchmarks' baseline for the REST client: plain QNetworkAccessManager GETs.
#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace vudar::testing {

// `count` GETs of `url`, each started when the previous one ends, carrying the headers the
// client sends for a session with this token and device: the same request on the wire, so the
// server's share is equal and the difference is the client's own work (its request id is
// generated, this one fixed). `answer` gets each body; a failed request ends the process.
inline void bareGets(QNetworkAccessManager &manager, const QUrl &url, int count, const QByteArray &token,
                     const QByteArray &deviceId, const std::function<void(const QByteArray &)> &answer = {})
{
    QEventLoop loop;
    int left = count;
    std::function<void()> next = [&] {
        QNetworkRequest request(url);
        request.setRawHeader("Accept", "application/json");
        request.setRawHeader("Authorization", "Bearer " + token);
        request.setRawHeader("X-Workspace-Id", "1");
        request.setRawHeader("X-Device-Id", deviceId);
        request.setRawHeader("X-Request-Id", "00000000-0000-4000-8000-000000000000");
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *reply = manager.get(request);
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
            const QByteArray body = reply->readAll();
            if (reply->error() != QNetworkReply::NoError || body.isEmpty()) {
                std::fprintf(stderr, "bare request failed\n");
                std::exit(1);
            }
            if (answer)
                answer(body);
            reply->deleteLater();
            if (--left == 0)
                loop.quit();
            else
                next();
        });
    };
    next();
    loop.exec();
}

} // namespace vudar::testing
