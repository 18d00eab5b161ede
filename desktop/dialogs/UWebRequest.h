// One request to the web site, waited for on the GUI thread: a time limit, no automatic
// redirect, and only https or plain http to a loopback address.
#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>

struct TWebReply {
    bool Ok = false;    // transferred, and the server answered 200
    int Status = 0;     // HTTP status, 0 when none came
    QByteArray Body;
    QString Error;      // why it is not Ok
};

// Whether a request to the URL is allowed at all.
bool IsAllowedRequestUrl(const QUrl& url);
// GET. User input is held back while waiting; windows still repaint.
TWebReply WebGet(const QUrl& url, int timeoutMs);
// POST of a body of that content type, under the same rules.
TWebReply WebPost(const QUrl& url, const QByteArray& contentType, const QByteArray& body, int timeoutMs);
