// The achievements road end to end: a fake service on 127.0.0.1 answers the
// client's calls from fixtures written for our milestones ROM, whose work RAM
// and battery RAM reach the awaited values after three and four seconds.
// The cases run in order, as one session: login, game load, unlocks,
// hardcore with its leaderboard, then logout.
#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <thread>

#include "achievements/achievements_internal.h"
#include "achievements/unlock_sound.h"
#include "bridge/core_settings.h"
#include "emu_application.h"
#include "emu_core.h"
#include "fake_http_server.h"
#include "memory/memmap.h"
#include "ppu/graphics_state.h"
#include "test_application.h"

namespace {
// The password holds '&' and '=', so it reaches the service whole only if the client form-encodes
// it. answer() compares it after full decoding and refuses any other password with a 401.
const char *const kPassword = "s3cret&pass=1";

// Builds a one-colour square PNG. Its side is how the cases recognise which picture is on screen
// through GFX.OSDImage.ImageWidth: 6 for the game image and 4 for the achievement badge.
QByteArray Png(int side, QRgb colour)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Reads the JSON reply for one API name from the test data directory. A missing or unreadable file
// gives an empty array, which answer() turns into a 400 "Unknown request".
QByteArray Fixture(const QString &name)
{
    QFile file(QStringLiteral(CORVID_TEST_DATA_DIR "/achievements/%1.json").arg(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A little-endian 16-bit count built from work RAM bytes 0x10 (low) and 0x11 (high). The unlock
// and leaderboard cases expect it at 180 to 182 when the three-second milestone fires, which is 3
// × 60 frames plus two frames of slack.
int FramesSinceReset() { return Memory.WorkRAM[0x10] | (Memory.WorkRAM[0x11] << 8); }
}  // namespace

// QtTest runs these slots in declaration order, and each case builds on the state the one before
// left behind: the login, the loaded game, the awards counted in `awarded`, and the texts
// collected in `seen`.
class AchievementsServiceTest : public QObject {
    Q_OBJECT

private slots:
    // The client is pointed at the fake server before updateSettings reads the configuration. The
    // enabled check comes after that call, and every later case uses this application, core and
    // server.
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        app = MakeTestApplication(temp);
        core = app->core;
        server = std::make_unique<FakeHttpServer>([this](const FakeRequest &r) { return answer(r); });
        core->achievements->setHost(server->base().toStdString());
        core->updateSettings(*app->config);
        QVERIFY(core->achievementsEnabled);
    }
    // The application is dropped first, while the server its client was pointed at still exists.
    void cleanupTestCase()
    {
        app.reset();
        server.reset();
    }

    // A wrong password first: answer() replies 401 with an error text, and the application must
    // report that text and stay logged out. Then the good password, with the user record filled
    // from the login2 fixture.
    void loginSendsThePasswordOnlyInTheBody()
    {
        app->achievementsLogin("tester", "wrong");
        QVERIFY(app->achievementsLoginPending());
        QVERIFY(pump([&] { return !app->achievementsLoginPending(); }));
        QVERIFY(!app->achievementsLoggedIn());
        QCOMPARE(app->achievementsLoginError(), std::string("Invalid User/Password combination. Please try again"));

        app->achievementsLogin("tester", kPassword);
        // A new login clears the earlier error at once, before any reply has come back.
        QVERIFY(app->achievementsLoginError().empty());
        QVERIFY(pump([&] { return !app->achievementsLoginPending(); }));
        QVERIFY(app->achievementsLoggedIn());
        const AchievementsUserInfo user = app->achievementsUserInfo();
        QVERIFY(user.valid);
        QCOMPARE(user.userName, std::string("Tester"));
        QCOMPARE(user.displayName, std::string("Tess the Tester"));
        QCOMPARE(user.token, std::string("Zq8vTokenOfTester"));
        QCOMPARE(user.score, 120u);

        // Both attempts reached the service. The second must be a POST whose decoded form field
        // 'p' is the password, and the password must not appear in the request path.
        const QList<FakeRequest> logins = server->calls("login2");
        QCOMPARE(logins.size(), 2);
        QCOMPARE(logins[1].method, QByteArray("POST"));
        QCOMPARE(logins[1].form().queryItemValue("p", QUrl::FullyDecoded), QString(kPassword));
        QVERIFY(!logins[1].path.contains("s3cret"));
    }

    void loadingTheGameShowsItsSummaryAndBadge()
    {
        const QString rom = QStringLiteral(CORVID_TEST_ROM_DIR "/achievements_milestones.sfc");
        QFile file(rom);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The hash the client must send as 'm' to gameid: the MD5 of the whole ROM file,
        // hex-encoded.
        const QByteArray md5 = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex();

        QVERIFY(core->loadROM(rom.toStdString()));
        QVERIFY(pump([&] { return app->achievementsGameLoaded(); }));
        // value(0) yields an empty request if gameid was never called, so a missing call fails the
        // comparison instead of indexing past the list.
        QCOMPARE(server->calls("gameid").value(0).form().queryItemValue("m").toLatin1(), md5);
        QCOMPARE(server->calls("startsession").size(), 1);

        QVERIFY(!GFX.InfoMessageQueue.empty());
        QCOMPARE(GFX.InfoMessageQueue.back().Text,
                 std::string("Corvid Milestones\nYou have earned 1 of 3 achievements, and 5 of 30 points.\n"
                             "Leaderboards are DISABLED because Hardcore Mode is off."));
        // 240 frames is one second less than the 300-frame lifetime of an event notification at 60
        // frames a second.
        QCOMPARE(GFX.InfoMessageQueue.back().FramesLeft, 240);

        const AchievementsGameInfo game = app->achievementsGameSummary();
        QVERIFY(game.valid);
        QCOMPARE(game.title, std::string("Corvid Milestones"));
        QCOMPARE(game.coreAchievements, 3u);
        QCOMPARE(game.unlockedAchievements, 1u);
        // In the fixtures only achievement 101 is already unlocked, so it is the only one of the
        // three marked.
        const std::vector<AchievementEntry> list = app->achievementsList();
        QCOMPARE(list.size(), size_t{3});
        for (const AchievementEntry &a : list)
            QCOMPARE(a.unlocked, a.id == 101);

        // The game's badge, downloaded once the summary is up.
        QVERIFY(pump([&] { return GFX.OSDImage.ImageWidth == 6; }));
        // The fake server counts every path it serves, so this checks that the game image was
        // fetched exactly once.
        QCOMPARE(downloads.value("/Images/000777.png"), 1);
    }

    void unlocksReachTheServiceAndTheScreen()
    {
        int patienceAt = -1;
        bool chimed = false;
        // The badge on screen as each unlock's chime starts, right after
        // its notification and badge request.
        QList<int> badgeWidths;
        // The hook records the badge width at the moment the chime starts and still plays the
        // sound, so the message handler below can see isPlaying().
        core->achievements->setUnlockSound([&] {
            badgeWidths.append(GFX.OSDImage.ImageWidth);
            app->unlockSound->play();
        });
        // Frames run until the completion message appears. At the Patience unlock, the frame count
        // and the chime state are taken as the message is first seen.
        runUntil(
            [&](const std::string &text) {
                if (text == "Achievement Unlocked: Patience") {
                    patienceAt = FramesSinceReset();
                    chimed = app->unlockSound->isPlaying();
                    // Frames outrun the download: let the badge land (and
                    // be cached) before the next unlock.
                    pump([] { return GFX.OSDImage.ImageWidth == 4; });
                }
            },
            [&] { return seen.contains("Congratulations! All achievements unlocked."); });
        // Patience is expected at three seconds of frames: 180 at 60 frames a second, plus up to
        // two frames of slack.
        QVERIFY2(patienceAt >= 180 && patienceAt <= 182, qPrintable(QString::number(patienceAt)));
        QVERIFY(chimed);
        QVERIFY(seen.contains("Achievement Unlocked: Saved"));
        // The first badge had to be downloaded; the second unlock shares it
        // and shows it from the cache at once.
        QCOMPARE(badgeWidths, (QList<int>{0, 4}));
        QCOMPARE(downloads.value("/Badge/00102.png"), 1);
        // The hook set above refers to this case's locals, which end when it returns. This
        // replacement holds only the sound object, which the application owns.
        core->achievements->setUnlockSound([sound = app->unlockSound.get()] { sound->play(); });

        // Awards go out asynchronously. The idle steps run until both have reached the server: 102
        // first, then 103.
        QVERIFY(pump([&] { return server->calls("awardachievement").size() == 2; }));
        const QList<FakeRequest> awards = server->calls("awardachievement");
        QCOMPARE(awards[0].form().queryItemValue("a"), QString("102"));
        QCOMPARE(awards[1].form().queryItemValue("a"), QString("103"));
        for (const FakeRequest &award : awards) {
            // h=0 marks a softcore unlock. The token must travel in the form, never in the path.
            QCOMPARE(award.form().queryItemValue("h"), QString("0"));
            QCOMPARE(award.form().queryItemValue("t"), QString("Zq8vTokenOfTester"));
            QVERIFY(!award.path.contains("Zq8v"));
        }
        const AchievementsGameInfo game = app->achievementsGameSummary();
        // One unlock from the fixtures plus the two awarded here makes 3.
        QCOMPARE(game.unlockedAchievements, 3u);
        for (const AchievementEntry &a : app->achievementsList())
            QVERIFY(a.unlocked);
    }

    void hardcoreResetsTheGameAndOpensTheLeaderboard()
    {
        // `seen` is cleared so that texts from the softcore run cannot satisfy this case's waits.
        seen.clear();
        app->config->hardcoreMode = true;
        core->updateSettings(*app->config);
        QVERIFY(core->isHardcore());
        QVERIFY(!GFX.InfoMessageQueue.empty());
        QCOMPARE(GFX.InfoMessageQueue.back().Text, std::string("Hardcore Mode enabled -- resetting game."));
        // Counted from the reset: the game started again.
        int startedAt = -1;
        runUntil(
            [&](const std::string &text) {
                if (text == "Leaderboard attempt started: Slow Clock")
                    startedAt = FramesSinceReset();
            },
            [&] { return seen.contains("Leaderboard submitted: Slow Clock -- 1:23"); });
        // The attempt starts after three seconds of frames counted from the reset, so the frame
        // count shows that the game really started again.
        QVERIFY2(startedAt >= 180 && startedAt <= 182, qPrintable(QString::number(startedAt)));
        QVERIFY(seen.contains("Leaderboard attempt started: Slow Clock"));
        // indexOf follows the order in which runUntil first noted each text, so the start must
        // come before the submission.
        QVERIFY(seen.indexOf("Leaderboard attempt started: Slow Clock") <
                seen.indexOf("Leaderboard submitted: Slow Clock -- 1:23"));
        QVERIFY(pump([&] { return server->calls("submitlbentry").size() == 1; }));
        const QUrlQuery entry = server->calls("submitlbentry")[0].form();
        QCOMPARE(entry.queryItemValue("i"), QString("201"));
        // The submitted score 83 matches the shown 1:23 read as minutes and seconds: 60 + 23.
        QCOMPARE(entry.queryItemValue("s"), QString("83"));
        // Earned again, this time in hardcore.
        QVERIFY(pump([&] { return server->calls("awardachievement").size() == 4; }));
        // The third award is the first one made in hardcore, and it carries h=1.
        QCOMPARE(server->calls("awardachievement")[2].form().queryItemValue("h"), QString("1"));
        // Hardcore counts its own unlocks, and leaderboards are on.
        QCOMPARE(achievementsGameSummaryText(core->achievements->client()),
                 std::string("Corvid Milestones\nYou have earned 2 of 3 achievements, and 25 of 30 points."));

        // Hardcore is switched back off so that the later cases run in softcore.
        app->config->hardcoreMode = false;
        core->updateSettings(*app->config);
        QVERIFY(!core->isHardcore());
    }

    void queriesFromTheInterfaceSurviveUnloads()
    {
        // A second thread keeps reading the game summary, the list and the user while the main
        // thread unloads and reloads the game three times. Any half-built record, or a user who
        // vanishes, aborts the run through qFatal.
        std::atomic<bool> stop = false;
        std::atomic<int> reads = 0;
        std::thread reader([&] {
            while (!stop) {
                AchievementsGameInfo game = app->achievementsGameSummary();
                std::vector<AchievementEntry> list = app->achievementsList();
                AchievementsUserInfo user = app->achievementsUserInfo();
                // Each answer is whole; the game may be unloaded between two of them.
                if ((game.valid && game.title != "Corvid Milestones") || (!list.empty() && list.size() != 3))
                    qFatal("a torn game record");
                if (!user.valid)
                    qFatal("the user went away");
                reads++;
            }
        });
        bool ok = true;
        // `ok` stops the loop at the first failed round. After each unload the game must report
        // itself gone at once, before the reload is awaited.
        for (int i = 0; i < 3 && ok; i++) {
            core->achievementsUnloadGame();
            ok = !app->achievementsGameLoaded() && !app->achievementsGameSummary().valid;
            core->achievementsLoadGame();
            ok = ok && pump([&] { return app->achievementsGameLoaded(); });
        }
        // The reader is stopped and joined before any QVERIFY. QVERIFY returns early on failure,
        // and destroying a std::thread that is still joinable calls std::terminate.
        stop = true;
        reader.join();
        QVERIFY(ok);
        QVERIFY(reads > 0);
    }

    void logoutForgetsTheUser()
    {
        // Logging out must drop the user record, its token and the loaded game together.
        app->achievementsLogout();
        QVERIFY(!app->achievementsLoggedIn());
        const AchievementsUserInfo user = app->achievementsUserInfo();
        QVERIFY(!user.valid);
        QVERIFY(user.token.empty());
        QVERIFY(!app->achievementsGameLoaded());
    }

private:
    std::optional<FakeReply> answer(const FakeRequest &r)
    {
        // Every path is counted, including the API calls, so the image counts in `downloads`
        // include every repeat request.
        downloads[r.path]++;
        if (r.path == "/Images/000777.png")
            return FakeReply{200, Png(6, qRgb(0, 160, 0)), "image/png"};
        if (r.path == "/Badge/00102.png")
            return FakeReply{200, Png(4, qRgb(200, 0, 0)), "image/png"};
        // Anything other than the two images and dorequest.php gets a 404 with an empty JSON
        // object.
        if (!r.path.startsWith("/dorequest.php"))
            return FakeReply{404, "{}"};
        const QUrlQuery form = r.form();
        const QString api = form.queryItemValue("r");
        // Only login2 checks the password. Its 401 body carries the text that the login case
        // expects to see surfaced.
        if (api == "login2" && form.queryItemValue("p", QUrl::FullyDecoded) != kPassword)
            return FakeReply{401, R"({"Success":false,"Error":"Invalid User/Password combination. Please try again",)"
                                  R"("Code":"invalid_credentials"})"};
        // Every call but the login and the hash look-up carries the token.
        if (api != "login2" && api != "gameid" && form.queryItemValue("t") != "Zq8vTokenOfTester")
            return FakeReply{401, R"({"Success":false,"Error":"Invalid token","Code":"invalid_credentials"})"};
        // The remaining count per mode starts at 2 in softcore, where 101 is already unlocked, and
        // at 3 in hardcore. For example, after 102 and 103 in softcore, 2 − 2 gives 0. The set
        // ignores a repeated ID.
        if (api == "awardachievement") {
            // The server counts what is left to earn in the mode of the unlock.
            const QString mode = form.queryItemValue("h");
            awarded[mode].insert(form.queryItemValue("a"));
            const int left = (mode == "1" ? 3 : 2) - static_cast<int>(awarded[mode].size());
            return FakeReply{200, QStringLiteral(R"({"Success":true,"Score":130,"SoftcoreScore":40,)"
                                                 R"("AchievementID":%1,"AchievementsRemaining":%2})")
                                      .arg(form.queryItemValue("a"))
                                      .arg(left)
                                      .toUtf8()};
        }
        // Any other API is answered from its fixture file, or with a 400 if there is none.
        const QByteArray body = Fixture(api);
        return body.isEmpty() ? FakeReply{400, R"({"Success":false,"Error":"Unknown request"})"} : FakeReply{200, body};
    }

    // Idle steps and the event loop, as the login dialog runs them, for at
    // most about five seconds.
    bool pump(const std::function<bool()> &done)
    {
        // Up to 500 rounds of a 10 ms wait, each followed by one idle step. The result is done()
        // checked once more, so success on the final round still counts.
        for (int i = 0; i < 500 && !done(); i++) {
            QTest::qWait(10);
            app->achievementsIdle();
        }
        return done();
    }

    // Frames with the event loop between them, noting each new message.
    void runUntil(const std::function<void(const std::string &)> &onMessage, const std::function<bool()> &done)
    {
        // Scans the whole queue and reports each text only the first time it appears. A message
        // repeated with the same text is therefore reported once.
        auto note = [&] {
            for (const InfoMessage &m : GFX.InfoMessageQueue)
                if (!seen.contains(QString::fromStdString(m.Text))) {
                    seen.append(QString::fromStdString(m.Text));
                    onMessage(m.Text);
                }
        };
        // At most 900 frames, which is 15 seconds at 60 frames a second. Events are processed
        // between frames so replies can arrive.
        for (int frame = 0; frame < 900 && !done(); frame++) {
            core->mainLoop();
            note();
            QCoreApplication::processEvents();
        }
        // The service answers quickly, but a frame is quicker: let it catch up.
        for (int i = 0; i < 500 && !done(); i++) {
            QTest::qWait(10);
            core->mainLoop();
            note();
        }
        // On failure, the report lists every message seen, in order, joined by " | ".
        QVERIFY2(done(), qPrintable(seen.join(" | ")));
    }

    QTemporaryDir temp;
    std::unique_ptr<EmuApplication> app;
    EmuCore *core = nullptr;
    std::unique_ptr<FakeHttpServer> server;
    // Requests served, keyed by path. This lives across all cases.
    QMap<QByteArray, int> downloads;
    // Achievement IDs the fake server has awarded, keyed by the 'h' value, "0" or "1".
    QMap<QString, QSet<QString>> awarded;
    // Every distinct message text runUntil has noted, in first-seen order. It is cleared only at
    // the start of the hardcore case.
    QStringList seen;
};

QTEST_MAIN(AchievementsServiceTest)
#include "achievements_service_test.moc"
