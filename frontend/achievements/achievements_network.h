// Carries the achievements client's web requests, and the badge downloads,
// over Qt's network stack on the user-interface thread. The emulation side
// reaches it only through queued invocations; each finished reply goes back
// to the manager's queue, which the next frame or idle step drains.
#pragma once
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <memory>
#include <string>

class AchievementsManager;
class QNetworkReply;
class QThreadPool;
struct BadgeImage;

class AchievementsNetwork : public QObject {
    Q_OBJECT

public:
    explicit AchievementsNetwork(AchievementsManager *owner);
    ~AchievementsNetwork() override;

    // From any thread: queue a request or a badge download.
    void requestDispatch(const std::string &url, const char *postData, const char *contentType,
                         const std::string &userAgent, void *requestHandle);
    void requestImage(const std::string &url, const std::string &userAgent);
    void setTransferTimeout(int milliseconds) { transferTimeout = milliseconds; }

    // Badges larger than this are dropped unread.
    static constexpr qint64 kMaxBadgeBytes = 1 << 20;
    static constexpr int kMaxBadgeSide = 1024;

    Q_INVOKABLE void dispatch(const QString &url, const QByteArray &post_data, const QString &content_type,
                              const QString &user_agent, void *request_handle);
    Q_INVOKABLE void fetchImage(const QString &url, const QString &user_agent);

private:
    void dispatchReplyFinished(QNetworkReply *reply, void *requestHandle);
    void imageReplyFinished(QNetworkReply *reply, const QString &url);
    // Ends the reply once the transfer timeout has passed, however much
    // it still trickles.
    void limitTransfer(QNetworkReply *reply);
    // A PNG or JPEG badge of bounded size as RGBA pixels.
    static bool decodeBadge(QByteArray &data, BadgeImage &out);
    QNetworkAccessManager &access();

    AchievementsManager *owner;
    // Made on first use, on the user-interface thread, which may be before
    // the Qt application exists when the manager is built.
    std::unique_ptr<QNetworkAccessManager> manager;
    // Badges are decoded here, one at a time, off the interface thread.
    std::unique_ptr<QThreadPool> decoders;
    // No transfer, silent or trickling, takes longer than this.
    int transferTimeout = 30000;
};
