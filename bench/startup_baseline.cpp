// The least a Qt Widgets program does to show store data: open nalo.mdb in the working folder, read
// one row and show one window. bench_startup compares nalosale's start-up with this.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "startup/QuitWhenPainted.h"

#include <cstdio>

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
    QString title = QStringLiteral("baseline");
    {
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("SELECT 店別 FROM 門市資料表")) && query.next())
            title = query.value(0).toString();
    }

    QMainWindow window;
    window.setWindowTitle(title);
    window.setCentralWidget(new QLabel(title));
    window.resize(800, 600);
    if (qgetenv("NALO_QUIT_WHEN_SHOWN") == "1")
        nalo::quitWhenPainted(&window);
    window.show();
    return app.exec();
}
