// The cheat windows and the shader parameters window in the real program on
// a real X server, as a person uses them: a cheat found with the search,
// added, changed and switched in the cheats window, seen in the game and
// found again when the game is opened anew; a shader parameter moved on
// the OpenGL and the Vulkan canvas, changing the picture until the window
// is closed. Each window is grabbed and compared with its picture.
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QtTest>
#include <fstream>

#include "emu_application.h"
#include "emu_config.h"
#include "memory/memmap.h"
#include "modal_answers.h"
#include "picture_checks.h"
#include "test_application.h"
#include "settings/emu_settings_window.h"
#include "settings/emu_themes.h"
#include "ui/cheat_search_dialog.h"
#include "ui/cheats_dialog.h"
#include "ui/emu_main_window.h"
#include "video/shader_parameters_dialog.h"
#include "video/emu_canvas.h"

namespace {
// A window's picture against the one kept with the tests, at half size.
void CompareWithReference(QWidget *window, const QString &name)
{
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(shot.save(CORVID_TEST_OUT_DIR "/" + name));
    QVERIFY2(Colours(shot).second > 4, qPrintable(name + " is drawn"));
    const QImage small = shot.scaled(shot.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QString referencePath = CORVID_TEST_DATA_DIR "/" + name;
    if (qEnvironmentVariableIsSet("CORVID_WRITE_REFERENCE"))
        small.save(referencePath);
    const QImage reference = QImage(referencePath).convertToFormat(QImage::Format_RGB32);
    QVERIFY2(!reference.isNull(), qPrintable(referencePath));
    const double off = Mismatch(small, reference, 48);
    QVERIFY2(off < 0.08, qPrintable(QString("%1: %2% differs").arg(name).arg(off * 100)));
}

// Where the first pixel unlike the one at `from` lies on row y, going right.
int FirstInk(const QImage &image, int from, int to, int y)
{
    const QColor background = image.pixelColor(from, y);
    for (int x = from; x < to; x++) {
        const QColor c = image.pixelColor(x, y);
        if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                std::abs(c.blue() - background.blue()) >
            120)
            return x;
    }
    return to;
}

// The leftmost text of a column's header and of its first row, in the
// view's coordinates.
std::pair<int, int> TextStarts(QTableView *table, int column)
{
    QHeaderView *header = table->horizontalHeader();
    const QImage top = header->grab().toImage();
    const QImage cells = table->viewport()->grab().toImage();
    const int left = header->sectionViewportPosition(column) + 1;
    const int right = left + header->sectionSize(column) - 2;
    int headerInk = right, cellInk = right;
    for (int y = 1; y < top.height() - 1; y++)
        headerInk = std::min(headerInk, FirstInk(top, left, right, y));
    for (int y = 1; y < table->rowHeight(0) - 1; y++)
        cellInk = std::min(cellInk, FirstInk(cells, left, right, y));
    return {headerInk, cellInk};
}

QPushButton *Button(QWidget *dialog, const QString &text)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    qFatal("no button %s", qPrintable(text));
}

// Inverts the picture as far as Strength says; the second pass hands it on.
const std::string kInvertPass = std::string(kSlangPassHead) +
                                "#pragma parameter Strength \"Inversion strength\" 1.0 0.0 1.0 0.25\n"
                                "layout(set = 0, binding = 1) uniform sampler2D Source;\n"
                                "void main() { vec3 c = texture(Source, uv).rgb; "
                                "FragColor = vec4(mix(c, 1.0 - c, global.Strength), 1.0); }\n";
const std::string kCopyPass = std::string(kSlangPassHead) +
                              "layout(set = 0, binding = 1) uniform sampler2D Source;\n"
                              "void main() { FragColor = vec4(texture(Source, uv).rgb, 1.0); }\n";
}  // namespace

class DialogsUserTest : public QObject {
    Q_OBJECT

    uint8_t seen(EmuApplication &app)
    {
        uint8_t value = 0;
        app.emuThread->call([&] { value = Memory.WorkRAM[0x11]; });
        return value;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        QVERIFY2(QGuiApplication::platformName() == "xcb", "runs on an X server (xvfb-run)");
        applyTheme("light");
    }

    void cheatFoundChangedAndKept()
    {
        const QString games = temp.filePath("games");
        QVERIFY(QDir().mkpath(games));
        const QString rom = games + "/cheat_target.sfc";
        QVERIFY(QFile::copy(CORVID_TEST_ROM_DIR "/cheat_target.sfc", rom));
        auto app = MakeTestApplication(temp);
        app->config->soundDriver = "sdl";
        app->config->displayDriver = "qt";
        app->config->pauseEmulationWhenUnfocused = false;
        EmuMainWindow *window = ShowMainWindow(*app);
        QVERIFY(window);
        ModalAnswers answers;
        QVERIFY(window->openFile(rom.toStdString()));
        QTest::qWait(100);

        // Cheat > Search: equal to 5, then equal to the previous value.
        MenuAction(window, {"&Cheat", "&Search for New Cheats"})->trigger();
        CheatSearchDialog *search = window->cheatSearchDialog();
        QVERIFY(search && QTest::qWaitForWindowExposed(search));
        search->compareToBox()->setCurrentIndex(1);
        search->comparisonBox()->setCurrentIndex(4);
        QTest::keyClicks(search->valueField(), "5");
        Button(search, "Search")->click();
        search->compareToBox()->setCurrentIndex(0);
        Button(search, "Search")->click();
        int row = -1;
        for (size_t i = 0; i < search->results().size(); i++)
            if (search->results()[i].address == 0x7E0010)
                row = static_cast<int>(i);
        QVERIFY(row >= 0);
        search->table()->selectRow(row);
        answers.nextInput = "Lives";
        Button(search, "Add Cheat")->click();
        QTRY_COMPARE(app->cheatList().size(), size_t(1));
        search->table()->scrollTo(search->table()->model()->index(row, 0));
        CompareWithReference(search, "cheat_search_dialog.png");
        // Each header stands over its column's values.
        for (int column = 0; column < 3; column++) {
            const auto [headerInk, cellInk] = TextStarts(search->table(), column);
            QVERIFY2(
                std::abs(headerInk - cellInk) <= 8,
                qPrintable(
                    QString("column %1: header text at %2, values at %3").arg(column).arg(headerInk).arg(cellInk)));
        }
        search->accept();

        // Cheat > Game Genie...: the found cheat, changed to 99 lives and on.
        MenuAction(window, {"&Cheat", "&Game Genie, Pro-Action Replay Codes"})->trigger();
        CheatsDialog *cheats = window->cheatsDialog();
        QVERIFY(cheats && QTest::qWaitForWindowExposed(cheats));
        QTreeWidgetItem *item = cheats->tree()->topLevelItem(0);
        QCOMPARE(item->text(1), QString("7e0010=05"));
        QCOMPARE(item->text(2), QString("Lives"));
        // "Apply Cheats" is off at first: the window says why a checked
        // cheat would do nothing.
        QWidget *notice = cheats->findChild<QWidget *>("cheatsSwitchNotice");
        QVERIFY(notice && notice->isVisible());
        CompareWithReference(cheats, "cheats_dialog_switched_off.png");
        cheats->tree()->setCurrentItem(item);
        cheats->codeField()->setText("7E0010:63");
        Button(cheats, "Update")->click();
        item->setCheckState(0, Qt::Checked);
        MenuAction(window, {"&Cheat", "&Apply Cheats"})->trigger();
        QVERIFY(!notice->isVisible());
        QTRY_COMPARE(seen(*app), uint8_t(0x63));
        CompareWithReference(cheats, "cheats_dialog.png");
        item->setCheckState(0, Qt::Unchecked);
        QTRY_COMPARE(seen(*app), uint8_t(5));
        item->setCheckState(0, Qt::Checked);
        QTRY_COMPARE(seen(*app), uint8_t(0x63));
        Button(cheats, "OK")->click();
        QVERIFY(answers.take().isEmpty());

        // Opened anew from the recent files, the game brings its cheat back.
        QAction *recent = window->recentFilesMenu()->actions().first();
        recent->trigger();
        QVERIFY(QFile::exists(games + "/cheat_target.cht"));
        QCOMPARE(app->cheatList(), (std::vector<EmuCore::CheatEntry>{{true, "Lives", "7e0010=63"}}));
        window->showCheatsDialog();
        QCOMPARE(window->cheatsDialog()->tree()->topLevelItem(0)->text(2), QString("Lives"));
        QTRY_COMPARE(seen(*app), uint8_t(0x63));
        window->cheatsDialog()->accept();
        window->closeGame();
        window->close();
        app->window.reset();
    }

    void parameterMovesThePicture_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::newRow("opengl") << "opengl";
        QTest::newRow("vulkan") << "vulkan";
    }
    void parameterMovesThePicture()
    {
        QFETCH(QString, driver);
        std::ofstream(temp.filePath("invert.slang").toStdString()) << kInvertPass;
        std::ofstream(temp.filePath("copy.slang").toStdString()) << kCopyPass;
        std::ofstream(temp.filePath("two.slangp").toStdString())
            << "shaders = \"2\"\nshader0 = \"invert.slang\"\nscale_type0 = \"source\"\nfilter_linear0 = \"false\"\n"
               "shader1 = \"copy.slang\"\nfilter_linear1 = \"false\"\n";
        auto app = MakeTestApplication(temp);
        app->config->displayDriver = driver.toStdString();
        app->config->bilinearFilter = false;
        // The earlier game's messages would stand over the picture.
        app->config->displayMessages = EmuConfig::NoMessages;
        app->config->useShader = true;
        app->config->shader = temp.filePath("two.slangp").toStdString();
        EmuMainWindow *window = ShowMainWindow(*app);
        QVERIFY(window);
        EmuCanvas *canvas = window->canvas;
        const std::vector<uint16_t> frame = TestFrame();
        app->emuThread->call(
            [&] { canvas->output(frame.data(), kFrameWidth, kFrameHeight, QImage::Format_RGB16, kFramePitch, 60.0); });
        QTest::qWait(200);
        auto expected = [&](bool inverted) {
            QImage picture = FrameImage(frame);
            if (inverted)
                picture.invertPixels();
            QImage image(canvas->size(), QImage::Format_RGB32);
            image.fill(Qt::black);
            QPainter(&image).drawImage(canvas->applyAspect(QRect(QPoint(0, 0), image.size())), picture);
            return image;
        };
        auto shows = [&](bool inverted) {
            const bool same =
                QTest::qWaitFor([&] { return Mismatch(GrabCanvas(window, canvas), expected(inverted), 24) < 0.03; });
            if (!same) {
                GrabCanvas(window, canvas).save(CORVID_TEST_OUT_DIR "/shader_parameters_" + driver + "_shown.png");
                expected(inverted).save(CORVID_TEST_OUT_DIR "/shader_parameters_" + driver + "_expected.png");
            }
            return same;
        };
        QVERIFY2(shows(true), "the preset draws");

        canvas->showParametersDialog();
        ShaderParametersDialog *dialog = canvas->parametersDialog();
        QVERIFY(dialog);
        // Beside the main window, not over the picture.
        dialog->move(window->frameGeometry().right() + 20, 0);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->rows().size(), size_t(1));
        QSlider *slider = dialog->rows()[0].slider;
        QCOMPARE(slider->maximum(), 4);
        QCOMPARE(slider->value(), 4);
        slider->setValue(0);
        QVERIFY2(shows(false), "no inversion at strength 0");
        CompareWithReference(dialog, "shader_parameters_dialog.png");
        dialog->close();
        QVERIFY2(shows(true), "closing brings the inversion back");

        // Cancel in the settings window, with the preset unchanged, takes
        // the window with it and the values it had not saved.
        canvas->showParametersDialog();
        dialog = canvas->parametersDialog();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        dialog->rows()[0].slider->setValue(0);
        QVERIFY2(shows(false), "moved again");
        window->showSettings(1);
        QDialog *settings = window->settingsWindow();
        QVERIFY(settings && QTest::qWaitForWindowExposed(settings));
        settings->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
        QVERIFY(!settings->isVisible());
        // Cancel applies the configured theme; the pictures are light.
        applyTheme("light");
        QVERIFY(!canvas->parametersDialog());
        QVERIFY2(shows(true), "Cancel brings the inversion back");

        // Save keeps the values and says where the preset went.
        canvas->showParametersDialog();
        dialog = canvas->parametersDialog();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        dialog->rows()[0].slider->setValue(0);
        const QString target =
            QDir(QString::fromStdString(EmuConfig::configDirectory())).filePath("customized_shader.slangp");
        QFile::remove(target);
        {
            ModalAnswers answers;
            Button(dialog, "&Save")->click();
            QCOMPARE(answers.take(),
                     QStringList{"Shader Parameters / The shader preset was saved as " +
                                 QDir::toNativeSeparators(target) + ". It is the preset used from now on."});
        }
        QVERIFY(QFile::exists(target));
        QCOMPARE(app->config->shader, QDir::toNativeSeparators(target).toStdString());
        QVERIFY2(shows(false), "the saved values stay");
        window->close();
        app->window.reset();
    }

private:
    QTemporaryDir temp;
};

QTEST_MAIN(DialogsUserTest)
#include "dialogs_user_test.moc"
