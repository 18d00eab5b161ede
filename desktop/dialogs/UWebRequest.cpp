/*
 * Sends one GET or POST and returns only when it has finished, failed or timed out. WebGet and
 * WebPost differ just in the function they hand to Request, which checks the address, waits in a
 * local event loop and turns the outcome into a TWebReply.
 */
#include "desktop/dialogs/UWebRequest.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <functional>

bool IsAllowedRequestUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Only a literal address parses here; any other host name gives a null address and is refused
    // without a lookup.
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

namespace {
// Sends the request and waits for its answer.
TWebReply Request(const QUrl& url, int timeoutMs,
                  const std::function<QNetworkReply*(QNetworkAccessManager&, QNetworkRequest&)>& send)
{
    TWebReply result;
    if (!IsAllowedRequestUrl(url)) {
        result.Error = QStringLiteral("Requests go only to https addresses: ") + url.toString();
        return result;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // Redirects are not followed, so the address checked above is the one contacted; a 301 ends as
    // a status error.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = send(manager, request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The transfer timeout counts from the last byte; this one bounds the whole request.
    QTimer::singleShot(timeoutMs, reply, [reply] { reply->abort(); });
    // If the reply had already finished, its signal would not come again and the loop would never
    // quit. User input is held back during the wait, while timers and network events still run.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    result.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->isOpen())
        result.Body = reply->readAll();
    // Both timeouts end as a cancelled operation, so that is tested first. Status 0 means no HTTP
    // answer came, and the network error explains why; a 404 also sets an error but is reported by
    // its status.
    if (reply->error() == QNetworkReply::OperationCanceledError)
        result.Error = QStringLiteral("No answer within %1 ms").arg(timeoutMs);
    else if (reply->error() != QNetworkReply::NoError && result.Status == 0)
        result.Error = reply->errorString();
    else if (result.Status != 200)
        result.Error = QStringLiteral("The server answered with status %1").arg(result.Status);
    else
        result.Ok = true;
    reply->deleteLater();
    return result;
}
}  // namespace

TWebReply WebGet(const QUrl& url, int timeoutMs)
{
    return Request(url, timeoutMs, [](QNetworkAccessManager& m, QNetworkRequest& r) { return m.get(r); });
}

TWebReply WebPost(const QUrl& url, const QByteArray& contentType, const QByteArray& body, int timeoutMs)
{
    return Request(url, timeoutMs, [&](QNetworkAccessManager& m, QNetworkRequest& r) {
        r.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        return m.post(r, body);
    });
}
