/*
 * Keeps the button texts in one global map that each guard replaces and later restores, so guards
 * must end in reverse order.
 */
#include "common/boxbuttons.h"

#include <utility>

namespace {
QMap<int, QString> g_buttonTexts;
}  // namespace

BoxButtonTexts::BoxButtonTexts(QMap<int, QString> texts) : m_previous(std::move(g_buttonTexts)) {
    g_buttonTexts = std::move(texts);
}

BoxButtonTexts::~BoxButtonTexts() {
    g_buttonTexts = std::move(m_previous);
}

QMap<int, QString> currentBoxButtonTexts() {
    return g_buttonTexts;
}
