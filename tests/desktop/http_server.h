#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QTcpServer>

// A small HTTP/1.1 server for the tests, on 127.0.0.1 only. Each path answers
// as told; every request is recorded with its headers.
class TestHttpServer : public QTcpServer {
    Q_OBJECT

public:
    struct Response {
        int status = 200;
        QByteArray reason = "OK";
        QByteArray body;
        bool sendLength = true;  // without it the body ends when the connection closes
    };
    struct Request {
        QByteArray path;
        QHash<QByteArray, QByteArray> headers;  // names in lower case
    };

    explicit TestHttpServer(QObject* parent = nullptr);
    bool start();
    QString baseUrl() const;

    void answer(const QByteArray& path, const Response& response) { routes_[path] = response; }
    QList<Request> requests;

private:
    void serve(QTcpSocket* socket);
    QHash<QByteArray, Response> routes_;
};
