#pragma once

#include "shared/Dialogs.h"
#include "shared/NaloError.h"

#include <QEvent>
#include <QFocusEvent>
#include <QWidget>

// What the modal windows of the sales screen's menu share.
namespace nalo::windows {

// Open W(dialogs, owner) modally until it closes. W opens its own connection: a store that cannot be
// opened gets the general report.
template <typename W> void openModal(QWidget *owner, Dialogs &dialogs)
{
    try {
        W window(dialogs, owner);
        window.exec();
    } catch (const NaloError &error) {
        dialogs.message(generalErrorReport(error));
    }
}

} // namespace nalo::windows
