#include "counter/TotalsPanel.h"

#include "ui_TotalsPanel.h"

#include "counter/DailyTotals.h"
#include "einvoice/IssuedInvoice.h"
#include "einvoice/NumberRanges.h"
#include "shared/NaloError.h"
#include "shared/SharedRecords.h"
#include "shared/Today.h"
#include "startup/AfterFirstPaint.h"

#include <QLabel>
#include <QPainter>

using namespace nalo;
using namespace nalo::counter;

TotalsPanel::TotalsPanel(QWidget *parent) : QFrame(parent), m_ui(std::make_unique<Ui::TotalsPanel>())
{
    m_ui->setupUi(this);
    Ui::TotalsPanel &ui = *m_ui;
    Label4 = {ui.Label4_0, ui.Label4_1, ui.Label4_2, ui.Label4_3, ui.Label4_4,
              ui.Label4_5, ui.Label4_6, ui.Label4_7, ui.Label4_8};
    Command4 = ui.Command4;
    Command4->setAccessibleName(Command4->text());
    setAccessibleName(QStringLiteral("本日營業統計"));

    // Value labels: the value is the name, the caption beside it the description.
    const std::pair<int, QLabel *> captions[] = {
        {CardTakings, ui.Label2_6},   {TotalSales, ui.Label2_1},  {CashInDrawer, ui.Label2_3},
        {OrdinarySales, ui.Label2_2}, {OrderCount, ui.Label2_10}, {ValidInvoices, ui.Label2_8},
        {CardSlips, ui.Label2_9},     {OrdersValue, ui.Label2_5}, {VoidInvoices, ui.Label2_7},
    };
    for (const auto &[index, caption] : captions) {
        Label4[index]->setAccessibleDescription(caption->text().trimmed());
        Label4[index]->setAccessibleName(Label4[index]->text());
    }

    Timer4.setInterval(3000);
    // The day's e-invoices, in the free place above 作廢發票 (below it stands 更新).
    const auto label = [this](const QString &name, const QString &text, int x, int width) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        l->setGeometry(x, 6, width, 22);
        l->setVisible(false);
        m_einvoiceLabels << l;
        return l;
    };
    label(QStringLiteral("LabelEinvoice"), QStringLiteral("電子發票:"), 540, 90);
    EinvoiceCount = label(QStringLiteral("EinvoiceCount"), QStringLiteral("0"), 630, 70);
    EinvoiceCount->setAccessibleDescription(QStringLiteral("電子發票"));
    label(QStringLiteral("LabelEinvoiceUnit"), QStringLiteral("張"), 704, 24);
    connect(&Timer4, &QTimer::timeout, this, &TotalsPanel::refresh);
    connect(Command4, &QPushButton::clicked, this, [this] { Timer4.start(); });
}

// Defined here, where Ui::TotalsPanel is a complete type; the unique_ptr could not delete it from
// the header's forward declaration.
TotalsPanel::~TotalsPanel() = default;

void TotalsPanel::attach(Connection &connection, Dialogs &dialogs)
{
    m_connection = &connection;
    m_dialogs = &dialogs;
    // The figures are read as soon as the panel has been painted, so that the first paint does not wait for
    // the day's queries, and after what start-up does once the screen is painted (a round of the event
    // loop later); Timer4 brings them to a panel that is not painted soon.
    new AfterFirstPaint(this, [this] { QTimer::singleShot(0, this, &TotalsPanel::refresh); });
    Timer4.start();
}

void TotalsPanel::paintEvent(QPaintEvent *)
{
    // Drawn here rather than by a style sheet, which costs the sales screen's start-up a parse.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::gray, 2));
    painter.setBrush(QColor(224, 255, 255));
    // The 2-pixel pen reaches 1 pixel to each side of its path: in a 200-wide panel the path runs
    // from 1 to 199 and the stroke from 0 to 200, uncut.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
}

void TotalsPanel::startTimer()
{
    // A countdown under way is left alone, so calls in quick succession share one refresh.
    if (!Timer4.isActive())
        Timer4.start();
}

void TotalsPanel::setFigure(int label, const QString &text)
{
    Label4[label]->setText(text);
    Label4[label]->setAccessibleName(text);
}

void TotalsPanel::refresh()
{
    const QString day = today::shortText();
    // This writes to the shared sale row before any reading, so the date changes even when the
    // refresh fails.
    shared().saleRow.交易日期 = day;
    try {
        refreshDailyTotals(*m_connection, day, shared().storeInfo.零用金餘額,
                           [this](int label, const QString &text) { setFigure(label, text); });
        if (einvoice::anyRange(*m_connection)) {
            const QString count = QString::number(einvoice::issuedOn(*m_connection, day));
            EinvoiceCount->setText(count);
            EinvoiceCount->setAccessibleName(count);
            // Nothing here hides these labels again once they are shown.
            for (QLabel *l : m_einvoiceLabels)
                l->setVisible(true);
        }
        Timer4.stop();
    } catch (const NaloError &error) {
        Timer4.stop();
        // This error ends the refresh with no message and no retry; the timer stays stopped until
        // it is next started.
        if (error.number() == err::NoCurrentRow)
            return;
        // Tried again until it succeeds, three seconds after the cashier has closed the report: the
        // ticks would otherwise stack a new report on the open one every three seconds.
        m_dialogs->message(generalErrorReport(error));
        Timer4.start();
    }
}
