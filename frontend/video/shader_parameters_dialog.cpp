/*
 * Shows one row of controls per shader parameter and edits the caller's parameter list and preset
 * name in place, through references. Each control change writes the value into the list and calls
 * changed(), which publishes the list to the canvas at once. A copy of the list, baseline, is
 * taken at each show. Reset and closing copy it back, and a successful Save first makes the
 * current values the new baseline. Controls are filled with their signals blocked, so filling one
 * never starts another change.
 */
#include "shader_parameters_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cmath>

#include "app/emu_config.h"
#include "video/emu_canvas.h"
#include "app/stored_size.h"

namespace {
// Presets are outside input: a huge range over a tiny step, or a value out
// of range, must not overflow the conversion.
int TruncateToInt(double value)
{
    // NaN and infinities have no int value, so they map to 0. Finite values past the int range are
    // clamped before the cast, so 1e10 gives INT_MAX.
    if (!std::isfinite(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

bool EndsWithIgnoringCase(const std::string &text, const std::string &end)
{
    return QString::fromStdString(text).endsWith(QString::fromStdString(end), Qt::CaseInsensitive);
}
}  // namespace

ShaderParameterRow ShaderParameterRowKind(const ShaderParameter &p)
{
    // Order matters: a fixed parameter (min equal to max) is a label even when it also has a
    // switch's 0, 1, 1 shape. Only an exact 0 to 1 range with step 1 becomes a check box.
    if (p.min == p.max)
        return ShaderParameterRow::Label;
    if (p.min == 0.0f && p.max == 1.0f && p.step == 1.0f)
        return ShaderParameterRow::CheckBox;
    // Without a step there are no slider positions to divide into.
    if (!(p.step > 0.0f))
        return ShaderParameterRow::NumberBox;
    return ShaderParameterRow::Slider;
}

int ShaderSliderMaximum(const ShaderParameter &p)
{
    // Counts whole steps from min to max, so min 0, max 2 and step 0.5 give 4, and the slider runs
    // from 0 to 4. A max below min gives a negative count, which is held at 0.
    const float positions = (p.max - p.min) / p.step;
    return std::max(0, TruncateToInt(positions));
}

int ShaderSliderPosition(const ShaderParameter &p, float value)
{
    // Truncates rather than rounds: a value of 1.2 with min 0 and step 0.5 is 2.4, which gives
    // position 2, and ShaderSliderValue maps that back to 1.0.
    const float position = (value - p.min) / p.step;
    return TruncateToInt(position);
}

float ShaderSliderValue(const ShaderParameter &p, int position)
{
    return p.min + static_cast<float>(position) * p.step;
}

float SnapShaderValue(const ShaderParameter &p, double typed, int &position)
{
    // Unlike ShaderSliderPosition, this rounds to the nearest step in double precision: a typed
    // 1.3 with min 0 and step 0.5 is 2.6, which gives position 3 and value 1.5.
    position = TruncateToInt(std::round((typed - static_cast<double>(p.min)) / static_cast<double>(p.step)));
    return ShaderSliderValue(p, position);
}

std::string CustomizedPresetExtension(const std::string &configuredShader, const std::string &loaded)
{
    // Matched without regard to case, so a configured crt.SLANGP still produces a .slangp file.
    if (EndsWithIgnoringCase(configuredShader, "slangp"))
        return ".slangp";
    if (EndsWithIgnoringCase(configuredShader, "glslp"))
        return ".glslp";
    // A single shader file was configured: the chain knows what it writes.
    return loaded;
}

ShaderParametersDialog::ShaderParametersDialog(EmuCanvas *canvas, std::string &presetName,
                                               std::vector<ShaderParameter> &parameters)
    : QDialog(nullptr),
      presetName(presetName),
      parameters(parameters),
      savedPresetName(presetName),
      baseline(parameters),
      canvas(canvas),
      config(canvas->config)
{
    chooseSaveFile = [](QWidget *parent, const QString &title, const QString &folder) {
        return QFileDialog::getSaveFileName(parent, title, folder);
    };
    setWindowTitle(tr("Shader Parameters"));
    setMinimumSize(600, 200);
    auto *layout = new QVBoxLayout(this);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(tr("Preset name:"), this));
    nameField = new QLineEdit(QString::fromStdString(presetName), this);
    nameRow->addWidget(nameField, 1);
    layout->addLayout(nameRow);
    // Each keystroke writes the caller's presetName through the reference and calls changed().
    connect(nameField, &QLineEdit::textChanged, this, [this](const QString &text) {
        this->presetName = text.toStdString();
        changed();
    });

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *area = new QWidget(scroll);
    auto *grid = new QGridLayout(area);
    // widgets is indexed like parameters. A row keeps null pointers for the controls it lacks, and
    // refreshWidgets and boxChanged test for them.
    widgets.resize(parameters.size());
    for (size_t i = 0; i < parameters.size(); i++) {
        const ShaderParameter &p = parameters[i];
        const int row = static_cast<int>(i);
        grid->addWidget(new QLabel(QString::fromStdString(p.description), area), row, 0);
        RowControls &controls = widgets[i];
        switch (ShaderParameterRowKind(p)) {
        case ShaderParameterRow::Label: break;
        case ShaderParameterRow::CheckBox:
            controls.check = new QCheckBox(area);
            grid->addWidget(controls.check, row, 1, 1, 2);
            connect(controls.check, &QCheckBox::clicked, this, [this, i](bool on) { checkClicked(i, on); });
            break;
        case ShaderParameterRow::Slider:
            controls.slider = new QSlider(Qt::Horizontal, area);
            controls.slider->setRange(0, ShaderSliderMaximum(p));
            controls.slider->setTickInterval(1);
            grid->addWidget(controls.slider, row, 1);
            connect(controls.slider, &QSlider::valueChanged, this, [this, i](int k) { sliderMoved(i, k); });
            // A slider row falls through so that it also gets a number box in column 2. boxChanged
            // recognises such a row by its non-null slider.
            [[fallthrough]];
        case ShaderParameterRow::NumberBox:
            controls.box = new QDoubleSpinBox(area);
            controls.box->setDecimals(std::clamp(p.decimals, 0, 5));
            controls.box->setRange(p.min, p.max);
            // A parameter without a step still moves by its last decimal.
            controls.box->setSingleStep(p.step > 0.0f ? p.step : std::pow(10.0, -controls.box->decimals()));
            grid->addWidget(controls.box, row, 2);
            connect(controls.box, &QDoubleSpinBox::valueChanged, this, [this, i](double v) { boxChanged(i, v); });
            break;
        }
    }
    // An empty stretching row after the last parameter keeps the rows packed at the top.
    grid->setRowStretch(static_cast<int>(parameters.size()), 1);
    scroll->setWidget(area);
    layout->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    auto *resetButton = new QPushButton(tr("&Reset"), this);
    auto *saveAsButton = new QPushButton(tr("Save &As"), this);
    auto *saveButton = new QPushButton(tr("&Save"), this);
    buttons->addWidget(resetButton);
    buttons->addStretch();
    buttons->addWidget(saveAsButton);
    buttons->addWidget(saveButton);
    layout->addLayout(buttons);
    connect(resetButton, &QPushButton::clicked, this, &ShaderParametersDialog::reset);
    connect(saveAsButton, &QPushButton::clicked, this, &ShaderParametersDialog::saveAs);
    connect(saveButton, &QPushButton::clicked, this, [this] {
        // A failed save keeps the window, and the changes, where they are.
        if (saveCustomized())
            close();
    });

    if (QSize size = config
                         ? StoredWindowSize(config->shaderParametersDialogWidth, config->shaderParametersDialogHeight)
                         : QSize();
        !size.isEmpty())
        resize(size);
    // Signals are blocked while the controls are filled, so building the window publishes nothing.
    refreshWidgets();
}

ShaderParametersDialog::~ShaderParametersDialog() = default;

void ShaderParametersDialog::changed() { canvas->publishParameters(); }

void ShaderParametersDialog::sliderMoved(size_t row, int position)
{
    ShaderParameter &p = parameters[row];
    p.value = ShaderSliderValue(p, position);
    // Blocking the box keeps boxChanged from snapping the value again and publishing it a second
    // time.
    QSignalBlocker block(widgets[row].box);
    widgets[row].box->setValue(p.value);
    changed();
}

void ShaderParametersDialog::boxChanged(size_t row, double value)
{
    ShaderParameter &p = parameters[row];
    RowControls &controls = widgets[row];
    // A number box without a slider has no steps, so the typed value is kept as it is.
    if (!controls.slider) {
        p.value = static_cast<float>(value);
        changed();
        return;
    }
    int position = 0;
    // Snaps the typed value to a step and sets both controls to it: with step 0.5, typing 1.3
    // shows 1.5 and puts the slider at position 3.
    p.value = SnapShaderValue(p, value, position);
    QSignalBlocker blockSlider(controls.slider);
    QSignalBlocker blockBox(controls.box);
    controls.slider->setValue(position);
    controls.box->setValue(p.value);
    changed();
}

void ShaderParametersDialog::checkClicked(size_t row, bool checked)
{
    parameters[row].value = checked ? 1.0f : 0.0f;
    changed();
}

void ShaderParametersDialog::refreshWidgets()
{
    // Stops at the shorter of widgets and parameters, so neither is indexed past its end.
    for (size_t i = 0; i < widgets.size() && i < parameters.size(); i++) {
        const ShaderParameter &p = parameters[i];
        RowControls &controls = widgets[i];
        if (controls.box) {
            QSignalBlocker block(controls.box);
            controls.box->setValue(p.value);
        }
        if (controls.slider) {
            QSignalBlocker block(controls.slider);
            controls.slider->setValue(ShaderSliderPosition(p, p.value));
        }
        if (controls.check) {
            QSignalBlocker block(controls.check);
            // Only an exact 1.0 shows as checked.
            controls.check->setChecked(p.value == 1.0f);
        }
    }
}

void ShaderParametersDialog::showEvent(QShowEvent *event)
{
    refreshWidgets();
    // Baseline is retaken on every show, after the controls are filled. Reset and closing
    // therefore return to the values the window was last opened with, not those from construction.
    baseline = parameters;
    QDialog::showEvent(event);
}

void ShaderParametersDialog::closeEvent(QCloseEvent *event)
{
    // Closing always restores and publishes the baseline, so edits that were not saved leave the
    // running chain. The Save button's saveCustomized makes the edits the baseline before it
    // closes.
    parameters = baseline;
    changed();
    QDialog::closeEvent(event);
}

void ShaderParametersDialog::resizeEvent(QResizeEvent *event)
{
    if (config) {
        // The size stored here is read by the constructor for the next window.
        config->shaderParametersDialogWidth = event->size().width();
        config->shaderParametersDialogHeight = event->size().height();
    }
    QDialog::resizeEvent(event);
}

void ShaderParametersDialog::reset()
{
    // Only the parameter values go back; presetName and the name field keep what was typed.
    parameters = baseline;
    changed();
    refreshWidgets();
}

void ShaderParametersDialog::saveFailed(const std::string &path)
{
    QMessageBox::warning(
        this, tr("Shader Parameters"),
        tr("Couldn't save the shader preset to %1.").arg(QDir::toNativeSeparators(QString::fromStdString(path))));
}

bool ShaderParametersDialog::saveCustomized()
{
    // With nothing changed since the last show or save there is nothing to write. This still
    // counts as success, so Save closes the window.
    if (parameters == baseline && presetName == savedPresetName)
        return true;
    // The target is always customized_shader in the config directory plus the extension, such as
    // customized_shader.slangp, so each save replaces the previous one.
    const std::string extension = CustomizedPresetExtension(config->shader, canvas->presetExtension());
    const std::string target =
        QDir(QString::fromStdString(EmuConfig::configDirectory())).filePath("customized_shader").toStdString() +
        extension;
    // On failure, baseline and config stay as they were, and returning false keeps the window
    // open.
    if (!canvas->saveParameters(target)) {
        saveFailed(target);
        return false;
    }
    // The saved values become the baseline, so the close that follows keeps them in the chain.
    baseline = parameters;
    savedPresetName = presetName;
    const QString shown = QDir::toNativeSeparators(QString::fromStdString(target));
    config->shader = shown.toStdString();
    // The file is named by the program, not chosen: say where it went.
    QMessageBox box(QMessageBox::Information, tr("Shader Parameters"),
                    tr("The shader preset was saved as %1. It is the preset used from now on.").arg(shown),
                    QMessageBox::Ok, this);
    // Plain text, so the path is shown as written and not read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return true;
}

void ShaderParametersDialog::saveAs()
{
    const QString path =
        chooseSaveFile(this, tr("Save Shader Preset As"), QString::fromStdString(config->lastShaderFolder));
    if (path.isEmpty())
        return;
    if (!canvas->saveParameters(path.toStdString())) {
        saveFailed(path.toStdString());
        return;
    }
    // Unlike saveCustomized, this leaves baseline and savedPresetName as they were. Closing
    // afterwards still returns the chain to the shown values, while the file and config->shader
    // keep the edits.
    config->shader = QDir::toNativeSeparators(path).toStdString();
}
