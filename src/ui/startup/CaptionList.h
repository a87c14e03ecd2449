#pragma once

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTextDocument>
#include <QWidget>

namespace nalo {

// The captions a window paints, each where and in which font it is painted, as lines of a file: the
// start-up benchmark's yardstick paints the same captions in the same fonts with one widget, so it
// follows the sales screen as it changes. A line is "x y width height alignment font" apart by tabs,
// then a tab and the text (its line breaks as \n); the first line is the window's own size.
inline bool writeCaptionList(QWidget *window, const QString &path)
{
    QByteArray out = QByteArray::number(window->width()) + ' ' + QByteArray::number(window->height()) + '\n';
    const auto add = [&](const QWidget *on, QRect rect, int alignment, const QFont &font, QString text) {
        if (text.isEmpty())
            return;
        if (Qt::mightBeRichText(text)) {
            QTextDocument document;
            document.setHtml(text);
            text = document.toPlainText();
        }
        rect.moveTopLeft(on->mapTo(window, rect.topLeft()));
        out += QByteArray::number(rect.x()) + '\t' + QByteArray::number(rect.y()) + '\t'
               + QByteArray::number(rect.width()) + '\t' + QByteArray::number(rect.height()) + '\t'
               + QByteArray::number(alignment) + '\t' + font.toString().toUtf8() + '\t'
               + text.replace(u'\n', QStringLiteral("\\n")).toUtf8() + '\n';
    };
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window))
            continue;
        if (const auto *label = qobject_cast<QLabel *>(w))
            add(w, w->rect(), int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0), w->font(),
                label->text());
        else if (const auto *button = qobject_cast<QAbstractButton *>(w))
            add(w, w->rect(), int(Qt::AlignCenter), w->font(), button->text());
        else if (const auto *line = qobject_cast<QLineEdit *>(w))
            add(w, w->rect(), int(line->alignment()), w->font(),
                line->text().isEmpty() ? line->placeholderText() : line->text());
        else if (const auto *box = qobject_cast<QGroupBox *>(w))
            add(w, QRect(0, 0, w->width(), w->fontMetrics().height()), int(Qt::AlignLeft), w->font(), box->title());
        else if (const auto *combo = qobject_cast<QComboBox *>(w))
            add(w, w->rect(), int(Qt::AlignLeft | Qt::AlignVCenter), w->font(), combo->currentText());
        else if (const auto *header = qobject_cast<QHeaderView *>(w)) {
            for (int section = 0; header->model() && section < header->count(); ++section) {
                if (header->isSectionHidden(section))
                    continue;
                const QRect rect = header->orientation() == Qt::Horizontal
                                       ? QRect(header->sectionViewportPosition(section), 0,
                                               header->sectionSize(section), header->height())
                                       : QRect(0, header->sectionViewportPosition(section), header->width(),
                                               header->sectionSize(section));
                add(w, rect, int(Qt::AlignCenter), w->font(),
                    header->model()->headerData(section, header->orientation()).toString());
            }
        } else if (const auto *bar = qobject_cast<QMenuBar *>(w)) {
            for (QAction *action : bar->actions())
                if (action->isVisible())
                    add(w, bar->actionGeometry(action), int(Qt::AlignCenter), w->font(), action->text().remove(u'&'));
        }
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(out) == out.size();
}

} // namespace nalo
