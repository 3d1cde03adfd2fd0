// The display back-end without a graphics API: the emulation thread copies
// each frame into an image and the user-interface thread paints it.
#pragma once
#include <QImage>
#include <mutex>

#include "emu_canvas.h"

class EmuCanvasQt : public EmuCanvas {
    Q_OBJECT

public:
    EmuCanvasQt(EmuConfig *config, QWidget *parent);

    void deInit() override {}
    void draw() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override { QWidget::resizeEvent(event); }

private:
    std::mutex image_lock;
    QImage image;
};
