// The display code's rules, without drawing: the picture rectangle, the
// frame throttle and frame skipping, the on-screen display's texts and
// message stacking, the Vulkan device, image-count, format and mip-level
// rules, and the OpenGL version checks.
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "bridge/core_settings.h"
#include "emu_config.h"
#include "memory/memmap.h"
#include "ppu/graphics_state.h"
#include "ppu/ppu_state.h"
#include "emu_thread.h"
#include "platform/frame_throttle.h"
#include "video/emu_canvas.h"
#include "video/gl_capabilities.h"
#include "video/on_screen_display.h"
#include "video/vulkan_context.h"
#include "video/vulkan_swapchain.h"
#include "video/vulkan_texture.h"

namespace {
// Shared by FakeClock and the tests, in microseconds: a test sets it just before the throttle
// reads it, and because each reading returns the value and then adds one, the first reading after
// setting it sees exactly the value set.
int64_t fakeNow = 0;
// Moves on a microsecond at every reading, so waits end.
int64_t FakeClock() { return fakeNow++; }

// A canvas that counts what it draws.
class CountingCanvas : public EmuCanvas {
public:
    // The parent is null, and draw() is overridden, so a test counts draw calls instead of
    // rendering anything.
    explicit CountingCanvas(EmuConfig *config) : EmuCanvas(config, nullptr) {}
    void draw() override { draws++; }
    int draws = 0;
};

// Sixteen zeroed pixels passed to showFrame; their contents are never checked, only whether a
// frame reaches the canvas.
const uint16_t kPixels[16] = {};

// The frame road of an emulation thread that has not started, which the
// test drives frame by frame.
struct FrameRoad {
    // The thread is built with a null argument and never started. The pacer reads the test's own
    // config, so a change to it, such as fixedFrameRate, takes effect on the next frame, and
    // frames go to the given canvas.
    explicit FrameRoad(EmuConfig *config, EmuCanvas *canvas) : thread(nullptr)
    {
        thread.framePacer().setConfig(config);
        thread.setFrameSink(canvas);
    }
    // Decided before the frame is emulated, as the core's pacing asks.
    void frame()
    {
        // skipLateFrame decides, from the throttle and the config, whether this frame is dropped.
        // Only when it is kept does showFrame pass it to the sink, so CountingCanvas's count
        // records drawn frames only.
        if (!thread.skipLateFrame(60.098813))
            thread.showFrame(kPixels, 256, 224, 512, 60.098813);
    }
    EmuThread thread;
};
}  // namespace

class CanvasLogicTest : public QObject {
    Q_OBJECT

private slots:
    // Qt calls init before every test function and every data row, so settings changed by one row
    // do not leak into the next.
    void init() { config.setDefaults(-1); }
    // The throttle's clock is global; clearing it hands the throttle back its own clock, which
    // throttleWaitsOnTheRealClock needs.
    void cleanup() { FrameThrottle::setClock(nullptr); }

    void applyAspect_data()
    {
        QTest::addColumn<QSize>("widget");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QRect>("expected");
        // The shape comes from the configured 4:3 ratio, not from the 256x224 frame, so a 4:3
        // widget is filled exactly.
        QTest::newRow("4:3 fills 4:3") << QSize(1024, 768) << QSize(256, 224) << "" << QRect(0, 0, 1024, 768);
        // At 720 high, 4:3 is 960 wide, which leaves (1280 - 960) / 2 = 160 on each side.
        QTest::newRow("wide widget, bars at the sides")
            << QSize(1280, 720) << QSize(256, 224) << "" << QRect(160, 0, 960, 720);
        // At 800 wide, 4:3 is 600 high, which leaves (800 - 600) / 2 = 100 above and below.
        QTest::newRow("tall widget, bars above and below")
            << QSize(800, 800) << QSize(256, 224) << "" << QRect(0, 100, 800, 600);
        // 3 * 224 = 672 fits in 768 but 4 * 224 = 896 does not; 672 * 4 / 3 = 896 wide, centred at
        // (1024 - 896) / 2 = 64 and (768 - 672) / 2 = 48.
        QTest::newRow("integer scale 3") << QSize(1024, 768) << QSize(256, 224) << "integer" << QRect(64, 48, 896, 672);
        // The scale never drops below 1, even when 224 overflows a 100-high widget: 224 * 4 / 3 =
        // 298 wide, centred at (200 - 298) / 2 = -49 and (100 - 224) / 2 = -62.
        QTest::newRow("integer scale 1 in a small widget")
            << QSize(200, 100) << QSize(256, 224) << "integer" << QRect(-49, -62, 298, 224);
        // 44 * 224 would fit, but the scale stops at 19: 19 * 224 = 4256 high and 5674 wide, at
        // (10000 - 5674) / 2 = 2163 and (10000 - 4256) / 2 = 2872.
        QTest::newRow("integer scale stops at 19")
            << QSize(10000, 10000) << QSize(256, 224) << "integer" << QRect(2163, 2872, 5674, 4256);
        // Unscaled, the frame keeps its own 512x448 pixels and is centred, so a smaller widget
        // gives negative offsets: (400 - 512) / 2 = -56 and (300 - 448) / 2 = -74.
        QTest::newRow("own size, centred over a smaller widget")
            << QSize(400, 300) << QSize(512, 448) << "noscale" << QRect(-56, -74, 512, 448);
        QTest::newRow("stretched") << QSize(700, 300) << QSize(256, 224) << "stretch" << QRect(0, 0, 700, 300);
        // 768 * 896 / 717 = 959 wide, and (1024 - 959) / 2 = 32 on the left.
        QTest::newRow("overscan 896:717")
            << QSize(1024, 768) << QSize(256, 239) << "overscan" << QRect(32, 0, 959, 768);
        // A zero in either part of the ratio gives the same 160-pixel side bars as the default
        // wide-widget row.
        QTest::newRow("ratio 0:3 falls back to 4:3")
            << QSize(1280, 720) << QSize(256, 224) << "zero-numerator" << QRect(160, 0, 960, 720);
        QTest::newRow("ratio 4:0 falls back to 4:3")
            << QSize(1280, 720) << QSize(256, 224) << "zero-denominator" << QRect(160, 0, 960, 720);
    }

    void applyAspect()
    {
        QFETCH(QSize, widget);
        QFETCH(QSize, frame);
        QFETCH(QString, settings);
        QFETCH(QRect, expected);
        // Every flag is derived from the one settings string, so each row changes at most one
        // thing from the defaults set in init.
        config.useIntegerScaling = settings == "integer";
        config.scaleImage = settings != "noscale";
        config.maintainAspectRatio = settings != "stretch";
        config.showOverscan = settings == "overscan";
        if (settings == "zero-numerator")
            config.aspectRatioNumerator = 0;
        if (settings == "zero-denominator")
            config.aspectRatioDenominator = 0;
        // The frame size is set directly, so the rectangle is computed without any frame being
        // output.
        CountingCanvas canvas(&config);
        canvas.frame_width = frame.width();
        canvas.frame_height = frame.height();
        QCOMPARE(canvas.applyAspect(QRect(QPoint(0, 0), widget)), expected);
    }

    void throttleLatenessAndResync()
    {
        FrameThrottle::setClock(FakeClock);
        FrameThrottle t;
        fakeNow = 5000000;
        // With no rate set there is no period yet, and framesLate reports 0.
        QCOMPARE(t.framesLate(), 0.0);  // no rate yet
        t.setRate(60.098813);
        // 1000000 / 60.098813 = 16639.3, which is held as 16639 whole microseconds.
        QCOMPARE(t.periodMicros, int64_t(16639));
        // The count of frames runs from baseMicros; the next frame is due one period after it.
        t.baseMicros = 1000000;
        const int64_t due = t.baseMicros + t.periodMicros;

        // Lateness is counted in whole periods, truncated toward zero: 16638 us past due is 0,
        // 16639 is 1, 33277 (one short of two periods) is still 1, 16638 early is 0 and 16639
        // early is -1.
        struct {
            int64_t now;
            double late;
        } lateness[] = {{due - 16638, 0.0}, {due, 0.0},         {due + 16638, 0.0},
                        {due + 16639, 1.0}, {due + 33277, 1.0}, {due - 16639, -1.0}};
        for (auto &c : lateness) {
            fakeNow = c.now;
            QCOMPARE(t.framesLate(), c.late);
        }

        // Up to an eighth of a period (2079 us) late: no wait and no resync.
        fakeNow = due + 2079;
        // 16639 / 8 = 2079, so a frame 2079 us late neither sleeps nor moves the base.
        t.sleepUntilDue();
        QCOMPARE(t.baseMicros, int64_t(1000000));
        // Set again because the previous reading advanced the fake clock by one.
        fakeNow = due + 2079;
        // When not too far behind, waitForFrame moves the base by exactly one period, so frames
        // stay on a fixed grid.
        t.waitForFrame();
        QCOMPARE(t.baseMicros, int64_t(1000000) + 16639);
        // One microsecond more: the lost time is given up.
        const int64_t behind = t.baseMicros + 16639 + 2080;
        fakeNow = behind;
        t.sleepUntilDue();
        // Too far behind, the base jumps to the present instead of being stepped forward period by
        // period.
        QCOMPARE(t.baseMicros, behind);
    }

    void throttleWaitsOnTheRealClock()
    {
        // Real time here, because cleanup has cleared the fake clock.
        FrameThrottle t;
        t.setRate(500.0);  // 2 ms
        // Read before the reset, whose clock reading the frames count from.
        const int64_t start = FrameThrottle::nowMicros();
        t.reset();
        t.waitForFrame();
        t.waitForFrame();
        const int64_t spent = FrameThrottle::nowMicros() - start;
        // Two 2 ms frames counted from the reset must take at least 4 ms. Only a lower bound is
        // checked, because a sleep may overshoot.
        QVERIFY2(spent >= 4000, qPrintable(QString::number(spent)));
    }

    void frameSkipping_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("maxSkip");
        QTest::addColumn<int>("periodsPerFrame");
        QTest::addColumn<QString>("pattern");  // d drawn, s skipped
        // Far behind on every frame: three skipped, the fourth drawn.
        QTest::newRow("MaxFrameSkip 3") << int(EmuConfig::TimerFrameskip) << 3 << 10 << "sssdsssd";
        // Two periods late once: skipped, reset to now, the next one drawn.
        QTest::newRow("MaxFrameSkip 0, late once") << int(EmuConfig::TimerFrameskip) << 0 << 0 << "sddd";
        // A limit of 0 means no limit, so a frame that is always ten periods late is never drawn.
        QTest::newRow("no limit, always late") << int(EmuConfig::TimerFrameskip) << 0 << 10 << "ssss";
        // Only TimerFrameskip drops frames; the other methods draw every frame however late it is.
        QTest::newRow("Timer never skips") << int(EmuConfig::Timer) << 3 << 10 << "dddd";
        QTest::newRow("SoundSync never skips") << int(EmuConfig::SoundSync) << 3 << 10 << "dddd";
    }

    void frameSkipping()
    {
        QFETCH(int, method);
        QFETCH(int, maxSkip);
        QFETCH(int, periodsPerFrame);
        QFETCH(QString, pattern);
        FrameThrottle::setClock(FakeClock);
        config.speedSyncMethod = method;
        config.maxFrameSkip = maxSkip;
        CountingCanvas canvas(&config);
        FrameRoad road(&config, &canvas);
        // Set after the road is built. Each frame then moves it by periodsPerFrame periods, as
        // well as by the clock's own one-microsecond ticks.
        fakeNow = 100000000;
        QString seen;
        for (int i = 0; i < pattern.size(); i++) {
            const int before = canvas.draws;
            road.frame();
            // A frame counts as drawn only if draw() ran while it was handled.
            seen += canvas.draws > before ? 'd' : 's';
            fakeNow += periodsPerFrame * 16639;
        }
        QCOMPARE(seen, pattern);
        // A skipped frame is never handed to the canvas.
        QCOMPARE(canvas.hasFrame(), pattern.contains('d'));
    }

    void fixedFrameRateSetsThePeriod()
    {
        FrameThrottle::setClock(FakeClock);
        fakeNow = 100000000;
        CountingCanvas canvas(&config);
        FrameRoad road(&config, &canvas);
        // The first frame takes its period from the 60.098813 rate that FrameRoad passes, which is
        // 16639 us.
        road.frame();
        QCOMPARE(road.thread.framePacer().throttle.periodMicros, int64_t(16639));
        // Changed on the shared config between frames; the next frame follows it, since 1000000 /
        // 50 = 20000.
        config.fixedFrameRate = 50.0;
        road.frame();
        QCOMPARE(road.thread.framePacer().throttle.periodMicros, int64_t(20000));
    }

    void canvasBasics()
    {
        // Without a window, the canvas offers only the "Default" device, creates no context, and
        // has no frame until one is output.
        CountingCanvas canvas(&config);
        QCOMPARE(canvas.getDeviceList(), QStringList{"Default"});
        QVERIFY(!canvas.createContext());
        QVERIFY(!canvas.hasFrame());
        QVERIFY(!canvas.isActivelyDrawing());
    }

    void osdTextConversion_data()
    {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("0xB1") << QByteArray("\xB1") << QByteArray("\xEF\xBD\xB1");
        QTest::newRow("0xA1") << QByteArray("\xA1") << QByteArray("\xEF\xBD\xA1");
        QTest::newRow("0xC0") << QByteArray("\xC0") << QByteArray("\xEF\xBE\x80");
        QTest::newRow("0xDF") << QByteArray("\xDF") << QByteArray("\xEF\xBE\x9F");
        QTest::newRow("ASCII and 0xA0 unchanged") << QByteArray("A b\xA0") << QByteArray("A b\xA0");
    }

    void osdTextConversion()
    {
        QFETCH(QByteArray, in);
        QFETCH(QByteArray, out);
        // The conversion works on std::string bytes, so each row goes through toStdString and back
        // to QByteArray.
        QCOMPARE(QByteArray::fromStdString(convertOSDText(in.toStdString())), out);
    }

    void osdFrameRate()
    {
        Memory.FrameRate = 60;
        IPPU.DrawnFramesLastSecond = 59;
        IPPU.TotalFrames = 1000;
        // The argument is in seconds. The first call only records 1000 frames at second 500, so
        // the rate shows 0. The second line is DrawnFramesLastSecond over FrameRate.
        QCOMPARE(QString::fromStdString(onScreenFrameRateText(500)), QString("0 fps\n59/60"));
        IPPU.TotalFrames = 1030;
        // Same second again: the base stays at 1000 frames, and nothing new is measured.
        QCOMPARE(QString::fromStdString(onScreenFrameRateText(500)), QString("0 fps\n59/60"));
        IPPU.TotalFrames = 1060;
        // (1060 - 1000) / (501 - 500) = 60.
        QCOMPARE(QString::fromStdString(onScreenFrameRateText(501)), QString("60 fps\n59/60"));
        IPPU.TotalFrames = 1160;
        // (1160 - 1060) / (503 - 501) = 50: the rate is averaged over every second since the
        // previous reading.
        QCOMPARE(QString::fromStdString(onScreenFrameRateText(503)), QString("50 fps\n59/60"));
        // Paused: no frame in the next seconds, so no stale rate is kept.
        QCOMPARE(QString::fromStdString(onScreenFrameRateText(504)), QString("0 fps\n59/60"));
        QCOMPARE(QString::fromStdString(onScreenFrameRateText(510)), QString("0 fps\n59/60"));
        IPPU.TotalFrames = 1220;
        // (1220 - 1160) / (511 - 510) = 60: the reading at second 510 became the new base.
        QCOMPARE(QString::fromStdString(onScreenFrameRateText(511)), QString("60 fps\n59/60"));
    }

    // While paused no emulated frame ages the messages: the wall clock
    // does, at the game's frame rate, and a message posted while paused
    // stays its own time; running again hands the ageing back to frames.
    void osdMessagesAgeWhilePaused()
    {
        Memory.FrameRate = 50;
        CoreSettings.Paused = false;
        CoreSettings.ForcedPause = false;
        GFX.InfoMessageQueue = {{"running", 100}};
        // The time is in milliseconds; this first call only records it.
        ageOnScreenMessages(0);
        ageOnScreenMessages(5000);
        QCOMPARE(GFX.InfoMessageQueue.front().FramesLeft, 100);  // frames age it, not the clock

        CoreSettings.Paused = true;
        ageOnScreenMessages(10000);  // the pause starts
        ageOnScreenMessages(10500);  // 25 frames
        QCOMPARE(GFX.InfoMessageQueue.front().FramesLeft, 75);
        for (int64_t t = 10510; t <= 11000; t += 10)  // many short steps add up the same
            ageOnScreenMessages(t);
        // 500 ms more is another 25 frames, taken in 50 steps worth half a frame each, so
        // fractions are carried between calls: 75 - 25 = 50.
        QCOMPARE(GFX.InfoMessageQueue.front().FramesLeft, 50);
        GFX.InfoMessageQueue.push_back({"posted while paused", 150});
        ageOnScreenMessages(12000);
        // 1000 ms is 50 frames. The older message, at 50, runs out and is removed, and the new one
        // goes from 150 to 100.
        QCOMPARE(GFX.InfoMessageQueue.size(), size_t(1));
        QCOMPARE(GFX.InfoMessageQueue.front().FramesLeft, 100);
        ageOnScreenMessages(14000);
        // 2000 ms more is 100 frames, which ends the last message.
        QVERIFY(GFX.InfoMessageQueue.empty());
        // Later in the same pause, after nothing was drawn for a while (a
        // state saved): the new message starts its time when it shows.
        GFX.InfoMessageQueue.push_back({"saved later", 150});
        // The first call after 5000 ms with nothing shown restarts the timing, so no frames are
        // taken.
        ageOnScreenMessages(19000);
        QCOMPARE(GFX.InfoMessageQueue.front().FramesLeft, 150);
        ageOnScreenMessages(20000);
        // 1000 ms after that is 50 frames: 150 - 50 = 100.
        QCOMPARE(GFX.InfoMessageQueue.front().FramesLeft, 100);
        GFX.InfoMessageQueue.clear();

        // A forced pause (menu open) counts too; a new pause starts afresh.
        CoreSettings.Paused = false;
        ageOnScreenMessages(20000);
        GFX.InfoMessageQueue = {{"menu", 50}};
        CoreSettings.ForcedPause = true;
        // The first reading of the forced pause only starts its timing.
        ageOnScreenMessages(30000);
        QCOMPARE(GFX.InfoMessageQueue.front().FramesLeft, 50);
        ageOnScreenMessages(30400);
        // 400 ms at 50 fps is 20 frames: 50 - 20 = 30.
        QCOMPARE(GFX.InfoMessageQueue.front().FramesLeft, 30);
        CoreSettings.ForcedPause = false;
        ageOnScreenMessages(30500);
        GFX.InfoMessageQueue.clear();
    }

    void osdMessagesStackFromTheirCorner_data()
    {
        QTest::addColumn<int>("location");
        QTest::newRow("bottom left") << 0;
        QTest::newRow("bottom right") << 1;
        QTest::newRow("top left") << 2;
        QTest::newRow("top right") << 3;
    }

    void osdMessagesStackFromTheirCorner()
    {
        QFETCH(int, location);
        OnScreenDisplaySettings settings;
        // The overlay needs its context in place before any box is built.
        QVERIFY(createOnScreenDisplay(&settings));
        unsigned char *pixels;
        int w, h;
        // Asking for the font atlas's pixels builds the atlas, which ImGui needs before it can lay
        // out text.
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        // Every other overlay item is turned off, so only the two messages produce boxes.
        CoreSettings.DisplayTime = CoreSettings.DisplayFrameRate = CoreSettings.DisplayPressedKeys = 0;
        CoreSettings.DisplayIndicators = CoreSettings.DisplayNetplayStats = 0;
        CoreSettings.NotificationLocation = static_cast<uint32_t>(location);
        // The queue holds the oldest message first; boxes come back newest first.
        GFX.InfoMessageQueue = {{"older", 60}, {"newer\nsecond line", 60}};

        Memory.ROMPath.clear();
        QVERIFY(!buildOnScreenDisplay(640, 480));  // no game: nothing drawn
        Memory.ROMPath = "game.sfc";
        QVERIFY(buildOnScreenDisplay(640, 480));
        const auto &boxes = lastOnScreenBoxes();
        QCOMPARE(boxes.size(), size_t(2));
        QCOMPARE(QString::fromStdString(boxes[0].text), QString("newer\nsecond line"));
        // 1 and 3 are the right-hand corners, and 2 and 3 the top ones; the margin is 10 pixels
        // from each edge of the 640x480 area.
        const bool right = location == 1 || location == 3, top = location >= 2;
        const OnScreenBox &newest = boxes[0], &older = boxes[1];
        // Boxes start on whole pixels, so the far edge of an aligned one is
        // within a pixel of the corner's margin.
        QVERIFY(std::abs((right ? newest.max.x : newest.min.x) - (right ? 630.0f : 10.0f)) <= 1);
        QVERIFY(std::abs((top ? newest.min.y : newest.max.y) - (top ? 10.0f : 470.0f)) <= 1);
        // The older message sits half a spacing further from the corner.
        if (top)
            QVERIFY(std::abs(older.min.y - (newest.max.y + 5)) <= 1);
        else
            QVERIFY(std::abs(older.max.y - (newest.min.y - 5)) <= 1);
        QVERIFY(newest.max.y - newest.min.y > older.max.y - older.min.y);  // two lines, the first larger
        // Torn down so the next row creates a new display.
        destroyOnScreenDisplay();
        GFX.InfoMessageQueue.clear();
    }

    void vulkanDeviceChoice()
    {
        const std::vector<std::string> required = {"VK_KHR_swapchain"};
        const std::vector<VulkanDeviceInfo> devices = {
            {{"VK_KHR_surface"}}, {{"VK_KHR_swapchain"}}, {{"VK_KHR_present_id", "VK_KHR_swapchain"}}};
        struct {
            int preferred;
            int chosen;
        } cases[] = {{-1, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 1}, {99, 1}};
        for (auto &c : cases)
            QCOMPARE(ChooseVulkanDevice(devices, c.preferred, required), c.chosen);
        // -1 when no device qualifies, and also for an empty list.
        QCOMPARE(ChooseVulkanDevice({{{"VK_KHR_surface"}}}, 0, required), -1);
        QCOMPARE(ChooseVulkanDevice({}, 0, required), -1);
    }

    void vulkanDeviceNames()
    {
        // The second argument is the Vulkan device type, shown by its name; an unknown type such
        // as 26 is shown in hex, 1a, marked invalid.
        QCOMPARE(VulkanDeviceListEntry("Mesa GPU", 1), std::string("Mesa GPU (IntegratedGpu)"));
        QCOMPARE(VulkanDeviceListEntry("llvmpipe", 4), std::string("llvmpipe (Cpu)"));
        QCOMPARE(VulkanDeviceListEntry("x", 0), std::string("x (Other)"));
        QCOMPARE(VulkanDeviceListEntry("x", 26), std::string("x (invalid ( 1a ))"));
        // The machine's own list, from an instance of the listing's own.
        for (const QString &entry : VulkanContext::list_devices())
            QVERIFY2(QRegularExpression("^.+ \\((Other|IntegratedGpu|DiscreteGpu|VirtualGpu|Cpu)\\)$")
                         .match(entry)
                         .hasMatch(),
                     qPrintable(entry));
    }

    void swapchainImageCountAndFormat()
    {
        struct {
            int desired;
            uint32_t minimum, maximum, count;
        } counts[] = {{3, 2, 0, 3}, {3, 4, 0, 4}, {-1, 2, 8, 2}, {3, 2, 2, 2}, {-1, 3, 3, 3}, {8, 2, 4, 4}};
        for (auto &c : counts)
            QCOMPARE(ChooseSwapchainImageCount(c.desired, c.minimum, c.maximum), c.count);

        const VkColorSpaceKHR srgb = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
        // An empty list, or a single UNDEFINED entry, gives B8G8R8A8_UNORM.
        QCOMPARE(ChooseSwapchainFormat({}).format, VK_FORMAT_B8G8R8A8_UNORM);
        QCOMPARE(ChooseSwapchainFormat({{VK_FORMAT_UNDEFINED, srgb}}).format, VK_FORMAT_B8G8R8A8_UNORM);
        // B8G8R8A8_UNORM wins over an earlier R8G8B8A8_UNORM, which in turn wins over an earlier
        // 10-bit format; with neither present, the one format listed is taken.
        QCOMPARE(ChooseSwapchainFormat({{VK_FORMAT_R8G8B8A8_UNORM, srgb}, {VK_FORMAT_B8G8R8A8_UNORM, srgb}}).format,
                 VK_FORMAT_B8G8R8A8_UNORM);
        QCOMPARE(ChooseSwapchainFormat({{VK_FORMAT_A2B10G10R10_UNORM_PACK32, srgb}, {VK_FORMAT_R8G8B8A8_UNORM, srgb}})
                     .format,
                 VK_FORMAT_R8G8B8A8_UNORM);
        QCOMPARE(ChooseSwapchainFormat({{VK_FORMAT_A2B10G10R10_UNORM_PACK32, srgb}}).format,
                 VK_FORMAT_A2B10G10R10_UNORM_PACK32);
    }

    void textureLevelsAndBarriers()
    {
        struct {
            uint32_t w, h;
            bool mipmap;
            uint32_t levels;
        } cases[] = {{256, 224, true, 8}, {512, 478, true, 9}, {2, 2, true, 1},
                     {3, 3, true, 1},     {1, 1, true, 1},     {256, 224, false, 1}};
        for (auto &c : cases)
            QCOMPARE(VulkanMipLevels(c.w, c.h, c.mipmap), c.levels);

        VkPipelineStageFlags stage;
        VkAccessFlags access;
        // Each layout gives the stage and access mask for a barrier: nothing for UNDEFINED,
        // transfer writes for TRANSFER_DST and both shader stages for SHADER_READ_ONLY. GENERAL
        // gives no stage, and its access is not checked.
        VulkanLayoutStage(VK_IMAGE_LAYOUT_UNDEFINED, stage, access);
        QCOMPARE(stage, VkPipelineStageFlags(VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT));
        QCOMPARE(access, VkAccessFlags(0));
        VulkanLayoutStage(VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, stage, access);
        QCOMPARE(stage, VkPipelineStageFlags(VK_PIPELINE_STAGE_TRANSFER_BIT));
        QCOMPARE(access, VkAccessFlags(VK_ACCESS_TRANSFER_WRITE_BIT));
        VulkanLayoutStage(VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, stage, access);
        QCOMPARE(stage,
                 VkPipelineStageFlags(VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT));
        VulkanLayoutStage(VK_IMAGE_LAYOUT_GENERAL, stage, access);
        QCOMPARE(stage, VkPipelineStageFlags(0));
    }

    void glVersionChecks()
    {
        int major = 1, minor = 0;
        QCOMPARE(gl_parse_version("OpenGL ES 3.2 Mesa", major, minor), 10);
        // Desktop version strings give major * 10 + minor from their leading numbers; the ES
        // string gives 10, not 32.
        QCOMPARE(gl_parse_version("4.6.0 NVIDIA", major, minor), 46);
        QCOMPARE(gl_parse_version("3.3.0", major, minor), 33);
        QCOMPARE(gl_parse_version("2.1", major, minor), 21);
        QCOMPARE(gl_parse_version(nullptr, major, minor), 21);

        // sRGB needs 3.1 or newer, or both listed extensions below that version;
        // GL_EXT_texture_sRGB alone is not enough.
        QVERIFY(gl_srgb_supported_by(31, nullptr));
        QVERIFY(!gl_srgb_supported_by(21, "GL_EXT_texture_sRGB"));
        QVERIFY(gl_srgb_supported_by(21, "GL_EXT_texture_sRGB GL_ARB_framebuffer_sRGB"));
        // Float textures come with 3.2, or below that version with GL_ARB_texture_float; an empty
        // or null list gives none.
        QVERIFY(gl_float_textures_supported_by(32, nullptr));
        QVERIFY(!gl_float_textures_supported_by(31, ""));
        QVERIFY(!gl_float_textures_supported_by(31, nullptr));
        QVERIFY(gl_float_textures_supported_by(31, "GL_ARB_texture_float"));
    }

private:
    // One config shared by every test function and reset in init.
    EmuConfig config;
};

QTEST_MAIN(CanvasLogicTest)
#include "canvas_logic_test.moc"
