// A small HTTP/1.1 server on 127.0.0.1 for the achievements tests: it reads
// each request whole, records it, and answers with what the test's handler
// returns (or, for a handler that declines, never answers). One request per
// connection; the replies go out in the order the handler releases them.
#pragma once
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <functional>
#include <optional>

struct FakeRequest {
    QByteArray method;
    QByteArray path;                       // with the query
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;

    // The form fields of the body, or of the query of a GET.
    QUrlQuery form() const
    {
        if (method == "GET") {
            const int q = path.indexOf('?');
            return QUrlQuery(q < 0 ? QString() : QString::fromUtf8(path.mid(q + 1)));
        }
        return QUrlQuery(QString::fromUtf8(body));
    }
};

struct FakeReply {
    FakeReply(int status = 200, QByteArray body = {}, QByteArray contentType = "application/json",
              QByteArray extraHeaders = {})
        : status(status),
          body(std::move(body)),
          contentType(std::move(contentType)),
          extraHeaders(std::move(extraHeaders))
    {
    }
    int status;
    QByteArray body;
    QByteArray contentType;
    // More header lines, each ending in "\r\n" (a redirect's Location).
    QByteArray extraHeaders;
};

class FakeHttpServer : public QObject {
public:
    // Returns the reply, or nothing to leave the request unanswered (the
    // test may answer it later with answer()).
    using Handler = std::function<std::optional<FakeReply>(const FakeRequest &)>;

    explicit FakeHttpServer(Handler handler) : handler(std::move(handler))
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection())
                accept(socket);
        });
    }

    quint16 port() const { return server.serverPort(); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    const QList<FakeRequest> &requests() const { return received; }
    // Requests to dorequest.php with the given "r" field.
    QList<FakeRequest> calls(const QString &api) const
    {
        QList<FakeRequest> found;
        for (const FakeRequest &r : received)
            if (r.path.startsWith("/dorequest.php") && r.form().queryItemValue("r") == api)
                found.append(r);
        return found;
    }
    int pendingCount() const { return static_cast<int>(waiting.size()); }
    // Answers the index-th request still waiting.
    void answer(int index, const FakeReply &reply)
    {
        QPointer<QTcpSocket> socket = waiting.takeAt(index);
        if (socket)
            send(socket, reply);
    }

private:
    void accept(QTcpSocket *socket)
    {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            QByteArray &buffer = buffers[socket];
            buffer += socket->readAll();
            const int end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            FakeRequest request;
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            for (int i = 1; i < lines.size(); i++) {
                const int colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            const int length = request.headers.value("content-length", "0").toInt();
            if (buffer.size() < end + 4 + length)
                return;
            request.body = buffer.mid(end + 4, length);
            buffers.remove(socket);
            received.append(request);
            if (std::optional<FakeReply> reply = handler(request))
                send(socket, *reply);
            else
                waiting.append(socket);
        });
    }

    static void send(QTcpSocket *socket, const FakeReply &reply)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) +
                          " Status\r\nContent-Type: " + reply.contentType +
                          "\r\nContent-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n" +
                          reply.extraHeaders + "\r\n";
        socket->write(head + reply.body);
        socket->disconnectFromHost();
    }

    QTcpServer server;
    Handler handler;
    QMap<QTcpSocket *, QByteArray> buffers;
    QList<FakeRequest> received;
    QList<QPointer<QTcpSocket>> waiting;
};
