// The yardstick of the start-up benchmark: what the sales screen must paint, without its widgets or its
// logic. It opens nalo.mdb in the working folder and reads one row, as startup_baseline does, then shows
// one window of the sales screen's size whose one widget paints the sales screen's captions where it
// paints them, in the same fonts. The captions come from the file named by NALO_CAPTIONS, written by
// nalosale itself (NALO_QUIT_WHEN_SHOWN=captions:FILE), so they follow the screen as it changes.
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "startup/QuitWhenPainted.h"

#include <cstdio>

namespace {

struct Caption {
    QRect rect;
    int alignment;
    QFont font;
    QString text;
};

class Captions : public QWidget {
public:
    explicit Captions(QList<Caption> captions) : m_captions(std::move(captions)) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        for (const Caption &caption : m_captions) {
            painter.setFont(caption.font);
            painter.drawText(caption.rect, caption.alignment, caption.text);
        }
    }

private:
    QList<Caption> m_captions;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QStringLiteral("file:nalo.mdb?mode=rw"));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    if (!db.open()) {
        std::fprintf(stderr, "cannot open nalo.mdb\n");
        return 1;
    }
    QString title = QStringLiteral("captions");
    {
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("SELECT 店別 FROM 門市資料表")) && query.next())
            title = query.value(0).toString();
    }

    QFile file(qEnvironmentVariable("NALO_CAPTIONS"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read the captions (NALO_CAPTIONS)\n");
        return 1;
    }
    const QList<QByteArray> size = file.readLine().trimmed().split(' ');
    QList<Caption> captions;
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().chopped(1).split('\t');
        if (fields.size() < 7)
            continue;
        Caption caption{
            QRect(fields[0].toInt(), fields[1].toInt(), fields[2].toInt(), fields[3].toInt()), fields[4].toInt(),
            QFont(), QString::fromUtf8(fields.mid(6).join('\t')).replace(QStringLiteral("\\n"), QStringLiteral("\n"))};
        caption.font.fromString(QString::fromUtf8(fields[5]));
        captions << caption;
    }
    if (size.size() != 2 || captions.isEmpty()) {
        std::fprintf(stderr, "no captions in %s\n", qPrintable(file.fileName()));
        return 1;
    }

    QMainWindow window;
    window.setWindowTitle(title);
    window.setCentralWidget(new Captions(captions));
    window.resize(size[0].toInt(), size[1].toInt());
    if (qgetenv("NALO_QUIT_WHEN_SHOWN") == "1")
        nalo::quitWhenPainted(&window);
    window.show();
    return app.exec();
}
