#pragma once

#include <QMap>
#include <QString>

// While one lives, the message boxes shown name their buttons by what they do: each answer
// (mb::OK, mb::Cancel ...) listed shows its text in place of the standard caption.
class BoxButtonTexts {
public:
    explicit BoxButtonTexts(QMap<int, QString> texts);
    ~BoxButtonTexts();
    BoxButtonTexts(const BoxButtonTexts&) = delete;
    BoxButtonTexts& operator=(const BoxButtonTexts&) = delete;

private:
    QMap<int, QString> m_previous;
};
// The button texts of the box about to be shown; empty for the standard captions.
QMap<int, QString> currentBoxButtonTexts();
