#pragma once

#include <QProxyStyle>

// The program's style: the platform's own, drawn without reading pictures at start-up. The standard
// icons asked for without a style option are read from their files when first painted (the menu bar
// asks for its overflow arrow as it is made), and a group box's frame is drawn rather than taken from
// a picture: reading an image file then would load every image plugin before the sales screen shows.
// The focus is marked plainly on every field, button, choice and grid cell (a grid without a current
// cell, such as an empty sale's, on its frame): a ring kFocusWidth pixels
// wide in kFocusColour, which stands out at least 3:1 against the yellow, white and grey fields, the
// buttons and a grid's selected line.
class NaloStyle : public QProxyStyle {
public:
    static constexpr int kFocusWidth = 2;
    static inline const QColor kFocusColour{0, 0, 110};

    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};
