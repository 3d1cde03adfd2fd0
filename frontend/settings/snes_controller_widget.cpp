/*
 * Draws one of three device pictures scaled to fit the widget with its aspect ratio kept, leaving
 * a 30-pixel band above the joypad for the L and R labels. imageRect is the single place that
 * turns the widget's size into the picture's placement. paintEvent uses it to draw lit buttons,
 * and mousePressEvent uses it to hit-test clicks, so drawn and clickable circles line up. Button
 * regions are stored as fractions of the picture, so a resize needs only a repaint. setDeviceKind
 * swaps the picture and the regions and clears the highlight and the raw text.
 */
#include "snes_controller_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>

#include "host/input.h"

namespace {
// Height in pixels kept free above the joypad picture; the L and R labels are drawn into its top
// 22 pixels.
constexpr int kJoypadBand = 30;

// Each joypad button's place and colour, by its number in JoypadButtonNames:
// centre as fractions of the picture's size, radius of its height.
struct ButtonLook {
    double x, y, radius;
    const char *colour;
};
// Indexed in the same order as JoypadButtonNames; the entries must keep exactly that order, or
// regions and colours attach to the wrong names.
constexpr ButtonLook kButtonLooks[12] = {
    {0.217, 0.395, 0.06, "#f0f0f0"},  {0.217, 0.592, 0.06, "#f0f0f0"},  {0.172, 0.494, 0.06, "#f0f0f0"},
    {0.261, 0.494, 0.06, "#f0f0f0"},  {0.867, 0.503, 0.078, "#d54a4a"}, {0.775, 0.658, 0.078, "#dfc544"},
    {0.772, 0.331, 0.078, "#3e6fc9"}, {0.68, 0.487, 0.078, "#4aa564"},  {0.09, 0.1, 0.055, "#9097a3"},
    {0.91, 0.1, 0.055, "#9097a3"},    {0.515, 0.565, 0.075, "#5e6168"}, {0.413, 0.565, 0.075, "#5e6168"}};
// Indexes of the shoulder buttons, the only ones whose names are written above the picture.
constexpr int kButtonL = 8, kButtonR = 9;
}  // namespace

SnesControllerWidget::SnesControllerWidget(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setMinimumSize(520, 240);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_StyledBackground, false);
    joypadPicture = QPixmap(":/controllers/snes_controller.svg");
    mousePicture = QPixmap(":/controllers/snes_mouse.svg");
    scopePicture = QPixmap(":/controllers/snes_superscope.svg");
    // The joypad shows first, matching kind's initial value of 0.
    current = joypadPicture;
    setupButtonRegions();
    // Keeps a copy of the joypad regions so setDeviceKind can restore them after other kinds clear
    // regions.
    joypadRegions = regions;
}

void SnesControllerWidget::setupButtonRegions()
{
    regions.clear();
    for (int i = 0; i < 12; i++)
        regions.push_back({JoypadButtonNames[i], kButtonLooks[i].x, kButtonLooks[i].y, kButtonLooks[i].radius});
}

// Looks the name up linearly among the 12 joypad names; an unknown name gets the same colour as
// the first four entries.
QColor SnesControllerWidget::buttonColor(const QString &name)
{
    for (int i = 0; i < 12; i++)
        if (name == JoypadButtonNames[i])
            return QColor(kButtonLooks[i].colour);
    return QColor("#f0f0f0");
}

void SnesControllerWidget::setHighlightedButtons(const QSet<QString> &names)
{
    // Returning early on an equal set avoids a repaint when nothing changed.
    if (names == highlighted)
        return;
    highlighted = names;
    update();
}

void SnesControllerWidget::setRawInputText(const QString &text)
{
    if (text == rawText)
        return;
    rawText = text;
    update();
}

void SnesControllerWidget::setDeviceKind(int newKind)
{
    if (newKind == kind)
        return;
    kind = newKind;
    // Any kind other than 1 or 2 falls back to the joypad picture, but only kind 0 gets clickable
    // regions.
    current = kind == 1 ? mousePicture : kind == 2 ? scopePicture : joypadPicture;
    if (kind == 0)
        regions = joypadRegions;
    else
        regions.clear();
    // Highlights and raw text belong to the previous device, so they are dropped.
    highlighted.clear();
    rawText.clear();
    update();
}

QRectF SnesControllerWidget::imageRect() const
{
    // An unloaded picture would give a zero height in the aspect division below, so the whole
    // widget is returned instead.
    if (current.isNull())
        return QRectF(0, 0, width(), height());
    // The band is reserved only for the joypad.
    const double band = kind == 0 ? kJoypadBand : 0;
    const double w = width(), h = height() - band;
    const double aspect = double(current.width()) / current.height();
    double fittedW = w, fittedH = w / aspect;
    // Fits by width first and switches to fitting by height when the width-fitted picture would be
    // too tall. For example, a 520 by 240 widget and a picture twice as wide as tall give w 520
    // and h 210; 520 / 2 = 260 exceeds 210, so the picture is 420 by 210, placed at (50, 30).
    if (h < w / aspect) {
        fittedH = h;
        fittedW = aspect * h;
    }
    // Centred horizontally, and vertically within the space below the band.
    return QRectF((w - fittedW) / 2, (h - fittedH) / 2 + band, fittedW, fittedH);
}

void SnesControllerWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), palette().window());

    // Without a picture only a message is drawn, with no buttons or labels.
    if (current.isNull()) {
        painter.setPen(QColor("#8a8d99"));
        const char *file = kind == 1 ? "snes_mouse.png" : kind == 2 ? "snes_superscope.png" : "snes_controller.png";
        painter.drawText(rect(), Qt::AlignCenter, QString("%1 not loaded").arg(file));
        return;
    }

    const QRectF picture = imageRect();
    painter.drawPixmap(picture.toRect(), current);

    painter.setPen(QColor("#7a808c"));
    QFont small = painter.font();
    small.setPointSize(9);
    painter.setFont(small);
    // Names are sorted so the status line keeps the same order between repaints, since QSet
    // iteration order is unspecified.
    if (!highlighted.isEmpty()) {
        QStringList names(highlighted.begin(), highlighted.end());
        names.sort(Qt::CaseSensitive);
        painter.drawText(QRect(0, height() - 32, width(), 14), Qt::AlignLeft | Qt::AlignVCenter,
                         "highlighted SNES: " + names.join(' '));
    }
    // The raw line sits 16 pixels above the bottom, just below the highlighted line.
    if (!rawText.isEmpty())
        painter.drawText(QRect(0, height() - 16, width(), 14), Qt::AlignLeft | Qt::AlignVCenter, "raw SDL: " + rawText);

    QFont label = painter.font();
    label.setPointSize(12);
    label.setWeight(QFont::Bold);
    for (const ButtonRegion &region : regions) {
        // Uses the same fraction-to-pixel mapping as mousePressEvent, with the radius scaled by
        // the picture's height in both.
        const QPointF centre(picture.left() + region.x * picture.width(), picture.top() + region.y * picture.height());
        const double radius = region.radius * picture.height();
        const bool lit = highlighted.contains(region.name);
        const QColor accent = buttonColor(region.name);
        // A lit button gets a white ring over a lighter fill, then a radial glow out to 1.8 times
        // its radius that fades from alpha 150 to transparent; the brush is reset afterwards so
        // later drawing is not filled.
        if (lit) {
            painter.setPen(QPen(QColor(255, 255, 255, 240), 2.5));
            painter.setBrush(accent.lighter(140));
            painter.drawEllipse(centre, radius, radius);
            QRadialGradient glow(centre, 1.8 * radius);
            QColor inner = accent, outer = accent;
            inner.setAlpha(150);
            outer.setAlpha(0);
            glow.setColorAt(0, inner);
            glow.setColorAt(1, outer);
            painter.setPen(Qt::NoPen);
            painter.setBrush(glow);
            painter.drawEllipse(centre, 1.8 * radius, 1.8 * radius);
            painter.setBrush(Qt::NoBrush);
        }
        // The label box is 48 pixels wide, centred on the button, and covers the top 22 pixels of
        // the widget, inside the joypad band; the small font is put back afterwards.
        if (region.name == JoypadButtonNames[kButtonL] || region.name == JoypadButtonNames[kButtonR]) {
            painter.setFont(label);
            painter.setPen(QColor(lit ? "#ffffff" : "#a8aab2"));
            painter.drawText(QRectF(centre.x() - 24, 0, 48, 22), Qt::AlignCenter, region.name);
            painter.setFont(small);
        }
    }
}

void SnesControllerWidget::mousePressEvent(QMouseEvent *event)
{
    // With no picture no buttons are drawn, so presses are ignored.
    if (current.isNull())
        return;
    const QRectF picture = imageRect();
    const QPoint at = event->position().toPoint();
    for (const ButtonRegion &region : regions) {
        const double cx = picture.left() + region.x * picture.width();
        const double cy = picture.top() + region.y * picture.height();
        const double radius = region.radius * picture.height();
        const double dx = at.x() - cx, dy = at.y() - cy;
        if (dx * dx + dy * dy <= radius * radius) {
            emit buttonClicked(region.name);
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

// Nothing is cached from the size, because positions are recomputed on each paint.
void SnesControllerWidget::resizeEvent(QResizeEvent *event) { QWidget::resizeEvent(event); }
