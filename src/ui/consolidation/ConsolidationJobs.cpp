#include "ConsolidationJobs.h"

#include "DeviceMap.h"
#include "NaloError.h"
#include "SharedRecords.h"
#include "StoreExport.h"
#include "Today.h"

#include <QLabel>
#include <QProgressBar>

namespace nalo::ui {

BusyView pictureWithProgress(QWidget *window, QLabel *picture, const QList<QTimer *> &timers)
{
    if (picture->text().isEmpty() && picture->pixmap().isNull()) {
        picture->setText(QStringLiteral("資料處理中，請稍候……"));
        picture->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        picture->setMargin(16);
        picture->setFrameShape(QFrame::Box);
        picture->setAutoFillBackground(true);
        QPalette palette = picture->palette();
        palette.setColor(QPalette::Window, QColor(255, 255, 224));
        picture->setPalette(palette);
    }
    picture->setAccessibleName(QStringLiteral("資料處理中"));
    auto *bar = new QProgressBar(picture);
    bar->setObjectName(QStringLiteral("ProgressBar1"));
    bar->setAccessibleName(QStringLiteral("處理進度"));
    bar->setGeometry(12, picture->height() - 36, picture->width() - 24, 22);
    bar->hide();
    return BusyView{window, picture, bar, timers};
}

void runExportDay(const BusyView &view, Dialogs &dialogs)
{
    if (dialogs.message(consolidation::exportQuestion()) != Answer::Yes)
        return;
    try {
        const QString folder = DeviceMap::load().exportFolder();
        const StoreInfo store = shared().storeInfo;
        const QDate day = today::date();
        const consolidation::ExportResult result =
            runInBackground<consolidation::ExportResult>(view, [&](Progress &progress) {
                Connection connection;
                return consolidation::exportDay(connection, store, day, folder, progress);
            });
        dialogs.message(consolidation::exportDoneMessage(result.path));
    } catch (const NaloError &error) {
        dialogs.message(generalErrorReport(error));
    }
}

} // namespace nalo::ui
