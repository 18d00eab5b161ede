/*
 * Accepts connections on a free loopback port, gathers each socket's bytes until one whole request
 * has arrived, records it, and answers with the status and body set at that moment. A request may
 * come in several pieces, so the buffer kept per socket carries it from one readyRead to the next.
 * The caller's event loop has to run for this to happen.
 */
#include "support/TestHttpServer.h"

#include <QTcpSocket>

TTestHttpServer::TTestHttpServer()
{
    FServer.listen(QHostAddress::LocalHost, 0);
    connect(&FServer, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = FServer.nextPendingConnection())
            connect(s, &QTcpSocket::readyRead, this, [this, s] { Read(s); });
    });
}

QString TTestHttpServer::Site() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(FServer.serverPort());
}

QString TTestHttpServer::ClosedSite()
{
    // The probe closes when it goes out of scope, which frees the port it was just given.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
}

void TTestHttpServer::Read(QTcpSocket* s)
{
    QByteArray& buf = FBuffers[s];
    buf += s->readAll();
    const qsizetype headEnd = buf.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    TTestHttpRequest request;
    const QList<QByteArray> lines = buf.left(headEnd).split('\n');
    request.Line = lines.value(0).trimmed();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.Headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = request.Headers.value("content-length", "0").toLongLong();
    // With the head ending at 100 and a length of 20, 124 bytes are needed.
    if (buf.size() < headEnd + 4 + length)
        return;  // the rest of the body is still on its way
    request.Body = buf.mid(headEnd + 4, length);
    buf.clear();
    RequestLines << request.Line;
    Requests << request;
    if (OnRequest)
        OnRequest();
    if (Silent)
        return;
    s->write("HTTP/1.1 " + QByteArray::number(Status) + " X\r\nContent-Length: " + QByteArray::number(Body.size())
             + "\r\nConnection: close\r\n\r\n" + Body);
    s->disconnectFromHost();
}
