#include "shared/KeyBurstDropper.h"

#include <QCoreApplication>
#include <QEvent>

KeyBurstDropper::KeyBurstDropper(QObject *parent) : QObject(parent) {}

void KeyBurstDropper::start()
{
    m_sinceLastKey.start();
    if (!m_dropping)
        QCoreApplication::instance()->installEventFilter(this);
    m_dropping = true;
}

bool KeyBurstDropper::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    // One key reaches the filter once per object it passes through; only the pause between keys counts.
    if (m_sinceLastKey.elapsed() < kPauseMs) {
        if (type == QEvent::KeyPress)
            m_sinceLastKey.start();
        return true;
    }
    m_dropping = false;
    QCoreApplication::instance()->removeEventFilter(this);
    return false;
}
