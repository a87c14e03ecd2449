/*
 * Shows the program's messages and input requests as modal Qt boxes over the parent window and
 * maps the button pressed back to an Answer. Both calls block until the user closes the box.
 */
#include "QtDialogs.h"

#include <QInputDialog>
#include <QMessageBox>

namespace nalo {

Answer QtDialogs::message(const Message &m)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(m.title);
    box.setText(m.prompt);
    switch (m.icon) {
    case BoxIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case BoxIcon::Stop: box.setIcon(QMessageBox::Critical); break;
    case BoxIcon::Question: box.setIcon(QMessageBox::Question); break;
    case BoxIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case BoxIcon::Information: box.setIcon(QMessageBox::Information); break;
    }
    if (!m.detail.isEmpty())
        box.setDetailedText(m.detail);
    if (m.buttons == BoxButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        // Whatever is not the Yes button counts as No, so closing the box declines.
        return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return Answer::Ok;
}

QString QtDialogs::input(const QString &prompt, const QString &title, const QString &defaultText)
{
    bool ok = false;
    const QString text = QInputDialog::getText(m_parent, title, prompt, QLineEdit::Normal, defaultText, &ok);
    // Cancel gives a null string, for which isEmpty() holds just as for a confirmed blank entry;
    // callers treat both as giving up.
    return ok ? text : QString();
}

} // namespace nalo
