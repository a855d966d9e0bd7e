/*
 * Adds up a table's visible columns, scroll bar and frame and makes the sum its minimum width,
 * limited by the screen.
 */
#include "GridWidth.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <algorithm>

namespace shell {

void fitListWidth(QTableWidget* list, int margin, int stretched, int stretchedWidth) {
    if (!list) return;
    const QHeaderView* header = list->horizontalHeader();
    int columns = 0;
    for (int i = 0; i < header->count(); ++i)
        if (!header->isSectionHidden(i)) columns += i == stretched ? stretchedWidth : header->sectionSize(i);
    const int bar = list->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                        ? 0
                        : list->verticalScrollBar()->sizeHint().width();
    // Columns of 100 and 150, a bar of 15 and a frame of 1 need 267; a 1024-wide screen with
    // margin 80 allows up to 944.
    int need = columns + bar + 2 * list->frameWidth();
    if (const QScreen* s = list->screen() ? list->screen() : QGuiApplication::primaryScreen())
        need = std::min(need, s->availableGeometry().width() - margin);
    list->setMinimumWidth(need);
}

}  // namespace shell
