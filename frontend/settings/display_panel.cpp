// The "Display" page: the display driver and device (a change rebuilds the
// canvas of the running game), synchronisation, the hardware shader,
// scaling, the high-resolution mode, the software filter and the messages.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/emu_config.h"
#include "filter_state.h"
#include "settings/settings_panels.h"

namespace {
// How long the on-screen display size has to stay put before the overlay
// is built at it.
constexpr int kOverlaySettleMs = 400;
}  // namespace

// Each binder pairs the config with one reaction run when a widget bound to it changes a setting:
// stored, messages and osd pass nullptr, so they carry no reaction, and the rest rebuild the
// canvas, push settings, reload the shader or derive a value. Which binder a widget is bound to
// therefore decides how quickly and how heavily a change reaches the running game.
DisplayPanel::DisplayPanel(EmuConfig *config, SettingsHost *host)
    : config(config),
      host(host),
      stored(config, nullptr, this),
      apply(
          config, [host] { host->updateSettings(); }, this),
      driver(
          config,
          [this, host] {
              // Rebuilding the canvas comes first, before the device list is refilled for the
              // newly chosen driver; the triple-buffering box is refreshed last because it depends
              // on the driver string just stored.
              host->rebuildCanvas();
              populateDevices();
              updateTripleBufferingState();
          },
          this),
      device(
          config, [host] { host->rebuildCanvas(); }, this),
      canvas(
          config, [host] { host->rebuildCanvas(); }, this),
      shader(
          config,
          [this, host] {
              // The parameters button is refreshed after the reload, since its state depends on
              // whether a canvas is shown and on the current useShader and shader values.
              host->reloadShader();
              updateShaderParametersButton();
          },
          this),
      aspect(
          config,
          [config] {
              // Only the numerator is stored by the combo box, so the denominator is derived here:
              // 64 gives 64:49, 8 gives 8:7, and anything else, including 4, gives a denominator
              // of 3, as in 4:3.
              config->aspectRatioDenominator = config->aspectRatioNumerator == 64  ? 49
                                               : config->aspectRatioNumerator == 8 ? 7
                                                                                   : 3;
          },
          this),
      messages(config, nullptr, this),
      osd(config, nullptr, this),
      filter(
          config,
          [this, host] {
              // The scanlines box is enabled or disabled first, so it follows the filter that was
              // just picked.
              updateNtscScanlinesState();
              // The frame road takes the filter from the core bridge's copy.
              host->updateSettings();
          },
          this)
{
    // Building the overlay stalls the game for a moment: stepping the size
    // rebuilds it once, when the steps stop.
    overlaySettled.setSingleShot(true);
    // Each restart of this single-shot timer pushes the timeout 400 ms further out, so only the
    // last of several quick changes leads to a rebuild.
    overlaySettled.setInterval(kOverlaySettleMs);
    // On timeout the size is compared with the one the overlay was last built at, so stepping away
    // from a size and back again within the delay rebuilds nothing.
    connect(&overlaySettled, &QTimer::timeout, this, &DisplayPanel::rebuildOverlayForSize);
    // The same driver or device again rebuilds nothing.
    driver.setOnlyOnChange(true);
    // Without this, reselecting the current device would still rebuild the canvas through the
    // device binder's reaction.
    device.setOnlyOnChange(true);
    auto *layout = new QVBoxLayout(this);
    // Helper that gives each check box an object name, so the What's This table at the end can
    // find it by that name.
    auto check = [this](const QString &name, const QString &text, const QString &tip) {
        auto *box = new QCheckBox(text, this);
        box->setObjectName(name);
        box->setToolTip(tip);
        return box;
    };
    auto combo = [this](const QString &name, const QStringList &items) { return NamedComboBox(this, name, items); };

    auto *output = new QGroupBox(tr("Display Output"), this);
    auto *outputLayout = new QVBoxLayout(output);
    auto *form = new QFormLayout;
    // The item data strings "qt", "opengl" and "vulkan" are what displayDriver holds;
    // updateTripleBufferingState compares against "vulkan" exactly.
    auto *drivers = new QComboBox(output);
    drivers->setObjectName("comboBox_driver");
    drivers->setToolTip(tr("Select the output driver."));
    drivers->addItem(tr("Qt Software"), QString("qt"));
    drivers->addItem(tr("OpenGL"), QString("opengl"));
    drivers->addItem(tr("Vulkan"), QString("vulkan"));
    driver.bind(drivers, &EmuConfig::displayDriver);
    form->addRow(tr("Driver:"), drivers);
    // Created with no items; populateDevices fills it from the host each time the page is shown or
    // the driver changes.
    comboBox_device = combo("comboBox_device", {});
    device.bind(comboBox_device, &EmuConfig::displayDevice);
    comboBox_device->setToolTip(
        tr("Choose a device to render output. If you have no integrated graphics, there will "
           "be only one choice."));
    form->addRow(tr("Device:"), comboBox_device);
    outputLayout->addLayout(form);
    auto *grid = new QGridLayout;
    QCheckBox *transparency = check("checkBox_transparency", tr("Transparency effects"),
                                    tr("Enable SNES transparency (color math) effects. Disabling is only useful as a "
                                       "hack."));
    apply.bind(transparency, &EmuConfig::transparency);
    // Bound to the canvas binder, so toggling triple buffering rebuilds the canvas rather than
    // just updating settings.
    checkBox_triple_buffering = check("checkBox_triple_buffering", tr("Enable triple buffering"), QString());
    canvas.bind(checkBox_triple_buffering, &EmuConfig::tripleBuffering);
    QCheckBox *vsync =
        check("checkBox_vsync", tr("Enable vsync"), tr("Sync the display to vertical retrace to eliminate tearing."));
    // The stored binder has no reaction, so vsync is only written to the config here, with no
    // immediate rebuild or settings push.
    stored.bind(vsync, &EmuConfig::vsync);
    QCheckBox *lag = check("checkBox_reduce_input_lag", tr("Reduce input lag"),
                           tr("Prevent the display driver from getting too far ahead in order to reduce lag."));
    stored.bind(lag, &EmuConfig::reduceInputLag);
    QCheckBox *bilinear = check("checkBox_bilinear_filter", tr("Bilinear filter"), tr("Smooth screen output."));
    // The OpenGL shader chain takes it from the core's settings.
    apply.bind(bilinear, &EmuConfig::bilinearFilter);
    QCheckBox *vrr = check("checkBox_adjust_for_vrr", tr("Adjust settings for VRR in fullscreen mode"),
                           tr("When entering fullscreen mode, temporarily change other settings to use VRR (G-Sync or "
                              "FreeSync) correctly."));
    stored.bind(vrr, &EmuConfig::adjustForVRR);
    QCheckBox *gridBoxes[] = {transparency, checkBox_triple_buffering, vsync, lag, bilinear, vrr};
    // Six boxes go two to a row: i / 2 is the row and i % 2 the column, so i = 3 (vsync) lands at
    // row 1, column 1 and i = 5 (VRR) at row 2, column 1.
    for (int i = 0; i < 6; i++)
        grid->addWidget(gridBoxes[i], i / 2, i % 2);
    outputLayout->addLayout(grid);
    auto *shaderRow = new QHBoxLayout;
    QCheckBox *useShader = check("checkBox_use_shader", tr("Use a hardware shader:"),
                                 tr("Use a selected .slangp or .glslp shader file. \n.slangp is supported by Vulkan "
                                    "and OpenGL. \n.glslp is supported by OpenGL."));
    shader.bind(useShader, &EmuConfig::useShader);
    shaderRow->addWidget(useShader);
    lineEdit_shader = new QLineEdit(output);
    lineEdit_shader->setObjectName("lineEdit_shader");
    // Typed text is not stored: the file comes from "Browse...".
    lineEdit_shader->setReadOnly(true);
    // Although the edit is read-only, it is still bound so that loading the page shows the stored
    // shader path; selectShaderFile sets its text directly after a pick.
    stored.bind(lineEdit_shader, &EmuConfig::shader);
    shaderRow->addWidget(lineEdit_shader, 1);
    auto *browse = new QPushButton(tr("Browse..."), output);
    browse->setObjectName("pushButton_browse_shader");
    connect(browse, &QPushButton::clicked, this, &DisplayPanel::selectShaderFile);
    shaderRow->addWidget(browse);
    pushButton_shader_parameters = new QPushButton(tr("Parameters..."), output);
    pushButton_shader_parameters->setObjectName("pushButton_shader_parameters");
    // The button's enabled state is refreshed only at certain points, so whether a canvas is shown
    // is checked again at click time before the parameters are opened.
    connect(pushButton_shader_parameters, &QPushButton::clicked, this, [host] {
        if (host->canvasShown())
            host->showShaderParameters();
    });
    // The Parameters button sits after Browse in the same row; its enabled state and tooltip are
    // set by updateShaderParametersButton, not here.
    shaderRow->addWidget(pushButton_shader_parameters);
    outputLayout->addLayout(shaderRow);
    layout->addWidget(output);

    auto *scaling = new QGroupBox(tr("Scaling and Aspect Ratio"), this);
    auto *scalingLayout = new QVBoxLayout(scaling);
    auto *scaleGrid = new QGridLayout;
    QCheckBox *maintain = check("checkBox_maintain_aspect_ratio", tr("Maintain aspect ratio"),
                                tr("Keep the screen at the requested proportions for width and height."));
    // Maintain aspect ratio and integer scaling are only stored, while overscan and stretch below
    // go through the apply binder and push settings at once.
    stored.bind(maintain, &EmuConfig::maintainAspectRatio);
    QCheckBox *integer = check("checkBox_integer_scaling", tr("Use integer scaling"),
                               tr("When scaling up, only use integer multiples of the original height."));
    stored.bind(integer, &EmuConfig::useIntegerScaling);
    QCheckBox *overscan = check("checkBox_overscan", tr("Show overscan area"),
                                tr("Show the areas on the top and bottom of the screen that are normally black and "
                                   "hidden by the TV. Some games will draw in these areas."));
    apply.bind(overscan, &EmuConfig::showOverscan);
    QCheckBox *stretch = check("checkBox_stretch_image", tr("Stretch image"),
                               tr("Stretch the emulated image to fill the display area."));
    apply.bind(stretch, &EmuConfig::scaleImage);
    QCheckBox *scaleBoxes[] = {maintain, integer, overscan, stretch};
    // Same two-column layout as above: the four boxes fill two rows, with overscan at row 1,
    // column 0 and stretch at row 1, column 1.
    for (int i = 0; i < 4; i++)
        scaleGrid->addWidget(scaleBoxes[i], i / 2, i % 2);
    scalingLayout->addLayout(scaleGrid);
    auto *scaleForm = new QFormLayout;
    auto *ratio = new QComboBox(scaling);
    ratio->setObjectName("comboBox_aspect_ratio");
    // The item data is the numerator only (4, 64, 8); the aspect binder's reaction turns it into
    // the matching denominator.
    ratio->addItem(tr("4:3 - Classic display aspect"), 4);
    ratio->addItem(tr("64:49 - NTSC aspect"), 64);
    ratio->addItem(tr("8:7 - Square pixels"), 8);
    // Shown from the numerator alone; another numerator leaves the box.
    aspect.bind(ratio, &EmuConfig::aspectRatioNumerator, -2);
    scaleForm->addRow(tr("Aspect ratio:"), ratio);
    QComboBox *highRes = combo("comboBox_high_resolution_mode",
                               {tr("Output directly"), tr("Merge the fields of the high-resolution lines"),
                                tr("Scale normal resolution screens up")});
    highRes->setToolTip(
        tr("This affects the rarely used 512-pixels-wide mode used by the SNES.\nFor games like Kirby "
           "3 and Jurassic Park, choose the \"merge fields\" option.\nFor games like Seiken Densetsu "
           "3 and Marvelous, choose the \"scale up\" option.\nOutput directly will cause the screen "
           "to change between the two modes and look weird."));
    // The combo index is what is stored, so the order of the three entries above must match the
    // values highResolutionEffect expects.
    apply.bind(highRes, &EmuConfig::highResolutionEffect);
    scaleForm->addRow(tr("High-resolution mode:"), highRes);
    scalingLayout->addLayout(scaleForm);
    layout->addWidget(scaling);

    auto *filters = new QGroupBox(tr("Software Filters"), this);
    auto *filterForm = new QFormLayout(filters);
    auto *filterBox = new QComboBox(filters);
    filterBox->setObjectName("comboBox_software_filter");
    // The filter names come in the order getFilterNames gives them, and the binder stores the
    // choice into softwareFilter; isNtscFilter later reads that same value.
    for (const char *name : getFilterNames())
        filterBox->addItem(name);
    filter.bind(filterBox, &EmuConfig::softwareFilter);
    filterForm->addRow(tr("Filter:"), filterBox);
    checkBox_ntsc_scanlines = check("checkBox_ntsc_scanlines", tr("NTSC filter scanlines"), QString());
    // The box stays bound and savable even while disabled; updateNtscScanlinesState only greys it
    // out when the filter isn't an NTSC one.
    apply.bind(checkBox_ntsc_scanlines, &EmuConfig::ntscScanlines);
    filterForm->addRow(checkBox_ntsc_scanlines);
    layout->addWidget(filters);

    auto *messageGroup = new QGroupBox(tr("Messages"), this);
    auto *messageForm = new QFormLayout(messageGroup);
    QComboBox *messageBox = combo(
        "comboBox_messages",
        {tr("Onscreen - High resolution"), tr("Inside the screen - Low resolution"), tr("Don't display messages")});
    messages.bind(messageBox, &EmuConfig::displayMessages);
    // Also when showing the page moves the box (after "Restore Defaults"):
    // the canvas must follow what the page shows.
    connect(messageBox, &QComboBox::currentIndexChanged, this, &DisplayPanel::messagesChanged);
    messageForm->addRow(tr("Display messages:"), messageBox);
    auto *osdSize = new QSpinBox(messageGroup);
    osdSize->setObjectName("spinBox_osd_size");
    // Values outside 8 to 256 pt are clamped by the spin box; showEvent relies on that by
    // rebuilding when the clamped value differs from the built size.
    osdSize->setRange(8, 256);
    osdSize->setSuffix(tr("pt"));
    osd.bind(osdSize, &EmuConfig::osdSize);
    // Every step restarts the settle timer through the no-argument start overload, so a run of
    // steps ends in one rebuild 400 ms after the last one.
    connect(osdSize, &QSpinBox::valueChanged, &overlaySettled, qOverload<>(&QTimer::start));
    messageForm->addRow(tr("Onscreen display size:"), osdSize);
    layout->addWidget(messageGroup);
    // The stretch keeps the four groups packed at the top when the page is taller than its
    // contents.
    layout->addStretch();
    const QString shaderHelp =
        tr("<html><head/><body><p>Uses a hardware shader with <span style=\" font-style:italic;\">Vulkan</span> or "
           "<span style=\" font-style:italic;\">OpenGL</span> drivers. These can be either .glslp or .slangp preset "
           "files.</p><p>GLSL shaders (.glslp) can be downloaded from:</p><p><a "
           "href=\"https://github.com/libretro/glsl-shaders\"><span style=\" text-decoration: underline; "
           "color:#2980b9;\">https://github.com/libretro/glsl-shaders</span></a></p><p>Slang shaders (.slangp) can be "
           "downloaded from:</p><p><a href=\"https://github.com/libretro/slang-shaders\"><span style=\" "
           "text-decoration: underline; color:#2980b9;\">https://github.com/libretro/slang-shaders</span></a></p></"
           "body></html>");
    // The keys here are the object names given to the widgets above; the three shader widgets
    // share one help text.
    SetWhatsThisTexts(
        this,
        {{"comboBox_driver",
          tr("<html><head/><body><p>Choose one of <span style=\" font-style:italic;\">Qt Software, Vulkan, or "
             "OpenGL</span>.</p><p>Qt Software will use the CPU to draw the display. Vulkan or OpenGL will use that "
             "respective graphics interface to draw the display.</p></body></html>")},
         {"comboBox_device",
          tr("<html><head/><body><p>When using <span style=\" font-style:italic;\">Vulkan</span>, this chooses the "
             "GPU you wish to render with.</p></body></html>")},
         {"checkBox_transparency",
          tr("<html><head/><body><p>Turns off transparency effects used by almost every game. This option is only "
             "meant as a hack, or for very low-end hardware.</p></body></html>")},
         {"checkBox_triple_buffering",
          tr("<html><head/><body><p>Allows the GPU to queue an extra frame before display, which can reduce stutter "
             "at the cost of some added input lag.</p></body></html>")},
         {"checkBox_vsync", tr("<html><head/><body><p>This option prevents tearing in the output.</p></body></html>")},
         {"checkBox_reduce_input_lag",
          tr("<html><head/><body><p>This prevents the GPU from queuing up additional frames in advance, reducing the "
             "time it takes for the display to react to your input.</p></body></html>")},
         {"checkBox_bilinear_filter",
          tr("<html><head/><body><p>Turns on a bilinear smoothing filter to smooth out the pixels. This option won't "
             "work with a hardware shader enabled.</p></body></html>")},
         {"checkBox_adjust_for_vrr",
          tr("<html><head/><body><p>When entering fullscreen mode, this option temporarily sets a number of other "
             "options to values that make variable refresh rate monitors that use FreeSync or GSync "
             "smoother.</p><p>Enables vsync.</p><p>Sets synchronization mode to timer and the frame rate to exactly "
             "that of the SNES.</p><p>Sets input rate to 32040Hz.</p></body></html>")},
         {"checkBox_use_shader", shaderHelp},
         {"lineEdit_shader", shaderHelp},
         {"pushButton_browse_shader", shaderHelp},
         {"checkBox_maintain_aspect_ratio",
          tr("<html><head/><body><p>This option keeps the proportions of the emulated display the same no matter "
             "how you change the size of the window.</p></body></html>")},
         {"checkBox_integer_scaling",
          tr("<html><head/><body><p>This option adapts <span style=\" font-style:italic;\">maintain aspect "
             "ratio</span> and scales the image in steps of integral scale, so game pixels are never spread across "
             "the borders of screen pixels.</p></body></html>")},
         {"checkBox_overscan",
          tr("<html><head/><body><p>On classic CRT televisions, some areas of the screen were covered by the bezel, "
             "so weren't used often in games. This option allows you to show that area, but it will usually be just "
             "black bars.</p></body></html>")},
         {"checkBox_stretch_image",
          tr("<html><head/><body><p>When disabled, the image is drawn at its native size instead of being stretched "
             "to fill the window or screen.</p></body></html>")},
         {"comboBox_aspect_ratio",
          tr("<html><head/><body><p>This option affects how <span style=\" font-style:italic;\">maintain aspect "
             "ratio </span>works. </p><p><span style=\" font-style:italic;\">4:3 </span>will maintain a ratio where "
             "the screen is 1.333 times wider than high.</p><p>64:49 presents an idealized ratio where the display "
             "output is perfect, but is affected by NTSC compression.</p><p>1:1 Means pixels will be square. This "
             "will squeeze the image horizontally.</p></body></html>")},
         {"comboBox_high_resolution_mode",
          tr("<html><head/><body><p>This option only affects the SNES's high-resolution, 512 pixel wide mode. Few "
             "games use this. </p><p><span style=\" font-style:italic;\">Output directly</span> will use whatever is "
             "output directly, but when the game changes modes, the filtering will get sharper or blurrier and may "
             "be distracting.</p><p><span style=\" font-style:italic;\">Merge fields </span>will scale the image "
             "down and blend the extra pixels together. This is useful in games like Jurassic Park and Kirby's "
             "Dreamland 3, which use it for a transparency effect.</p><p><span style=\" font-style:italic;\">Scale "
             "low resolution </span>will double the width of low-resolution screens, so when the game switches "
             "between modes there isn't any distracting changes in filtering. This is useful when a game uses the "
             "high resolution mode often, like Seiken Densetsu 3.</p></body></html>")},
         {"checkBox_ntsc_scanlines",
          tr("<html><head/><body><p>When the <span style=\" font-style:italic;\">NTSC</span> filter is selected "
             "above, this doubles the vertical resolution and darkens every other line to simulate the scanline gaps "
             "of a CRT display.</p></body></html>")},
         {"comboBox_messages",
          tr("<html><head/><body><p>This option determines whether messages show up in the game "
             "display:</p><p>Onscreen will show a high resolution overlay when using <span style=\" "
             "font-style:italic;\">Vulkan</span> or <span style=\" font-style:italic;\">OpenGL</span>.</p><p>Inscreen "
             "will draw in a pixel font to the ingame display.</p><p>Don't display messages will show "
             "nothing.</p></body></html>")},
         {"spinBox_osd_size",
          tr("<html><head/><body><p>This option only affects the size of the font and the icons shown when display "
             "messages are set to the <span style=\" font-style:italic;\">Onscreen</span> "
             "option.</p></body></html>")}});
}

void DisplayPanel::messagesChanged(int index)
{
    // A negative index comes from a combo box with no current item, for example while it is being
    // cleared, and is ignored so that no invalid mode is written.
    if (index < 0)
        return;
    // The previous mode is kept so that it can be told whether the change enters or leaves
    // Onscreen.
    const int before = messagesShown;
    messagesShown = index;
    // Written directly, besides the binder, so the settings push below already sees the new mode.
    config->displayMessages = index;
    // Settings are pushed before the overlay is rebuilt, so the rebuild works from the updated
    // mode.
    host->updateSettings();
    // The high-resolution overlay is made only for "Onscreen".
    if (before == EmuConfig::Onscreen || index == EmuConfig::Onscreen)
        rebuildOverlay();
}

// Rebuilds the overlay at once and records the size it was built at; rebuildOverlayForSize
// compares against that size to skip needless rebuilds.
void DisplayPanel::rebuildOverlay()
{
    // Stopping a pending settle timer keeps it from firing a second rebuild right after this one.
    overlaySettled.stop();
    overlaySize = config->osdSize;
    host->rebuildOverlay();
}

void DisplayPanel::rebuildOverlayForSize()
{
    // Only the Onscreen mode has a high-resolution overlay, and a size equal to the last built one
    // needs no rebuild: for example, built at 24, stepped to 26 and back to 24, nothing is done.
    if (config->displayMessages == EmuConfig::Onscreen && config->osdSize != overlaySize)
        rebuildOverlay();
}

void DisplayPanel::populateDevices()
{
    // Clearing drops the current selection, so after refilling, device.load() is what reselects
    // the stored device from the new list.
    comboBox_device->clear();
    comboBox_device->addItems(host->displayDevices());
    device.load();
}

void DisplayPanel::updateShaderParametersButton()
{
    QPushButton *button = pushButton_shader_parameters;
    // There are three cases: with no canvas shown the button is disabled; with a shader enabled
    // and a path set it is enabled; otherwise it is disabled with a hint.
    if (!host->canvasShown()) {
        button->setEnabled(false);
        button->setToolTip(tr("Requires a game to be running."));
    } else if (config->useShader && !config->shader.empty()) {
        button->setEnabled(true);
        button->setToolTip(tr("Configure the parameters exposed by the current shader preset."));
    } else {
        button->setEnabled(false);
        button->setToolTip(tr("Check \"Use a hardware shader\" and select a shader file above to enable this."));
    }
}

void DisplayPanel::updateTripleBufferingState()
{
    // Matches the item data of the driver combo; any other driver disables the box but leaves its
    // stored value as it is.
    bool vulkan = config->displayDriver == "vulkan";
    checkBox_triple_buffering->setEnabled(vulkan);
    checkBox_triple_buffering->setToolTip(vulkan ? tr("Allows the GPU to queue an extra frame before display, which "
                                                      "can reduce stutter at the cost of some added input lag.")
                                                 : tr("Requires the Vulkan driver to be selected above."));
}

void DisplayPanel::updateNtscScanlinesState()
{
    // Like triple buffering, the scanlines setting keeps its value while disabled; only its
    // availability and tooltip change with the chosen filter.
    bool ntsc = isNtscFilter(config->softwareFilter);
    checkBox_ntsc_scanlines->setEnabled(ntsc);
    checkBox_ntsc_scanlines->setToolTip(ntsc ? tr("Draws visible scanline gaps to emulate a CRT.")
                                             : tr("Requires the NTSC filter to be selected above."));
}

void DisplayPanel::selectShaderFile()
{
    QString folder;
    QString file = host->chooseFile(this, tr("Select a Folder"), QString::fromStdString(config->lastShaderFolder),
                                    tr("Shader Presets (*.slangp *.glslp)"), &folder);
    // An empty result means the dialog was cancelled, which leaves the shader path, last folder
    // and edit untouched.
    if (file.isEmpty())
        return;
    // useShader is not changed here, so picking a file while the box is unticked stores the path,
    // but the Parameters button stays disabled.
    config->shader = file.toStdString();
    config->lastShaderFolder = folder.toStdString();
    // The edit is read-only and its binder is load-only, so the new path has to be shown by hand.
    lineEdit_shader->setText(file);
    host->reloadShader();
    updateShaderParametersButton();
}

// Reloads every binder each time the page appears, so the widgets follow config changes made
// elsewhere, such as Restore Defaults.
void DisplayPanel::showEvent(QShowEvent *event)
{
    // The canvas was made with the settings as they stand now.
    if (overlaySize < 0)
        overlaySize = config->osdSize;
    // The driver is loaded before the device list is refilled, and device is left out of the loop
    // below because populateDevices already reloads it.
    driver.load();
    populateDevices();
    // Each remaining binder puts its stored values into its widgets; loading the messages box can
    // fire messagesChanged, which keeps the canvas in step with what is shown.
    for (SettingBinder *binder : {&stored, &apply, &canvas, &shader, &aspect, &messages, &osd, &filter})
        binder->load();
    osd.keepShownValues();
    // A size clamped by the box is one the overlay has to follow.
    rebuildOverlayForSize();
    // The dependent enabled states are refreshed last, after all values are loaded, because each
    // one reads the config those loads just reflected.
    updateShaderParametersButton();
    updateTripleBufferingState();
    updateNtscScanlinesState();
    // The base handler runs only after the widgets hold their loaded values.
    QWidget::showEvent(event);
}
