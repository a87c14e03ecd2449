#include "shared/NaloStyle.h"

#include <QAbstractItemView>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace {

class DeferredIconEngine : public QIconEngine {
public:
    DeferredIconEngine(const QProxyStyle *style, QStyle::StandardPixmap which, const QWidget *widget)
        : m_style(const_cast<QProxyStyle *>(style)), m_which(which), m_widget(const_cast<QWidget *>(widget))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QIconEngine *clone() const override { return new DeferredIconEngine(*this); }

private:
    QIcon &icon()
    {
        if (!m_icon)
            m_icon = m_style && m_style->baseStyle() ? m_style->baseStyle()->standardIcon(m_which, nullptr, m_widget)
                                                     : QIcon();
        return *m_icon;
    }

    QPointer<QProxyStyle> m_style;
    QStyle::StandardPixmap m_which;
    QPointer<QWidget> m_widget;
    std::optional<QIcon> m_icon;
};

void drawFocusRing(QPainter *painter, const QRect &rect)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    QPen pen(NaloStyle::kFocusColour, NaloStyle::kFocusWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // The pen is centred on the path: inset by half its width, so both pixels fall inside the rectangle.
    const int inset = NaloStyle::kFocusWidth / 2;
    painter->drawRect(QRectF(rect).adjusted(inset, inset, -inset, -inset));
    painter->restore();
}

} // namespace

void NaloStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                              const QWidget *widget) const
{
    const bool focus = option->state & State_HasFocus;
    switch (element) {
    case PE_FrameFocusRect: // a choice's caption, a grid's cell
        drawFocusRing(painter, option->rect);
        return;
    case PE_PanelLineEdit:
    case PE_PanelButtonCommand:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // A field inside a grid cell (its editor) is marked by the cell.
        if (focus
            && !(widget && widget->parentWidget()
                 && qobject_cast<const QAbstractItemView *>(widget->parentWidget()->parentWidget())))
            drawFocusRing(painter, option->rect);
        return;
    default: break;
    }
    if (element != PE_FrameGroupBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // The light rounded frame of a group, as the picture it replaces has it.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor line = option->palette.color(QPalette::Window).darker(140);
    line.setAlpha(160);
    painter->setPen(line);
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    painter->restore();
}

void NaloStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                            const QWidget *widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element != CE_ShapedFrame)
        return;
    if (const auto *view = qobject_cast<const QAbstractItemView *>(widget);
        view && view->hasFocus() && !view->currentIndex().isValid())
        drawFocusRing(painter, option->rect);
}

int NaloStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    // A grid's frame is as wide as the focus ring it carries when there is no cell to mark.
    if (metric == PM_DefaultFrameWidth && qobject_cast<const QAbstractItemView *>(widget))
        return std::max(kFocusWidth, QProxyStyle::pixelMetric(metric, option, widget));
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int NaloStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                         QStyleHintReturn *returnData) const
{
    // Alt pressed and let go alone puts the keyboard on the menu bar, as the cashier knows it from other
    // programs.
    if (hint == SH_MenuBar_AltKeyNavigation)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QIcon NaloStyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const
{
    // An option describes the moment of the call; such an icon is made at once.
    if (option)
        return QProxyStyle::standardIcon(icon, option, widget);
    return QIcon(new DeferredIconEngine(this, icon, widget));
}
