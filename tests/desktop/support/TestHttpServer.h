// A web server of the test on 127.0.0.1: answers every request with one status and body,
// and keeps each request it was sent.
#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

struct TTestHttpRequest {
    QByteArray Line;                        // "POST /report_exception.php HTTP/1.1"
    QHash<QByteArray, QByteArray> Headers;  // names in lower case
    QByteArray Body;
};

class TTestHttpServer : public QObject {
public:
    int Status = 200;
    QByteArray Body;
    bool Silent = false;  // reads and never answers
    QList<QByteArray> RequestLines;
    QList<TTestHttpRequest> Requests;
    // Run when a whole request has come, before it is answered.
    std::function<void()> OnRequest;

    TTestHttpServer();
    // "http://127.0.0.1:<port>"
    QString Site() const;
    // The site of a port on which nothing listens.
    static QString ClosedSite();

private:
    void Read(QTcpSocket* s);
    QTcpServer FServer;
    QHash<QTcpSocket*, QByteArray> FBuffers;
};
