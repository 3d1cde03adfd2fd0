/*
 * The emulation thread's draw copies each frame into a shared image and queues a repaint; the
 * user-interface thread's paintEvent scales that image into the widget, letterboxed when the
 * aspect ratio is kept, and emits painted. image_lock guards the image on both sides, so a paint
 * never sees a half-copied frame.
 */
#include "emu_canvas_qt.h"

#include <QPainter>
#include <cstring>

#include "app/emu_config.h"
#include "platform/thread_handover.h"

EmuCanvasQt::EmuCanvasQt(EmuConfig *config, QWidget *parent) : EmuCanvas(config, parent) { setMinimumPictureSize(); }

void EmuCanvasQt::draw()
{
    {
        std::lock_guard<std::mutex> lock(image_lock);
        if (image.width() != frame_width || image.height() != frame_height || image.format() != format)
            image = QImage(frame_width, frame_height, format);
        if (!image.isNull()) {
            // Two bytes per pixel: a 256-wide frame copies 512 bytes per row, while the source
            // steps by bytes_per_line, which may be larger.
            const size_t rowBytes = static_cast<size_t>(frame_width) * 2;
            const auto *source = reinterpret_cast<const uint8_t *>(buffer);
            for (int i = 0; i < frame_height; i++)
                std::memcpy(image.scanLine(i), source + static_cast<size_t>(i) * bytes_per_line, rowBytes);
        }
    }
    // Queued so that update() runs on the user-interface thread, which owns the widget.
    QMetaObject::invokeMethod(this, HandedOver([this] { update(); }), Qt::QueuedConnection);
}

void EmuCanvasQt::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!has_frame) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, settings().bilinearFilter);
    QRect target = rect();
    if (settings().maintainAspectRatio) {
        painter.fillRect(rect(), Qt::black);
        target = applyAspect(rect());
    }
    {
        std::lock_guard<std::mutex> lock(image_lock);
        // The image's own size: the frame fields may already be the next one's.
        painter.drawImage(QRectF(target), image, QRectF(image.rect()));
    }
    emit painted();
}
