// A picture of the device in the port being edited: the joypad, the mouse
// or the Super Scope. It lights up the buttons it is told to, names them and
// the raw gamepad state on two lines at the bottom, and turns a press on a
// joypad button into that button's SNES name. It knows nothing of bindings.
#pragma once
#include <QPixmap>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QWidget>
#include <vector>

class SnesControllerWidget : public QWidget {
    Q_OBJECT

public:
    // One clickable button: its centre as fractions of the picture's width
    // and height, its radius as a fraction of the picture's height.
    struct ButtonRegion {
        QString name;
        double x;
        double y;
        double radius;
    };

    explicit SnesControllerWidget(QWidget *parent = nullptr);

    void setHighlightedButtons(const QSet<QString> &names);
    void setRawInputText(const QString &text);
    // 0 joypad, 1 mouse, 2 Super Scope; anything else shows the joypad
    // without buttons.
    void setDeviceKind(int kind);
    // Where the current picture is drawn.
    QRectF imageRect() const;

    static QColor buttonColor(const QString &name);
    const QSet<QString> &highlightedButtons() const { return highlighted; }
    const QString &rawInputText() const { return rawText; }
    int deviceKind() const { return kind; }
    const std::vector<ButtonRegion> &buttonRegions() const { return regions; }

signals:
    void buttonClicked(const QString &snes_name);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupButtonRegions();

    QPixmap current;
    QPixmap joypadPicture;
    QPixmap mousePicture;
    QPixmap scopePicture;
    std::vector<ButtonRegion> regions;
    std::vector<ButtonRegion> joypadRegions;
    int kind = 0;
    QSet<QString> highlighted;
    QString rawText;
};
