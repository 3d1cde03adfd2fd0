// The achievements manager on its own: the memory the client reads, the
// client's events as on-screen notifications, the requests carried to a
// local HTTP server and back, the badges, and the unlock chime.
#include <QBuffer>
#include <QImage>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtTest>
#include <cstring>
#include <functional>

#include "achievements/achievements_internal.h"
#include "achievements/achievements_manager.h"
#include "achievements/achievements_network.h"
#include "achievements/badge_cache.h"
#include "achievements/unlock_sound.h"
#include "bridge/core_settings.h"
#include "fake_http_server.h"
#include "memory/memmap.h"
#include "overlay/osd.h"
#include "ppu/graphics_state.h"
#include "rc_api_runtime.h"
#include "test_application.h"

namespace {
// Builds a PNG of one colour with the given width and height, so a case can recognise the picture
// by its size on the OSD.
QByteArray Png(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An empty string when the queue is empty, so a case can check that nothing was shown.
std::string LastMessage() { return GFX.InfoMessageQueue.empty() ? std::string() : GFX.InfoMessageQueue.back().Text; }
// -1 when the queue is empty. The lifetime rows use -1 to mean that nothing was queued.
int LastLifetime() { return GFX.InfoMessageQueue.empty() ? -1 : GFX.InfoMessageQueue.back().FramesLeft; }

// Waits, running the event loop, until `done` or about five seconds.
bool Pump(const std::function<bool()> &done)
{
    // Unlike the session test's pump, this runs no idle step. Cases that need completions
    // delivered call processPending inside `done`.
    for (int i = 0; i < 500 && !done(); i++)
        QTest::qWait(10);
    return done();
}

// The HTTP status and body of one finished server call, as handed back to the client's callback.
struct Completion {
    int status = 0;
    QByteArray body;
};

void RecordCompletion(const rc_api_server_response_t *response, void *data)
{
    // `data` is the QList the case passed to Call. The body is copied by its length, so it need
    // not end in a NUL.
    static_cast<QList<Completion> *>(data)->append(
        {response->http_status_code, QByteArray(response->body, static_cast<qsizetype>(response->body_length))});
}

// One server call as the client makes it.
void Call(AchievementsManager &m, const char *url, const char *post, const char *type, QList<Completion> &out)
{
    // A null post_data makes a GET and a non-null one a POST, as requestsGoOutAsTheClientBuiltThem
    // expects. The caller keeps the URL and body bytes alive across the call.
    rc_api_request_t request{};
    request.url = url;
    request.post_data = post;
    request.content_type = type;
    achievementsServerCall(&request, RecordCompletion, &out, m.client());
}
}  // namespace

class AchievementsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        app = MakeTestApplication(temp);
    }
    void cleanupTestCase() { app.reset(); }
    // Each case starts with an empty message queue and no OSD image, at 60 frames a second, with a
    // default message lifetime of 120 frames.
    void init()
    {
        GFX.InfoMessageQueue.clear();
        CrvClearOSDImage();
        Memory.FrameRate = 60;
        CoreSettings.DefaultMessageFrames = 120;
        // The client's service address is one for the whole process: none
        // of these tests may reach the real one.
        AchievementsManager().setHost(kNowhere);
    }

    // Addresses below 0x20000 read work RAM. From 0x20000, the read goes into battery RAM of size
    // mask + 1, further limited by the buffer. `copied` is the number of bytes that fit. For
    // example, 0x21FFF with mask 0x1FFF sits at offset 0x1FFF, the last byte, so 1 of 4 is copied.
    // A mask of 0 or of all ones, with no battery RAM, gives nothing.
    void memoryReadsStayInsideTheirRegion_data()
    {
        QTest::addColumn<uint>("address");
        QTest::addColumn<uint>("count");
        QTest::addColumn<uint>("mask");
        QTest::addColumn<uint>("copied");
        QTest::addColumn<int>("from");  // offset in work RAM, or in battery RAM + 0x20000
        // Work RAM ends at 0x20000, so from 0x1FFF8 only 8 of the 16 bytes are copied.
        QTest::newRow("work RAM tail") << 0x1FFF8u << 16u << 0x1FFFu << 8u << 0x1FFF8;
        QTest::newRow("work RAM start") << 0u << 4u << 0x1FFFu << 4u << 0;
        QTest::newRow("battery RAM") << 0x20010u << 4u << 0x1FFFu << 4u << 0x20010;
        QTest::newRow("last battery byte") << 0x21FFFu << 4u << 0x1FFFu << 1u << 0x21FFF;
        QTest::newRow("past battery RAM") << 0x22000u << 4u << 0x1FFFu << 0u << 0;
        QTest::newRow("no battery RAM") << 0x20000u << 4u << 0u << 0u << 0;
        QTest::newRow("no battery RAM, all ones") << 0x20000u << 4u << 0xFFFFFFFFu << 0u << 0;
        QTest::newRow("top of the address space") << 0xFFFFFFFFu << 4u << 0x1FFFu << 0u << 0;
        // A header claiming more than the buffer holds: the buffer ends it.
        QTest::newRow("mask beyond the buffer")
            << 0x9FFFEu << 16u << 0xFFFFFu << 2u << static_cast<int>(0x20000 + 0x7FFFE);
        QTest::newRow("past the buffer") << 0xA0000u << 16u << 0xFFFFFu << 0u << 0;
    }
    void memoryReadsStayInsideTheirRegion()
    {
        QFETCH(uint, address);
        QFETCH(uint, count);
        QFETCH(uint, mask);
        QFETCH(uint, copied);
        QFETCH(int, from);
        // The rows above assume a 0x80000-byte battery buffer.
        QCOMPARE(Memory.SRAMBufferSize, uint64_t{0x80000});
        // Position-dependent fill patterns, distinct between the two regions, so that copying from
        // the wrong offset or region shows up.
        for (int i = 0; i < 0x20000; i++)
            Memory.WorkRAM[i] = static_cast<uint8_t>(i * 7);
        for (int i = 0; i < 0x80000; i++)
            Memory.SRAM[i] = static_cast<uint8_t>(i * 13 + 1);
        const uint32_t savedMask = Memory.SRAMMask;
        Memory.SRAMMask = mask;
        uint8_t out[32];
        // 0xEE marks untouched bytes. The byte just after the copied count must still hold it,
        // which shows the read wrote nothing past what it reported.
        std::memset(out, 0xEE, sizeof out);
        QCOMPARE(achievementsReadMemory(address, out, count, nullptr), copied);
        Memory.SRAMMask = savedMask;
        // For rows that copy nothing, `from` is 0 and only the sentinel check matters.
        const uint8_t *source = from < 0x20000 ? Memory.WorkRAM + from : Memory.SRAM + (from - 0x20000);
        QVERIFY(std::memcmp(out, source, copied) == 0);
        QCOMPARE(out[copied], uint8_t{0xEE});
    }

    // `kind` is the raw event type number, which each row's name labels. `switchOff` names the one
    // setting turned off, or "all". A server error is still shown with every switch off, and the
    // hide, scoreboard and disconnect kinds add nothing.
    void eventsBecomeNotifications_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("switchOff");
        QTest::addColumn<QString>("shown");  // empty: the queue is left as it was
        QTest::newRow("unlock") << 1 << ""
                                << "Achievement Unlocked: First Steps";
        QTest::newRow("unlock, notifications off") << 1 << "notifications"
                                                   << "";
        QTest::newRow("leaderboard started") << 2 << ""
                                             << "Leaderboard attempt started: Time Trial";
        QTest::newRow("leaderboard failed") << 3 << ""
                                            << "Leaderboard attempt failed: Time Trial";
        QTest::newRow("leaderboard submitted") << 4 << ""
                                               << "Leaderboard submitted: Time Trial -- 1:23";
        QTest::newRow("leaderboard, notifications off") << 4 << "leaderboards"
                                                        << "";
        QTest::newRow("challenge") << 5 << ""
                                   << "Challenge: First Steps";
        QTest::newRow("challenge off") << 5 << "challenge"
                                       << "";
        QTest::newRow("progress shown") << 7 << ""
                                        << "First Steps: 4/10";
        QTest::newRow("progress updated") << 9 << ""
                                          << "First Steps: 4/10";
        QTest::newRow("progress off") << 9 << "progress"
                                      << "";
        QTest::newRow("tracker shown") << 10 << ""
                                       << "0:42.17";
        QTest::newRow("tracker updated") << 12 << ""
                                         << "0:42.17";
        QTest::newRow("tracker off") << 12 << "trackers"
                                     << "";
        QTest::newRow("tracker hidden, trackers off") << 11 << "trackers"
                                                      << "";
        QTest::newRow("game completed") << 15 << ""
                                        << "Congratulations! All achievements unlocked.";
        QTest::newRow("completed, notifications off") << 15 << "notifications"
                                                      << "";
        QTest::newRow("server error, every switch off") << 16 << "all"
                                                        << "RetroAchievements error: Unlock refused";
        QTest::newRow("challenge hidden") << 6 << ""
                                          << "";
        QTest::newRow("progress hidden") << 8 << ""
                                         << "";
        QTest::newRow("scoreboard") << 13 << ""
                                    << "";
        QTest::newRow("disconnected") << 17 << ""
                                      << "";
    }
    void eventsBecomeNotifications()
    {
        QFETCH(int, kind);
        QFETCH(QString, switchOff);
        QFETCH(QString, shown);
        AchievementsManager m;
        const bool all = switchOff == "all";
        // The five switches are set independently from the row, so each row silences just its own
        // kind of notification.
        m.setNotifications(!(all || switchOff == "notifications"));
        m.setLeaderboardNotifications(!(all || switchOff == "leaderboards"));
        m.setLeaderboardTrackers(!(all || switchOff == "trackers"));
        m.setProgressIndicators(!(all || switchOff == "progress"));
        m.setChallengeIndicators(!(all || switchOff == "challenge"));
        int chimes = 0;
        m.setUnlockSound([&chimes] { chimes++; });

        // Every record pointer is filled, so whichever kind the row names finds the record it
        // reads.
        rc_client_achievement_t achievement{};
        achievement.title = "First Steps";
        std::strcpy(achievement.measured_progress, "4/10");
        rc_client_leaderboard_t leaderboard{};
        leaderboard.title = "Time Trial";
        leaderboard.tracker_value = "1:23";
        rc_client_leaderboard_tracker_t tracker{};
        std::strcpy(tracker.display, "0:42.17");
        rc_client_server_error_t error{};
        error.error_message = "Unlock refused";
        rc_client_event_t event{};
        event.type = static_cast<uint32_t>(kind);
        event.achievement = &achievement;
        event.leaderboard = &leaderboard;
        event.leaderboard_tracker = &tracker;
        event.server_error = &error;

        // A message queued beforehand, so that an event that adds nothing leaves exactly this one
        // in the queue.
        CrvQueueInfoMessage("earlier", 99);
        achievementsEventHandler(&event, m.client());
        if (shown.isEmpty()) {
            QCOMPARE(GFX.InfoMessageQueue.size(), size_t{1});
            QCOMPARE(LastMessage(), std::string("earlier"));
        } else {
            QCOMPARE(QString::fromStdString(LastMessage()), shown);
            // 300 frames is the lifetime at the 60 frames a second set by init and the duration
            // the manager starts with.
            QCOMPARE(LastLifetime(), 300);
        }
        // The chime sounds only for an unlock that was actually shown. Turning notifications off
        // silences it too.
        QCOMPARE(chimes, kind == 1 && !shown.isEmpty() ? 1 : 0);
        // The core's own default lifetime is put back.
        QCOMPARE(CoreSettings.DefaultMessageFrames, 120u);
        // None of these kinds may ask for a reset.
        QVERIFY(!m.takeResetRequest());
    }

    void eventsWithoutTheirRecordAreIgnored()
    {
        AchievementsManager m;
        CrvQueueInfoMessage("earlier", 99);
        // Each kind that needs a record is sent with its record pointer left null, and a null
        // event follows. None of them may add a message.
        for (uint32_t kind : {1u, 2u, 4u, 5u, 7u, 10u, 16u}) {
            rc_client_event_t event{};
            event.type = kind;
            achievementsEventHandler(&event, m.client());
        }
        achievementsEventHandler(nullptr, m.client());
        QCOMPARE(GFX.InfoMessageQueue.size(), size_t{1});
    }

    void submittedLeaderboardWithoutValue()
    {
        AchievementsManager m;
        rc_client_leaderboard_t leaderboard{};
        leaderboard.title = "Time Trial";
        rc_client_event_t event{};
        event.type = RC_CLIENT_EVENT_LEADERBOARD_SUBMITTED;
        event.leaderboard = &leaderboard;
        achievementsEventHandler(&event, m.client());
        // With no tracker value, the text stops after the title, without the " -- value" part.
        QCOMPARE(LastMessage(), std::string("Leaderboard submitted: Time Trial"));
    }

    void hiddenTrackerClearsTheMessagesAndTheBadge()
    {
        AchievementsManager m;
        CrvQueueInfoMessage("earlier", 99);
        const uint32_t pixel = 0xFF0000FF;
        // A 1×1 image is put up first, so the zero-width check after the event means the image was
        // cleared.
        CrvSetOSDImage(&pixel, 1, 1);
        rc_client_event_t event{};
        event.type = RC_CLIENT_EVENT_LEADERBOARD_TRACKER_HIDE;
        achievementsEventHandler(&event, m.client());
        // The hide event empties the whole queue, including the unrelated "earlier" message.
        QVERIFY(GFX.InfoMessageQueue.empty());
        QCOMPARE(GFX.OSDImage.ImageWidth, 0);
    }

    void resetEventRequestsOneReset_data()
    {
        QTest::addColumn<bool>("notifications");
        QTest::newRow("notifications on") << true;
        QTest::newRow("notifications off") << false;
    }
    void resetEventRequestsOneReset()
    {
        QFETCH(bool, notifications);
        AchievementsManager m;
        m.setNotifications(notifications);
        rc_client_event_t event{};
        event.type = RC_CLIENT_EVENT_RESET;
        achievementsEventHandler(&event, m.client());
        // The message depends on the notification switch, but the reset request is made either
        // way.
        QCOMPARE(LastMessage(),
                 notifications ? std::string("Hardcore Mode enabled -- resetting game.") : std::string());
        // Taking the request clears it, so one event yields exactly one reset.
        QVERIFY(m.takeResetRequest());
        QVERIFY(!m.takeResetRequest());
    }

    // The event lifetime is rate × duration, with a rate of 0 counted as 60. The game summary
    // lasts one second less, but never less than one second. For example, 50 fps × 5 s gives 250,
    // and 250 − 50 gives 200. A duration of 0 or below suppresses the event but keeps the 60-frame
    // summary. The huge value is capped at 30 s: 1800 frames, and a summary of 1740.
    void lifetimesFollowTheFrameRateAndTheDuration_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("event");  // -1: nothing queued
        QTest::addColumn<int>("summary");
        QTest::newRow("60 fps, 5 s") << 60 << 5 << 300 << 240;
        QTest::newRow("50 fps, 5 s") << 50 << 5 << 250 << 200;
        QTest::newRow("no cartridge counts as 60") << 0 << 5 << 300 << 240;
        QTest::newRow("1 s") << 60 << 1 << 60 << 60;
        QTest::newRow("2 s") << 60 << 2 << 120 << 60;
        QTest::newRow("0 s suppresses events only") << 60 << 0 << -1 << 60;
        QTest::newRow("negative counts as 0") << 60 << -7 << -1 << 60;
        QTest::newRow("hand-edited huge value is held to 30 s") << 60 << 2000000000 << 1800 << 1740;
    }
    void lifetimesFollowTheFrameRateAndTheDuration()
    {
        QFETCH(int, rate);
        QFETCH(int, duration);
        QFETCH(int, event);
        QFETCH(int, summary);
        // This overrides the rate init set, and the next case's init restores it.
        Memory.FrameRate = rate;
        AchievementsManager m;
        m.setNotificationDuration(duration);
        rc_client_event_t unlock{};
        rc_client_achievement_t achievement{};
        achievement.title = "First Steps";
        unlock.type = RC_CLIENT_EVENT_ACHIEVEMENT_TRIGGERED;
        unlock.achievement = &achievement;
        achievementsEventHandler(&unlock, m.client());
        QCOMPARE(LastLifetime(), event);
        // The queue is cleared so the summary's lifetime is read from its own message.
        GFX.InfoMessageQueue.clear();
        // The summary of a game without achievements.
        achievementsGameLoadedCallback(RC_OK, nullptr, m.client(), &m);
        QCOMPARE(LastMessage(), std::string("This game has no achievements."));
        QCOMPARE(LastLifetime(), summary);
    }

    void failuresLeaveTheirTextAndShowNothing()
    {
        FakeHttpServer refusing([](const FakeRequest &) {
            return FakeReply{401, R"({"Success":false,"Error":"Wrong password"})"};
        });
        AchievementsManager m;
        m.setHost(refusing.base().toStdString());
        // A failed game load stores the given message, or rc_error_str of the code when the
        // message is null, and shows nothing on screen.
        achievementsGameLoadedCallback(RC_NO_GAME_LOADED, "Unknown game", m.client(), &m);
        QCOMPARE(m.lastError(), std::string("Unknown game"));
        achievementsGameLoadedCallback(RC_NO_GAME_LOADED, nullptr, m.client(), &m);
        QCOMPARE(m.lastError(), std::string(rc_error_str(RC_NO_GAME_LOADED)));
        QVERIFY(GFX.InfoMessageQueue.empty());

        // A failed login callback records its error and ends the logging-in state.
        achievementsLoginCallback(RC_INVALID_CREDENTIALS, nullptr, m.client(), &m);
        QCOMPARE(m.lastError(), std::string(rc_error_str(RC_INVALID_CREDENTIALS)));
        QVERIFY(!m.isLoggingIn());
        // The next login starts with no error, and ends with the service's.
        m.loginWithPassword("tester", "pw");
        QVERIFY(m.lastError().empty());
        QVERIFY(m.isLoggingIn());
        // processPending delivers the 401 reply. The stored error then comes from the body's
        // "Error" field, not from rc_error_str.
        QVERIFY(Pump([&] {
            m.processPending();
            return !m.isLoggingIn();
        }));
        QCOMPARE(m.lastError(), std::string("Wrong password"));
        QVERIFY(!m.isLoggedIn());
    }

    // With no login and no game, every query gives an invalid or empty answer instead of failing.
    void noGameMeansEmptyAnswers()
    {
        AchievementsManager m;
        QVERIFY(!m.isGameLoaded());
        QVERIFY(!m.gameInfo().valid);
        QVERIFY(m.achievementList().empty());
        QVERIFY(!m.isLoggedIn());
        QVERIFY(!m.userInfo().valid);
    }

    // The values of p, t, token and password are replaced with "***", whether they appear in a
    // form, a URL or as named fields. Other fields, such as u, and text with nothing secret pass
    // through unchanged.
    void secretsNeverReachTheLog_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");
        QTest::newRow("form body") << "r=login2&u=alice&p=hunter2"
                                   << "r=login2&u=alice&p=***";
        QTest::newRow("token in a URL")
            << "Error transferring http://h/dorequest.php?r=patch&u=a&t=Zq8v - server replied: Not Found"
            << "Error transferring http://h/dorequest.php?r=patch&u=a&t=*** - server replied: Not Found";
        QTest::newRow("named fields") << "token=abc password=def"
                                      << "token=*** password=***";
        QTest::newRow("nothing secret") << "Disabled achievement 12. Invalid address 123456"
                                        << "Disabled achievement 12. Invalid address 123456";
    }
    void secretsNeverReachTheLog()
    {
        QFETCH(QString, text);
        QFETCH(QString, logged);
        QCOMPARE(QString::fromStdString(achievementsRedactSecrets(text.toStdString())), logged);
    }

    void requestsGoOutAsTheClientBuiltThem()
    {
        FakeHttpServer server([](const FakeRequest &) { return FakeReply{200, "{\"Success\":true}"}; });
        AchievementsManager m;
        QList<Completion> done;
        // The same URL goes out twice: first with no body, as a GET, then with a form body, as a
        // POST.
        const QByteArray url = (server.base() + "/dorequest.php?r=ping").toUtf8();
        Call(m, url.constData(), nullptr, nullptr, done);
        Call(m, url.constData(), "r=login2&u=a&p=b", "application/x-www-form-urlencoded", done);
        QVERIFY(Pump([&] { return server.requests().size() == 2; }));
        const FakeRequest get = server.requests()[0], post = server.requests()[1];
        QCOMPARE(get.method, QByteArray("GET"));
        QVERIFY(get.body.isEmpty());
        QVERIFY(!get.headers.contains("content-type"));
        QCOMPARE(post.method, QByteArray("POST"));
        QCOMPARE(post.body, QByteArray("r=login2&u=a&p=b"));
        QCOMPARE(post.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
        const QByteArray agent = get.headers.value("user-agent");
        // Only the start and end of the user agent are fixed. The part between the parentheses is
        // not checked.
        QVERIFY2(agent.startsWith("Pellucid/1.63 (") && agent.endsWith(") rcheevos/11.6"), agent.constData());

        // Completions wait for the emulation side's drain.
        QTest::qWait(50);
        // Replies have arrived by now but stay queued. Only processPending hands them to the
        // client's callbacks.
        QVERIFY(done.isEmpty());
        QVERIFY(Pump([&] {
            m.processPending();
            return done.size() == 2;
        }));
        QCOMPARE(done[0].status, 200);
        QCOMPARE(done[0].body, QByteArray("{\"Success\":true}"));
    }

    void completionsFollowTheOrderOfTheReplies()
    {
        // Returning nullopt makes the server hold each request until the case answers it by index.
        FakeHttpServer server([](const FakeRequest &) { return std::nullopt; });
        AchievementsManager m;
        QList<Completion> done;
        const QByteArray first = (server.base() + "/first").toUtf8(), second = (server.base() + "/second").toUtf8();
        Call(m, first.constData(), nullptr, nullptr, done);
        // The second call is made only once the first is held, so index 0 is "/first" and index 1
        // is "/second".
        QVERIFY(Pump([&] { return server.pendingCount() == 1; }));
        Call(m, second.constData(), nullptr, nullptr, done);
        QVERIFY(Pump([&] { return server.pendingCount() == 2; }));
        server.answer(1, {200, "second"});
        // The reply to the second call is queued before the first is answered, which fixes the
        // order in which both reach the queue.
        QVERIFY(Pump([&] { return AchievementsManager::Internal::queuedResponses(m) == 1; }));
        server.answer(0, {404, "first"});
        QVERIFY(Pump([&] {
            m.processPending();
            return done.size() == 2;
        }));
        // Completions follow the order of the replies, not the order of the requests.
        QCOMPARE(done[0].body, QByteArray("second"));
        QCOMPARE(done[1].status, 404);
        QCOMPARE(done[1].body, QByteArray("first"));
    }

    void failedExchangesReachTheClientAsRetryable()
    {
        AchievementsManager m;
        QList<Completion> done;
        // A port nobody listens on.
        quint16 closed;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            closed = probe.serverPort();
        }
        const QByteArray refused = QStringLiteral("http://127.0.0.1:%1/dorequest.php").arg(closed).toUtf8();
        Call(m, refused.constData(), "r=ping", "application/x-www-form-urlencoded", done);
        // A server that takes the request and never answers.
        FakeHttpServer silent([](const FakeRequest &) { return std::nullopt; });
        // A 300 ms limit on transfers, so the silent server's request ends quickly instead of
        // waiting.
        m.setTransferTimeout(300);
        const QByteArray stalled = (silent.base() + "/dorequest.php").toUtf8();
        Call(m, stalled.constData(), nullptr, nullptr, done);
        QVERIFY(Pump([&] {
            m.processPending();
            return done.size() == 2;
        }));
        // A refused connection and a timeout both come back with the retryable client-error status
        // and a non-empty body describing what happened.
        for (const Completion &c : done) {
            QCOMPARE(c.status, int{RC_API_SERVER_RESPONSE_RETRYABLE_CLIENT_ERROR});
            QVERIFY(!c.body.isEmpty());
        }
    }

    void redirectsStayWithTheService_data()
    {
        QTest::addColumn<bool>("sameOrigin");
        QTest::newRow("to another server: refused") << false;
        QTest::newRow("within the service: followed") << true;
    }
    void redirectsStayWithTheService()
    {
        QFETCH(bool, sameOrigin);
        FakeHttpServer elsewhere([](const FakeRequest &) { return FakeReply{200, "{\"Success\":true}"}; });
        std::unique_ptr<FakeHttpServer> service;
        // Every request except /moved gets a 307, which asks for the same method and body at the
        // new address. That address is on this same server or on `elsewhere`, depending on the
        // row.
        service = std::make_unique<FakeHttpServer>([&](const FakeRequest &r) -> std::optional<FakeReply> {
            if (r.path == "/moved")
                return FakeReply{200, "moved"};
            const QString to = sameOrigin ? service->base() + "/moved" : elsewhere.base() + "/dorequest.php";
            return FakeReply{307, "", "text/plain", "Location: " + to.toUtf8() + "\r\n"};
        });
        AchievementsManager m;
        QList<Completion> done;
        const QByteArray url = (service->base() + "/dorequest.php").toUtf8();
        Call(m, url.constData(), "r=login2&u=tester&p=secret", "application/x-www-form-urlencoded", done);
        // The comma expression drains pending completions on each retry before testing for the
        // single one expected.
        QTRY_VERIFY_WITH_TIMEOUT((m.processPending(), done.size() == 1), 5000);
        // The password never reaches a host the user did not name.
        QVERIFY(elsewhere.requests().isEmpty());
        if (sameOrigin) {
            QCOMPARE(done[0].status, 200);
            QCOMPARE(done[0].body, QByteArray("moved"));
            QCOMPARE(service->requests().last().body, QByteArray("r=login2&u=tester&p=secret"));
        } else {
            // A redirect to another origin ends the call without success, and nothing is sent
            // there.
            QVERIFY(done[0].status != 200);
        }
    }

    void everyBadgeRedirectIsChecked()
    {
        FakeHttpServer other([](const FakeRequest &) {
            return FakeReply{200, Png(5, 1, qRgb(0, 0, 200)), "image/png"};
        });
        // Both badges are redirected to `other`. 00001 is sent to an address carrying user:pw,
        // which must be refused. 00002 is sent to a plain address, which must be followed.
        FakeHttpServer service([&](const FakeRequest &r) -> std::optional<FakeReply> {
            // A badge address refused as it stands (credentials in it),
            // then one the check lets through.
            QByteArray to = r.path == "/Badge/00001.png" ? "http://user:pw@127.0.0.1:" : "http://127.0.0.1:";
            to += QByteArray::number(other.port()) + (r.path == "/Badge/00001.png" ? "/bad.png" : "/good.png");
            return FakeReply{302, "", "text/plain", "Location: " + to + "\r\n"};
        });
        AchievementsManager m;
        m.setHost(service.base().toStdString());
        m.fetchImage("00001", nullptr, RC_IMAGE_TYPE_ACHIEVEMENT);
        // The second fetch starts only after the first has reached the service, so the refusal is
        // tested before the good download.
        QTRY_COMPARE(service.requests().size(), 1);
        m.fetchImage("00002", nullptr, RC_IMAGE_TYPE_ACHIEVEMENT);
        QTRY_VERIFY_WITH_TIMEOUT((m.processPending(), GFX.OSDImage.ImageWidth == 5), 5000);
        QCOMPARE(other.requests().size(), 1);
        // Only the redirect that passed the check reached the second server.
        QCOMPARE(other.requests()[0].path, QByteArray("/good.png"));
    }

    void aTrickledReplyEndsWithinTheTimeout()
    {
        // One byte every 50 ms of a body of a thousand: never silent for
        // long, but nearly a minute in all.
        QTcpServer trickler;
        QVERIFY(trickler.listen(QHostAddress::LocalHost, 0));
        QTimer drip;
        drip.setInterval(50);
        QList<QPointer<QTcpSocket>> sockets;
        // Each connection gets headers promising a 1000-byte body once its request ends with a
        // blank line. QPointer lets the timer skip sockets that have since been deleted.
        connect(&trickler, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *socket = trickler.nextPendingConnection();
            sockets.append(socket);
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                if (socket->readAll().contains("\r\n\r\n"))
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n");
            });
        });
        connect(&drip, &QTimer::timeout, this, [&] {
            for (const QPointer<QTcpSocket> &socket : sockets)
                if (socket)
                    socket->write("x");
        });
        drip.start();
        AchievementsManager m;
        // The transfer is never idle for more than 50 ms, but a full body would take 1000 × 50 ms
        // = 50 s. A 500 ms limit therefore has to bound the whole transfer, not just the silences.
        m.setTransferTimeout(500);
        QList<Completion> done;
        const QByteArray url = QStringLiteral("http://127.0.0.1:%1/dorequest.php").arg(trickler.serverPort()).toUtf8();
        Call(m, url.constData(), "r=login2&u=a&p=b", "application/x-www-form-urlencoded", done);
        QTRY_VERIFY_WITH_TIMEOUT((m.processPending(), done.size() == 1), 5000);
        QCOMPARE(done[0].status, int{RC_API_SERVER_RESPONSE_RETRYABLE_CLIENT_ERROR});
    }

    void requestsInFlightDieWithTheManager()
    {
        FakeHttpServer silent([](const FakeRequest &) { return std::nullopt; });
        QList<Completion> done;
        {
            // The manager is destroyed while both calls are still held by the server.
            AchievementsManager m;
            const QByteArray url = (silent.base() + "/x").toUtf8();
            Call(m, url.constData(), nullptr, nullptr, done);
            Call(m, url.constData(), nullptr, nullptr, done);
            QVERIFY(Pump([&] { return silent.pendingCount() >= 1; }));
        }
        // Any queued deliveries get their chance to run. None may reach `done`, since the manager
        // that issued the calls is gone.
        QCoreApplication::processEvents();
        QVERIFY(done.isEmpty());
    }

    void badgeUrlsMustBeSafe_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        // An empty host leaves the default service, which these rows treat as https.
        QTest::newRow("https") << ""
                               << "https://media.retroachievements.org/Badge/1.png" << true;
        QTest::newRow("http from an https service") << ""
                                                    << "http://media.retroachievements.org/Badge/1.png" << false;
        // Plain http is allowed only at the origin of an http service itself.
        QTest::newRow("http from the http service itself") << "http://127.0.0.1:8080"
                                                           << "http://127.0.0.1:8080/Badge/1.png" << true;
        QTest::newRow("http elsewhere") << "http://127.0.0.1:8080"
                                        << "http://example.net/Badge/1.png" << false;
        QTest::newRow("file") << ""
                              << "file:///etc/passwd" << false;
        QTest::newRow("credentials") << ""
                                     << "https://user:pw@example.net/1.png" << false;
        // A space inside the host makes it fail to parse as a URL.
        QTest::newRow("not a URL") << ""
                                   << "https://exa mple.net/1.png" << false;
    }
    void badgeUrlsMustBeSafe()
    {
        QFETCH(QString, host);
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        AchievementsManager m;
        m.setHost(host.toStdString());
        QCOMPARE(m.isAllowedBadgeUrl(url.toStdString()), allowed);
    }

    void badgesAreShownOnceDownloadedAndThenFromTheCache()
    {
        int downloads = 0;
        FakeHttpServer server([&downloads](const FakeRequest &r) -> std::optional<FakeReply> {
            if (r.path == "/Badge/00102.png") {
                downloads++;
                return FakeReply{200, Png(3, 2, qRgba(255, 0, 0, 255)), "image/png"};
            }
            return FakeReply{404, ""};
        });
        AchievementsManager m;
        m.setHost(server.base().toStdString());
        // The first fetch downloads the badge, decodes it, and puts it on the OSD once
        // processPending runs.
        m.fetchImage("00102", nullptr, RC_IMAGE_TYPE_ACHIEVEMENT);
        QVERIFY(Pump([&] {
            m.processPending();
            return GFX.OSDImage.ImageWidth != 0;
        }));
        QCOMPARE(GFX.OSDImage.ImageWidth, 3);
        QCOMPARE(GFX.OSDImage.ImageHeight, 2);
        const uint8_t *rgba = reinterpret_cast<const uint8_t *>(GFX.OSDImage.ImagePixels.data());
        // The pixels hold bytes in R, G, B, A order: opaque red comes out as 255, 0, 0, 255.
        QCOMPARE((QList<int>{rgba[0], rgba[1], rgba[2], rgba[3]}), (QList<int>{255, 0, 0, 255}));

        CrvClearOSDImage();
        // From the cache, the badge is on screen as soon as fetchImage returns, with no pumping.
        // The short wait then shows that no second download began.
        m.fetchImage("00102", nullptr, RC_IMAGE_TYPE_ACHIEVEMENT);
        QCOMPARE(GFX.OSDImage.ImageWidth, 3);
        QTest::qWait(50);
        QCOMPARE(downloads, 1);
    }

    void theBadgeCacheKeepsTheMostRecentWithinItsBudget()
    {
        auto badge = [](const char *url, size_t bytes) {
            BadgeImage b;
            b.url = url;
            b.pixels.assign(bytes, 0x5a);
            return b;
        };
        // A budget of 100 bytes. Each entry costs the size of its pixel buffer.
        BadgeCache cache(100);
        cache.insert(badge("a", 40));
        cache.insert(badge("b", 40));
        // Shown again: "a" is now the most recent, so "b" goes first.
        QVERIFY(cache.find("a"));
        // a 40 + b 40 + c 40 would be 120, over the 100-byte budget, so the least recently used
        // entry, b, is dropped, leaving 80.
        cache.insert(badge("c", 40));
        QVERIFY(!cache.find("b"));
        QVERIFY(cache.find("a") && cache.find("c"));
        QCOMPARE(cache.bytes(), size_t{80});
        // The same address replaces its picture and its bytes.
        cache.insert(badge("a", 10));
        QCOMPARE(cache.find("a")->pixels.size(), size_t{10});
        // a shrinks from 40 to 10 bytes: 10 + 40 gives 50.
        QCOMPARE(cache.bytes(), size_t{50});
        // Larger than the whole budget: not kept, and nothing else lost.
        cache.insert(badge("huge", 101));
        QVERIFY(!cache.find("huge"));
        QCOMPARE(cache.size(), size_t{2});
        // Exactly the budget: everything else goes.
        cache.insert(badge("full", 100));
        QCOMPARE(cache.size(), size_t{1});
        QCOMPARE(cache.bytes(), size_t{100});
    }

    void manyBadgesStayWithinTheBudget()
    {
        AchievementsManager m;
        // Three hundred of the largest pictures we decode.
        const int side = AchievementsNetwork::kMaxBadgeSide;
        // Each picture is the largest size the decoder accepts, fed straight in as a finished
        // download. Each must be shown at once, while the cache keeps at most its byte budget and
        // always at least one entry.
        for (int i = 0; i < 300; i++) {
            m.setPendingImage("https://media.example/" + std::to_string(i) + ".png",
                              std::vector<uint8_t>(size_t(side) * side * 4, uint8_t(i)), side, side);
            m.processPending();
            QCOMPARE(GFX.OSDImage.ImageWidth, side);
        }
        const BadgeCache &cache = AchievementsManager::Internal::badges(m);
        QVERIFY(cache.bytes() <= AchievementsManager::kBadgeCacheBytes);
        QVERIFY(cache.size() >= 1);
    }

    void unsafeOrBrokenBadgesAreDropped_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // Every row must be rejected: a 404, a GIF under an image/png type, a PNG cut off at 20
        // bytes, a picture one pixel wider than the largest side allowed, and a PNG followed by
        // enough filler to pass the byte limit.
        const QByteArray png = Png(2, 2, qRgb(0, 0, 255));
        QByteArray gif = "GIF89a";
        gif += QByteArray(32, '\0');
        QTest::newRow("not found") << png << 404;
        QTest::newRow("GIF") << gif << 200;
        QTest::newRow("truncated PNG") << png.left(20) << 200;
        QTest::newRow("too large a picture") << Png(kSide + 1, 1, qRgb(0, 0, 255)) << 200;
        QTest::newRow("too many bytes") << png + QByteArray(AchievementsNetwork::kMaxBadgeBytes, 'x') << 200;
    }
    void unsafeOrBrokenBadgesAreDropped()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        int downloads = 0;
        FakeHttpServer server([&](const FakeRequest &) -> std::optional<FakeReply> {
            downloads++;
            return FakeReply{status, body, "image/png"};
        });
        AchievementsManager m;
        m.setHost(server.base().toStdString());
        const uint32_t before = 0x12345678;
        // A 1×1 picture is put up first, and it must still be there after the rejected download.
        CrvSetOSDImage(&before, 1, 1);
        m.fetchImage("00777", nullptr, RC_IMAGE_TYPE_GAME);
        QVERIFY(Pump([&] { return downloads == 1; }));
        // The wait lets a decoded result reach the pending queue, if there were one, before
        // processPending runs.
        QTest::qWait(100);
        m.processPending();
        QCOMPARE(GFX.OSDImage.ImageWidth, 1);
        QCOMPARE(GFX.OSDImage.ImagePixels[0], before);
        // Not retried by itself; asked again, it downloads again.
        QCOMPARE(downloads, 1);
        m.fetchImage("00777", nullptr, RC_IMAGE_TYPE_GAME);
        QVERIFY(Pump([&] { return downloads == 2; }));
    }

    void badgeNamesCannotReshapeTheUrl()
    {
        FakeHttpServer server([](const FakeRequest &) {
            return FakeReply{200, Png(1, 1, qRgb(1, 2, 3)), "image/png"};
        });
        AchievementsManager m;
        m.setHost(server.base().toStdString());
        // Names holding path steps, a query, a space, a fragment or percent escapes never become a
        // request. The same holds for a null name and an empty one.
        for (const char *name : {"../../secret", "1?x=1", "a b", "1#frag", "%2e%2e"})
            m.fetchImage(name, nullptr, RC_IMAGE_TYPE_ACHIEVEMENT);
        m.fetchImage(nullptr, nullptr, RC_IMAGE_TYPE_ACHIEVEMENT);
        m.fetchImage("", "", RC_IMAGE_TYPE_ACHIEVEMENT);
        QTest::qWait(100);
        QVERIFY(server.requests().isEmpty());
    }

    void theChimeIsOursAndMixesIntoTheSound()
    {
        UnlockSound sound;
        QVERIFY(sound.loadResource());
        // The built-in chime is 40220 frames at 44100 Hz.
        QCOMPARE(sound.sourceRate(), 44100);
        QCOMPARE(sound.sourceLength(), size_t{40220});
        QVERIFY(!sound.isPlaying());

        // Silent until asked; then a little under a second of sound at
        // 32 kHz, loud enough to hear, never clipping the game's sound.
        std::vector<int16_t> block(2 * 1024, 0);
        // mix takes a count of samples, two per stereo frame, so each call covers 1024 frames.
        sound.mix(block.data(), static_cast<int>(block.size()), 32000);
        QVERIFY(std::all_of(block.begin(), block.end(), [](int16_t v) { return v == 0; }));
        sound.play();
        int frames = 0, peak = 0;
        for (int i = 0; i < 40 && sound.isPlaying(); i++) {
            std::fill(block.begin(), block.end(), int16_t{0});
            sound.mix(block.data(), static_cast<int>(block.size()), 32000);
            for (size_t f = 0; f < block.size(); f += 2) {
                // Both channels carry the same value.
                QCOMPARE(block[f], block[f + 1]);
                peak = std::max(peak, std::abs(int{block[f]}));
            }
            frames += 1024;
        }
        QVERIFY(!sound.isPlaying());
        // 40220 × 32000 / 44100 gives 29184 frames in integer division. Counted in whole blocks of
        // 1024, it ends within one block past that.
        const int expected = 40220 * 32000 / 44100;
        QVERIFY2(frames >= expected && frames < expected + 1024, qPrintable(QString::number(frames)));
        QVERIFY(peak > 8000);

        std::vector<int16_t> loud(2 * 64, 32000);
        sound.play();
        // 32000 plus the chime passes the 16-bit limit. Each sample must stay positive, held at
        // the top of the range rather than wrapped negative.
        sound.mix(loud.data(), static_cast<int>(loud.size()), 48000);
        // Saturated, never wrapped round.
        QVERIFY(std::all_of(loud.begin(), loud.end(), [](int16_t v) { return v > 0; }));
    }

    void brokenWaveFilesGiveNoSound_data()
    {
        QTest::addColumn<QByteArray>("wave");
        QFile file(":/sounds/achievement.wav");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray good = file.readAll();
        QByteArray eightBit = good;
        // Byte 34 of a WAVE header is the bits-per-sample field. Setting it to 8 asks for 8-bit
        // samples, which this loader refuses.
        eightBit[34] = 8;  // bits per sample
        QByteArray longChunk = good;
        longChunk[16] = char(0xFF);  // fmt chunk longer than the file
        longChunk[17] = char(0xFF);
        // An empty file, a RIFF header with no chunks, a wrong magic, 8-bit samples, and a format
        // chunk running past the end of the file.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("header only") << good.left(12);
        QTest::newRow("not RIFF") << QByteArray("RIFX") + good.mid(4);
        QTest::newRow("8-bit samples") << eightBit;
        QTest::newRow("chunk past the end") << longChunk;
    }
    void brokenWaveFilesGiveNoSound()
    {
        QFETCH(QByteArray, wave);
        UnlockSound sound;
        QVERIFY(!sound.load(std::vector<uint8_t>(wave.begin(), wave.end())));
        // A failed load leaves nothing loaded, so play followed by mix adds nothing to the block.
        QVERIFY(!sound.isLoaded());
        sound.play();
        std::vector<int16_t> block(64, 0);
        sound.mix(block.data(), 64, 32000);
        QVERIFY(std::all_of(block.begin(), block.end(), [](int16_t v) { return v == 0; }));
    }

private:
    // The address every case starts with, so that no test reaches the real service.
    static constexpr const char *kNowhere = "http://127.0.0.1:9";
    // The largest side the decoder accepts, used by the "too large a picture" row.
    static constexpr int kSide = AchievementsNetwork::kMaxBadgeSide;
    QTemporaryDir temp;
    std::unique_ptr<EmuApplication> app;
};

QTEST_MAIN(AchievementsTest)
#include "achievements_test.moc"
