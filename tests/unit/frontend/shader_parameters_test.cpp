// The shader parameters window against a canvas of the test's own, whose
// "chain" is a list the test reads: how each kind of parameter is shown and
// moved, what reaches the chain, what Reset, closing and the two saves do,
// and the window's size across a restart.
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>
#include <climits>

#include "emu_config.h"
#include "modal_answers.h"
#include "video/shader_parameters_dialog.h"
#include "video/emu_canvas.h"

namespace {
// Builds a parameter whose description is "About " plus the id, followed by the id, the range, the
// starting value, the step and the decimals, in that order.
ShaderParameter Parameter(const char *id, float min, float max, float value, float step, int decimals = 2)
{
    return {std::string("About ") + id, id, min, max, value, step, decimals};
}

// A canvas whose chain is `chain`; saving writes the parameter values to
// the file, or fails when `failSaves` is set.
class ListCanvas : public EmuCanvas {
public:
    using EmuCanvas::ParametersRequest;
    // draw is left empty, so the canvas renders nothing and only the parameter hooks below matter.
    explicit ListCanvas(EmuConfig *config) : EmuCanvas(config, nullptr) {}
    void draw() override {}
    // Keeps what openParametersDialog reported, so a test can tell a missing chain from a chain
    // without parameters.
    void showParametersDialog() override { lastRequest = openParametersDialog(); }

    std::string name = "two pass";
    std::vector<ShaderParameter> chain;
    std::vector<std::string> written;
    bool failSaves = false;
    ParametersRequest lastRequest = ParametersRequest::NoChain;
    // Returned by chainParameters; when it is false the canvas reports no chain, even though the
    // list is still filled.
    bool hasChain = true;

protected:
    // Copies the name and the list out, so the dialog gets this canvas's current chain each time
    // it asks.
    bool chainParameters(std::string &n, std::vector<ShaderParameter> &list) override
    {
        n = name;
        list = chain;
        return hasChain;
    }
    // Everything the dialog sends lands here, so tests read `name` and `chain` to see what reached
    // the chain.
    void setChainParameters(const std::string &n, const std::vector<ShaderParameter> &list) override
    {
        name = n;
        chain = list;
    }
    // The path is recorded before the file is opened, so `written` lists every attempt that got
    // past `failSaves`. The file holds only the first parameter's value as text, which needs a
    // non-empty chain. The call succeeds only when the open works and at least one byte is
    // written.
    bool writeChainPreset(const std::string &path) override
    {
        if (failSaves)
            return false;
        written.push_back(path);
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::WriteOnly) && file.write(QByteArray::number(chain[0].value)) > 0;
    }
    // The dialog uses this extension when it cannot tell from the configured shader.
    std::string chainPresetExtension() override { return ".slangp"; }
};

// Matches the text exactly, including the '&' mnemonic. If no button has that text, qFatal stops
// the whole test run.
QPushButton *Button(QWidget *dialog, const QString &text)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    qFatal("no button %s", qPrintable(text));
}
}  // namespace

class ShaderParametersTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ListCanvas> makeCanvas()
    {
        // The four parameters cover each row kind. "slide" spans -1..1 in steps of 0.25, giving 8
        // slider positions, with 0.5 at position 6. "toggle" spans 0..1 in steps of 1, so it is a
        // check box. "fixed" has min equal to max, so it is a label. "free" has no step, so it is
        // a number box.
        auto canvas = std::make_unique<ListCanvas>(&config);
        canvas->chain = {Parameter("slide", -1.0f, 1.0f, 0.5f, 0.25f), Parameter("toggle", 0.0f, 1.0f, 1.0f, 1.0f),
                         Parameter("fixed", 2.0f, 2.0f, 2.0f, 0.1f), Parameter("free", 0.0f, 10.0f, 3.0f, 0.0f)};
        return canvas;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        // Set before any test runs, so configuration paths resolved from XDG_CONFIG_HOME point
        // inside the temporary directory.
        qputenv("XDG_CONFIG_HOME", temp.filePath("xdg").toUtf8());
    }
    void init()
    {
        // Resets the shared config before every test. The upper-case extension is kept on purpose,
        // and later checks compare against it to show a save left it alone.
        config = EmuConfig();
        config.setDefaults(-1);
        config.shader = "/presets/two.SLANGP";
    }

    // The slider maximum is (max - min) / step: 1/0.5 = 2, 2/0.25 = 8 and 2/1 = 2. For the tiny
    // step, 1e9/1e-6 = 1e15, which exceeds INT_MAX. A 0..1 range with step 1 becomes a check box,
    // not a two-position slider.
    void rowKindsAndSliderArithmetic_data()
    {
        QTest::addColumn<float>("min");
        QTest::addColumn<float>("max");
        QTest::addColumn<float>("step");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("sliderMaximum");
        QTest::newRow("on/off") << 0.0f << 1.0f << 1.0f << int(ShaderParameterRow::CheckBox) << 0;
        QTest::newRow("half steps") << 0.0f << 1.0f << 0.5f << int(ShaderParameterRow::Slider) << 2;
        QTest::newRow("fixed") << 0.3f << 0.3f << 0.1f << int(ShaderParameterRow::Label) << 0;
        QTest::newRow("no step") << 0.0f << 4.0f << 0.0f << int(ShaderParameterRow::NumberBox) << 0;
        QTest::newRow("negative min") << -1.0f << 1.0f << 0.25f << int(ShaderParameterRow::Slider) << 8;
        QTest::newRow("0 to 2 by 1") << 0.0f << 2.0f << 1.0f << int(ShaderParameterRow::Slider) << 2;
        // More positions than a slider holds: capped, not overflowed.
        QTest::newRow("tiny step") << 0.0f << 1e9f << 1e-6f << int(ShaderParameterRow::Slider) << INT_MAX;
    }
    void rowKindsAndSliderArithmetic()
    {
        QFETCH(float, min);
        QFETCH(float, max);
        QFETCH(float, step);
        QFETCH(int, kind);
        QFETCH(int, sliderMaximum);
        // The parameter starts at its minimum. The maximum is checked only for slider rows, so the
        // other rows carry 0.
        const ShaderParameter p = Parameter("p", min, max, min, step);
        QCOMPARE(int(ShaderParameterRowKind(p)), kind);
        if (kind == int(ShaderParameterRow::Slider))
            QCOMPARE(ShaderSliderMaximum(p), sliderMaximum);
    }

    void slidersAndBoxesSnapToSteps()
    {
        const ShaderParameter slide = Parameter("s", -1.0f, 1.0f, 0.0f, 0.25f);
        // Position 3 is -1 + 3 * 0.25 = -0.25, and the reverse mapping gives 3 back.
        QCOMPARE(ShaderSliderValue(slide, 3), -0.25f);
        QCOMPARE(ShaderSliderPosition(slide, -0.25f), 3);
        const ShaderParameter tenths = Parameter("t", 0.0f, 1.0f, 0.0f, 0.1f);
        int position = 0;
        // 0.37 is nearest to 0.4, which is position 4 on the tenths scale.
        QCOMPARE(SnapShaderValue(tenths, 0.37, position), 0.4f);
        QCOMPARE(position, 4);
        const ShaderParameter halves = Parameter("h", -1.0f, 1.0f, 0.0f, 0.5f);
        // -0.75 sits at position 0.5 between -1 and -0.5; it rounds up to position 1, which is
        // -0.5.
        QCOMPARE(SnapShaderValue(halves, -0.75, position), -0.5f);  // halves away from zero
        QCOMPARE(position, 1);
    }

    void rowsShowEachKind()
    {
        auto canvas = makeCanvas();
        // A fifth parameter asks for 7 decimals; the test expects its box to show only 5.
        canvas->chain.push_back(Parameter("precise", 0.0f, 1.0f, 0.1234567f, 0.0000001f, 7));
        canvas->showParametersDialog();
        ShaderParametersDialog *dialog = canvas->parametersDialog();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QString("Shader Parameters"));
        QCOMPARE(dialog->presetNameField()->text(), QString("two pass"));
        const auto &rows = dialog->rows();
        QCOMPARE(rows.size(), size_t(5));
        QVERIFY(rows[0].slider && rows[0].box && !rows[0].check);
        QCOMPARE(rows[0].slider->maximum(), 8);
        // Position 6 is (0.5 + 1) / 0.25.
        QCOMPARE(rows[0].slider->value(), 6);
        QVERIFY(!rows[1].slider && !rows[1].box && rows[1].check && rows[1].check->isChecked());
        QVERIFY(!rows[2].slider && !rows[2].box && !rows[2].check);
        QVERIFY(!rows[3].slider && rows[3].box);
        QCOMPARE(rows[4].box->decimals(), 5);

        // Each control sets the value in the chain.
        rows[0].slider->setValue(3);
        QCOMPARE(canvas->chain[0].value, -0.25f);
        QCOMPARE(rows[0].box->value(), -0.25);
        // 0.3 is not on the 0.25 grid; it snaps to 0.25, which is position 5, and both the chain
        // and the slider follow.
        rows[0].box->setValue(0.3);
        QCOMPARE(canvas->chain[0].value, 0.25f);
        QCOMPARE(rows[0].slider->value(), 5);
        rows[1].check->click();
        QCOMPARE(canvas->chain[1].value, 0.0f);
        rows[1].check->click();
        QCOMPARE(canvas->chain[1].value, 1.0f);
        // "free" has no step, so 7.5 reaches the chain unsnapped.
        rows[3].box->setValue(7.5);
        QCOMPARE(canvas->chain[3].value, 7.5f);
        // The name field also goes through setChainParameters, so editing it renames the chain at
        // once.
        dialog->presetNameField()->setText("mine");
        QCOMPARE(canvas->name, std::string("mine"));

        // Reset goes back to the values the window was shown with.
        Button(dialog, "&Reset")->click();
        QCOMPARE(canvas->chain[0].value, 0.5f);
        QCOMPARE(rows[0].slider->value(), 6);
        QCOMPARE(canvas->chain[3].value, 3.0f);
        QVERIFY(canvas->written.empty());
    }

    void whatThePresetRequestSays()
    {
        auto canvas = makeCanvas();
        // With no chain at all, the request reports NoChain.
        canvas->hasChain = false;
        canvas->showParametersDialog();
        QVERIFY(canvas->lastRequest == ListCanvas::ParametersRequest::NoChain);
        canvas->hasChain = true;
        // A chain with no parameters reports NoParameters, and no dialog is created.
        canvas->chain.clear();
        canvas->showParametersDialog();
        QVERIFY(canvas->lastRequest == ListCanvas::ParametersRequest::NoParameters);
        QVERIFY(!canvas->parametersDialog());
    }

    void closeRestoresAndSaveKeeps()
    {
        // Collects the message boxes shown. As the comparisons below show, take() returns them as
        // "title / text".
        ModalAnswers answers;
        auto canvas = makeCanvas();
        canvas->showParametersDialog();
        ShaderParametersDialog *dialog = canvas->parametersDialog();
        dialog->rows()[0].slider->setValue(0);
        QCOMPARE(canvas->chain[0].value, -1.0f);
        // Closing without saving undoes the slider move, putting -1 back to 0.5, and writes
        // nothing.
        dialog->close();
        QCOMPARE(canvas->chain[0].value, 0.5f);
        QVERIFY(canvas->written.empty());

        // Shown again: the same window; Save with nothing changed writes nothing.
        canvas->showParametersDialog();
        QCOMPARE(canvas->parametersDialog(), dialog);
        QCOMPARE(dialog->rows()[0].slider->value(), 6);
        // A save with nothing changed hides the window but neither writes nor switches the
        // configured shader.
        Button(dialog, "&Save")->click();
        QVERIFY(!dialog->isVisible());
        QVERIFY(canvas->written.empty());
        QCOMPARE(config.shader, std::string("/presets/two.SLANGP"));

        canvas->showParametersDialog();
        dialog->rows()[0].slider->setValue(0);
        // The configured ".SLANGP" gives the lower-case ".slangp" name in the configuration
        // directory. config.shader then takes the native-separator form of that path.
        Button(dialog, "&Save")->click();
        const QString target =
            QDir(QString::fromStdString(EmuConfig::configDirectory())).filePath("customized_shader.slangp");
        QCOMPARE(canvas->written, std::vector<std::string>{target.toStdString()});
        QCOMPARE(config.shader, QDir::toNativeSeparators(target).toStdString());
        QCOMPARE(canvas->chain[0].value, -1.0f);  // kept after the close
        QVERIFY(!dialog->isVisible());
        // Where it went is said.
        QCOMPARE(answers.take(),
                 QStringList{"Shader Parameters / The shader preset was saved as " + QDir::toNativeSeparators(target) +
                             ". It is the preset used from now on."});

        // A changed name alone is a change.
        canvas->showParametersDialog();
        // Only the name differs, yet Save writes a second file and shows one more message.
        dialog->presetNameField()->setText("renamed");
        Button(dialog, "&Save")->click();
        QCOMPARE(canvas->written.size(), size_t(2));
        QCOMPARE(canvas->name, std::string("renamed"));
        QCOMPARE(answers.take().size(), 1);
    }

    void customizedPresetExtension_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<QString>("extension");
        // In the first two rows the loaded extension differs from the result, so the configured
        // file's extension decides. A single ".slang" or ".glsl" file maps to its preset form.
        QTest::newRow("upper case slangp") << "/p/crt.SLANGP"
                                           << ".glslp"
                                           << ".slangp";
        QTest::newRow("glslp") << "/p/crt.glslp"
                               << ".slangp"
                               << ".glslp";
        QTest::newRow("single slang file") << "/p/crt.slang"
                                           << ".slangp"
                                           << ".slangp";
        QTest::newRow("single glsl file") << "/p/crt.glsl"
                                          << ".glslp"
                                          << ".glslp";
    }
    void customizedPresetExtension()
    {
        QFETCH(QString, configured);
        QFETCH(QString, loaded);
        QFETCH(QString, extension);
        QCOMPARE(QString::fromStdString(CustomizedPresetExtension(configured.toStdString(), loaded.toStdString())),
                 extension);
    }

    void failedSavesSayWhyAndChangeNothing()
    {
        ModalAnswers answers;
        auto canvas = makeCanvas();
        canvas->failSaves = true;
        canvas->showParametersDialog();
        ShaderParametersDialog *dialog = canvas->parametersDialog();
        // Position 2 is -1 + 2 * 0.5... rather -1 + 2 * 0.25 = -0.5.
        dialog->rows()[0].slider->setValue(2);
        Button(dialog, "&Save")->click();
        const QString target = QDir::toNativeSeparators(
            QDir(QString::fromStdString(EmuConfig::configDirectory())).filePath("customized_shader.slangp"));
        QCOMPARE(answers.take(), QStringList{"Shader Parameters / Couldn't save the shader preset to " + target + "."});
        QCOMPARE(config.shader, std::string("/presets/two.SLANGP"));
        // Still open, and the values still in the chain.
        QVERIFY(dialog->isVisible());
        QCOMPARE(canvas->chain[0].value, -0.5f);

        // Save As: a cancelled chooser changes nothing; a failed write neither.
        QString chosen;
        QStringList asked;
        // Stands in for the file chooser: it records the title and folder it was given and whether
        // the dialog was its parent. An empty `chosen` acts as a cancel.
        dialog->chooseSaveFile = [&](QWidget *parent, const QString &title, const QString &folder) {
            asked << title + " in " + folder;
            if (parent != dialog)
                asked << "not over the window";
            return chosen;
        };
        // The chooser is expected to open in this folder.
        config.lastShaderFolder = temp.path().toStdString();
        // The cancelled choice produces no message and leaves the config untouched.
        dialog->saveAs();
        QVERIFY(answers.take().isEmpty());
        QCOMPARE(asked, QStringList{"Save Shader Preset As in " + temp.path()});
        chosen = temp.filePath("chosen.slangp");
        // A file was chosen, but failSaves still makes the write fail, so one message appears and
        // the shader stays.
        dialog->saveAs();
        QCOMPARE(answers.take().size(), 1);
        QCOMPARE(config.shader, std::string("/presets/two.SLANGP"));
        canvas->failSaves = false;
        // Now the write succeeds. The chosen path becomes the configured shader, and the file
        // exists because writeChainPreset writes to that path.
        dialog->saveAs();
        QCOMPARE(config.shader, QDir::toNativeSeparators(chosen).toStdString());
        QVERIFY(QFile::exists(chosen));
        // Save As is no customized save: closing still goes back.
        dialog->close();
        QCOMPARE(canvas->chain[0].value, 0.5f);
    }

    void windowSizeSurvivesARestart()
    {
        auto canvas = makeCanvas();
        canvas->showParametersDialog();
        // Resizing stores the width in the config straight away, before anything is written to
        // disk.
        canvas->parametersDialog()->resize(720, 333);
        QCOMPARE(config.shaderParametersDialogWidth, 720);
        const std::string path = temp.filePath("pellucid.conf").toStdString();
        QVERIFY(config.config(path, true));
        canvas->closeParametersDialog();

        EmuConfig read;
        read.setDefaults(-1);
        QVERIFY(read.config(path, false));
        ListCanvas again(&read);
        // The chain is copied because an empty chain opens no dialog at all.
        again.chain = canvas->chain;
        again.showParametersDialog();
        QCOMPARE(again.parametersDialog()->size(), QSize(720, 333));
    }

private:
    // Lives as long as the test object, so every test shares one temporary directory.
    QTemporaryDir temp;
    // Canvases keep a pointer to this object, which is why init reassigns it rather than replacing
    // it.
    EmuConfig config;
};

// The moc include that follows is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ShaderParametersTest)
#include "shader_parameters_test.moc"
