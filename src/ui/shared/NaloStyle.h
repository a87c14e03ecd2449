#pragma once

#include <QProxyStyle>

// The program's style: the platform's own, drawn without reading pictures at start-up. The standard
// icons asked for without a style option are read from their files when first painted (the menu bar
// asks for its overflow arrow as it is made), and a group box's frame is drawn rather than taken from
// a picture: reading an image file then would load every image plugin before the sales screen shows.
class NaloStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};
