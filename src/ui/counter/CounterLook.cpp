/*
 * Gives the sales screen its colours and fonts by changing palettes and fonts widget by widget.
 * The window's palette comes first as the base its children inherit; single widgets then override
 * one role each.
 */
#include "counter/CounterLook.h"

#include "ui_SalesScreen.h"

namespace nalo::ui::look {

namespace {
const QColor kGrey(192, 192, 192);      // window background
const QColor kHint(224, 224, 224);      // the faint cost hint
const QColor kNameBox(230, 230, 230);   // product name box
const QColor kDisabledText(96, 96, 96); // a disabled caption, greyed but readable on the grey window

void setColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
    // Works on a copy of the palette and sets the role for all colour groups, so the widget keeps
    // this colour when disabled too.
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}
} // namespace

void setBase(QWidget *widget, const QColor &colour)
{
    setColour(widget, QPalette::Base, colour);
}

void styleSalesScreen(Ui::SalesScreen &ui, QMainWindow *window)
{
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, kGrey);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, kDisabledText);
    palette.setColor(QPalette::Disabled, QPalette::Text, kDisabledText);
    window->setPalette(palette);
    // Makes the central widget paint the inherited grey itself.
    ui.centralwidget->setAutoFillBackground(true);

    QFont banner = ui.Banner->font();
    banner.setPointSize(22);
    banner.setBold(true);
    banner.setItalic(true);
    ui.Banner->setFont(banner);
    setColour(ui.Banner, QPalette::WindowText, Qt::blue);
    // Light grey 224 on the window's 192, so the cost can be read only from close by.
    setColour(ui.Label6, QPalette::WindowText, kHint);
    QFont result = ui.CheckoutResult->font();
    result.setBold(true);
    ui.CheckoutResult->setFont(result);
    setColour(ui.CheckoutResult, QPalette::WindowText, QColor(0, 0, 128));
    // A label paints no background unless told to, and the name box colour would stay invisible.
    ui.Label5->setAutoFillBackground(true);
    setColour(ui.Label5, QPalette::Window, kNameBox);

    for (QWidget *field : {ui.Text1_0, ui.Text1_4, ui.Text1_5, ui.Text1_6, ui.Text1_7})
        setBase(field, kYellow);
    // White sets this field apart from the yellow ones a sale needs.
    setBase(ui.Text1_1, Qt::white);
}

} // namespace nalo::ui::look
