// The client's server calls through Qt's network stack, the queue that brings
// the replies back to the emulation side, and the badge downloads.
#include "achievements_network.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSysInfo>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <cstring>

#include "achievements_internal.h"
#include "host/video.h"
#include "platform/thread_handover.h"
#include "rc_client.h"

namespace {
// Qt's network-layer errors: the exchange broke off (refused, timed out,
// cut) and whatever status came first does not describe a whole reply.
bool isTransportError(QNetworkReply::NetworkError e) { return e > QNetworkReply::NoError && e < 100; }
}  // namespace

void achievementsServerCall(const rc_api_request_t *request, rc_client_server_callback_t callback, void *callbackData,
                            rc_client_t *client)
{
    AchievementsManager *m = AchievementsManager::Internal::of(client);
    if (!m || !request || !callback)
        return;
    auto *handle = new RequestHandle{callback, callbackData};
    AchievementsManager::Internal::addRequest(*m, handle);
    AchievementsManager::Internal::network(*m)->requestDispatch(request->url ? request->url : "", request->post_data,
                                                                request->content_type, m->userAgent(), handle);
}

std::string AchievementsManager::userAgent() const
{
    char clause[128] = {};
    if (rcClient)
        rc_client_get_user_agent_clause(rcClient, clause, sizeof clause);
    clause[sizeof clause - 1] = 0;
    // Read from the system once: it is asked for on every request.
    static const QString system = QSysInfo::prettyProductName();
    return QStringLiteral("Pellucid/%1 (%2) %3")
        .arg(QStringLiteral("1.63"), system, QString::fromUtf8(clause))
        .toStdString();
}

bool AchievementsManager::isAllowedBadgeUrl(const std::string &url) const
{
    const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty() || !u.userInfo().isEmpty())
        return false;
    const QString scheme = u.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    // Plain http only from a service that is itself reached that way.
    if (scheme != QLatin1String("http") || serviceScheme != "http")
        return false;
    QString host = QString::fromStdString(serviceHost);
    if (!host.contains(QLatin1String("://")))
        host.prepend(QLatin1String("http://"));
    return QUrl(host).host().compare(u.host(), Qt::CaseInsensitive) == 0;
}

void AchievementsManager::queueResponse(int32_t status, std::string body, std::string errorText, void *requestHandle)
{
    std::lock_guard<std::mutex> lock(responseMutex);
    // Only an answer to a request of this manager's, and only once.
    if (!liveRequests.count(requestHandle))
        return;
    responses.push_back({status, std::move(body), std::move(errorText), requestHandle});
}

void AchievementsManager::processPending()
{
    std::vector<QueuedResponse> batch;
    {
        std::lock_guard<std::mutex> lock(responseMutex);
        batch.swap(responses);
        for (const QueuedResponse &r : batch)
            liveRequests.erase(r.requestHandle);
    }
    for (QueuedResponse &r : batch) {
        auto *handle = static_cast<RequestHandle *>(r.requestHandle);
        rc_api_server_response_t response{};
        if (r.status != 0) {
            response.body = r.body.data();
            response.body_length = r.body.size();
            response.http_status_code = r.status;
        } else {
            // No reply at all: worth trying again, which the client does for -2.
            response.body = r.errorText.data();
            response.body_length = r.errorText.size();
            response.http_status_code = RC_API_SERVER_RESPONSE_RETRYABLE_CLIENT_ERROR;
        }
        // A completion that makes a new request only posts it: no lock is held.
        handle->callback(&response, handle->callbackData);
        delete handle;
    }
    if (!batch.empty())
        Internal::markStale(*this);

    BadgeImage image;
    {
        std::lock_guard<std::mutex> lock(imageMutex);
        if (!imagePending)
            return;
        image = std::move(pendingImage);
        pendingImage = BadgeImage();
        imagePending = false;
    }
    CrvSetOSDImage(reinterpret_cast<const uint32_t *>(image.pixels.data()), image.width, image.height);
    badgeCache.insert(std::move(image));
}

AchievementsNetwork::AchievementsNetwork(AchievementsManager *owner)
    : owner(owner), decoders(std::make_unique<QThreadPool>())
{
    decoders->setMaxThreadCount(1);
}

AchievementsNetwork::~AchievementsNetwork()
{
    // Replies still running go with the access manager, unanswered; a
    // badge being decoded still reaches the manager, which outlives us.
    manager.reset();
    decoders->clear();
    decoders->waitForDone();
}

QNetworkAccessManager &AchievementsNetwork::access()
{
    if (!manager)
        manager = std::make_unique<QNetworkAccessManager>();
    return *manager;
}

void AchievementsNetwork::requestDispatch(const std::string &url, const char *postData, const char *contentType,
                                          const std::string &userAgent, void *requestHandle)
{
    // rcheevos asks from whichever thread it runs on; the request is made on
    // this object's.
    QMetaObject::invokeMethod(
        this,
        HandedOver([this, url = QString::fromStdString(url), post = postData ? QByteArray(postData) : QByteArray(),
                    type = contentType ? QString::fromUtf8(contentType) : QString(),
                    agent = QString::fromStdString(userAgent),
                    requestHandle] { dispatch(url, post, type, agent, requestHandle); }),
        Qt::QueuedConnection);
}

void AchievementsNetwork::requestImage(const std::string &url, const std::string &userAgent)
{
    QMetaObject::invokeMethod(this,
                              HandedOver([this, url = QString::fromStdString(url),
                                          agent = QString::fromStdString(userAgent)] { fetchImage(url, agent); }),
                              Qt::QueuedConnection);
}

void AchievementsNetwork::dispatch(const QString &url, const QByteArray &post_data, const QString &content_type,
                                   const QString &user_agent, void *request_handle)
{
    QNetworkRequest request{QUrl(url, QUrl::TolerantMode)};
    request.setHeader(QNetworkRequest::UserAgentHeader, user_agent);
    if (!content_type.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, content_type);
    // A redirect never takes the password or the token to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setTransferTimeout(transferTimeout);
    QNetworkReply *reply = post_data.isEmpty() ? access().get(request) : access().post(request, post_data);
    limitTransfer(reply);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, request_handle] { dispatchReplyFinished(reply, request_handle); });
}

void AchievementsNetwork::dispatchReplyFinished(QNetworkReply *reply, void *requestHandle)
{
    const QNetworkReply::NetworkError error = reply->error();
    int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (isTransportError(error))
        status = 0;
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    std::string errorText =
        error != QNetworkReply::NoError ? achievementsRedactSecrets(reply->errorString().toStdString()) : std::string();
    owner->queueResponse(status, body.toStdString(), std::move(errorText), requestHandle);
    reply->deleteLater();
}

void AchievementsNetwork::fetchImage(const QString &url, const QString &user_agent)
{
    QNetworkRequest request{QUrl(url, QUrl::TolerantMode)};
    request.setHeader(QNetworkRequest::UserAgentHeader, user_agent);
    // Every hop of a redirect must be a badge address we would ask for.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(transferTimeout);
    QNetworkReply *reply = access().get(request);
    limitTransfer(reply);
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl &target) {
        if (owner->isAllowedBadgeUrl(target.toString(QUrl::FullyEncoded).toStdString()))
            emit reply->redirectAllowed();
        else
            reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
        if (received > kMaxBadgeBytes || total > kMaxBadgeBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] { imageReplyFinished(reply, url); });
}

void AchievementsNetwork::limitTransfer(QNetworkReply *reply)
{
    // The transfer timeout counts silence only: a trickled body would keep
    // the reply open for ever. The reply's own timer bounds it whole.
    QTimer::singleShot(transferTimeout, reply, [reply] {
        if (reply->isRunning())
            reply->abort();
    });
}

void AchievementsNetwork::imageReplyFinished(QNetworkReply *reply, const QString &url)
{
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        return;
    QByteArray data = reply->read(kMaxBadgeBytes + 1);
    if (data.size() > kMaxBadgeBytes)
        return;
    // Decoding takes long for big pictures: not on the interface thread.
    // Only the newest badge is shown, so one still waiting to be decoded
    // is dropped for it, and a burst of unlocks queues no more than one.
    decoders->clear();
    decoders->start([owner = owner, data = std::move(data), url = url.toStdString()]() mutable {
        BadgeImage image;
        if (decodeBadge(data, image))
            owner->setPendingImage(url, std::move(image.pixels), image.width, image.height);
    });
}

bool AchievementsNetwork::decodeBadge(QByteArray &data, BadgeImage &out)
{
    // PNG or JPEG, told by the bytes themselves, whatever the server says.
    const char *format = nullptr;
    if (data.startsWith("\x89PNG\r\n\x1a\n"))
        format = "png";
    else if (data.startsWith("\xFF\xD8\xFF"))
        format = "jpeg";
    if (!format)
        return false;
    QBuffer buffer(&data);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxBadgeSide || size.height() > kMaxBadgeSide)
        return false;
    QImage image = reader.read();
    if (image.isNull())
        return false;
    image = image.convertToFormat(QImage::Format_RGBA8888);
    const int w = image.width(), h = image.height();
    out.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int y = 0; y < h; y++)
        std::memcpy(out.pixels.data() + static_cast<size_t>(y) * w * 4, image.constScanLine(y),
                    static_cast<size_t>(w) * 4);
    out.width = w;
    out.height = h;
    return true;
}
