#pragma once

#include "common/varray.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// Numbered message texts. A text may hold up to four "@@" placeholders; loading cuts it into the
// parts around them so that the caller can put its values in between:
//
//   int32_t n = 0;
//   LoadMessage(282, n);   // "@@ is missing. It should be in directory @@."
//   text = MsgParts[0] + name + MsgParts[1] + folder + MsgParts[2];

// The parts of the text loaded last. Only the first count elements belong to it; the others keep
// what an earlier, longer text left there.
extern std::array<QString, 10> MsgParts;

// Loads text msgNo into MsgParts; count = number of "@@" + 1. A number that is not in the table
// is logged and gives one part naming the number.
void LoadMessage(int32_t msgNo, int32_t& count);
// The same into the caller's array, re-created with indexes 1 to 10 (all empty), parts from 1.
void LoadMsgParts(int32_t msgNo, VArray<QString, 1>& parts, int32_t& count);
// A modal warning box (exclamation, OK) with part 0 of text msgNo; an empty title gives the
// application's own title.
void ShowMessage(int32_t msgNo, const QString& title = QString());
// The manual's page and section (page name, "#", anchor) that a message sending the user to the
// manual stands for, wherever it is shown; empty for the others.
QString MessageHelpTopic(int32_t msgNo);

// The text of msgNo as the table holds it (escapes expanded, not split); empty when missing.
QString MessageText(int32_t msgNo, bool* found = nullptr);
// Every number of the table, ascending.
QList<int32_t> MessageNumbers();
// "{n}" groups replaced by the character with code n (Windows-1252 above 127).
QString ExpandCharEscapes(const QString& text);
// The text cut at "@@" (at least one part).
QStringList SplitAtPlaceholders(const QString& text);
