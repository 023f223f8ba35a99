#pragma once

#include <QList>
#include <QString>

// Window and control helpers that need no widget: caption texts and collections.

// Every "&" doubled, so that a text shows as it is in a caption instead of marking a shortcut.
QString DoubleAmpersands(const QString& text);

// Removes the items equal to value (only the first with firstOnly); the others keep their order.
template <typename T>
void RemoveFromCollection(QList<T>& items, const T& value, bool firstOnly) {
    for (qsizetype i = 0; i < items.size();) {
        if (items[i] == value) {
            items.removeAt(i);
            if (firstOnly) {
                return;
            }
        } else {
            ++i;
        }
    }
}
