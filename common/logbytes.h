#pragma once

#include <QByteArray>
#include <QString>

// A byte b that is no UTF-8 stands in a text as the lone surrogate kNotUtf8Byte + b (b 0x80 to
// 0xFF), so that the session log writes it as \xNN, not as a replacement character.
inline constexpr char16_t kNotUtf8Byte = 0xDC00;
// bytes as text, with each byte that is no UTF-8 kept as above.
QString TextKeepingBytes(const QByteArray& bytes);
