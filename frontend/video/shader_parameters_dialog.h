// The "Shader Parameters" window of the display canvas: one row per
// parameter of the running shader preset (a slider with a number box, a
// check box, or the description alone), every change handed to the chain
// at once; Reset and closing return to the values it was shown with, and
// the values can be saved as a preset.
#pragma once
#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "slang_shader.h"

class EmuCanvas;
struct EmuConfig;
class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QSlider;

// How a parameter is shown.
enum class ShaderParameterRow { Label, CheckBox, Slider, NumberBox };
ShaderParameterRow ShaderParameterRowKind(const ShaderParameter &parameter);
// The slider's last position, its position for a value and the value of a
// position (single precision, truncated toward zero).
int ShaderSliderMaximum(const ShaderParameter &parameter);
int ShaderSliderPosition(const ShaderParameter &parameter, float value);
float ShaderSliderValue(const ShaderParameter &parameter, int position);
// A typed value moved to the nearest step; `position` is that step.
float SnapShaderValue(const ShaderParameter &parameter, double typed, int &position);
// The extension of the customized preset: the configured preset's kind,
// else `loaded` (the kind of the chain that runs).
std::string CustomizedPresetExtension(const std::string &configuredShader, const std::string &loaded);

class ShaderParametersDialog : public QDialog {
    Q_OBJECT

public:
    ShaderParametersDialog(EmuCanvas *canvas, std::string &presetName, std::vector<ShaderParameter> &parameters);
    ~ShaderParametersDialog() override;

    void refreshWidgets();
    // False when a save was needed and failed (the user was told).
    bool saveCustomized();
    void saveAs();

    struct RowControls {
        QSlider *slider = nullptr;
        QDoubleSpinBox *box = nullptr;
        QCheckBox *check = nullptr;
    };
    const std::vector<RowControls> &rows() const { return widgets; }
    QLineEdit *presetNameField() const { return nameField; }
    // The save-file chooser of Save As (title, starting folder); empty when
    // cancelled. Tests put their own here.
    std::function<QString(QWidget *parent, const QString &title, const QString &folder)> chooseSaveFile;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void sliderMoved(size_t row, int position);
    void boxChanged(size_t row, double value);
    void checkClicked(size_t row, bool checked);
    void reset();
    // The list went into the running chain.
    void changed();
    void saveFailed(const std::string &path);

    std::vector<RowControls> widgets;
    std::string &presetName;
    std::vector<ShaderParameter> &parameters;
    std::string savedPresetName;
    std::vector<ShaderParameter> baseline;
    EmuCanvas *canvas;
    EmuConfig *config;
    QLineEdit *nameField = nullptr;
};
